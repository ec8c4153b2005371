#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The completion script offers the commands, each command's options, the
# values of the options that take a fixed set, and .srt files; each
# command's options are those its --help lists.
set -u
source /usr/share/bash-completion/bash_completion
source "$1"
cli=$2
cd "$(mktemp -d)" || exit 1
touch film.en.srt film.ru.srt notes.txt
mkdir season1
failed=0
check() {  # expected words, then the command line with the word to complete last
    local expected=$1; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _srtpair_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    if [ "$got" != "$expected " ]; then
        echo "for '$*': expected '$expected', got '$got'"
        failed=1
    fi
}
check "cards join merge merge-dir renumber" srtpair-cli ""
check "merge merge-dir" srtpair-cli me
check "--encoding1 --encoding2" srtpair-cli merge a.srt b.srt --enc
check "--encoding" srtpair-cli join a.srt --enc
check "1/2 2/1" srtpair-cli merge --order ""
check "number sentence time" srtpair-cli merge --pair ""
check "utf-16 utf-16be utf-16le utf-8" srtpair-cli merge --encoding2 utf
check "film.en.srt film.ru.srt season1" srtpair-cli merge ""
check "--shift1 --shift2 --size1 --size2 --strip-fonts --styles1 --styles2 --sync" srtpair-cli merge film.en.srt --s
check "season1" srtpair-cli merge-dir ""
check "1 2" srtpair-cli merge --pair time --timing ""
check "ass srt vtt" srtpair-cli merge --format ""
for command in merge merge-dir renumber join cards; do
    helped=$("$cli" "$command" --help | grep -E '^  -' |
        awk '{ for (i = 1; i <= NF; i++) { if ($i !~ /^-/) break; sub(",", "", $i); print $i } }' | sort | tr '\n' ' ')
    check "${helped% }" srtpair-cli "$command" a -
done
exit $failed
