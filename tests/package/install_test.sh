#!/bin/sh
# `cmake --install` into a fresh prefix: the program and its manual page land
# where they belong, and the installed program runs (its usage screen, and
# the self-test, which fails when installing changed the sealed file).
# usage: install_test.sh BUILD_DIR
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" > /dev/null
[ -f "$prefix/share/man/man1/koz.1" ] || { echo "FAIL: no share/man/man1/koz.1"; exit 1; }
"$prefix/bin/koz" '/?' > "$prefix/usage" 2> /dev/null || { echo "FAIL: koz /? ended with $?"; exit 1; }
grep -q '^koz <spec> \[<spec2> ... \] <options>$' "$prefix/usage" || { echo "FAIL: no usage screen"; exit 1; }
"$prefix/bin/koz" '/*' > /dev/null 2>&1 || { echo "FAIL: the installed program fails its self-test ($?)"; exit 1; }
echo "install: bin/koz and share/man/man1/koz.1 in place, koz runs"
