#!/bin/sh
# Configures and builds both programs into build/: build/koz and build/KOZ.COM.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
