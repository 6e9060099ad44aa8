# Shared scaffolding of the smoke scripts, sourced: a private Xvfb (no
# window manager), the board simulator, a fresh settings folder, the
# program on the GTK host, screenshots and pixel checks. The script sets
# SHOT_PREFIX first and OUT (the screenshot folder) by then, keeps the
# program's process id in APP_PID, and may define report_failure again
# (what to print when a step fails; by default the program's stderr, or
# the demo's output) and end_others (processes of its own to end on exit).
# The arguments of the program's smoke scripts, after SHOT_PREFIX and the
# sourcing: zizarodo zzsettings boardsim.py output-folder. Loopback only:
# the program stops loudly before it would reach another host.
program_args() {
	export ZZ_LOOPBACK_ONLY=1
	APP=$1
	SETTINGS_TOOL=$2
	BOARDSIM=$3
	OUT=$4
	mkdir -p "$OUT"
}

WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
SIM_PID=
cleanup() {
	declare -F end_others >/dev/null && end_others
	[ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
	[ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null
	[ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
	wait 2>/dev/null
	rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
	echo "FAIL: $*"
	report_failure
	[ -n "$XVFB_PID" ] && import -window root "$OUT/$SHOT_PREFIX-failed.png" 2>/dev/null
	exit 1
}

# A window's content ($1) in a PNG ($2), cut from the whole screen; sets
# WIDTH and HEIGHT to the window's size.
shot_of() {
	eval "$(xdotool getwindowgeometry --shell "$1")"
	import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
}

# The main window's content in a PNG ($1).
shot() {
	shot_of "$WID" "$1"
}

# Mean brightness (0..1) of the rectangle W H X Y of the image $5.
mean_of() {
	convert "$5" -crop "$1x$2+$3+$4" +repage -colorspace gray -format '%[fx:mean]' info:
}

# How many clearly red pixels the rectangle W H X Y of image $5 holds.
red_pixels() {
	convert "$5" -crop "$1x$2+$3+$4" +repage -fx 'r > 0.6 && g < 0.3 && b < 0.3 ? 1 : 0' \
		-format '%[fx:int(mean*w*h+0.5)]' info:
}

# Waits (bounded) until the window rectangle W H X Y shows something on
# its white background; the last shot is $WORK/now.png.
wait_drawn() {
	for _ in $(seq 1 100); do
		shot "$WORK/now.png"
		awk "BEGIN { exit !($(mean_of "$@" "$WORK/now.png") < 0.97) }" && return 0
		kill -0 "$APP_PID" 2>/dev/null || break
		sleep 0.1
	done
	fail "nothing drawn in $*"
}

double_click() {
	xdotool mousemove --window "$WID" --sync "$1" "$2" click --repeat 2 --delay 60 1
}

# Waits (bounded) until the window's title is no longer "Zizarodo" and
# sets TITLE to it.
wait_title() {
	TITLE=
	for _ in $(seq 1 100); do
		TITLE=$(xdotool getwindowname "$WID")
		[ "$TITLE" != "Zizarodo" ] && return 0
		sleep 0.1
	done
	fail "the window title did not follow the thread"
}

start_xvfb() {
	Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
	XVFB_PID=$!
	for _ in $(seq 1 100); do
		[ -s "$WORK/display" ] && break
		sleep 0.05
	done
	[ -s "$WORK/display" ] || fail "Xvfb did not start"
	export DISPLAY=":$(head -n1 "$WORK/display")"
}

# The simulator on the demo world in $WORK/world, with the extra options
# given; it says where it listens on its first lines and goes when its
# stdin (our pipe) closes. Sets PORT, CONTROL and TLSPORT (when --tls).
start_sim() {
	mkfifo "$WORK/sim-in"
	python3 "$BOARDSIM" --demo --world "$WORK/world" --port 0 --watch-stdin --max-lifetime 300 \
		"$@" <"$WORK/sim-in" >"$WORK/sim.txt" &
	SIM_PID=$!
	exec 7>"$WORK/sim-in"
	for _ in $(seq 1 100); do
		grep -q '^READY' "$WORK/sim.txt" 2>/dev/null && break
		sleep 0.05
	done
	grep -q '^READY' "$WORK/sim.txt" || fail "the board simulator did not start"
	PORT=$(sed -n 's/^PORT //p' "$WORK/sim.txt")
	CONTROL=$(sed -n 's/^CONTROL //p' "$WORK/sim.txt")
	TLSPORT=$(sed -n 's/^TLSPORT //p' "$WORK/sim.txt")
}

control() {
	python3 "$(dirname "$BOARDSIM")/simclient.py" "$CONTROL" "$@" >/dev/null \
		|| fail "simulator control $*"
}

# A settings folder of its own (and a runtime folder: the program hands
# over to, and serves, only the instance whose socket lies there), the
# settings written by zzsettings with the arguments given.
write_settings() {
	export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
	export XDG_RUNTIME_DIR="$WORK/runtime"
	mkdir -p "$XDG_CONFIG_HOME/Zizarodo" "$XDG_DATA_HOME"
	mkdir -m 700 -p "$XDG_RUNTIME_DIR"
	"$SETTINGS_TOOL" "$XDG_CONFIG_HOME/Zizarodo/settings" "$@" \
		|| fail "cannot write the settings file"
}

# The program started, with the extra environment (NAME=VALUE) given; sets
# WID once its window shows.
launch_app() {
	env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u ZZ_HOST -u GTK_THEME GDK_BACKEND=x11 \
		NO_AT_BRIDGE=1 GTK_IM_MODULE=gtk-im-context-simple LANG=C.UTF-8 GDK_SCALE=1 "$@" \
		"$APP" >"$WORK/out.txt" 2>"$WORK/err.txt" &
	APP_PID=$!
	WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zizarodo$' | head -n1)
	[ -n "$WID" ] || fail "the main window did not open"
	# There is no window manager: give the window the focus directly.
	xdotool windowfocus --sync "$WID"
}

# write_settings with the arguments given, then launch_app.
start_app() {
	write_settings "$@"
	launch_app
}

# The thread $2 of board $1 grows by $3 responses on the server; a refresh
# (Ctrl+R) must fetch them and Ctrl+J show the red marker where they start.
# The last shot is kept as $4; RED is the marker's count of red pixels.
grow_and_refresh() {
	control /append board="$1" key="$2" count="$3"
	xdotool mousemove --window "$WID" --sync 400 400 click 1
	xdotool key ctrl+r
	sleep 1
	xdotool key ctrl+j
	local found=
	for _ in $(seq 1 50); do
		shot "$WORK/marker.png"
		RED=$(red_pixels $((WIDTH - 160)) $((HEIGHT - 200)) 150 160 "$WORK/marker.png")
		[ "${RED:-0}" -gt 20 ] && found=1 && break
		sleep 0.1
	done
	cp "$WORK/marker.png" "$4"
	[ -n "$found" ] || fail "no red marker after the refresh"
}

# Ctrl+Q, and the program must end with status 0.
quit_app() {
	xdotool key ctrl+q
	for _ in $(seq 1 100); do
		kill -0 "$APP_PID" 2>/dev/null || break
		sleep 0.1
	done
	kill -0 "$APP_PID" 2>/dev/null && fail "Ctrl+Q did not end the program"
	wait "$APP_PID"
	local status=$?
	APP_PID=
	[ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The kit's demos print what they see, one line each, to $WORK/out.txt.
# Waits (bounded) until the demo's output has a line matching $1.
wait_line() {
	for _ in $(seq 1 200); do
		grep -q -- "$1" "$WORK/out.txt" 2>/dev/null && return 0
		kill -0 "$APP_PID" 2>/dev/null || break
		sleep 0.05
	done
	fail "no line matching '$1'"
}

# "at NAME X Y" lines give screen positions; the latest one counts.
pos() {
	grep "^at $1 " "$WORK/out.txt" | tail -1 | cut -d' ' -f3,4
}

# Starts the demo $1 on the GTK host; what it prints goes to $WORK/out.txt,
# and a failure shows it and keeps it beside the screenshots.
start_demo() {
	DEMO_NAME=$(basename "$1")
	env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u ZZ_HOST GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
		GTK_IM_MODULE=gtk-im-context-simple LANG=C.UTF-8 GDK_SCALE=1 \
		"$1" >"$WORK/out.txt" 2>"$WORK/err.txt" &
	APP_PID=$!
}
report_failure() {
	[ -n "${DEMO_NAME:-}" ] || { echo "--- zizarodo stderr"; cat "$WORK/err.txt" 2>/dev/null; return; }
	echo "--- $DEMO_NAME stdout"; cat "$WORK/out.txt" 2>/dev/null
	echo "--- $DEMO_NAME stderr"; cat "$WORK/err.txt" 2>/dev/null
	cp "$WORK/out.txt" "$OUT/$DEMO_NAME-stdout.txt" 2>/dev/null
}
