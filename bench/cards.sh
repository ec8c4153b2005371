#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The clips of a 90-minute film: srtpair-cli cards --video (several ffmpeg
# runs at a time) against the same ffmpeg runs one after the other.
#   bench/cards.sh BIN_DIR DATA_DIR
set -euo pipefail
BIN=$1; DATA=$2
mkdir -p "$DATA/cards"; cd "$DATA/cards"
if [ ! -f film90.mp4 ]; then
    ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=5400" \
        -f lavfi -i "color=c=gray:s=320x180:d=5400:r=5" -shortest \
        -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac film90.mp4
fi
python3 - <<'PY'
for name, text in (("a.srt", "Line %d of the film"), ("b.srt", "Zeile %d des Films")):
    with open(name, "w") as f:
        for k in range(1500):
            start = 2000 + k * 3590
            t = lambda ms: "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
            f.write("%d\n%s --> %s\n%s\n\n" % (k + 1, t(start), t(start + 2200), text % (k + 1)))
PY
rm -rf deck.tsv deck.media
start=$(date +%s.%N)
"$BIN/srtpair-cli" cards a.srt b.srt -o deck.tsv --video film90.mp4 -q
parallel=$(echo "$(date +%s.%N) - $start" | bc)
echo "cards --video, 1,500 cards of a 90-minute film: ${parallel} s on $(nproc) cores"
# The same ffmpeg runs, one after the other (a tenth of them, scaled up).
mkdir -p one
start=$(date +%s.%N)
for k in $(seq 0 149); do
    s=$(echo "scale=3; (2000 + $k * 3590 - 250) / 1000" | bc)
    m=$(echo "scale=3; (2000 + $k * 3590 + 1100) / 1000" | bc)
    ffmpeg -nostdin -v error -y -ss "$s" -i film90.mp4 -t 2.7 -vn -c:a libmp3lame -q:a 5 one/$k.mp3
    ffmpeg -nostdin -v error -y -ss "$m" -i film90.mp4 -frames:v 1 -q:v 4 one/$k.jpg
done
serial=$(echo "($(date +%s.%N) - $start) * 10" | bc)
echo "the same ffmpeg runs one after the other: ${serial} s (150 cards timed, times 10)"
