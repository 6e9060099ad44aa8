#!/bin/bash
# Smoke test of a slow server on the GTK host (private Xvfb, no window
# manager, the board simulator). The answer for a thread is held back three
# seconds: meanwhile a menu must open and the window must be painted with
# the fetch's progress in the status bar (screenshot "freeze-waiting.png").
# Then the server's thread grows and a refresh shows the new responses
# under the red "ここから新着" marker ("freeze-marker.png").
#   smoke_freeze.sh zizarodo zzsettings boardsim.py output-folder
set -u
SHOT_PREFIX=freeze
source "$(dirname "$0")/../support/smoke_lib.sh"
program_args "$@"

start_xvfb

start_sim

# Our thread, the newest of ニュー速VIP (so the first row): 30 responses,
# enough to fill the pane.
python3 - "$WORK/world/news4vip/dat/1160000000.dat" <<'PY' || fail "cannot write the thread"
import sys
lines = []
for n in range(1, 31):
    title = "遅いサーバーのスレ" if n == 1 else ""
    lines.append("名無し<><>2006/06/01(木) 12:%02d:00 ID:abc<> 本文 %d です。<br>二行目 <>%s" % (n % 60, n, title))
open(sys.argv[1], "wb").write("".join(l + "\n" for l in lines).encode("cp932"))
PY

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
xdotool windowfocus --sync "$WID"
wait_drawn 120 200 4 80

double_click 80 87
wait_drawn 300 60 150 52

# The thread's answer is held back; the window goes on meanwhile.
control /fault kind=delay seconds=3 count=1 path=/news4vip/dat/1160000000.dat
START=$(date +%s.%N)
double_click 260 61
sleep 0.4
shot "$WORK/before-menu.png"
# The スレ menu of the menu bar (its fourth title).
xdotool mousemove --window "$WID" --sync 150 10 click 1
OPENED=
for _ in $(seq 1 40); do
	shot "$WORK/waiting.png"
	# The menu lies over the thread list below its title.
	if awk "BEGIN { exit !($(mean_of 120 80 140 30 "$WORK/waiting.png") != $(mean_of 120 80 140 30 "$WORK/before-menu.png")) }"; then
		OPENED=$(date +%s.%N)
		break
	fi
	sleep 0.05
done
[ -n "$OPENED" ] || fail "the menu did not open while the answer was held back"
cp "$WORK/waiting.png" "$OUT/freeze-waiting.png"
WAITED=$(awk "BEGIN { printf \"%.2f\", $OPENED - $START }")
awk "BEGIN { exit !($OPENED - $START < 3) }" || fail "the menu opened only after the answer ($WAITED s)"
echo "menu open ${WAITED} s after the double click, while the answer was held back"
# The status bar tells what is being received: text right of its buttons.
eval "$(xdotool getwindowgeometry --shell "$WID")"
awk "BEGIN { exit !($(mean_of 200 10 60 $((HEIGHT - 12)) "$WORK/waiting.png") < 0.95) }" \
	|| fail "no progress text in the status bar"
xdotool key Escape

# The thread comes in; then the server's thread grows by 20 and a refresh
# (Ctrl+R) marks where the new ones start.
TITLE=
for _ in $(seq 1 100); do
	TITLE=$(xdotool getwindowname "$WID")
	[ "$TITLE" != "Zizarodo" ] && break
	sleep 0.1
done
case "$TITLE" in 遅いサーバーのスレ*) ;; *) fail "not our thread: $TITLE" ;; esac
sleep 1
control /append board=news4vip key=1160000000 count=20
xdotool mousemove --window "$WID" --sync 400 400 click 1
xdotool key ctrl+r
sleep 1
xdotool key ctrl+j
FOUND=
for _ in $(seq 1 50); do
	shot "$WORK/marker.png"
	RED=$(red_pixels $((WIDTH - 160)) $((HEIGHT - 200)) 150 160 "$WORK/marker.png")
	[ "${RED:-0}" -gt 20 ] && FOUND=1 && break
	sleep 0.1
done
cp "$WORK/marker.png" "$OUT/freeze-marker.png"
[ -n "$FOUND" ] || fail "no red marker after the refresh"
echo "marker shown ($RED red pixels)"

xdotool key ctrl+q
for _ in $(seq 1 50); do
	kill -0 "$APP_PID" 2>/dev/null || break
	sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "Ctrl+Q did not end the program"
APP_PID=
echo "PASS"
