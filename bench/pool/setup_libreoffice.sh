#!/usr/bin/env bash
# Installs LibreOffice Draw (headless) for the comparison benchmark, and nothing when a Draw
# that can convert is already there. Kept out of scripts/setup.sh: only this benchmark needs it.
set -euo pipefail

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'
}

if command -v soffice >/dev/null && { installed libreoffice-draw-nogui || installed libreoffice-draw; }; then
  exit 0
fi

sudo_cmd=()
if ((EUID != 0)); then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends libreoffice-draw-nogui </dev/null
