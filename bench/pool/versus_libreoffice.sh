#!/usr/bin/env bash
# tarvoke against LibreOffice Draw headless on the whole corpus, side by side in one run:
# wall time, PDFs written, and peak resident memory per process (largest and sum) of each tool.
# tarvoke runs with its default worker count; LibreOffice as one invocation over every file.
#
#   bench/pool/versus_libreoffice.sh       (RUNS=3 rounds; installs LibreOffice Draw if missing)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
require_build
"$bench_dir/setup_libreoffice.sh"

speed_goal=5
memory_goal=4

# One flat folder for both tools: soffice --outdir puts every PDF in one folder, so sources
# that share a name (three metadata.pub, two tables.pub) get their folder's name in front.
input=$scratch/input
mkdir -p "$input"
while IFS= read -r -d '' source; do
  cp "$source" "$input/$(basename "$(dirname "$source")")-$(basename "$source")"
done < <(find "$corpus_dir" -type f -iname '*.pub' -print0)
documents=$(find "$input" -type f | wc -l)

# LibreOffice gets a profile of its own, so it never hands the work to another user's running
# instance; the first conversion creates it, and that cold start is shown but not compared.
profile="file://$scratch/libreoffice-profile"

# run_libreoffice NAME: converts a fresh copy of the input; leaves NAME.report and NAME/out.
run_libreoffice() {
  mkdir -p "$scratch/$1/in" "$scratch/$1/out"
  cp "$input"/* "$scratch/$1/in/"
  "$run_measured" --output "$scratch/$1.out" -- soffice "-env:UserInstallation=$profile" --headless \
    --convert-to pdf --outdir "$scratch/$1/out" "$scratch/$1/in"/* >"$scratch/$1.report"
}

# run_tarvoke NAME: converts a fresh copy of the input with the default settings.
run_tarvoke() {
  mkdir -p "$scratch/$1"
  cp "$input"/* "$scratch/$1/"
  env -u TARVOKE_WORKERS -u TARVOKE_TIMEOUT_SECS -u PUBSERVER_FAULTS \
    "$run_measured" --output "$scratch/$1.out" -- "$tarvoke" "$scratch/$1" >"$scratch/$1.report"
}

# describe NAME FOLDER: one line of figures for a measured run.
describe() {
  local report=$scratch/$1.report
  printf '%-10s %8s s %6s %5s PDFs %10s MiB %10s MiB %6s processes\n' "$1" \
    "$(report_value "$report" wall_seconds)" "$(report_value "$report" cpu_seconds)" "$(count_pdfs "$2")" \
    "$(mib "$(report_value "$report" largest_peak_kib)")" "$(mib "$(report_value "$report" sum_of_peaks_kib)")" \
    "$(grep -c '^process ' "$report")"
}

# processes NAME: each process the sampler saw, with its peak.
processes() {
  awk '$1 == "process" { printf "    %-16s pid %-8s %8.1f MiB\n", $3, $2, $4 / 1024 }' "$scratch/$1.report"
}

echo "$documents documents; $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg); $(soffice --version | head -n 1)"
echo "columns: wall s, CPU s, PDFs written, largest peak of one process, sum of every process's peak, processes"
run_libreoffice cold
describe cold "$scratch/cold/out"
echo "    (LibreOffice with a new profile: not compared)"

failures=0
for ((round = 1; round <= runs; round++)); do
  # Alternate who goes first, so a slow spell on the shared machine does not always hit one tool.
  if ((round % 2)); then
    run_tarvoke "tarvoke-$round"
    run_libreoffice "soffice-$round"
  else
    run_libreoffice "soffice-$round"
    run_tarvoke "tarvoke-$round"
  fi
  echo "round $round: $(grep -o '[0-9]* worker(s)' "$scratch/tarvoke-$round.out")"
  describe "tarvoke-$round" "$scratch/tarvoke-$round"
  describe "soffice-$round" "$scratch/soffice-$round/out"
  if ((round == 1)); then
    processes "tarvoke-$round"
    processes "soffice-$round"
  fi
  tarvoke_report=$scratch/tarvoke-$round.report
  soffice_report=$scratch/soffice-$round.report
  speed=$(calc "$(report_value "$soffice_report" wall_seconds) / $(report_value "$tarvoke_report" wall_seconds)")
  cpu=$(calc "$(report_value "$soffice_report" cpu_seconds) / $(report_value "$tarvoke_report" cpu_seconds)")
  memory=$(calc "$(report_value "$soffice_report" largest_peak_kib) / $(report_value "$tarvoke_report" largest_peak_kib)")
  memory_sum=$(calc "$(report_value "$soffice_report" sum_of_peaks_kib) / $(report_value "$tarvoke_report" sum_of_peaks_kib)")
  verdict=ok
  if awk "BEGIN { exit !($speed < $speed_goal || $memory < $memory_goal) }"; then
    verdict="short of ${speed_goal}x faster and ${memory_goal}x less memory"
    failures=$((failures + 1))
  fi
  if [[ $(count_pdfs "$scratch/tarvoke-$round") != "$(count_pdfs "$scratch/soffice-$round/out")" ]]; then
    verdict="$verdict; the tools wrote different numbers of PDFs"
    failures=$((failures + 1))
  fi
  echo "  soffice/tarvoke: time ${speed}x (CPU ${cpu}x), largest peak ${memory}x, sum of peaks ${memory_sum}x: $verdict"
  rm -rf "${scratch:?}/tarvoke-$round" "${scratch:?}/soffice-$round"
done
echo "$failures problem(s) in $runs rounds"
