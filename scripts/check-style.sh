#!/usr/bin/env bash
# The checks of style CI makes first: every shell script the tree holds passes shellcheck, and
# every source listed in scripts/formatted-files is as clang-format (.clang-format) writes it.
# A source joins the list once it is formatted, in a commit of its own; the tree is not
# reformatted at once, which would tangle every branch under way.
#
#   scripts/check-style.sh        exit code 0 when both pass, 1 otherwise
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
shellcheck -x "${scripts[@]}" || status=1

mapfile -t formatted < <(grep -v '^#' scripts/formatted-files | grep -v '^$')
for file in "${formatted[@]}"; do
  [[ -f "$file" ]] || { echo "scripts/formatted-files names $file, which is not there" >&2; status=1; continue; }
done
clang-format --dry-run --Werror "${formatted[@]}" || status=1
exit "$status"
