#!/usr/bin/env bash
# SignVideoCalc2 over a 1920x1080 H.264 clip against the floor measured in the same run: the
# ffmpeg program decoding the same file single-threaded and converting it to bgr24 with
# bicubic scaling, to the null muxer. Each side runs three times, interleaved; the best time
# counts. Peak memory (max RSS) of SignVideoCalc2 is compared between a 30 s and a 60 s clip.
# Usage: bench/pipeline_bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target pipeline_bench >/dev/null
clips="$build/bench-clips"
bash tests/fixtures/fixtures_ffmpeg.sh "$clips" --bench

runs=3
# Prints "seconds max-rss-kb" of one command.
measure() {
  local out
  out=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$out" "$@" >/dev/null 2>&1
  cat "$out"
  rm -f "$out"
}
ours() {
  KORLAN_BENCH_VIDEO="$1" KORLAN_BENCH_SECONDS="$2" measure "$build/bench/pipeline_bench"
}
floor() {
  measure ffmpeg -hide_banner -nostdin -threads 1 -filter_threads 1 -i "$1" \
    -sws_flags bicubic -pix_fmt bgr24 -f null -
}

clip30="$clips/bench_1080p_30s.mp4"
clip60="$clips/bench_1080p_60s.mp4"
best_ours=999999 best_floor=999999 rss_floor=0 rss30=0
for i in $(seq "$runs"); do
  read -r t m < <(floor "$clip30")
  echo "run $i floor (ffmpeg):      ${t} s, max RSS ${m} kB"
  best_floor=$(awk -v a="$best_floor" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
  rss_floor=$m
  read -r t m < <(ours "$clip30" 30)
  echo "run $i SignVideoCalc2:      ${t} s, max RSS ${m} kB"
  best_ours=$(awk -v a="$best_ours" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
  rss30=$m
done
read -r t60 rss60 < <(ours "$clip60" 60)
echo "SignVideoCalc2 on 60 s:     ${t60} s, max RSS ${rss60} kB"

frames=750
echo
echo "| measure | floor (ffmpeg) | SignVideoCalc2 | ratio |"
echo "|---|---|---|---|"
awk -v o="$best_ours" -v f="$best_floor" -v n="$frames" 'BEGIN {
  printf "| 30 s 1080p, best of runs | %.2f s (%.2f ms/frame) | %.2f s (%.2f ms/frame) | %.3fx (bar 1.10x) |\n",
    f, 1000 * f / n, o, 1000 * o / n, o / f }'
awk -v a="$rss30" -v b="$rss60" 'BEGIN {
  printf "| max RSS, 30 s vs 60 s clip | | %d kB vs %d kB | %+d kB |\n", a, b, b - a }'
