#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator of the cross build, so ctest and
# gtest_discover_tests start every test executable through it.
#
# Usage: run-under-wine.sh program.exe [arguments...]
#        run-under-wine.sh --prepare            only make sure the prefix exists
#        run-under-wine.sh --start              and that its wineserver runs
#        run-under-wine.sh --stop               end every process of the prefix
#        run-under-wine.sh --kill-and-remove    and remove the prefix
#
# WINEPREFIX, when set, names the prefix; otherwise one prefix per user under /tmp is used. A
# missing prefix is created first, which takes 5 to 15 seconds. The program's exit code is
# passed through.
set -euo pipefail

export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/tarvoke-wine-$(id -u)}
# No display: Wine must neither open windows nor offer to install Mono and Gecko.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# How long the wineserver stays after the last program has ended; a ctest run keeps it warm.
persist_seconds=${TARVOKE_WINESERVER_PERSIST:-60}

# Prefixes this script made carry this file; it never removes any other folder.
made_here=.made-by-run-under-wine

# Every Wine process below gets the lock's descriptor closed ({lock}>&-): a wineserver that
# inherited it would hold the lock for as long as it lives.

create_prefix_if_missing() {
  [[ -f $WINEPREFIX/system.reg ]] && return 0
  if [[ -e $WINEPREFIX && ! -f $WINEPREFIX/$made_here ]] && [[ -n $(ls -A -- "$WINEPREFIX" 2>/dev/null) ]]; then
    echo "$0: $WINEPREFIX is not empty and holds no Wine prefix; not touching it" >&2
    exit 2
  fi
  # Built under another name and renamed when complete, so an interrupted creation never
  # leaves a half-made prefix behind; remains of such a creation go first.
  rm -rf -- "$WINEPREFIX".building.*
  local building="$WINEPREFIX.building.$$"
  mkdir -p -- "$building"
  touch -- "$building/$made_here"
  WINEPREFIX=$building wineboot -i </dev/null >/dev/null 2>&1 {lock}>&-
  WINEPREFIX=$building wineserver -w </dev/null >/dev/null 2>&1 {lock}>&-
  rm -rf -- "$WINEPREFIX"
  mv -- "$building" "$WINEPREFIX"
}

# The wineserver and Wine's services inherit the standard streams of the program that started
# them and hold them open until they exit; a test runner that reads those streams through a
# pipe would wait for them. So they are started here, on /dev/null. wineserver exits with
# status 0 only when it was not running yet.
start_wineserver_if_needed() {
  if wineserver "-p$persist_seconds" </dev/null >/dev/null 2>&1 {lock}>&-; then
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 {lock}>&- || true
  fi
}

stop_prefix() {
  if [[ -f $WINEPREFIX/system.reg ]]; then
    wineserver -k </dev/null >/dev/null 2>&1 {lock}>&- || true
    wineserver -w </dev/null >/dev/null 2>&1 {lock}>&- || true
  fi
}

if (($# == 0)); then
  echo "usage: $0 program.exe [arguments...] | --prepare | --start | --stop | --kill-and-remove" >&2
  exit 2
fi

mkdir -p -- "$(dirname -- "$WINEPREFIX")"
# One preparation at a time: ctest runs tests in parallel, and two first runs must neither both
# build the prefix nor start two sets of Wine's services.
exec {lock}>"$WINEPREFIX.lock"
flock "$lock"
if [[ $1 == --stop || $1 == --kill-and-remove ]]; then
  stop_prefix
  if [[ $1 == --kill-and-remove ]]; then
    if [[ -e $WINEPREFIX && ! -f $WINEPREFIX/$made_here ]]; then
      echo "$0: $WINEPREFIX was not made by this script; not removing it" >&2
      exit 2
    fi
    rm -rf -- "$WINEPREFIX" "$WINEPREFIX".building.*
  fi
  exit 0
fi
create_prefix_if_missing
if [[ $1 == --prepare ]]; then
  exit 0
fi
start_wineserver_if_needed
if [[ $1 == --start ]]; then
  exit 0
fi
exec {lock}>&-
exec wine "$@"
