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
# byte for byte: blanks, quotes and dollar signs are not interpreted.

kozenv_create() {
    kozenv_size=${2:-1024}
    head -c "$kozenv_size" /dev/zero > "$1" || return 1
    KOZ_ENV_BLOCK=$1
    export KOZ_ENV_BLOCK
}

kozenv_get() {
    kozenv_file=${2:-$KOZ_ENV_BLOCK}
    # One entry per line (NUL becomes LF), up to the empty entry that ends the
    # list; the first entry of that name is the variable, as DOS finds it.
    tr '\000' '\n' < "$kozenv_file" | awk -v name="$1" '
        $0 == "" { exit 1 }
        index($0, name "=") == 1 { printf "%s", substr($0, length(name) + 2); found = 1; exit 0 }
        END { if (!found) exit 1 }'
}
