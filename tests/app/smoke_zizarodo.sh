#!/bin/bash
# Smoke test of the program on the GTK host: a private Xvfb (no window
# manager), the board simulator with its demo world plus one thread of our
# own, a fresh settings folder pointed at it. Opens a board and that thread
# with the mouse through xdotool, rests the pointer on an anchor until its
# pop-up shows, clicks a web address (a recording xdg-open is first on
# PATH), opens the context menu, checks what the screen shows, quits with
# Ctrl+Q, and keeps the screenshots in the output folder.
#   smoke_zizarodo.sh zizarodo zzsettings boardsim.py output-folder
set -u
SHOT_PREFIX=zizarodo
source "$(dirname "$0")/../support/smoke_lib.sh"
program_args "$@"

start_xvfb

start_sim

# Our thread, the newest of ニュー速VIP (so the first row): response 1
# quotes response 2 through an anchor element, response 3 holds a web
# address far enough below it not to lie under the pop-up.
python3 - "$WORK/world/news4vip/dat/1160000000.dat" <<'PY' || fail "cannot write the pop-up thread"
import sys
lines = [
    '名無し<><>2006/06/01(木) 12:00:00 ID:abc<> <a href="../test/read.cgi/news4vip/1160000000/2" target="_blank">&gt;&gt;2</a> を見てね <>ポップアップ確認スレ',
    '名無し<>sage<>2006/06/01(木) 12:01:00 ID:def<> これがポップアップの中身です。<br>二行目も読めます。 <>',
    '名無し<><>2006/06/01(木) 12:02:00 ID:ghi<> 前置き<br>もう一行<br>http://www.example.com/smoke.html?a=1&amp;b=2 <>',
]
open(sys.argv[1], "wb").write("".join(l + "\n" for l in lines).encode("cp932"))
PY

# The desktop opener the program finds first on PATH: it only writes down
# what it was given, and the theme it would show GTK windows in.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\${GTK_THEME-unset}" > "$WORK/launched-theme.txt"
printf '%s\n' "\$@" >> "$WORK/launched.txt"
SH
chmod +x "$WORK/bin/xdg-open"

write_settings --string BBSSource "127.0.0.1:$PORT/bbsmenu.html" --bool OffLine false
launch_app PATH="$WORK/bin:$PATH"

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
wait_title
shot "$OUT/zizarodo-thread.png"
echo "thread shown: $TITLE"
case "$TITLE" in ポップアップ確認スレ*) ;; *) fail "not our thread: $TITLE" ;; esac

# Where the links are: the blue pixels of the text pane (window
# coordinates; the focus frame is a darker blue). The first from the top is the anchor's digit in response 1
# (the names of responses 1 and 3 are green), the last the web address.
convert "$OUT/zizarodo-thread.png" -crop 420x200+140+155 +repage txt:- 2>/dev/null \
	| awk -F'[(,): ]+' 'NR > 1 && $5 > 240 && $3 < 90 && $4 < 90 { print $1 + 140, $2 + 155 }' \
	>"$WORK/blue.txt"
[ -s "$WORK/blue.txt" ] || fail "no link drawn in the thread"
read -r ANCHOR_X ANCHOR_Y < <(sort -k2,2n -k1,1n "$WORK/blue.txt" | head -n1)
ANCHOR_Y=$((ANCHOR_Y + 3))
LINK_Y=$(sort -k2,2n "$WORK/blue.txt" | tail -n1 | cut -d' ' -f2)
LINK_X=$(awk -v y="$LINK_Y" '$2 >= y - 4' "$WORK/blue.txt" | sort -k1,1n | head -n1 | cut -d' ' -f1)
LINK_X=$((LINK_X + 30)) LINK_Y=$((LINK_Y - 4))
echo "anchor at $ANCHOR_X,$ANCHOR_Y; address at $LINK_X,$LINK_Y"
# Rest the pointer on the anchor of response 1 (its body line, window
# coordinates of the default layout): five pulses later the pop-up of
# response 2 shows, a borderless window of its own.
xdotool mousemove --window "$WID" --sync "$ANCHOR_X" "$ANCHOR_Y"
xdotool mousemove --window "$WID" --sync "$((ANCHOR_X + 1))" "$ANCHOR_Y"
TIP=$(timeout 15 xdotool search --sync --onlyvisible --name '^TipWindow$' | head -n1)
[ -n "$TIP" ] || fail "no pop-up after resting on the anchor"
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$TIP")"
TIP_W=$WIDTH TIP_H=$HEIGHT TIP_X=$X TIP_Y=$Y
import -window root -crop "$((TIP_W + 40))x$((TIP_H + 40))+$((TIP_X - 20))+$((TIP_Y - 20))" +repage \
	"$OUT/zizarodo-popup.png"
import -window root "$OUT/zizarodo-popup-screen.png"
# The text of the pop-up is drawn (dark pixels on its light background).
DARK=$(convert "$OUT/zizarodo-popup-screen.png" -crop "${TIP_W}x${TIP_H}+${TIP_X}+${TIP_Y}" +repage \
	-colorspace gray -format '%[fx:mean]' info:)
awk "BEGIN { exit !($DARK < 0.97) }" || fail "the pop-up shows no text (mean $DARK)"
echo "pop-up shown: ${TIP_W}x${TIP_H} at $TIP_X,$TIP_Y"

# Back in the main window, a click on the address of response 3 hands it,
# as the reader sees it, to the opener.
xdotool windowfocus --sync "$WID"
xdotool mousemove --window "$WID" --sync "$LINK_X" "$LINK_Y" click 1
for _ in $(seq 1 50); do
	[ -s "$WORK/launched.txt" ] && break
	sleep 0.1
done
[ "$(cat "$WORK/launched.txt" 2>/dev/null)" = "http://www.example.com/smoke.html?a=1&b=2" ] \
	|| fail "the opener got: $(cat "$WORK/launched.txt" 2>/dev/null)"
echo "opened: $(cat "$WORK/launched.txt")"
# The plain theme GTK gets in our process is not handed on to what we start.
[ "$(cat "$WORK/launched-theme.txt")" = "unset" ] \
	|| fail "the opener inherited GTK_THEME=$(cat "$WORK/launched-theme.txt")"

# The right button opens the context menu; Escape closes it.
xdotool mousemove --window "$WID" --sync "$LINK_X" "$((LINK_Y - 40))" click 3
sleep 0.5
import -window root "$OUT/zizarodo-context-menu.png"
xdotool key Escape
sleep 0.2

# Ctrl+Q quits; the settings file is written on the way out.
quit_app
[ -s "$XDG_CONFIG_HOME/Zizarodo/settings" ] || fail "no settings file after quitting"
[ -s "$XDG_CONFIG_HOME/Zizarodo/BBS/２ちゃんねる" ] || fail "no board-menu cache after quitting"
exec 7>&-
echo "PASS: screenshots in $OUT"
