#!/usr/bin/env bash
# Installs Zizarodo for the current user only, the way a desktop finds it:
# the program in ~/.local/bin (or $ZZ_BIN_DIR), its desktop entry, the
# bookmark file type and the icon below $XDG_DATA_HOME (~/.local/share),
# and makes the program the one that opens bookmark files.
#   scripts/install-desktop.sh [BUILD_DIR]     (default: build)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
program="$build/src/main/zizarodo"
[ -x "$program" ] || { echo "install-desktop: no program at $program (build it first)" >&2; exit 1; }

data=${XDG_DATA_HOME:-$HOME/.local/share}
bin=${ZZ_BIN_DIR:-$HOME/.local/bin}
mkdir -p "$bin" "$data/applications" "$data/mime/packages" \
	"$data/icons/hicolor/scalable/apps" "$data/icons/hicolor/48x48/apps"

install -m 755 "$program" "$bin/zizarodo"
# The entry names the program by its full path: ~/.local/bin is not on
# every desktop's search path.
sed "s|^Exec=zizarodo |Exec=$bin/zizarodo |" "$here/data/zizarodo.desktop" \
	>"$data/applications/zizarodo.desktop"
install -m 644 "$here/data/zizarodo-bookmark.xml" "$data/mime/packages/zizarodo-bookmark.xml"
install -m 644 "$here/data/icons/zizarodo.svg" "$data/icons/hicolor/scalable/apps/zizarodo.svg"
install -m 644 "$here/data/icons/zizarodo-48.png" "$data/icons/hicolor/48x48/apps/zizarodo.png"

if command -v update-mime-database >/dev/null; then
	update-mime-database "$data/mime" >/dev/null
fi
if command -v update-desktop-database >/dev/null; then
	update-desktop-database "$data/applications"
fi
if command -v xdg-mime >/dev/null; then
	XDG_DATA_HOME="$data" xdg-mime default zizarodo.desktop application/x-vnd.Vavoz-Zozo-bookmark
fi
echo "install-desktop: installed for $(id -un): $bin/zizarodo, entries below $data"
