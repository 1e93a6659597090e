#!/bin/sh
# Builds both programs, makes a small sample tree in build/sample and searches
# it with the host build, as drive C: with C:\WORK as the current directory.
set -eu
cd "$(dirname "$0")/.."
tools/build.sh >/dev/null
top=$(pwd)
sample="$top/build/sample"
rm -rf "$sample"
mkdir -p "$sample/WORK/SRC" "$sample/WORK/DOCS" "$sample/GAMES"
printf 'int main() { return 0; }\r\n' > "$sample/WORK/SRC/MAIN.C"
printf 'old copy\r\n' > "$sample/WORK/SRC/MAIN.BAK"
printf 'TODO: write the manual\r\n' > "$sample/WORK/DOCS/README.TXT"
printf 'notes\r\n' > "$sample/WORK/DOCS/NOTES.TXT"
printf 'high scores\r\n' > "$sample/GAMES/SCORES.DAT"
printf 'a long host name\r\n' > "$sample/WORK/DOCS/long file name.text"
touch -d '1994-03-07 09:05:04' "$sample/WORK/SRC/MAIN.C" "$sample/WORK/SRC/MAIN.BAK"
touch -d '1996-12-24 18:30:00' "$sample/WORK/DOCS/README.TXT" "$sample/WORK/DOCS/NOTES.TXT"
block="$top/build/sample.env"
printf 'PATH=C:\\DOS\0COMSPEC=C:\\COMMAND.COM\0\0' > "$block"
head -c 256 /dev/zero >> "$block"
cd "$sample/WORK"
# Each command as it is typed in a shell, run with build/koz and build/kozpath
# first on the PATH.
bin="$top/build/demo-bin"
mkdir -p "$bin"
ln -sf "$top/build/koz" "$bin/koz"
ln -sf "$top/build/kozpath" "$bin/kozpath"
run() {
    echo "$ $1"
    PATH="$bin:$PATH" KOZ_DRIVE_C="$sample" KOZ_ENV_BLOCK="$block" COMSPEC=/bin/sh sh -c "$1" 2>/dev/null ||
        echo "(exit code $?)"
    echo
}
run "koz '*.TXT' /T1 /O0"
run "koz '*.*' /T2 /O7"
run "koz '*.C' /T1 '/U=~d~p~f.BAK' /O0"
run "koz '*.TXT' /T1 /C=todo /O12"
run "koz '*.TEX' /T1 /O0 '/X=\"wc -c \"\"\$(kozpath \"\"~\"\")\"\"\"'"
run "koz '*.*' /T1 /O0 '/F=\"-D\"'"
run "koz '*.C' /T1 '/U=~d~p~f.OBJ' /W0 /O0"
run "koz '*.TXT' /T1 /E=DOC /S0"
echo "The caller's environment block now holds:"
tr '\000' '\n' < "$block" | sed -n '/^$/q;s/^/    /p'
