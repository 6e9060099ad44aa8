#!/bin/bash
# Smoke test of the program on the GTK host: a private Xvfb (no window
# manager), the board simulator with its demo world, a fresh settings
# folder pointed at it. Opens a board and a thread with the mouse through
# xdotool, checks what the screen shows, quits with Ctrl+Q, and keeps the
# screenshots of the main window in the output folder.
#   smoke_zizarodo.sh zizarodo zzsettings boardsim.py output-folder
set -u
APP=$1
SETTINGS_TOOL=$2
BOARDSIM=$3
OUT=$4
mkdir -p "$OUT"
WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
SIM_PID=
cleanup() {
	[ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
	[ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null
	[ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
	wait 2>/dev/null
	rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
	echo "FAIL: $*"
	echo "--- zizarodo stderr"; cat "$WORK/err.txt" 2>/dev/null
	[ -n "$XVFB_PID" ] && import -window root "$OUT/failed.png" 2>/dev/null
	exit 1
}

# The main window's content in a PNG ($1), cut from the whole screen.
shot() {
	eval "$(xdotool getwindowgeometry --shell "$WID")"
	import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

# Mean brightness (0..1) of a window rectangle W H X Y in the last shot.
mean_of() {
	convert "$WORK/now.png" -crop "$1x$2+$3+$4" +repage -colorspace gray -format '%[fx:mean]' info:
}

# Waits (bounded) until the window rectangle W H X Y shows something on
# its white background.
wait_drawn() {
	for _ in $(seq 1 100); do
		shot "$WORK/now.png"
		awk "BEGIN { exit !($(mean_of "$@") < 0.97) }" && return 0
		kill -0 "$APP_PID" 2>/dev/null || break
		sleep 0.1
	done
	fail "nothing drawn in $*: $2"
}

double_click() {
	xdotool mousemove --window "$WID" --sync "$1" "$2" click --repeat 2 --delay 60 1
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 1 100); do
	[ -s "$WORK/display" ] && break
	sleep 0.05
done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$WORK/display")"

# The simulator says where it listens on its first lines; it goes when its
# stdin (our pipe) closes or on SIGTERM.
mkfifo "$WORK/sim-in"
python3 "$BOARDSIM" --demo --port 0 --watch-stdin --max-lifetime 300 <"$WORK/sim-in" >"$WORK/sim.txt" &
SIM_PID=$!
exec 7>"$WORK/sim-in"
for _ in $(seq 1 100); do
	grep -q '^READY' "$WORK/sim.txt" 2>/dev/null && break
	sleep 0.05
done
grep -q '^READY' "$WORK/sim.txt" || fail "the board simulator did not start"
PORT=$(sed -n 's/^PORT //p' "$WORK/sim.txt")

export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
mkdir -p "$XDG_CONFIG_HOME/Zizarodo" "$XDG_DATA_HOME"
"$SETTINGS_TOOL" "$XDG_CONFIG_HOME/Zizarodo/settings" \
	--string BBSSource "127.0.0.1:$PORT/bbsmenu.html" --bool OffLine false \
	|| fail "cannot write the settings file"

env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u ZZ_HOST GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
	GTK_IM_MODULE=gtk-im-context-simple LANG=C.UTF-8 GDK_SCALE=1 \
	"$APP" >"$WORK/out.txt" 2>"$WORK/err.txt" &
APP_PID=$!

WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zizarodo$' | head -n1)
[ -n "$WID" ] || fail "the main window did not open"
# There is no window manager: give the window the focus directly.
xdotool windowfocus --sync "$WID"

# The board outline fills (window coordinates of the default layout).
wait_drawn 120 200 4 80
cp "$WORK/now.png" "$OUT/zizarodo-start.png"

# Open the board ニュー速VIP (the second row of the outline).
double_click 80 87
wait_drawn 300 60 150 52
cp "$WORK/now.png" "$OUT/zizarodo-board.png"

# Open the first thread of the list: the text appears and the window takes
# the thread's title.
double_click 260 61
wait_drawn 300 120 150 170
TITLE=
for _ in $(seq 1 100); do
	TITLE=$(xdotool getwindowname "$WID")
	[ "$TITLE" != "Zizarodo" ] && break
	sleep 0.1
done
[ "$TITLE" != "Zizarodo" ] || fail "the window title did not follow the thread"
shot "$OUT/zizarodo-thread.png"
echo "thread shown: $TITLE"

# Ctrl+Q quits; the settings file is written on the way out.
xdotool key ctrl+q
for _ in $(seq 1 100); do
	kill -0 "$APP_PID" 2>/dev/null || break
	sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$APP_PID"
STATUS=$?
APP_PID=
[ "$STATUS" -eq 0 ] || fail "the program ended with status $STATUS"
[ -s "$XDG_CONFIG_HOME/Zizarodo/settings" ] || fail "no settings file after quitting"
[ -s "$XDG_CONFIG_HOME/Zizarodo/BBS/２ちゃんねる" ] || fail "no board-menu cache after quitting"
exec 7>&-
echo "PASS: screenshots in $OUT"
