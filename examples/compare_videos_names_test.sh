#!/usr/bin/env bash
# Runs compare_videos on copies of a clip whose names are not ASCII, through both front ends,
# and checks them against a run on ASCII-named copies of the same clips: the same scores, the
# same .sig files and previews, written beside the videos under their own names and under no
# other. A thumbnail (whose narrow path the library opens with fopen) is expected only for
# names that the program's narrow character set can hold; for the others the program says so.
# Usage: compare_videos_names_test.sh CLIP1 CLIP2 WORK-DIR NARROW-CHARSET [RUNNER] PROGRAM
# with absolute paths; NARROW-CHARSET is an iconv name, RUNNER (scripts/wine-run) runs PROGRAM.
set -euo pipefail
shopt -s dotglob nullglob
clip1=$1 clip2=$2 work=$3 charset=$4
shift 4
program=("$@")

# Wine turns the Unix arguments into the Windows command line with the locale's character set
# (an ASCII locale strips the high bits), and takes its ANSI code page from the locale's name.
export LC_ALL=C.UTF-8

names=("vidéo.mp4" "動画.mp4" "Łódź.mp4")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run MODE VIDEO: runs the program in the current folder on VIDEO and other.mp4, leaving its
# output in ../out.txt and ../err.txt and its exit code in $status. The window is 3 s of the
# 4-s clips: SignVideoCalc takes the thumbnail in the window's last second.
run() {
  status=0
  "${program[@]}" "--$1" "$2" other.mp4 0 3 2 >../out.txt 2>../err.txt || status=$?
}

for mode in ffmpeg directshow; do
  preview=$([ "$mode" = ffmpeg ] && echo strip.jpg || echo thumb.jpg)
  rm -rf "${work:?}/$mode"
  mkdir -p "$work/$mode/reference" "$work/$mode/videos"
  cd "$work/$mode/reference"
  cp "$clip1" reference.mp4
  cp "$clip2" other.mp4
  run "$mode" reference.mp4
  if [ "$status" -ne 0 ] || [ ! -s reference.mp4.sig ] || [ ! -s "reference.mp4.$preview" ]; then
    echo "the reference run failed (exit $status):"
    cat ../out.txt ../err.txt
    exit 1
  fi
  grep '^score' ../out.txt >../reference-scores.txt

  cd ../videos
  for name in "${names[@]}"; do
    rm -f -- *
    cp "$clip1" "$name"
    cp "$clip2" other.mp4
    run "$mode" "$name"
    case="$mode $name"
    if [ "$status" -ne 0 ]; then
      fail "$case: exit $status: $(tr '\r\n' '  ' <../err.txt)"
      continue
    fi
    grep '^score' ../out.txt | cmp -s - ../reference-scores.txt || fail "$case: the scores differ from the reference run"
    grep -qF "saved $name.sig" ../out.txt || fail "$case: the name is not printed as given"
    cmp -s "$name.sig" ../reference/reference.mp4.sig || fail "$case: $name.sig is missing or differs"

    expected=("$name" "$name.sig" other.mp4 other.mp4.sig "other.mp4.$preview")
    if [ "$mode" = ffmpeg ] || iconv -f UTF-8 -t "$charset" <<<"$name" >/dev/null 2>&1; then
      expected+=("$name.$preview")
      cmp -s "$name.$preview" "../reference/reference.mp4.$preview" || fail "$case: $name.$preview is missing or differs"
    elif [ "$(grep -cF "$name.$preview" ../err.txt)" -ne 1 ]; then
      fail "$case: no line on stderr says that $name.$preview is not written"
    fi
    # Nothing else was written, such as a preview under a mangled name.
    found=$(printf '%s\n' * | sort)
    [ "$found" = "$(printf '%s\n' "${expected[@]}" | sort)" ] || fail "$case: the folder holds ${found//$'\n'/ }"
  done
done

echo "$failures failed"
[ "$failures" -eq 0 ]
