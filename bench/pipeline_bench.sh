#!/usr/bin/env bash
# SignVideoCalc2 over a 1920x1080 H.264 clip against the floor measured in the same run: the
# ffmpeg program decoding the same file single-threaded and converting it to bgr24 with
# bicubic scaling, to the null muxer. The two sides run in turns, so that each pair meets the
# same load on a shared machine; the verdict is the median of the pairs' ratios of processor
# time (user + system), and the best times of each side are shown beside it. Peak memory (max
# RSS) of SignVideoCalc2 is compared between a 30 s and a 60 s clip.
# Usage: bench/pipeline_bench.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target pipeline_bench >/dev/null
clips="$build/bench-clips"
bash tests/fixtures/fixtures_ffmpeg.sh "$clips" --bench
clip30="$clips/bench_1080p_30s.mp4"
clip60="$clips/bench_1080p_60s.mp4"
frames=750

# Prints "wall-seconds cpu-seconds max-rss-kB" of one command.
measure() {
  local out
  out=$(mktemp)
  /usr/bin/time -f '%e %U %S %M' -o "$out" "$@" >/dev/null 2>&1
  awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$out"
  rm -f "$out"
}
ours() { KORLAN_BENCH_VIDEO="$1" KORLAN_BENCH_SECONDS="$2" measure "$build/bench/pipeline_bench"; }
floor() {
  measure ffmpeg -hide_banner -nostdin -threads 1 -filter_threads 1 -i "$1" \
    -sws_flags bicubic -pix_fmt bgr24 -f null -
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }

fw=1e9 fc=1e9 ow=1e9 oc=1e9 rss30=0 ratios=()
for i in $(seq "$runs"); do
  read -r w c m < <(floor "$clip30")
  echo "run $i  floor (ffmpeg): ${w} s wall, ${c} s cpu, max RSS ${m} kB"
  fw=$(min "$fw" "$w"); fc=$(min "$fc" "$c"); pair_floor=$c
  read -r w c m < <(ours "$clip30" 30)
  echo "run $i  SignVideoCalc2: ${w} s wall, ${c} s cpu, max RSS ${m} kB"
  ow=$(min "$ow" "$w"); oc=$(min "$oc" "$c"); rss30=$m
  ratios+=("$(awk -v o="$c" -v f="$pair_floor" 'BEGIN { printf "%.3f", o / f }')")
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
read -r w60 c60 rss60 < <(ours "$clip60" 60)
echo "SignVideoCalc2, 60 s clip: ${w60} s wall, max RSS ${rss60} kB"

echo
echo "| 30 s of 1920x1080 H.264, best of $runs | floor (ffmpeg) | SignVideoCalc2 | ratio (bar 1.10x) |"
echo "|---|---|---|---|"
awk -v f="$fw" -v o="$ow" -v n="$frames" 'BEGIN {
  printf "| wall clock | %.2f s (%.2f ms/frame) | %.2f s (%.2f ms/frame) | %.3fx |\n", f, 1000*f/n, o, 1000*o/n, o/f }'
awk -v f="$fc" -v o="$oc" -v n="$frames" 'BEGIN {
  printf "| processor time | %.2f s (%.2f ms/frame) | %.2f s (%.2f ms/frame) | %.3fx |\n", f, 1000*f/n, o, 1000*o/n, o/f }'
echo "| median of the pairs' processor-time ratios (${ratios[*]}) | | | ${median}x |"
echo
echo "| peak memory of SignVideoCalc2 | 30 s clip | 60 s clip | growth |"
echo "|---|---|---|---|"
awk -v a="$rss30" -v b="$rss60" 'BEGIN { printf "| max RSS | %d kB | %d kB | %+d kB |\n", a, b, b - a }'
