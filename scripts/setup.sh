#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and benchmark on Linux;
# with --windows also the MinGW-w64 cross compilers and Wine for the Windows build and its tests
# (about 2 GB, so only when asked for).
# Non-interactive and idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  # build
  build-essential g++ cmake ninja-build pkg-config git ccache
  # tests
  googletest libgtest-dev libgmock-dev
  # fuzzing the frame decoder (libFuzzer) and LeakSanitizer's runtime
  clang libclang-rt-14-dev
  # pubserver's renderer
  libmspub-dev librevenge-dev libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libwmf-dev
  # pubserver's confinement of itself (its system-call filter)
  libseccomp-dev
  # hyphenation: each run's words are broken by the patterns of its own language
  hyphen-en-us hyphen-en-gb hyphen-de hyphen-fr hyphen-es hyphen-it hyphen-nl hyphen-pt-pt hyphen-pt-br
  # pictures and fonts the renderer needs at run time
  libwmf-0.2-7-gtk gsfonts fonts-dejavu-core fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-liberation2
  fonts-dejavu-extra fonts-urw-base35
  # faces for the families and scripts real documents name (pubserver/fonts/pubserver-fonts.conf):
  # Roboto; Garamond; Comic Sans;
  # FontAwesome's icons; Wingdings' and Webdings' pictographs (Symbola);
  # Chinese, Japanese and Korean (Microsoft YaHei, JhengHei, PMingLiU, Batang: Noto CJK);
  # Segoe UI (Noto Sans) and the scripts no other face here has (Indic, Thai, Ethiopic...: Noto)
  fonts-roboto-unhinted fonts-ebgaramond fonts-comic-neue fonts-font-awesome fonts-symbola
  fonts-noto-cjk fonts-noto-core
  # checking PDFs in tests
  qpdf poppler-utils
  # the fidelity benchmark: PDF pages drawn with poppler onto cairo
  libpoppler-glib-dev
  # checking the Debian package and the manual page
  lintian groff-base
)
if [[ "${1:-}" == "--windows" ]]; then
  # the Windows build (MinGW-w64 cross compilers) and its tests under Wine
  packages+=(mingw-w64 wine64 wine)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if ((EUID != 0)); then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
