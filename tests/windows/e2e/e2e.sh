#!/usr/bin/env bash
# End-to-end runs of the Windows build under Wine, in a fresh prefix of their own: tarvoke.exe
# runs under the DCOM launcher's image name (svchost.exe), since Wine starts a local server as
# a child of its client, and pubserver.exe is registered as Publisher under Publisher's image
# name (mspub.exe). ctest runs each step as a test of its own, one at a time.
#
# Usage: e2e.sh create-prefix | register | remove-prefix | CASE
#
# Environment:
#   WINEPREFIX            the prefix (created by create-prefix, removed by remove-prefix)
#   TARVOKE_E2E_BUILD     the folder holding tarvoke.exe and pubserver.exe
#   TARVOKE_E2E_WORK      a folder for the runs' files
#   TARVOKE_WINE_RUNNER   cmake/windows/run-under-wine.sh
set -euo pipefail

: "${WINEPREFIX:?}" "${TARVOKE_E2E_BUILD:?}" "${TARVOKE_E2E_WORK:?}" "${TARVOKE_WINE_RUNNER:?}"
export WINEPREFIX WINEDEBUG=-all
bin=$TARVOKE_E2E_WORK/bin
# A run that takes longer than this has hung: it fails the test instead of holding CI.
run_limit_seconds=240

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The Windows form of a Linux path, as Wine shows it: drive Z: is the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# A file that starts like every Publisher document since 2.0 (an OLE2 compound file).
make_pub() {
  mkdir -p -- "$(dirname -- "$1")"
  printf '\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and the rest of a document' >"$1"
}

# Runs tarvoke (as svchost.exe) with the operands given, standard input empty and its output in
# files, never pipes: the server it starts inherits them and could hold a pipe open.
# Sets $status; the output is in $out and $err.
run_tarvoke() {
  out=$case_dir/stdout.txt
  err=$case_dir/stderr.txt
  status=0
  timeout "$run_limit_seconds" "$TARVOKE_WINE_RUNNER" "$bin/svchost.exe" "$@" </dev/null >"$out" 2>"$err" || status=$?
  ((status != 124)) || fail "tarvoke did not finish within ${run_limit_seconds}s"
}

show_output() {
  echo "--- exit code $status; standard output:" >&2
  cat "$out" >&2
  echo "--- standard error:" >&2
  cat "$err" >&2
  echo "---" >&2
}

expect_status() { ((status == $1)) || { show_output; fail "exit code $status, expected $1"; }; }
expect_line() { grep -qxF -- "$2" "$1" || { show_output; fail "no line '$2' in $(basename "$1")"; }; }
expect_match() { grep -qxE -- "$2" "$1" || { show_output; fail "no line matching '$2' in $(basename "$1")"; }; }
expect_absent() { ! grep -qF -- "$2" "$1" || { show_output; fail "'$2' in $(basename "$1")"; }; }
expect_count() {
  local found
  found=$(grep -cxF -- "$2" "$1" || true)
  ((found == $3)) || { show_output; fail "'$2' $found times in $(basename "$1"), expected $3"; }
}
# The file ends in exactly this text (no line break after it).
expect_ending() {
  # The "x" keeps the command substitution from dropping a final line break.
  [[ $(tail -c "${#2}" "$1"; echo x) == "${2}x" ]] || { show_output; fail "$(basename "$1") does not end in '$2'"; }
}
expect_pdf_naming() {
  [[ -s $1 ]] || fail "no PDF at $1"
  pdftotext "$1" - | grep -qF -- "$2" || fail "$1 does not name $2"
}
expect_no_leftovers() {
  local left
  left=$(find "$1" -name '~tarvoke-*')
  [[ -z $left ]] || fail "temporary files left behind: $left"
}

case_folder_converted() {
  local docs=$case_dir/docs
  make_pub "$docs/a.pub"
  make_pub "$docs/sub/b.pub"
  make_pub "$docs/C.PUB"
  echo 'not a document' >"$docs/notes.txt"
  echo 'an older PDF' >"$docs/a.pdf"
  run_tarvoke "$(windows_path "$docs")"
  expect_status 0
  local folder
  folder=$(windows_path "$docs")
  expect_line "$out" "OK   $folder\\a.pdf"
  expect_line "$out" "OK   $folder\\sub\\b.pdf"
  expect_line "$out" "OK   $folder\\C.pdf"
  expect_match "$out" '3/3 converted, 0 failed, 0 not attempted, 0 rejected, [0-9]+ worker\(s\), [0-9]+\.[0-9]{2}s'
  [[ $(tail -n 2 "$out" | head -n 1) == "" ]] || fail "no empty line before the summary"
  expect_absent "$out" "Press Enter"
  # Every worker found its own Publisher process, so hang recovery was on.
  expect_absent "$err" "could not identify"
  expect_pdf_naming "$docs/a.pdf" "a.pub"
  expect_pdf_naming "$docs/sub/b.pdf" "b.pub"
  [[ ! -e $docs/notes.pdf ]] || fail "a PDF for a file that is no .pub"
  expect_no_leftovers "$docs"
}

case_rejected_and_paused() {
  local docs=$case_dir/docs
  make_pub "$docs/good.pub"
  echo 'text' >"$docs/notes.txt"
  run_tarvoke "$(windows_path "$docs/missing.pub")" "$(windows_path "$docs/notes.txt")" "$(windows_path "$docs/good.pub")"
  expect_status 1
  local folder
  folder=$(windows_path "$docs")
  expect_match "$out" "SKIP ${folder//\\/\\\\}\\\\missing\\.pub \\(cannot access: .+ \\(os error 2\\)\\)"
  expect_line "$out" "SKIP $folder\\notes.txt (not a .pub file)"
  [[ $(head -n 1 "$out") == SKIP* ]] || fail "the SKIP lines do not come first"
  expect_line "$out" "OK   $folder\\good.pdf"
  expect_match "$out" '1/1 converted, 0 failed, 0 not attempted, 2 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  expect_ending "$out" $'s\nPress Enter to exit...\n'  # input at its end: the line is ended
}

case_hang_killed_and_retried() {
  local docs=$case_dir/docs
  make_pub "$docs/stuck.pub"
  PUBSERVER_FAULTS='ExportAsFixedFormat:hang:*stuck.pub' TARVOKE_TIMEOUT_SECS=5 TARVOKE_WORKERS=1 \
    run_tarvoke "$(windows_path "$docs")"
  expect_status 1
  local source
  source=$(windows_path "$docs/stuck.pub")
  expect_count "$err" "worker 1: export timed out after 5s; killed its Publisher" 4
  for attempt in 1 2 3; do
    expect_line "$err" "worker 1: Publisher session killed after timeout; restarting and retrying $source ($attempt/3)"
  done
  expect_line "$err" "worker 1: restart limit (3) reached for this file; retiring"
  # The call in flight fails once its server is gone, as it does on Windows.
  expect_match "$out" "FAIL ${source//\\/\\\\} \\(timed out; export failed: .*0x800706BE.*\\)"
  expect_match "$out" '0/1 converted, 1 failed, 0 not attempted, 0 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  [[ ! -e $docs/stuck.pdf ]] || fail "a PDF for a file whose export hung"
  expect_no_leftovers "$docs"
}

case_crash_retried() {
  local docs=$case_dir/docs state=$case_dir/state
  mkdir -p "$state"
  make_pub "$docs/flaky.pub"
  PUBSERVER_STATE=$(windows_path "$state") PUBSERVER_FAULTS='Open:crash-once:*flaky.pub' TARVOKE_WORKERS=1 \
    run_tarvoke "$(windows_path "$docs")"
  expect_status 0
  local source
  source=$(windows_path "$docs/flaky.pub")
  expect_line "$err" "worker 1: Publisher session disconnected; restarting and retrying $source (1/3)"
  expect_absent "$err" "(2/3)"
  # The session whose server died ends with a Quit that fails, as Publisher's would.
  expect_match "$err" "warning: Publisher.Quit failed: looking up member 'Quit' failed: .*0x800706BA\\)"
  expect_line "$out" "OK   $(windows_path "$docs/flaky.pdf")"
  expect_match "$out" '1/1 converted, 0 failed, 0 not attempted, 0 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  expect_pdf_naming "$docs/flaky.pdf" "flaky.pub"
}

case_names_outside_the_console_code_page() {
  # Standard output is a terminal here, so tarvoke talks to Wine's console, whose code page
  # (437) has none of these characters but the é; written as UTF-8 bytes they would show as
  # other characters. (Characters beyond the BMP are left out: Wine's console shows each half
  # of a surrogate pair as a character of its own.)
  local name
  name=$(printf 'r\xc3\xa9sum\xc3\xa9 \xe6\x96\x87\xe6\x9b\xb8 \xe2\x9c\x93.pub')
  local docs=$case_dir/docs
  make_pub "$docs/$name"
  local transcript=$case_dir/terminal.txt
  local source
  source=$(windows_path "$docs/$name")
  status=0
  out=$transcript
  err=/dev/null
  # A wide terminal, so that the console does not wrap the long line.
  LC_ALL=C.UTF-8 timeout "$run_limit_seconds" script -qefc \
    "stty cols 1000; '$TARVOKE_WINE_RUNNER' '$bin/svchost.exe' '$source' 'Z:\\missing.pub' </dev/null" "$transcript" \
    </dev/null >/dev/null 2>&1 || status=$?
  ((status != 124)) || fail "tarvoke did not finish within ${run_limit_seconds}s"
  expect_status 1
  grep -qF -- "OK   ${source%.pub}.pdf" "$transcript" || { show_output; fail "the name is not shown as it is"; }
  grep -qF -- "Press Enter to exit..." "$transcript" || { show_output; fail "no prompt on the console"; }
  expect_pdf_naming "$docs/${name%.pub}.pdf" "sum"
}

case_pause_waits_for_enter_on_the_console() {
  # Standard input is the terminal too: the pause reads the console, and only Enter ends it.
  local transcript=$case_dir/terminal.txt keyboard=$case_dir/keyboard
  mkfifo "$keyboard"
  (
    for _ in $(seq 1 $((run_limit_seconds * 5))); do
      grep -qF "Press Enter to exit..." "$transcript" 2>/dev/null && break
      sleep 0.2
    done
    sleep 1
    [[ ! -e $case_dir/ended ]] || touch "$case_dir/ended-before-enter"
    printf '\r'  # the terminal passes it on as is (-icrnl): the console's Enter
  ) >"$keyboard" 2>/dev/null &
  status=0
  out=$transcript
  err=/dev/null
  LC_ALL=C.UTF-8 timeout "$run_limit_seconds" script -qefc \
    "stty cols 1000 -icrnl; '$TARVOKE_WINE_RUNNER' '$bin/svchost.exe'" "$transcript" \
    <"$keyboard" >/dev/null 2>&1 || status=$?
  touch "$case_dir/ended"
  wait || true
  ((status != 124)) || fail "tarvoke did not finish within ${run_limit_seconds}s"
  expect_status 2
  grep -qF -- "No .pub files to convert. Drag and drop .pub files or folders onto this executable." "$transcript" ||
    { show_output; fail "no notice on the console"; }
  [[ ! -e $case_dir/ended-before-enter ]] || { show_output; fail "the pause did not wait for Enter"; }
}

case_long_paths() {
  # Six folders of 50 characters: the document's path is well beyond MAX_PATH (260), and
  # beyond what the stand-in, like Publisher, takes; it is handed the short form.
  local deep=$case_dir/docs
  for level in 1 2 3 4 5 6; do deep+=/$(printf "%049d" 0)$level; done
  make_pub "$deep/deep.pub"
  local target
  target=$(windows_path "$deep/deep.pdf")
  ((${#target} > 300)) || fail "the path is not long enough: ${#target}"
  echo 'an older PDF' >"$deep/deep.pdf"
  run_tarvoke "$(windows_path "$case_dir/docs")"
  expect_status 0
  expect_line "$out" "OK   $target"
  expect_pdf_naming "$deep/deep.pdf" "deep.pub"
  expect_no_leftovers "$case_dir/docs"
}

# Thirty folders of eight characters: no shorter form of the path exists, and the stand-in, like
# Publisher, refuses a path that long. The file fails with the reason; nothing reaches the server.
case_path_too_long_for_publisher() {
  local deep=$case_dir/docs
  for level in $(seq 1 30); do deep+=/d$(printf "%07d" "$level"); done
  make_pub "$deep/deep.pub"
  run_tarvoke "$(windows_path "$case_dir/docs")"
  expect_status 1
  expect_match "$out" "FAIL .*\\\\deep\\.pub \\(path too long for Publisher: [0-9]+ characters\\)"
  expect_match "$out" '0/1 converted, 1 failed, 0 not attempted, 0 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  [[ ! -e $deep/deep.pdf ]] || fail "a PDF for a path Publisher cannot take"
  expect_no_leftovers "$case_dir/docs"
}

case_publisher_not_registered() {
  local docs=$case_dir/docs
  make_pub "$docs/one.pub"
  run_tarvoke "$(windows_path "$docs")"
  expect_status 1
  expect_match "$err" 'worker 1: Publisher is not registered: .*0x800401F3\)?'
  expect_match "$out" '0/1 converted, 0 failed, 1 not attempted, 0 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  expect_ending "$out" $'Press Enter to exit...\n'
}
case_busy_server_waited_for() {
  local docs=$case_dir/docs
  for name in a b c d; do make_pub "$docs/$name.pub"; done
  PUBSERVER_FAULTS='startup:busy=3000' TARVOKE_WORKERS=1 run_tarvoke "$(windows_path "$docs")"
  expect_status 0
  expect_match "$out" '4/4 converted, 0 failed, 0 not attempted, 0 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  expect_absent "$err" "warning"
  for name in a b c d; do expect_pdf_naming "$docs/$name.pdf" "$name.pub"; done
  expect_no_leftovers "$docs"
}

# Shows that the stand-in really turns calls away: busy to the step's deadline, a server is
# ended as hung, and a start whose macro setting never got through fails.
case_busy_past_the_deadline() {
  local docs=$case_dir/docs
  make_pub "$docs/a.pub"
  PUBSERVER_FAULTS='startup:busy=600000' TARVOKE_TIMEOUT_SECS=5 TARVOKE_WORKERS=1 run_tarvoke "$(windows_path "$docs")"
  expect_status 1
  expect_match "$err" "warning: could not disable Publisher macros: .*0x800(10001|706BA|706BE)\\)?"
  expect_line "$err" "worker 1: could not start Publisher: its macros could not be disabled"
  expect_match "$out" '0/1 converted, 0 failed, 1 not attempted, 0 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  [[ ! -e $docs/a.pdf ]] || fail "a PDF from a server that never took a call"
  expect_no_leftovers "$docs"
}

case_macros_not_disabled() {
  local docs=$case_dir/docs
  for name in a b; do make_pub "$docs/$name.pub"; done
  # An Open that reached the server would crash it and show as a restart.
  PUBSERVER_FAULTS='AutomationSecurity:fail;Open:crash' TARVOKE_WORKERS=1 run_tarvoke "$(windows_path "$docs")"
  expect_status 1
  local warnings
  warnings=$(grep -cF -- "warning: could not disable Publisher macros: AutomationSecurity: AutomationSecurity failed (injected fault). " "$err" || true)
  ((warnings == 2)) || { show_output; fail "$warnings macro warnings, expected one per Publisher started"; }
  expect_line "$err" "worker 1: could not start Publisher: its macros could not be disabled"
  expect_absent "$err" "restarting"
  expect_match "$out" '0/2 converted, 0 failed, 2 not attempted, 0 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  [[ ! -e $docs/a.pdf && ! -e $docs/b.pdf ]] || fail "a PDF written by a Publisher whose macros were on"
  expect_no_leftovers "$docs"
}

# A second Publisher that starts at the same moment (the stand-in's twin) leaves two new
# processes in the snapshot; the instance's own window names the right one, so a hang is still
# ended. The twin's parent is tarvoke, as a Publisher that COM starts has the launcher for one.
case_identified_by_its_window() {
  local docs=$case_dir/docs
  make_pub "$docs/stuck.pub"
  PUBSERVER_FAULTS='startup:twin;ExportAsFixedFormat:hang:*stuck.pub' TARVOKE_TIMEOUT_SECS=5 TARVOKE_WORKERS=1 \
    run_tarvoke "$(windows_path "$docs")"
  expect_status 1
  expect_absent "$err" "pubserver:"
  expect_absent "$err" "could not identify"
  expect_count "$err" "worker 1: export timed out after 5s; killed its Publisher" 4
  expect_match "$out" '0/1 converted, 1 failed, 0 not attempted, 0 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  expect_no_leftovers "$docs"
}

# When neither the snapshot nor the window names the process, a hang cannot be ended: the worker
# is left behind at the deadline with its file failed, and the run ends without it.
case_unknown_process_left_behind() {
  local docs=$case_dir/docs
  for name in a b c stuck; do make_pub "$docs/$name.pub"; done
  PUBSERVER_FAULTS='startup:twin;ActiveWindow:fail;Open:hang:*stuck.pub' TARVOKE_TIMEOUT_SECS=5 TARVOKE_WORKERS=2 \
    run_tarvoke "$(windows_path "$docs")"
  # The stuck server and the twins are nobody's to end but the test's.
  "$TARVOKE_WINE_RUNNER" --stop
  expect_status 1
  expect_absent "$err" "pubserver:"
  expect_line "$err" "warning: could not identify this worker's Publisher process; hang recovery disabled for it"
  expect_match "$err" "worker [12]: open timed out after 5s; its Publisher process is unknown; going on without this worker"
  expect_line "$out" "FAIL $(windows_path "$docs/stuck.pub") (timed out; its Publisher process is unknown)"
  for name in a b c; do expect_line "$out" "OK   $(windows_path "$docs/$name.pdf")"; done
  expect_match "$out" '3/4 converted, 1 failed, 0 not attempted, 0 rejected, 2 worker\(s\), [0-9]+\.[0-9]{2}s'
  expect_ending "$out" $'Press Enter to exit...\n'
}

# A start slower than the time-out ends at the time-out, not at DCOM's own limit: COM names no
# process before the start is done, so the worker is left behind and the run ends without it.
case_slow_start_left_behind() {
  local docs=$case_dir/docs
  make_pub "$docs/a.pub"
  PUBSERVER_FAULTS='startup:delay=60000' TARVOKE_TIMEOUT_SECS=5 TARVOKE_WORKERS=1 run_tarvoke "$(windows_path "$docs")"
  "$TARVOKE_WINE_RUNNER" --stop
  expect_status 1
  expect_line "$err" "worker 1: startup timed out after 5s; its Publisher process is unknown; going on without this worker"
  expect_match "$out" '0/1 converted, 0 failed, 1 not attempted, 0 rejected, 1 worker\(s\), [0-9]+\.[0-9]{2}s'
  local seconds
  seconds=$(grep -oE '[0-9]+\.[0-9]{2}s$' "$out" | tr -d s | cut -d. -f1)
  ((seconds < 30)) || fail "the run took ${seconds}s, not about its 5s time-out"
}

create_prefix() {
  "$TARVOKE_WINE_RUNNER" --kill-and-remove
  "$TARVOKE_WINE_RUNNER" --prepare
  rm -rf -- "$TARVOKE_E2E_WORK"
  mkdir -p -- "$bin"
  cp -- "$TARVOKE_E2E_BUILD/tarvoke.exe" "$bin/svchost.exe"
  cp -- "$TARVOKE_E2E_BUILD/pubserver.exe" "$bin/mspub.exe"
}

register() {
  "$TARVOKE_WINE_RUNNER" "$bin/mspub.exe" /RegServer </dev/null || fail "mspub.exe /RegServer failed"
}

case ${1:-} in
  create-prefix) create_prefix ;;
  register) register ;;
  remove-prefix) "$TARVOKE_WINE_RUNNER" --kill-and-remove ;;
  *)
    declare -F "case_$1" >/dev/null || fail "no case named '$1'"
    case_dir=$TARVOKE_E2E_WORK/$1
    rm -rf -- "$case_dir"
    mkdir -p -- "$case_dir"
    "case_$1"
    echo "passed: $1"
    ;;
esac
