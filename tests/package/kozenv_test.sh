#!/bin/sh
# The block-file helper of the shell examples (examples/kozenv.sh), on blocks
# that koz writes and on blocks written by hand: each value comes back byte
# for byte, and a name finds its own entry only, the first of its name, before
# the empty entry that ends the list.
# usage: kozenv_test.sh KOZ EXAMPLES_DIR
set -u
koz=$1
. "$2/kozenv.sh"
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

# check LABEL NAME FILE EXPECTED-STATUS EXPECTED-VALUE
check() {
    printf '%s' "$5" > "$work/want"
    kozenv_get "$2" "$3" > "$work/got"
    status=$?
    if [ "$status" -ne "$4" ] || ! cmp -s "$work/want" "$work/got"; then
        echo "FAIL $1: status $status (want $4), value:"
        od -c "$work/got"
        failures=$((failures + 1))
    fi
}

# Values that koz places in its caller's block: the /O template is the hit
# line, "" in it standing for one double quote, and with /K ^J for a line
# feed; <LF> in an expected value stands for a line feed.
mkdir "$work/c"
: > "$work/c/A.TXT"
while IFS='|' read -r label switches template value; do
    [ -n "$label" ] || continue
    value=$(printf '%s' "$value" | sed 's/<LF>/\
/g'; printf x)
    value=${value%x}
    kozenv_create "$work/block" 1024
    (cd "$work/c" && KOZ_DRIVE_C="$work/c" "$koz" A.TXT $switches "/O=\"$template\"" /E=VALUE /S0 \
        > /dev/null 2> "$work/screen") || { echo "FAIL $label: koz ended with $?"; failures=$((failures + 1)); }
    check "$label" VALUE "$work/block" 0 "$value"
done <<'CASES'
blanks inside and at the end|/S0|two  blanks and more   |two  blanks and more   
quotes|/S0|say ""yes"" or 'no'|say "yes" or 'no'
dollar signs and backquotes|/S0|$HOME ${X:-y} $(id) `id` $$|$HOME ${X:-y} $(id) `id` $$
backslashes and percent signs|/S0|C:\WORK\ %PATH% \n *?|C:\WORK\ %PATH% \n *?
line feeds, one at the end|/K|one^Jtwo^J|one<LF>two<LF>
CASES

# A block written by hand: NAME=value entries, the empty entry, and free room.
printf 'XV=suffix\000V=first\000V=second\000AXB=dot\000A.B=literal\000\000W=after the end\000\000\000' \
    > "$work/hand"
while IFS='|' read -r label name status value; do
    [ -n "$label" ] || continue
    check "$label" "$name" "$work/hand" "$status" "$value"
done <<'CASES'
a name that ends another's|V|0|first
the longer name|XV|0|suffix
a name with a dot is no pattern|A.B|0|literal
an entry after the end of the list|W|1|
a name not set|Q|1|
a prefix of a name|X|1|
CASES
check "a missing block file" V "$work/none" 1 ""

kozenv_create "$work/big" 32768
size=$(wc -c < "$work/big")
[ "$size" -eq 32768 ] || { echo "FAIL kozenv_create: $size bytes"; failures=$((failures + 1)); }
[ "$KOZ_ENV_BLOCK" = "$work/big" ] || { echo "FAIL kozenv_create: KOZ_ENV_BLOCK is $KOZ_ENV_BLOCK"; failures=$((failures + 1)); }
check "an empty block" V "$work/big" 1 ""

[ "$failures" -eq 0 ] && echo "kozenv: all cases passed"
[ "$failures" -eq 0 ]
