#!/usr/bin/env bash
# Fuzzes the automation runtime's frame decoder, then the decoder of the folder list a server is
# handed, for SECONDS seconds each (libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, Debian's clang). Exits non-zero when the fuzzer finds a crash,
# leaving the input that caused it in the work folder it names.
#
#   tests/runtime/fuzz/run_fuzz.sh SECONDS [WORK_FOLDER]
set -euo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 SECONDS [WORK_FOLDER]" >&2
  exit 2
fi
seconds=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/frame-fuzz-XXXXXX")}
mkdir -p "$work/corpus"

clang=$(command -v clang++ || command -v clang++-14 || true)
if [[ -z $clang ]]; then
  echo "run_fuzz.sh: clang++ is not installed (scripts/setup.sh --dev installs it)" >&2
  exit 2
fi

"$clang" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I "$root/src" \
  "$root/src/platform/wire/frame_codec.cpp" "$here/frame_decoder_fuzz.cpp" \
  -o "$work/frame_decoder_fuzz"

# A few well-formed conversations to start from: ready, a lookup, a call with a text argument,
# an answer with an exception record, a release.
# The seeds are written as printf escapes.
# shellcheck disable=SC2059
seed() { printf "$2" > "$work/corpus/$1"; }
seed ready '\005\000\000\000\001\001\000\000\000'
seed lookup '\023\000\000\000\002\001\000\000\000\000\004\000\000\001\000\000\000\001\000\000\000O\000'
seed call '\041\000\000\000\004\001\000\000\000\002\000\000\000\001\000\000\004\000\000\001\000\000\000\010\000\002\000\000\000a\000b\000\000\000\000\000'
seed answer '\047\000\000\000\005\011\000\002\200\000\000\000\000\000\000\001\000\000\377\377\377\377\002\000\000\000h\000i\000\377\377\377\377\000\000\000\000\005\100\000\200\000'
seed release '\005\000\000\000\006\002\000\000\000'

"$clang" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I "$root/src" \
  "$root/src/platform/wire/folder_grants.cpp" "$here/folder_grants_fuzz.cpp" \
  -o "$work/folder_grants_fuzz"
mkdir -p "$work/folders"
printf 'r1:/w12:/home/a b:c/' > "$work/folders/two"

cd "$work"
./frame_decoder_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 corpus
exec ./folder_grants_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 folders
