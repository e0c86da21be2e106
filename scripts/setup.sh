#!/usr/bin/env bash
# Installs the Debian packages the project needs on Linux.
#
#   scripts/setup.sh             what building tarvoke and pubserver and converting need: the
#                                compiler and CMake, the renderer's libraries, the fonts and the
#                                hyphenation patterns (the README's first command)
#   scripts/setup.sh --dev       adds what the tests, benchmarks, fuzzing and the package checks
#                                need (the README's test command, and CI)
#   scripts/setup.sh --windows   adds the MinGW-w64 cross compilers and Wine for the Windows
#                                build and its tests (about 2 GB, so only when asked for)
#
# The flags may be combined. Non-interactive and idempotent: packages already present are left as
# they are. Not run as root, it installs through sudo, and says so before it asks.
set -euo pipefail

usage="usage: scripts/setup.sh [--dev] [--windows]"

# Building and converting: what the README's first command needs and nothing more.
packages=(
  # build (build-essential brings dpkg-dev, whose dpkg-buildflags gives Debian's hardening flags)
  build-essential cmake ninja-build pkg-config
  # pubserver's renderer
  libmspub-dev librevenge-dev libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libpng-dev libwmf-dev
  # the tags cairo 1.16 cannot write, put into its PDF (render/pdf/tagged_pdf)
  libqpdf-dev
  # pubserver's confinement of itself (its system-call filter)
  libseccomp-dev
  # hyphenation: each run's words are broken by the patterns of its own language
  hyphen-en-us hyphen-en-gb hyphen-de hyphen-fr hyphen-es hyphen-it hyphen-nl hyphen-pt-pt hyphen-pt-br
  # fonts the renderer draws with: the metric-compatible faces that keep Publisher's text
  # wrapping where Publisher put it, and the URW faces WMF clip art names
  fonts-dejavu-core fonts-dejavu-extra fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-liberation2 fonts-urw-base35
  # faces for the families and scripts real documents name (pubserver/fonts/pubserver-fonts.conf):
  # Roboto; Garamond; Comic Sans;
  # FontAwesome's icons; Wingdings' and Webdings' pictographs (Symbola);
  # Chinese, Japanese and Korean (Microsoft YaHei, JhengHei, PMingLiU, Batang: Noto CJK);
  # Segoe UI (Noto Sans) and the scripts no other face here has (Indic, Thai, Ethiopic...: Noto)
  fonts-roboto-unhinted fonts-ebgaramond fonts-comic-neue fonts-font-awesome fonts-symbola
  fonts-noto-cjk fonts-noto-core
)

# Developing: the tests, benchmarks, fuzzing and the package's checks.
developer_packages=(
  # the same compiler cache CI and the presets share; git for the history
  ccache git
  # tests
  googletest libgtest-dev libgmock-dev
  # fuzzing (libFuzzer) and LeakSanitizer's runtime
  clang libclang-rt-14-dev
  # checking PDFs in tests
  qpdf poppler-utils
  # the fidelity benchmark: PDF pages drawn with poppler onto cairo
  libpoppler-glib-dev
  # checking the Debian package and the manual page
  lintian groff-base mandoc
)

windows_packages=(
  # the Windows build (MinGW-w64 cross compilers) and its tests under Wine
  mingw-w64 wine64 wine
)

for argument in "$@"; do
  case "$argument" in
    --dev) packages+=("${developer_packages[@]}") ;;
    --windows) packages+=("${windows_packages[@]}") ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "setup.sh: unknown option $argument; $usage" >&2; exit 2 ;;
  esac
done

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
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup.sh: installing ${#missing[@]} Debian packages needs root, and sudo is not installed: run it as root" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
  echo "setup.sh: installing ${#missing[@]} Debian packages with sudo apt-get (it may ask for your password)" >&2
else
  echo "setup.sh: installing ${#missing[@]} Debian packages with apt-get" >&2
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
