#!/bin/sh
# Renders every .pub under the given folders with two pubserver builds and compares the pages
# pixel for pixel, at 72 dots per inch: what a change to the renderer does to real documents.
#
#   scripts/compare-renders.sh OLD_PUBSERVER NEW_PUBSERVER FOLDER...
#
# Give each pubserver where its build put it: it finds its font configuration from its own
# place, and a copy moved elsewhere draws text with other faces.
#
# Prints each document whose pages differ (or whose page count or success differs), then the
# number of documents and pages compared and how many differ. Exit code 0 when every page is
# the same, 1 when some differ, 2 on wrong use.
set -u

if [ "$#" -lt 3 ]; then
  echo "usage: $0 OLD_PUBSERVER NEW_PUBSERVER FOLDER..." >&2
  exit 2
fi
old=$1
new=$2
shift 2
for server in "$old" "$new"; do
  if [ ! -x "$server" ]; then
    echo "$0: $server is not an executable" >&2
    exit 2
  fi
done
command -v pdftoppm > /dev/null || { echo "$0: pdftoppm is needed (poppler-utils)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-renders.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

documents=0
pages=0
differing_documents=0
differing_pages=0

# One side of the comparison: the PDF and its pages as PPMs, in $work/$side; the exit code
# of the render, as text, in $work/$side.status.
render() {
  side=$1
  server=$2
  source=$3
  rm -rf "${work:?}/$side"
  mkdir "$work/$side"
  "$server" --render "$source" "$work/$side/out.pdf" > /dev/null 2>&1
  echo $? > "$work/$side.status"
  if [ -f "$work/$side/out.pdf" ]; then
    pdftoppm -r 72 "$work/$side/out.pdf" "$work/$side/page" 2> /dev/null
  fi
}

list=$work/documents
find "$@" -type f -name '*.pub' | LC_ALL=C sort > "$list"
while IFS= read -r source; do
  documents=$((documents + 1))
  render old "$old" "$source"
  render new "$new" "$source"
  verdict=""
  if ! cmp -s "$work/old.status" "$work/new.status"; then
    verdict="exit code $(cat "$work/old.status") -> $(cat "$work/new.status")"
  fi
  old_pages=$(find "$work/old" -name 'page*.ppm' | wc -l)
  new_pages=$(find "$work/new" -name 'page*.ppm' | wc -l)
  pages=$((pages + old_pages))
  if [ "$old_pages" -ne "$new_pages" ]; then
    verdict="${verdict:+$verdict; }pages $old_pages -> $new_pages"
    differing_pages=$((differing_pages + old_pages))
  else
    changed=""
    for page in $(cd "$work/old" && find . -name 'page*.ppm' | LC_ALL=C sort); do
      if ! cmp -s "$work/old/$page" "$work/new/$page"; then
        changed="${changed:+$changed }$(basename "$page" .ppm)"
        differing_pages=$((differing_pages + 1))
      fi
    done
    [ -n "$changed" ] && verdict="${verdict:+$verdict; }differ: $changed"
  fi
  if [ -n "$verdict" ]; then
    differing_documents=$((differing_documents + 1))
    echo "DIFFERS $source: $verdict"
  fi
done < "$list"

echo "$documents documents, $pages pages compared: $differing_documents documents and $differing_pages pages differ"
[ "$differing_pages" -eq 0 ] && [ "$differing_documents" -eq 0 ]
