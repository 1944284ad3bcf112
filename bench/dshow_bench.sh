#!/usr/bin/env bash
# Delivering the frames of a 1080p H.264 clip through the DirectShow layer without a clock,
# against the ffmpeg program's single-threaded decode and bgr24 conversion of the same file,
# both measured in this run (best of three each). Usage: bench/dshow_bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program="$build/bench/dshow_bench"
[ -x "$program" ] || { echo "build $program first (bash scripts/test $build)" >&2; exit 1; }
clip="$build/bench/dshow_1080p.mp4"
if [ ! -f "$clip" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=10" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$clip.tmp.mp4"
  mv "$clip.tmp.mp4" "$clip"
fi

best_ffmpeg_ms=""
for _ in 1 2 3; do
  start=$(date +%s%N)
  ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i "$clip" -map 0:v -filter_threads 1 \
    -pix_fmt bgr24 -f null - >/dev/null
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best_ffmpeg_ms" ] || [ "$ms" -lt "$best_ffmpeg_ms" ]; then best_ffmpeg_ms=$ms; fi
done

# CSV rows of the three repetitions: name,iterations,real_time,...,frames (last column)
read -r best_layer_ms delivered < <("$program" --benchmark_format=csv "$clip" 2>/dev/null |
  awk -F, '/BM_DeliverFramesWithoutClock/ && $1 !~ /_(mean|median|stddev|cv)"$/ { t = $3 + 0; if (best == "" || t < best) best = t; n = $NF }
           END { printf "%d %d\n", best, n }')
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$clip")

printf '%-52s %8s\n' "1080p H.264, $frames frames ($delivered delivered)" "best ms"
printf '%-52s %8d\n' "ffmpeg -threads 1 decode + bgr24 (baseline)" "$best_ffmpeg_ms"
printf '%-52s %8d\n' "graph without clock, frames to the grabber callback" "$best_layer_ms"
awk -v a="$best_layer_ms" -v b="$best_ffmpeg_ms" 'BEGIN { printf "ratio graph / ffmpeg: %.2fx (bar: 1.20x)\n", a / b }'
