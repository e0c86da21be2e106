# Shared by the pool benchmarks: where things are, and small helpers. Sourced, not run.
# shellcheck shell=bash disable=SC2034  # what it sets is read by the scripts that source it

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_dir=$(cd "$bench_dir/../.." && pwd)
build_dir=${BUILD_DIR:-$repo_dir/build-bench}
corpus_dir=${CORPUS:-$repo_dir/../shared/corpus}
runs=${RUNS:-3}

tarvoke=$build_dir/tarvoke
run_measured=$build_dir/run_measured

require_build() {
  local binary
  for binary in "$tarvoke" "$build_dir/pubserver" "$run_measured"; do
    if [[ ! -x $binary ]]; then
      echo "missing $binary: build it first (see $bench_dir/README.md)" >&2
      exit 2
    fi
  done
  if [[ ! -d $corpus_dir ]]; then
    echo "no corpus at $corpus_dir: set CORPUS" >&2
    exit 2
  fi
}

# The document each run converts copies of: a small one, unless POOL_FILE names another; and
# the pool that converts them.
document=$corpus_dir/${POOL_FILE:-libmspub-test/2.0/reg-txt1.pub}
workers=4

# Scratch space for the copies each run converts; removed on every way out.
scratch=$(mktemp -d /tmp/tarvoke-pool-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# report_value REPORT KEY: a value from run_measured's report.
report_value() {
  awk -v key="$2" '$1 == key { print $2 }' "$1"
}

# PDFs a tool wrote under a folder; an empty file is no PDF.
count_pdfs() {
  find "$1" -type f -iname '*.pdf' -size +0 | wc -l
}

# calc EXPRESSION: floating-point arithmetic, three decimals.
calc() {
  awk "BEGIN { printf \"%.3f\", $1 }"
}

mib() {
  calc "$1 / 1024"
}

# last_pdf_seconds FOLDER REPORT: seconds from the spawn until the last PDF under FOLDER got its
# name (its change time: the rename that completes it), i.e. when the last file was done.
last_pdf_seconds() {
  local start last
  start=$(report_value "$2" start_unix_seconds)
  last=$(find "$1" -type f -iname '*.pdf' -printf '%C@\n' | sort -n | tail -n 1)
  calc "$last - $start"
}

# fill_folder FOLDER COUNT: COUNT copies of the document, named so none shares a PDF.
fill_folder() {
  mkdir -p "$1"
  local index
  for ((index = 1; index <= $2; index++)); do
    cp "$document" "$1/copy-$index.pub"
  done
}

# convert_copies NAME COUNT [FAULTS]: converts COUNT fresh copies in $scratch/NAME with the
# pool, PUBSERVER_FAULTS=FAULTS where given; leaves
# NAME.report (run_measured's) and NAME.out (tarvoke's output) in $scratch. Stops the script
# when a PDF is missing or tarvoke fails.
convert_copies() {
  local name=$1 count=$2 faults=${3:-}
  fill_folder "$scratch/$name" "$count"
  env -u PUBSERVER_FAULTS -u TARVOKE_TIMEOUT_SECS TARVOKE_WORKERS="$workers" ${faults:+PUBSERVER_FAULTS=$faults} \
    "$run_measured" --output "$scratch/$name.out" -- "$tarvoke" "$scratch/$name" >"$scratch/$name.report"
  local written exit_code
  written=$(count_pdfs "$scratch/$name")
  exit_code=$(report_value "$scratch/$name.report" exit_code)
  if [[ $written != "$count" || $exit_code != 0 ]]; then
    echo "$name: $written of $count PDFs, exit code $exit_code; tarvoke said:" >&2
    tail -n 5 "$scratch/$name.out" >&2
    exit 1
  fi
}
