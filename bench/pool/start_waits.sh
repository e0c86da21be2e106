#!/usr/bin/env bash
# What starting the servers costs a run, alone and while another run holds the machine's
# start-up lock: 8 copies of one small document, 4 workers, wall time from spawn to exit.
#
#   bench/pool/start_waits.sh              (RUNS=3 rounds; POOL_FILE picks the document;
#                                           HOLD_SECONDS how long the other run holds the lock)
set -euo pipefail
# shellcheck source=bench/pool/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
require_build

copies=8
hold_seconds=${HOLD_SECONDS:-2}
# The lock a run's start-up takes where its servers are found through process snapshots.
machine_lock=/tmp/tarvoke-publisher-startup.lock

# run_once NAME: converts fresh copies; prints the run's wall time in milliseconds.
run_once() {
  convert_copies "$1" "$copies"
  calc "$(report_value "$scratch/$1.report" wall_seconds) * 1000"
  rm -rf "${scratch:?}/$1"
}

echo "document: ${document#"$corpus_dir"/}; $copies copies, $workers workers; $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "alone: wall ms of a run; beside: the same while another process holds $machine_lock for ${hold_seconds}s"
printf '%-6s %10s %10s\n' round alone beside
for ((round = 1; round <= runs; round++)); do
  alone=$(run_once "alone-$round")
  # Another run starting its servers: the lock taken just before ours starts.
  flock "$machine_lock" sleep "$hold_seconds" &
  holder=$!
  sleep 0.1
  beside=$(run_once "beside-$round")
  wait "$holder"
  printf '%-6s %10s %10s\n' "$round" "$alone" "$beside"
done
