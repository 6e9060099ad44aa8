#!/bin/bash
# The desktop integration: `cmake --install` into a private prefix lays out
# the program, its desktop entry, the bookmark file type and the icons; the
# per-user script installs the same into a private XDG_DATA_HOME, where the
# desktop's own tools then know the type and the program that opens it.
#   desktop_install.sh BUILD_DIR SOURCE_DIR
set -u
BUILD=$1
SOURCE=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
TYPE=application/x-vnd.Vavoz-Zozo-bookmark

fail() {
	echo "FAIL: $*"
	exit 1
}

cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.txt" 2>&1 \
	|| { cat "$WORK/install.txt"; fail "cmake --install failed"; }
for file in bin/zizarodo share/applications/zizarodo.desktop \
	share/mime/packages/zizarodo-bookmark.xml \
	share/icons/hicolor/scalable/apps/zizarodo.svg share/icons/hicolor/48x48/apps/zizarodo.png; do
	[ -s "$WORK/prefix/$file" ] || fail "cmake --install made no $file"
done
[ -x "$WORK/prefix/bin/zizarodo" ] || fail "the installed program cannot run"
[ -s "$WORK/prefix/share/mime/${TYPE,,}.xml" ] || fail "the mime database was not refreshed"
ENTRY="$WORK/prefix/share/applications/zizarodo.desktop"
if command -v desktop-file-validate >/dev/null; then
	desktop-file-validate "$ENTRY" || fail "the desktop entry is not valid"
fi
grep -qx 'Exec=zizarodo %F' "$ENTRY" || fail "Exec does not take the files"
grep -qx 'Categories=Network;' "$ENTRY" || fail "no Categories"
grep -qx "MimeType=$TYPE;" "$ENTRY" || fail "no MimeType"
grep -q '^Comment\[ja\]=' "$ENTRY" && grep -q '^Comment=' "$ENTRY" || fail "no Comment in both languages"
file "$WORK/prefix/share/icons/hicolor/48x48/apps/zizarodo.png" | grep -q '48 x 48' \
	|| fail "the PNG icon is not 48 pixels"

# The per-user install, with every desktop folder private to this test.
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" \
	ZZ_BIN_DIR="$WORK/bin" XDG_DATA_DIRS="$WORK/none"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
bash "$SOURCE/scripts/install-desktop.sh" "$BUILD" >"$WORK/user.txt" 2>&1 \
	|| { cat "$WORK/user.txt"; fail "install-desktop.sh failed"; }
[ -x "$ZZ_BIN_DIR/zizarodo" ] || fail "install-desktop.sh installed no program"
grep -qx "Exec=$ZZ_BIN_DIR/zizarodo %F" "$XDG_DATA_HOME/applications/zizarodo.desktop" \
	|| fail "the per-user entry does not name the installed program"
[ -s "$XDG_DATA_HOME/mime/${TYPE,,}.xml" ] || fail "the per-user mime database does not know the type"
if command -v xdg-mime >/dev/null; then
	DEFAULT=$(xdg-mime query default "$TYPE")
	[ "$DEFAULT" = "zizarodo.desktop" ] || fail "xdg-mime names '$DEFAULT' for bookmark files"
fi
if command -v gio >/dev/null; then
	gio mime "$TYPE" >"$WORK/gio.txt" 2>&1
	grep -q 'zizarodo.desktop' "$WORK/gio.txt" || { cat "$WORK/gio.txt"; fail "gio does not know the program"; }
fi
echo "PASS"
