#!/bin/sh
# Builds both programs and runs every test: the unit tests, and the end-to-end
# cases against build/koz and against KOZ.COM in DOSBox.
set -eu
cd "$(dirname "$0")/.."
tools/build.sh
ctest --test-dir build -j "$(nproc)" --output-on-failure --timeout 1500
