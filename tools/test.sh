#!/bin/sh
# Builds both programs and runs every test: the unit tests, and the end-to-end
# cases against build/koz and against KOZ.COM in DOSBox; then the unit tests
# and the host cases again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan), and each fuzz target for 25 s (build-fuzz). Every build
# treats warnings as errors (KOZ_WERROR=OFF in the environment lifts that).
set -eu
cd "$(dirname "$0")/.."
tools/build.sh
ctest --test-dir build -j "$(nproc)" --output-on-failure --timeout 1500
# A sanitizer report ends the process with exit code 223, which fails its test.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOZ_BUILD_DOS=OFF -DKOZ_SANITIZE=ON \
    -DKOZ_WERROR="${KOZ_WERROR:-ON}" >/dev/null
cmake --build build-asan
ctest --test-dir build-asan -j "$(nproc)" --output-on-failure --timeout 1500
tools/fuzz.sh 25
