#!/bin/bash
# Smoke test of the find, jump and preferences dialogs on the GTK host
# under a private Xvfb: each opened from the keyboard or the menu, looked
# at, used; a thread font chosen in the preferences changes the thread
# text on screen. Screenshots stay in the output folder.
#   smoke_dialogs.sh zizarodo zzsettings boardsim.py output-folder
set -u
SHOT_PREFIX=dialogs
source "$(dirname "$0")/../support/smoke_lib.sh"
program_args "$@"

# The visible window named exactly $1, waiting (bounded) for it.
window_named() {
	timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1
}

# Waits (bounded) until the window named $1 is no longer visible.
wait_hidden() {
	for _ in $(seq 1 50); do
		[ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
		sleep 0.1
	done
	fail "$1 is still shown"
}

start_xvfb

start_sim

start_app --string BBSSource "127.0.0.1:$PORT/bbsmenu.html" --bool OffLine false
sleep 1
# The board ニュー速VIP, then its first thread.
xdotool mousemove --window "$WID" --sync 80 87 click --repeat 2 --delay 60 1
sleep 1
xdotool mousemove --window "$WID" --sync 260 61 click --repeat 2 --delay 60 1
sleep 1.5
shot_of "$WID" "$OUT/dialogs-thread-before.png"

# 検索 from the keyboard.
xdotool key ctrl+f
FIND=$(window_named Find)
[ -n "$FIND" ] || fail "Ctrl+F opened no find dialog"
sleep 0.3
shot_of "$FIND" "$OUT/dialogs-find.png"
xdotool windowfocus --sync "$FIND"
xdotool type --delay 30 "VIP"
xdotool key Return
wait_hidden Find
echo "find: sent and hidden"

# ジャンプ from the keyboard: a number that is not one keeps it shown.
xdotool windowfocus --sync "$WID"
xdotool key ctrl+comma
JUMP=$(window_named Jump)
[ -n "$JUMP" ] || fail "Ctrl+, opened no jump dialog"
xdotool windowfocus --sync "$JUMP"
xdotool type --delay 30 "abc"
xdotool key Return
sleep 0.3
[ -n "$(xdotool search --onlyvisible --name '^Jump$')" ] || fail "the jump dialog went on abc"
shot_of "$JUMP" "$OUT/dialogs-jump.png"
xdotool type --delay 30 "3"
xdotool key Return
wait_hidden Jump
echo "jump: refused abc, jumped to 3"

# 設定… from the menu 編集 (the second title of the bar).
xdotool windowfocus --sync "$WID"
xdotool mousemove --window "$WID" --sync 70 10 click 1
sleep 0.5
import -window root "$WORK/menu.png"
cp "$WORK/menu.png" "$OUT/dialogs-edit-menu.png"
xdotool mousemove --window "$WID" --sync 105 208 click 1
PREFS=$(window_named 'Zozo設定')
[ -n "$PREFS" ] || fail "設定… opened no preferences window"
sleep 0.3
shot_of "$PREFS" "$OUT/dialogs-prefs-connection.png"
# The page 表示, then the thread font's size menu.
xdotool mousemove --window "$PREFS" --sync 70 22 click 1
sleep 0.3
shot_of "$PREFS" "$OUT/dialogs-prefs-display.png"
xdotool mousemove --window "$PREFS" --sync 350 112 click 1
sleep 0.5
import -window root "$OUT/dialogs-size-menu.png"
# "20" in that menu (screen coordinates below the button), then OK.
xdotool mousemove --sync 661 530 click 1
sleep 0.3
shot_of "$PREFS" "$OUT/dialogs-prefs-changed.png"
xdotool mousemove --window "$PREFS" --sync 350 276 click 1
wait_hidden 'Zozo設定'
sleep 1
shot_of "$WID" "$OUT/dialogs-thread-after.png"
# The thread text (window coordinates of the default layout) is drawn
# larger: its lines take more ink.
BEFORE=$(mean_of 400 180 145 165 "$OUT/dialogs-thread-before.png")
AFTER=$(mean_of 400 180 145 165 "$OUT/dialogs-thread-after.png")
echo "thread text brightness before $BEFORE, after $AFTER"
awk "BEGIN { exit !($AFTER < $BEFORE - 0.01) }" || fail "the thread font did not change on screen"

xdotool windowfocus --sync "$WID"
quit_app
exec 7>&-
echo "PASS: screenshots in $OUT"
