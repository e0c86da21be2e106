#!/bin/sh
# The settings and exit codes are written twice, as tables in README.md and as lists in the
# manual page; this holds the two to the same words, and the page free of groff's and mandoc's
# warnings.
# Usage: manual_matches_readme.sh README.md docs/tarvoke.1
set -eu
readme=$1
manual=$2

# Markup of either format taken away, spaces collapsed, a closing full stop dropped.
normalise='
function plain(text) {
  gsub(/`/, "", text)
  gsub(/\\f[BIRP]/, "", text)
  gsub(/\\-/, "-", text)
  gsub(/\\e/, "\\", text)
  gsub(/[ \t]+/, " ", text)
  sub(/^ /, "", text); sub(/ $/, "", text); sub(/\.$/, "", text)
  return text
}'

# README: "| `NAME` | default | range |" under "## Settings", "| code | meaning |" under the
# exit codes' heading.
from_readme() {
  awk "$normalise"'
    /^## / { section = $0 }
    /^\|/ && section ~ /Settings|exit codes/ {
      line = $0
      sub(/^\| */, "", line); sub(/ *\| *$/, "", line)
      count = split(line, cell, / *\| */)
      if (section ~ /Settings/ && count == 3 && cell[1] ~ /^`TARVOKE_/)
        print "setting " plain(cell[1]) " | " plain(cell[2]) " | " plain(cell[3])
      if (section ~ /exit codes/ && count == 2 && cell[1] ~ /^[0-9]+$/)
        print "exit " cell[1] " | " plain(cell[2])
    }' "$1"
}

# Manual page: ".BR NAME \" (default: D)\"" then the range under ENVIRONMENT, ".B CODE" then
# the meaning under EXIT STATUS; an entry ends at the next request.
from_manual() {
  awk "$normalise"'
    function flush() {
      if (entry != "") print entry " | " plain(body)
      entry = ""; body = ""
    }
    /^\.SH / { flush(); section = $0; next }
    /^\.TP/ { flush(); tag = 1; next }
    tag && section ~ /ENVIRONMENT/ && /^\.BR TARVOKE_/ {
      default_value = $0
      sub(/^[^"]*" *\(default: */, "", default_value); sub(/\)" *$/, "", default_value)
      entry = "setting " $2 " | " plain(default_value); tag = 0; next
    }
    tag && section ~ /EXIT STATUS/ && /^\.B [0-9]+$/ { entry = "exit " $2; tag = 0; next }
    /^\./ { flush(); tag = 0; next }
    entry != "" { body = body " " $0 }
    END { flush() }' "$1"
}

status=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
from_readme "$readme" | sort >"$scratch/readme"
from_manual "$manual" | sort >"$scratch/manual"
if [ ! -s "$scratch/readme" ] || [ ! -s "$scratch/manual" ]; then
  echo "FAILED: no settings or exit codes found (README: $(wc -l <"$scratch/readme") entries, manual page: $(wc -l <"$scratch/manual"))" >&2
  status=1
elif ! diff -u --label README.md --label tarvoke.1 "$scratch/readme" "$scratch/manual"; then
  echo "FAILED: README.md and the manual page say different things (above: - README, + manual page)" >&2
  status=1
fi

if command -v groff >/dev/null 2>&1; then
  LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$manual" 2>"$scratch/groff"
  if [ -s "$scratch/groff" ]; then
    cat "$scratch/groff" >&2
    echo "FAILED: groff warns about the manual page (above)" >&2
    status=1
  fi
fi
# mandoc's warnings (a missing date, a malformed request...); its style notes are not asked for.
if command -v mandoc >/dev/null 2>&1; then
  if ! mandoc -Tlint -W warning "$manual" >"$scratch/mandoc" 2>&1 || [ -s "$scratch/mandoc" ]; then
    cat "$scratch/mandoc" >&2
    echo "FAILED: mandoc warns about the manual page (above)" >&2
    status=1
  fi
fi
exit $status
