#!/usr/bin/env bash
# Installs the Debian packages Zizarodo needs to build, test and run, when
# any is missing. Uses sudo when not root.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev openssl
  libgtk-3-dev
  xvfb xauth xdotool imagemagick xclip
  uim-gtk3 uim-anthy
  fonts-ipafont-gothic fonts-noto-cjk
  clang libclang-rt-14-dev
  ccache
  shared-mime-info xdg-utils desktop-file-utils libglib2.0-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
