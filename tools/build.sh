#!/bin/sh
# Configures and builds both programs into build/: build/koz and build/KOZ.COM.
# Warnings are errors here (KOZ_WERROR=OFF in the environment lifts that).
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOZ_WERROR="${KOZ_WERROR:-ON}" >/dev/null
cmake --build build
