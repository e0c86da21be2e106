#!/usr/bin/env bash
# Fuzzes the renderer in-process and each reader of document data (Contents chunks, tables,
# fills, Escher and WordArt, embedded fonts, Windows metafiles, JPEG pictures) for SECONDS seconds in all
# (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, Debian's clang). The seeds are
# made at run time from the documents in ../shared/corpus and ../shared/reference beside the
# clone (or the folders in TARVOKE_FUZZ_SEEDS, separated by ':'), never committed. Prints each
# target's executions and coverage; exits non-zero when a target finds a crash, leaving the
# input that caused it in the work folder it names.
#
#   tests/fuzz/run_render_fuzz.sh SECONDS [WORK_FOLDER]
set -euo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 SECONDS [WORK_FOLDER]" >&2
  exit 2
fi
seconds=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/render-fuzz-XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)

clang=$(command -v clang++ || command -v clang++-14 || true)
clang_c=$(command -v clang || command -v clang-14 || true)
if [[ -z $clang || -z $clang_c ]]; then
  echo "run_render_fuzz.sh: clang is not installed (scripts/setup.sh --dev installs it)" >&2
  exit 2
fi

# The whole render counts twice: it reaches libmspub, cairo, Pango and every reader at once.
targets=(render render contents tables fills escher fonts wmf jpeg properties)
share=$((seconds / ${#targets[@]}))
((share > 0)) || share=1

build="$root/build-fuzz"
CC=$clang_c CXX=$clang cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVOKE_FUZZ=ON -DTARVOKE_SANITIZE=address,undefined -DTARVOKE_BUILD_TESTS=OFF \
  -DTARVOKE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target render_fuzz contents_fuzz tables_fuzz fills_fuzz escher_fuzz \
  fonts_fuzz wmf_fuzz jpeg_fuzz properties_fuzz fuzz_seeds

seed_folders=()
IFS=: read -r -a seed_folders <<<"${TARVOKE_FUZZ_SEEDS:-$root/../shared/corpus:$root/../shared/reference}"
fonts=(/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf /usr/share/fonts/opentype/urw-base35/D050000L.otf)
present_fonts=()
for font in "${fonts[@]}"; do [[ -f $font ]] && present_fonts+=("$font"); done
rm -rf "$work/seeds"
"$build/fuzz_seeds" "$work/seeds" "${present_fonts[@]}" -- "${seed_folders[@]}"

# fontconfig keeps its configuration for the life of the process: not the renderer's leak.
printf 'leak:libfontconfig.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
summary=()
for target in $(printf '%s\n' "${targets[@]}" | uniq); do
  time_for=$share
  [[ $target == render ]] && time_for=$((2 * share))
  mkdir -p "$work/corpus/$target" "$work/seeds/$target"
  log="$work/$target.log"
  # libFuzzer watches the memory limit from a thread of its own. Under AddressSanitizer a
  # process with other threads draws metafiles itself rather than in a child (wmf_picture.cpp),
  # and libwmf's division by zero would then end the fuzzer: the metafile target, whose
  # drawing runs in children that hold its memory, goes without the limit and its thread.
  rss_limit=2560
  [[ $target == wmf ]] && rss_limit=0
  echo "== ${target}_fuzz for ${time_for}s (log: $log)"
  status=0
  (cd "$work" && "$build/${target}_fuzz" -max_total_time="$time_for" -timeout=30 \
    -rss_limit_mb="$rss_limit" -print_final_stats=1 -artifact_prefix="$work/$target-" \
    "$work/corpus/$target" "$work/seeds/$target") >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  coverage=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  inputs=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")
  seeds=$(find "$work/seeds/$target" -type f | wc -l)
  summary+=("$(printf '%-9s %6s seeds  %10s executions  cov %6s  ft %7s  corpus %s' "$target" "$seeds" \
    "${executions:-?}" "${coverage:-?}" "${features:-?}" "${inputs:-?}")")
  if ((status != 0)); then
    failed+=("$target")
    tail -n 60 "$log" >&2
  fi
done

echo "== fuzzing the renderer: executions and coverage (edges cov, features ft) per target"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]} > 0)); then
  echo "FAILED: ${failed[*]} found a crash; the inputs are in $work (${failed[*]/%/-*})" >&2
  exit 1
fi
