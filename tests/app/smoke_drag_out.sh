#!/bin/bash
# The program on the GTK host under a private Xvfb: the bookmark menu with
# its folders (screenshots kept), then a board dragged out of the outline
# onto another program's window, once to a target that saves directly
# (XDS) and once to one that only takes a file's address (text/uri-list).
# Either way a bookmark file with the board's attributes must result.
#   smoke_drag_out.sh zizarodo zzsettings boardsim.py xds_target output-folder
set -u
# Loopback only: the program stops loudly before it would reach another host.
export ZZ_LOOPBACK_ONLY=1
APP=$1
SETTINGS_TOOL=$2
BOARDSIM=$3
TARGET=$4
OUT=$5
mkdir -p "$OUT"
TARGET_PID=
SHOT_PREFIX=drag
source "$(dirname "$0")/../support/smoke_lib.sh"
report_failure() {
	echo "--- zizarodo stderr"; cat "$WORK/err.txt" 2>/dev/null
	echo "--- target"; cat "$WORK"/target*.txt 2>/dev/null
}
end_others() {
	[ -n "$TARGET_PID" ] && kill "$TARGET_PID" 2>/dev/null
}

# A typed kit attribute holds the value after its type code; the bytes
# are searched for, not parsed.
attr_has() {
	python3 - "$1" "$2" "$3" <<'PY'
import os, sys
try:
    value = os.getxattr(sys.argv[1], sys.argv[2])
except OSError:
    sys.exit(1)
sys.exit(0 if sys.argv[3].encode() in value else 1)
PY
}

start_xvfb

start_sim

write_settings --string BBSSource "127.0.0.1:$PORT/bbsmenu.html" --bool OffLine false
# A bookmark folder with subfolders, as the file manager would leave it.
MARKS="$XDG_CONFIG_HOME/Zizarodo/Bookmarks"
mkdir -p "$MARKS/まとめ/奥の部屋" "$MARKS/空のフォルダ"
touch "$MARKS/ニュー速VIP" "$MARKS/プログラマー" "$MARKS/まとめ/お気に入りのスレ" \
	"$MARKS/まとめ/奥の部屋/深いスレ"

launch_app
wait_drawn 120 200 4 80

# The bookmark menu: its fixed items, the files and folders below them,
# and a folder's submenu with a folder of its own.
xdotool mousemove --window "$WID" --sync 300 12 mousedown 1 mouseup 1
sleep 0.5
import -window root "$OUT/bookmark-menu.png"
# The mirror lists the folder in its own order (ls -U) from y = 126 on
# the screen, one row every 24 pixels.
OPENED=
INDEX=$(ls -U "$MARKS" | grep -n '^まとめ$' | cut -d: -f1)
[ -n "$INDEX" ] || fail "no まとめ in the bookmark folder"
Y=$((126 + 24 * (INDEX - 1)))
xdotool mousemove --sync 370 "$Y"
sleep 0.3
xdotool mousemove --sync 380 "$Y"
sleep 0.3
import -window root "$WORK/menu.png"
# The submenu's first row sits right of the menu, level with its item.
SUB=$(convert "$WORK/menu.png" -crop 120x16+470+$((Y - 8)) +repage -colorspace gray -format '%[fx:mean]' info:)
BEFORE=$(convert "$OUT/bookmark-menu.png" -crop 120x16+470+$((Y - 8)) +repage -colorspace gray -format '%[fx:mean]' info:)
awk "BEGIN { exit !($SUB != $BEFORE) }" && OPENED=$Y
cp "$WORK/menu.png" "$OUT/bookmark-submenu.png"
[ -n "$OPENED" ] || fail "no folder of the bookmark menu opened a submenu"
xdotool key Escape
sleep 0.3

# Drags a board (window point $1 $2) onto the target and lets go there.
drag_board() {
	eval "$(xdotool getwindowgeometry --shell "$WID")"
	xdotool mousemove --sync $((X + $1)) $((Y + $2)) mousedown 1
	sleep 0.2
	for x in 8 20 60 150 300 450 600 700 800; do
		xdotool mousemove --sync $((X + $1 + x)) $((Y + $2 + x / 8))
		sleep 0.1
	done
	sleep 0.3
	xdotool mouseup 1
}

# Starts the drop target ($1 mode, $2 folder, $3 output) at (760, 100).
start_target() {
	"$TARGET" "$2" "$1" 760 100 >"$3" 2>&1 &
	TARGET_PID=$!
	for _ in $(seq 1 100); do
		grep -q '^READY' "$3" && return 0
		sleep 0.05
	done
	fail "the drop target did not start"
}

stop_target() {
	kill "$TARGET_PID" 2>/dev/null
	wait "$TARGET_PID" 2>/dev/null
	TARGET_PID=
}

wait_line() {
	for _ in $(seq 1 100); do
		grep -q "$1" "$2" && return 0
		sleep 0.05
	done
	fail "the drop target did not print $1"
}

# Waits until the file has the board's bookmark attributes.
wait_bookmark() {
	for _ in $(seq 1 100); do
		attr_has "$1" user.META:url "127.0.0.1:$PORT/$2/" \
			&& attr_has "$1" user.BEOS:TYPE application/x-vnd.Vavoz-Zozo-bookmark \
			&& attr_has "$1" user.mime_type application/x-vnd.Vavoz-Zozo-bookmark && return 0
		sleep 0.05
	done
	fail "$1 is no bookmark of $2"
}

# Direct save: the file appears where the target named it.
mkdir -p "$WORK/desk"
start_target xds "$WORK/desk" "$WORK/target-xds.txt"
drag_board 78 87
wait_line '^XDS S' "$WORK/target-xds.txt"
grep -q '^PROPOSED ニュー速VIP$' "$WORK/target-xds.txt" || fail "the proposed name was not the board's"
wait_bookmark "$WORK/desk/ニュー速VIP" news4vip
import -window root "$OUT/drag-out.png"
# The desktop finds the file's type in the freedesktop attribute.
if command -v gio >/dev/null; then
	gio info -a xattr::mime_type "$WORK/desk/ニュー速VIP" | grep -q 'application/x-vnd.Vavoz-Zozo-bookmark' \
		|| fail "gio does not see the bookmark type"
fi
stop_target

# A second direct save onto the same name is refused: the file stays.
start_target xds "$WORK/desk" "$WORK/target-again.txt"
drag_board 78 87
wait_line '^XDS F' "$WORK/target-again.txt"
wait_bookmark "$WORK/desk/ニュー速VIP" news4vip
stop_target

# Address only: a bookmark file is offered from a temporary folder.
start_target uri "$WORK/desk" "$WORK/target-uri.txt"
drag_board 78 87
wait_line '^URI file://' "$WORK/target-uri.txt"
FILE=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1][len("file://"):]))' \
	"$(sed -n 's/^URI //p' "$WORK/target-uri.txt" | head -n1)")
[ "$(basename "$FILE")" = "ニュー速VIP" ] || fail "the offered file is $FILE"
[ "$(dirname "$FILE")" != "$WORK/desk" ] || fail "the address names the desk itself"
wait_bookmark "$FILE" news4vip
rm -rf "$(dirname "$FILE")"
stop_target

# The program still takes the mouse: a board opens with a double click.
xdotool mousemove --window "$WID" --sync 80 87 click --repeat 2 --delay 60 1
wait_drawn 300 60 150 52
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
exec 7>&-
echo "PASS: screenshots in $OUT"
