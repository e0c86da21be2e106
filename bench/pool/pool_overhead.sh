#!/usr/bin/env bash
# Pool overhead: 64 copies of one small document, every export delayed by 200 ms, 4 workers.
# Ideal = 16 rounds of 0.2 s + the servers' start-up, where the start-up is the wall time of
# a run of 4 copies with 4 workers and no delay, measured just before in the same round.
#
#   bench/pool/pool_overhead.sh            (RUNS=3 rounds; POOL_FILE picks the document)
set -euo pipefail
# shellcheck source=bench/pool/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
require_build

copies=64
delay_ms=200
rounds_of_delay=$((copies / workers))
limit=1.05

echo "document: ${document#"$corpus_dir"/}; $copies copies, $workers workers, ExportAsFixedFormat:delay=$delay_ms; $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "start-up: last PDF of $workers copies, no delay; done: last PDF of the pool run; exit: tarvoke's exit"
printf '%-6s %10s %8s %8s %8s %8s %8s %14s %s\n' round start-up ideal 'done' ratio exit ratio "extra ms/file" verdict
failures=0
for ((round = 1; round <= runs; round++)); do
  convert_copies "startup-$round" "$workers"
  convert_copies "pool-$round" "$copies" "ExportAsFixedFormat:delay=$delay_ms"
  startup=$(last_pdf_seconds "$scratch/startup-$round" "$scratch/startup-$round.report")
  done_at=$(last_pdf_seconds "$scratch/pool-$round" "$scratch/pool-$round.report")
  exit_at=$(report_value "$scratch/pool-$round.report" wall_seconds)
  ideal=$(calc "$rounds_of_delay * $delay_ms / 1000 + $startup")
  done_ratio=$(calc "$done_at / $ideal")
  exit_ratio=$(calc "$exit_at / $ideal")
  # What each of the rounds beyond the start-up run's one cost on top of its delay.
  extra=$(calc "($done_at - $ideal) * 1000 / ($rounds_of_delay - 1)")
  verdict=ok
  if awk "BEGIN { exit !($exit_ratio > $limit) }"; then
    verdict="over $limit"
    failures=$((failures + 1))
  fi
  printf '%-6s %10s %8s %8s %8s %8s %8s %14s %s\n' "$round" "$startup" "$ideal" "$done_at" "$done_ratio" "$exit_at" "$exit_ratio" "$extra" "$verdict"
  rm -rf "${scratch:?}/startup-$round" "${scratch:?}/pool-$round"
done
echo "$failures of $runs rounds exited later than $limit times the ideal"
