#!/usr/bin/env bash
# The README's Slurm array job, run on a one-node cluster started here for it (munge, slurmctld
# and slurmd on 127.0.0.1, with their own key, socket, ports and folders, so that nothing of the
# machine's own set-up is used or changed): every file of a small archive is converted or failed
# exactly once across the tasks, each task's report says so; a task cancelled in the middle of
# a conversion and the array submitted again leave no file done twice and nothing behind.
#
# Usage: slurm_array_job.sh BUILD_DIR CORPUS_DIR
#   BUILD_DIR holds tarvoke and pubserver; CORPUS_DIR is the folder of real .pub files, from
#   which the archive is copied at run time.
# Exit: 0 passed, 1 failed, 77 skipped (not root, Slurm or munge missing, or the cluster did not
# start), each with a line that says why.
set -uo pipefail

build=$(cd "${1:?usage: slurm_array_job.sh BUILD_DIR CORPUS_DIR}" && pwd)
corpus=${2:?usage: slurm_array_job.sh BUILD_DIR CORPUS_DIR}
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
tasks=3

skip() {
  echo "SKIPPED: the Slurm array job test: $*"
  exit 77
}
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

((EUID == 0)) || skip "it must run as root, to start munged as munge and slurmd as root"
for tool in munged mungekey setpriv slurmctld slurmd sbatch squeue scontrol scancel sinfo; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (apt-get install slurm-wlm munge)"
done
id munge >/dev/null 2>&1 || skip "there is no munge user"
[[ -x "$build/tarvoke" && -x "$build/pubserver" ]] || { echo "FAILED: no tarvoke and pubserver in $build" >&2; exit 1; }
for sample in 9.0/text-format.pub 9.0/text-style.pub 9.0/langs.pub; do
  [[ -f "$corpus/libmspub-test/$sample" ]] || skip "no corpus document $corpus/libmspub-test/$sample"
done

work=$(mktemp -d /tmp/tarvoke-slurm.XXXXXX)
chmod 711 "$work"  # munged, as munge, reaches its folders below
pids=()
stop_everything() {
  # Jobs first (only this cluster's: SLURM_CONF names it), then the daemons, by their PIDs.
  if [[ -n "${SLURM_CONF:-}" ]]; then
    scancel --quiet --full --user=root 2>/dev/null
    for _ in $(seq 30); do
      [[ -z "$(squeue -h -o %i 2>/dev/null)" ]] && break
      sleep 1
    done
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  if ((failures == 0)); then rm -rf "$work"; else echo "kept for a look: $work" >&2; fi
}
trap stop_everything EXIT
trap 'exit 1' INT TERM HUP

# munge: a key of its own; the socket's folder must be open to everyone, the key's to munge only.
mkdir -p "$work/munge-key" "$work/munge-socket" "$work/state" "$work/spool" "$work/run" "$work/log"
chown munge:munge "$work/munge-key" "$work/munge-socket"
chmod 700 "$work/munge-key"
chmod 755 "$work/munge-socket"
as_munge=(setpriv --reuid=munge --regid=munge --init-groups)
"${as_munge[@]}" mungekey --create --keyfile="$work/munge-key/munge.key" || skip "mungekey could not make a key"
socket=$work/munge-socket/munge.socket
"${as_munge[@]}" munged --foreground --key-file="$work/munge-key/munge.key" --socket="$socket" \
  --pid-file="$work/munge-socket/munged.pid" --log-file="$work/log/munged.log" \
  --seed-file="$work/munge-key/munged.seed" >"$work/log/munged.out" 2>&1 &
pids+=($!)
for _ in $(seq 15); do
  [[ -S "$socket" ]] && break
  sleep 1
done
[[ -S "$socket" ]] || skip "munged did not start: $(tail -n 3 "$work/log/munged.out")"

# A port nothing answers on.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    [[ "$port" != "${1:-}" ]] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && { echo "$port"; return; }
  done
}
controller_port=$(free_port)
node_port=$(free_port "$controller_port")
host=$(uname -n | cut -d. -f1)
cat >"$work/slurm.conf" <<EOF
ClusterName=tarvoketest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CryptoType=crypto/munge
MpiDefault=none
MailProg=/bin/true
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmctldPort=$controller_port
SlurmdPort=$node_port
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=3600
KillWait=30
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
NodeName=$host NodeAddr=127.0.0.1 CPUs=2 RealMemory=1000 State=UNKNOWN
PartitionName=debug Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 60); do
  [[ "$(sinfo -h -o %T 2>/dev/null)" == idle ]] && break
  sleep 1
done
[[ "$(sinfo -h -o %T 2>/dev/null)" == idle ]] ||
  skip "the one-node cluster did not come up: $(tail -n 3 "$work/log/slurmctld.log" "$work/log/slurmd.log" 2>&1)"
echo "== a one-node Slurm cluster is up (controller port $controller_port, node port $node_port)"

# The archive: copies of three real documents under several names and folders, one copied as
# slow.pub (the file a task is cancelled on), and never.pub, which only looks like a Publisher
# file and can never convert.
archive=$work/shared/archive
names=(a.pub b.pub letters/c.pub letters/d.pub letters/e.pub deep/er/f.pub deep/er/g.pub h.pub i.pub slow.pub)
samples=(text-format text-style langs)
for ((i = 0; i < ${#names[@]}; i++)); do
  mkdir -p "$(dirname "$archive/${names[i]}")"
  cp "$corpus/libmspub-test/9.0/${samples[i % 3]}.pub" "$archive/${names[i]}"
done
mkdir -p "$archive/broken"
{ printf '\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1'; head -c 504 /dev/zero; } >"$archive/broken/never.pub"
sources=$(cd "$archive" && find . -name '*.pub' | sed 's|^\./||' | sort)
convertible=$(grep -vx 'broken/never.pub' <<<"$sources")

# The job script is the README's, with /shared/ moved into this test's folder and tarvoke taken
# from the build.
awk '/^    #!\/bin\/sh$/ { inside = 1 } inside && !/^    / { exit } inside { print substr($0, 5) }' "$readme" |
  sed -e "s|/shared/|$work/shared/|g" -e "s|^\( *\)tarvoke |\1$build/tarvoke |" >"$work/job.sh"
grep -q "$build/tarvoke $archive" "$work/job.sh" ||
  { echo "FAILED: no array job running 'tarvoke /shared/archive' found in $readme" >&2; cat "$work/job.sh" >&2; exit 1; }
echo "== the README's job script, as submitted:"
cat "$work/job.sh"

submit() {
  local job
  job=$(sbatch --parsable --array=1-$tasks --output="$work/log/task-%A_%a.out" --chdir="$work" "$work/job.sh") ||
    { echo "FAILED: sbatch refused the job" >&2; exit 1; }
  echo "${job%%;*}"
}
wait_for() {
  local job=$1
  for _ in $(seq 900); do
    [[ -z "$(squeue -h -j "$job" -o %i 2>/dev/null)" ]] && return 0
    sleep 1
  done
  fail "job $job did not end within 15 minutes"
  return 1
}
# "TASK STATE EXIT" for each task of an array job.
task_states() {
  scontrol -o show job "$1" | sed -n 's/.*ArrayTaskId=\([0-9]*\) .*JobState=\([A-Z_]*\) .* ExitCode=\([0-9]*\):.*/\1 \2 \3/p' | sort -n
}
# "SOURCE,OUTCOME" for every row of an array job's reports (paths hold no comma or quote here).
report_rows() {
  local report
  for report in "$work/shared/report-$1-"*.csv; do
    [[ -f "$report" ]] && tail -n +2 "$report" | tr -d '\r"' | awk -F, -v archive="$archive/" '{ sub(archive, "", $1); print $1 "," $3 }'
  done
}
is_complete_pdf() {
  [[ "$(head -c 5 "$1")" == "%PDF-" ]] && tail -c 64 "$1" | grep -q '%%EOF'
}
pdf_of() { echo "$work/shared/pdf/archive/${1%.pub}.pdf"; }
# Source names, one a line, as the names of their PDFs.
pdf_names() { sed 's/\.pub$/.pdf/'; }
# The output tree: every convertible source has a complete PDF, never.pub none, and there is
# nothing else (no temporary, no backup).
check_output_tree() {
  local name left
  while read -r name; do
    is_complete_pdf "$(pdf_of "$name")" || fail "$1: no complete PDF for $name"
  done <<<"$convertible"
  [[ ! -e "$(pdf_of broken/never.pub)" ]] || fail "$1: a PDF for never.pub"
  left=$(cd "$work/shared/pdf" && find . -type f | sed 's|^\./archive/||' | sort)
  [[ "$left" == "$(pdf_names <<<"$convertible" | sort)" ]] ||
    fail "$1: the output tree holds other files than the PDFs: $(comm -13 <(pdf_names <<<"$convertible" | sort) <(echo "$left") | tr '\n' ' ')"
}
# A task exits 1 where its shard holds never.pub, 0 elsewhere.
check_exit_codes() {
  local job=$1 label=$2 never_task task state code
  never_task=$(grep -l '/never\.pub"' "$work/shared/report-$job-"*.csv | sed 's/.*-\([0-9]*\)\.csv$/\1/')
  while read -r task state code; do
    if [[ "$task" == "$never_task" ]]; then
      [[ "$state" == FAILED && "$code" == 1 ]] || fail "$label: task $task (never.pub's) ended $state, exit $code; expected FAILED, exit 1"
    else
      [[ "$state" == COMPLETED && "$code" == 0 ]] || fail "$label: task $task ended $state, exit $code; expected COMPLETED, exit 0"
    fi
  done < <(task_states "$job")
}

echo "== 1. the array job over the archive: each file converted or failed exactly once"
first=$(submit)
wait_for "$first"
[[ $(task_states "$first" | wc -l) == "$tasks" ]] || fail "first job: $(task_states "$first" | wc -l) tasks seen, $tasks submitted"
rows=$(report_rows "$first" | sort)
[[ "$(cut -d, -f1 <<<"$rows")" == "$sources" ]] ||
  fail "first job: the reports' sources are not the archive's, each once: $(diff <(echo "$sources") <(cut -d, -f1 <<<"$rows") | tr '\n' ' ')"
for name in $convertible; do
  grep -qx "$name,converted" <<<"$rows" || fail "first job: $name is not reported converted"
done
grep -qx 'broken/never.pub,failed' <<<"$rows" || fail "first job: never.pub is not reported failed"
reports=$(find "$work/shared" -maxdepth 1 -name "report-$first-*.csv" | wc -l)
((reports == tasks)) || fail "first job: $reports reports for $tasks tasks"
check_exit_codes "$first" "first job"
check_output_tree "first job"
slow_task=$(grep -l '/slow\.pub"' "$work/shared/report-$first-"*.csv | sed 's/.*-\([0-9]*\)\.csv$/\1/')
[[ -n "$slow_task" ]] || { fail "first job: no report names slow.pub"; exit 1; }
echo "   $(wc -l <<<"$rows") rows in $reports reports; slow.pub is task $slow_task's"

echo "== 2. task $slow_task cancelled in the middle of slow.pub, then the array submitted again"
rm -rf "$work/shared/pdf"
slow_shard_rows=$(grep -c '' "$work/shared/report-$first-$slow_task.csv")  # with the header
# The server holds slow.pub open for 100 s after exporting it, so its temporary PDF sits beside
# its target; it is under way once its task has reported every other file of its shard.
second=$(PUBSERVER_FAULTS='Close:delay=100000:slow.pub' submit)
cancelled=0
for _ in $(seq 600); do
  report=$work/shared/report-$second-$slow_task.csv
  if [[ -f "$report" ]] && (($(grep -c '' "$report") == slow_shard_rows - 1)) &&
    [[ -n "$(find "$work/shared/pdf" -name '~tarvoke-*' 2>/dev/null)" ]]; then
    sleep 2
    scancel "${second}_$slow_task"
    cancelled=1
    break
  fi
  sleep 1
done
((cancelled)) || fail "second job: task $slow_task never reached slow.pub's export"
wait_for "$second"
state=$(task_states "$second" | awk -v task="$slow_task" '$1 == task { print $2 }')
[[ "$state" == CANCELLED ]] || fail "second job: task $slow_task ended $state, not CANCELLED"
left=$(find "$work/shared/pdf" -name '~tarvoke-*')
[[ -z "$left" ]] || fail "the cancelled task left in the output tree: $left"
second_rows=$(report_rows "$second" | sort)
grep -q '^slow.pub,converted$' <<<"$second_rows" && ! is_complete_pdf "$(pdf_of slow.pub)" &&
  fail "the cancelled task reported slow.pub converted without its PDF"

third=$(submit)
wait_for "$third"
third_rows=$(report_rows "$third" | sort)
[[ "$(cut -d, -f1 <<<"$third_rows")" == "$sources" ]] ||
  fail "resubmitted job: the reports' sources are not the archive's, each once: $(diff <(echo "$sources") <(cut -d, -f1 <<<"$third_rows") | tr '\n' ' ')"
for name in $convertible; do
  converted=$(grep -cx "$name,converted" <<<"$second_rows"$'\n'"$third_rows")
  ((converted == 1)) || fail "$name was converted $converted times by the cancelled job and the resubmitted one together"
  if grep -qx "$name,converted" <<<"$second_rows"; then
    grep -qx "$name,current" <<<"$third_rows" || fail "resubmitted job: $name, converted before, is not reported current"
  fi
done
grep -qx 'slow.pub,converted' <<<"$third_rows" ||
  grep -qx 'slow.pub,converted' <<<"$second_rows" || fail "slow.pub was never converted"
grep -qx 'broken/never.pub,failed' <<<"$third_rows" || fail "resubmitted job: never.pub is not reported failed"
check_exit_codes "$third" "resubmitted job"
check_output_tree "after the resubmitted job"

if ((failures > 0)); then
  echo "FAILED: the Slurm array job test, $failures check(s); logs in $work/log" >&2
  exit 1
fi
echo "PASSED: the Slurm array job test"
