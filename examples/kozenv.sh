# kozenv.sh: the caller's environment block of the host build, for POSIX shell
# scripts. Source it (". ./kozenv.sh"), then:
#
#   kozenv_create FILE [SIZE]   makes FILE an empty block of SIZE bytes (1024
#                               by default; DOS blocks hold at most 32768) and
#                               exports KOZ_ENV_BLOCK=FILE
#   kozenv_get NAME [FILE]      writes the value of NAME (upper case, as KOZ
#                               stores it) to standard output, without a line
#                               end; status 1 when NAME is not set
#
# The block is NAME=value entries, each ended by a NUL byte, and a NUL after the
# last; the rest of the file is free room for new entries. Values come back
# byte for byte: blanks, quotes, dollar signs and line feeds are not
# interpreted. (A command substitution, $(kozenv_get NAME), drops the line
# feeds at the value's end.)

kozenv_create() {
    kozenv_size=${2:-1024}
    dd if=/dev/zero of="$1" bs="$kozenv_size" count=1 2>/dev/null || return 1
    KOZ_ENV_BLOCK=$1
    export KOZ_ENV_BLOCK
}

kozenv_get() {
    kozenv_file=${2:-$KOZ_ENV_BLOCK}
    [ -r "$kozenv_file" ] || return 1
    # The block as byte values, so that no byte of a value (a line feed among
    # them) is taken for a separator; the entries end at the first empty one,
    # and the first entry of that name is the variable, as DOS finds it. The
    # name is passed through the environment, which awk takes as it is.
    od -A n -v -t u1 "$kozenv_file" | KOZENV_NAME=$1 LC_ALL=C awk '
        BEGIN { want = ENVIRON["KOZENV_NAME"] "="; entry = "" }
        {
            for (i = 1; i <= NF; i++) {
                if ($i != 0) { entry = entry sprintf("%c", $i + 0); continue }
                if (entry == "") exit 1
                if (substr(entry, 1, length(want)) == want) {
                    printf "%s", substr(entry, length(want) + 1)
                    found = 1
                    exit 0
                }
                entry = ""
            }
        }
        END { if (!found) exit 1 }'
}
