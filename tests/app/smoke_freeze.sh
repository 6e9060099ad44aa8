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

start_app --string BBSSource "127.0.0.1:$PORT/bbsmenu.html" --bool OffLine false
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
wait_title
case "$TITLE" in 遅いサーバーのスレ*) ;; *) fail "not our thread: $TITLE" ;; esac
sleep 1
grow_and_refresh news4vip 1160000000 20 "$OUT/freeze-marker.png"
echo "marker shown ($RED red pixels)"

quit_app
echo "PASS"
