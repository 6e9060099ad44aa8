#!/bin/bash
# Smoke test of the GTK host: runs kitdemo under a private Xvfb (no window
# manager), clicks and types with xdotool, opens the menus, the pop-up,
# the alert and the reading views window, and checks that kitdemo printed the events. Keeps screenshots
# in the output folder.
#   smoke_kitdemo.sh path/to/kitdemo output-folder
set -u
DEMO=$1
OUT=$2
mkdir -p "$OUT"
SHOT_PREFIX=kitdemo
source "$(dirname "$0")/../../support/smoke_lib.sh"

click_at() {
	xdotool mousemove --sync $1 $2 click 1
}

start_xvfb

start_demo "$DEMO"
wait_line '^ready'

WID=$(xdotool search --sync --onlyvisible --name '^kitdemo$' | head -n1)
[ -n "$WID" ] || fail "kitdemo window not found"
# There is no window manager: give the window the focus directly.
xdotool windowfocus --sync "$WID"
wait_line '^activated 1'

# Type into the name field: ASCII, then kana through the simple input method.
click_at $(pos name)
xdotool key End
xdotool type --delay 30 'abc'
wait_line '^name 名無しさんabc'
xdotool type --delay 30 'かな'
KANA=ok
for _ in $(seq 1 40); do grep -q '^name 名無しさんabcかな' "$WORK/out.txt" && break; sleep 0.05; done
grep -q '^name 名無しさんabcかな' "$WORK/out.txt" || KANA=missing
xdotool key Return
wait_line '^name confirmed'

# The desktop clipboard, both ways: copy out of the field, paste into it.
if command -v xclip >/dev/null; then
	xdotool key ctrl+a ctrl+c
	wait_line '^edit command'
	COPIED=
	for _ in $(seq 1 40); do
		COPIED=$(timeout 2 xclip -o -selection clipboard 2>/dev/null)
		[ -n "$COPIED" ] && break
		sleep 0.05
	done
	case "$COPIED" in
		名無しさんabc*) ;;
		*) fail "the clipboard holds '$COPIED'" ;;
	esac
	printf '%s' '外部の文字' | xclip -i -selection clipboard 2>/dev/null
	xdotool key End ctrl+v
	wait_line '^name 名無しさんabc.*外部の文字'
fi

click_at $(pos sage)
wait_line '^check sage=1'
click_at $(pos radio-1)
wait_line '^radio BBSPINK'
click_at $(pos switch)
wait_line '^switch 1'
click_at $(pos write)
wait_line '^button 書き込む'

# The menu bar: open "ファイル" with a click, choose the first item by key.
click_at $(pos menu-0)
wait_line '^menus beginning'
sleep 0.3
import -window root "$OUT/kitdemo-menu.png"
xdotool key Down Return
wait_line '^menu 新規ウインドウ index 0'
# The same item by its shortcut.
xdotool key ctrl+n
for _ in $(seq 1 100); do [ "$(grep -c '^menu 新規ウインドウ' "$WORK/out.txt")" -ge 2 ] && break; sleep 0.05; done
[ "$(grep -c '^menu 新規ウインドウ' "$WORK/out.txt")" -ge 2 ] || fail "Ctrl+N did not invoke the item"

# The pop-up menu: opened by a click, driven by keys (it holds the grab).
click_at $(pos popup)
wait_line '^popup open'
sleep 0.3
import -window root "$OUT/kitdemo-popup.png"
xdotool key Down Down Return
wait_line '^popup リンクを開く'
# Escape closes it without a choice.
click_at $(pos popup)
sleep 0.3
xdotool key Escape
wait_line '^popup none'

# The menu field.
click_at $(pos field)
sleep 0.3
xdotool key Down Down Down Return
wait_line '^field なんでも実況J'

# The alert: the window keeps running; the answer comes as a message.
click_at $(pos alert)
wait_line '^alert shown'
sleep 0.4
import -window root "$OUT/kitdemo-alert.png"
click_at $(pos alert-button-1)
wait_line '^alert 1'

# The main screenshot, with everything idle.
xdotool mousemove 1000 700
sleep 0.3
import -window root "$OUT/kitdemo.png"

# The reading views: 表示 → ビューのデモ (the last item) opens a second
# window; a click on its third row selects it.
click_at $(pos menu-2)
sleep 0.3
xdotool key Down Down Down Return
wait_line '^views shown'
wait_line '^at views-row '
click_at $(pos views-row)
wait_line '^views row 3'
sleep 0.4
import -window root "$OUT/kitdemo-views.png"

xdotool windowfocus --sync "$WID"
xdotool key ctrl+q
for _ in $(seq 1 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$APP_PID" 2>/dev/null && fail "kitdemo did not quit on Ctrl+Q"
wait "$APP_PID"
STATUS=$?
APP_PID=
[ "$STATUS" -eq 0 ] || fail "kitdemo exited with $STATUS"
grep -q '^bye' "$WORK/out.txt" || fail "kitdemo did not finish its Run()"
cp "$WORK/out.txt" "$OUT/kitdemo-stdout.txt"
echo "kana input through the simple input method: $KANA"
echo "PASS: screenshots in $OUT"
