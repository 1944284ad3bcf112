#!/usr/bin/env bash
# SignVideoCalc2 on a 10 s window that starts at 45 s of a 60 s 1920x1080 H.264 clip with a key
# frame every 10 s, in MP4 and in MPEG-TS, against a 10 s window at 0 of the same file. The key
# frame before 45 s is at 40 s, so decoding 15 s for 10 (1.5x) is the floor; the bar is 2.0x.
# The windows run in turns, so that each pair meets the same load on a shared machine; the
# verdict is the median of the pairs' ratios of processor time (user + system), with the best
# times of each window beside it.
# Usage: bench/seek_bench.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
runs=${2:-7}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target pipeline_bench >/dev/null
program="$root/$build/bench/pipeline_bench"
[[ $build = /* ]] && program="$build/bench/pipeline_bench"

clips="$build/bench-clips"
mkdir -p "$clips"
(
  cd "$clips"
  source "$root/tests/fixtures/fixture_lib.sh"
  make seek_1080p_60s.mp4 -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=60 \
    -c:v libx264 -preset fast -crf 23 -pix_fmt yuv420p -g 250 -keyint_min 250 -sc_threshold 0
  make seek_1080p_60s.ts -i seek_1080p_60s.mp4 -c copy
)

# Prints "cpu-seconds wall-seconds frames" of one window (start, 10 s) of one clip.
window() {
  local clip=$1 start=$2 times csv
  times=$(mktemp)
  csv=$(KORLAN_BENCH_VIDEO="$clip" KORLAN_BENCH_START="$start" KORLAN_BENCH_SECONDS=10 \
    /usr/bin/time -f '%U %S %e' -o "$times" "$program" --benchmark_format=csv 2>/dev/null)
  local frames
  frames=$(echo "$csv" | awk -F, '/BM_SignVideoCalc2/ { print int($(NF - 1) + 0.5) }')
  awk -v f="$frames" '{ printf "%.2f %.2f %d\n", $1 + $2, $3, f }' "$times"
  rm -f "$times"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
best() { sort -n | head -1; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min), $(nproc) processors"
declare -A cpu wall frames last
for i in $(seq "$runs"); do
  for ext in mp4 ts; do
    for start in 0 45; do
      read -r c w f < <(window "$clips/seek_1080p_60s.$ext" "$start")
      cpu[$ext,$start]+="$c "
      wall[$ext,$start]+="$w "
      frames[$ext,$start]=$f
      last[$start]=$c
    done
    ratio=$(awk -v a="${last[45]}" -v b="${last[0]}" 'BEGIN { printf "%.3f", a / b }')
    cpu[$ext,ratio]+="$ratio "
    echo "run $i  $ext: window at 0 ${last[0]} s cpu, window at 45 s ${last[45]} s cpu, ratio $ratio"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

values() { tr ' ' '\n' <<<"$1" | grep .; }
echo
echo "| 10 s window of 1920x1080 H.264 (key frame every 10 s), $runs runs | frames | best cpu | best wall | best/best | median of the pairs' cpu ratios (bar 2.0x) |"
echo "|---|---|---|---|---|---|"
for ext in mp4 ts; do
  b0=$(values "${cpu[$ext,0]}" | best)
  echo "| $ext, at 0 s | ${frames[$ext,0]} | $b0 s | $(values "${wall[$ext,0]}" | best) s | | |"
  b45=$(values "${cpu[$ext,45]}" | best)
  echo "| $ext, at 45 s | ${frames[$ext,45]} | $b45 s | $(values "${wall[$ext,45]}" | best) s |" \
    "$(awk -v a="$b45" -v b="$b0" 'BEGIN { printf "%.2fx", a / b }') |" \
    "$(values "${cpu[$ext,ratio]}" | median)x (${cpu[$ext,ratio]% }) |"
done
