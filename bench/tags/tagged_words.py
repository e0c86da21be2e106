#!/usr/bin/env python3
"""Renders every .pub under the folders given and says, per PDF, whether it is tagged, whether
qpdf finds it sound, and how many of its pages' words (pdftotext) its structure tree holds
(pdfinfo -struct-text): what a reader following the tags would miss."""

import argparse
import collections
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unicodedata

QUOTED = re.compile(r'^\s*"(.*)"\s*$')


def words(text):
    # Compared as a reader hears them: a ligature's letters are its letters (poppler gives the
    # tree the ligature's own character, pdftotext the text cairo wrote for it), and a soft
    # hyphen is no letter.
    text = unicodedata.normalize("NFKC", text).replace("\u00ad", "")
    return [w for w in re.split(r"\s+", text) if w]


def run(command):
    return subprocess.run(command, capture_output=True, text=True, errors="replace", check=False)


def tree_words(pdf):
    """The words of the structure tree: the texts poppler prints one after the other under an
    element (one for each run of marked content) are one text, as a reader of the tags reads
    them; an element's end ends a word."""
    out = run(["pdfinfo", "-struct-text", str(pdf)]).stdout
    texts = []
    previous_indent = None
    for line in out.splitlines():
        match = QUOTED.match(line)
        if not match:
            previous_indent = None
            continue
        indent = len(line) - len(line.lstrip())
        text = match.group(1).replace('\\"', '"')
        if indent == previous_indent:
            texts[-1] += text
        else:
            texts.append(text)
        previous_indent = indent
    return [word for text in texts for word in words(text)]


def measure(pdf):
    info = run(["pdfinfo", str(pdf)]).stdout
    tagged = re.search(r"^Tagged:\s+yes", info, re.M) is not None
    check = run(["qpdf", "--check", str(pdf)])
    sound = check.returncode == 0 and "WARNING" not in check.stdout + check.stderr
    page = collections.Counter(words(run(["pdftotext", "-q", str(pdf), "-"]).stdout))
    tree = collections.Counter(tree_words(pdf))
    total = sum(page.values())
    matched = sum((page & tree).values())
    return tagged, sound, total, matched


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folders", nargs="+")
    parser.add_argument("--pubserver", default="build/pubserver")
    parser.add_argument("--pdf", action="store_true", help="measure the PDFs found instead of rendering")
    args = parser.parse_args()
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for folder in args.folders:
            pattern = "*.pdf" if args.pdf else "*.pub"
            for source in sorted(pathlib.Path(folder).rglob(pattern)):
                if args.pdf:
                    pdf = source
                else:
                    pdf = pathlib.Path(scratch) / "out.pdf"
                    if pdf.exists():
                        pdf.unlink()
                    if run([args.pubserver, "--render", str(source), str(pdf)]).returncode != 0 or not pdf.exists():
                        print(f"{source}\tnot converted")
                        continue
                tagged, sound, total, matched = measure(pdf)
                share = 100.0 * matched / total if total else 100.0
                rows.append((tagged, sound, total, matched))
                print(f"{source}\ttagged={'yes' if tagged else 'no'}\tqpdf={'clean' if sound else 'FAULT'}"
                      f"\twords={total}\tin-tree={matched}\t{share:.1f}%")
                sys.stdout.flush()
    total = sum(r[2] for r in rows)
    matched = sum(r[3] for r in rows)
    low = sum(1 for r in rows if r[2] and r[3] < 0.95 * r[2])
    print(f"documents {len(rows)}\tuntagged {sum(1 for r in rows if not r[0])}\tqpdf faults "
          f"{sum(1 for r in rows if not r[1])}\twords {total}\tin tree {matched}"
          f"\t{100.0 * matched / total if total else 100.0:.1f}%\tbelow 95% {low}")


if __name__ == "__main__":
    main()
