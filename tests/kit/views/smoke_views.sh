#!/bin/bash
# Smoke test of the reading views on the GTK host: runs viewsdemo under a
# private Xvfb (no window manager), scrolls the long thread text, selects
# in it with the pointer, sorts the thread list from its header, drags both
# splitter bars and picks a board and a row, checking what viewsdemo
# reports after each step. Keeps screenshots in the output folder. What
# the views hold is what the program's parsers make of the board documents
# in the fixtures folder, or of viewsdemo's made-up ones when it is absent.
#   smoke_views.sh path/to/viewsdemo output-folder fixtures-folder
set -u
DEMO=$1
OUT=$2
FIXTURES=$3
if [ -d "$FIXTURES" ]; then
	# The menu page gives 46 categories and 907 boards: "運営案内" has one
	# <BR> before its header, so it is no category and its boards stay
	# under "チャット"; the last category, "他のサイト", keeps no boards, as
	# boards are taken when the next header comes. The index has 714 lines.
	FILLED='^views filled 953 items 714 rows [1-9][0-9]* bytes$'
	FIRST_BOARD=地震headline
else
	# 21 categories, the last one without boards, and 300 index lines.
	FILLED='^views filled 221 items 300 rows [1-9][0-9]* bytes$'
	FIRST_BOARD=板1
fi
mkdir -p "$OUT"
SHOT_PREFIX=views
source "$(dirname "$0")/../../support/smoke_lib.sh"

drag() {	# from-x from-y to-x to-y
	xdotool mousemove --sync $1 $2 mousedown 1
	xdotool mousemove --sync $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 ))
	xdotool mousemove --sync $3 $4
	sleep 0.1
	xdotool mouseup 1
}

start_xvfb

start_demo "$DEMO"
wait_line '^ready'
wait_line "$FILLED"
wait_line '^at views-vbar '

WID=$(xdotool search --sync --onlyvisible --name '^viewsdemo$' | head -n1)
[ -n "$WID" ] || fail "viewsdemo window not found"
xdotool windowfocus --sync "$WID"
sleep 0.3
import -window root "$OUT/views-start.png"

# Scroll the long text with the wheel, then back to the top with Home.
read -r TX TY <<<"$(pos views-text)"
xdotool mousemove --sync "$TX" "$TY" click 1
for _ in 1 2 3 4 5 6; do xdotool click 5; done
wait_line '^views scrolled [1-9]'
xdotool key Home
wait_line '^views scrolled 0$'

# Select with the pointer: from the first character to a later one (where
# they are now: the scrolling may have moved them).
sleep 0.3
read -r TX TY <<<"$(pos views-text)"
read -r LX LY <<<"$(pos views-text-later)"
drag "$TX" "$TY" "$LX" "$LY"
wait_line '^views selection 0 [1-9]'

# Sort the thread list: by title, reversed by a second click, then the
# count added as a further key with Shift.
click_header() {
	xdotool mousemove --sync $(pos "views-header-$1") click 1
}
click_header 2
wait_line '^views sort タイトル+$'
click_header 2
wait_line '^views sort タイトル-$'
xdotool keydown shift
click_header 3
xdotool keyup shift
wait_line '^views sort タイトル- 新着+$'

# Pick a board and a thread.
xdotool mousemove --sync $(pos views-board) click 1
wait_line "^views board $FIRST_BOARD\$"
xdotool mousemove --sync $(pos views-row) click 1
wait_line '^views row [0-9]'

# Drag both splitter bars.
read -r VX VY <<<"$(pos views-vbar)"
drag "$VX" "$VY" $((VX + 60)) "$VY"
wait_line '^views bars 280 230$'
read -r HX HY <<<"$(pos views-hbar)"
drag "$HX" "$HY" "$HX" $((HY + 40))
wait_line '^views bars 280 270$'

xdotool mousemove 1200 780
sleep 0.4
import -window root "$OUT/views.png"

kill "$APP_PID" 2>/dev/null
wait "$APP_PID" 2>/dev/null
APP_PID=
cp "$WORK/out.txt" "$OUT/viewsdemo-stdout.txt"
echo "PASS: screenshots in $OUT"
