#!/bin/bash
# Smoke test of replying to a thread on the GTK host: a private Xvfb (no
# window manager), the board simulator with its demo world, a fresh settings
# folder pointed at it. Opens a board and a thread with the mouse, presses
# the status bar's write button, types a Japanese reply through the input
# method (uim with anthy when installed: romaji in, kana shown as pre-edit,
# committed with Enter), presses 書き込む, accepts the posting terms and the
# success notice, and checks that the server has the reply and that the
# thread pane fetched it again. Keeps its screenshots in the output folder.
#   smoke_post.sh zizarodo zzsettings boardsim.py output-folder
set -u
SHOT_PREFIX=post
source "$(dirname "$0")/../support/smoke_lib.sh"
program_args "$@"

visible() {
	xdotool search --onlyvisible --name '.*' 2>/dev/null | tr '\n' ' '
}

# A visible window of some size that is none of those named (the windows
# shown before the action), waiting up to 10 s.
new_window() {
	for _ in $(seq 1 100); do
		for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
			case " $* " in *" $w "*) continue ;; esac
			eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
			[ "${WIDTH:-0}" -gt 50 ] && { echo "$w"; return 0; }
		done
		sleep 0.1
	done
	return 1
}

gone() {
	for _ in $(seq 1 100); do
		xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -qx "$1" || return 0
		sleep 0.1
	done
	return 1
}

click_at() {
	xdotool mousemove --window "$1" --sync "$2" "$3" click 1
}

start_xvfb

start_sim --control-port 0
WORLD=$(sed -n 's/^WORLD //p' "$WORK/sim.txt")

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Zizarodo" "$XDG_DATA_HOME"
"$SETTINGS_TOOL" "$XDG_CONFIG_HOME/Zizarodo/settings" \
	--string BBSSource "127.0.0.1:$PORT/bbsmenu.html" --bool OffLine false \
	|| fail "cannot write the settings file"

# The input method: uim's anthy when it is there (Shift+Space turns
# Japanese input on, romaji become kana in the pre-edit, Enter commits);
# otherwise GTK's simple one, which takes the characters as they come.
IM=gtk-im-context-simple
if [ -n "$(find /usr/lib -path '*gtk-3.0*immodules*' -name 'im-uim.so' 2>/dev/null | head -n1)" ] \
	&& [ -n "$(find /usr/share/uim -name 'anthy-utf8.scm' 2>/dev/null | head -n1)" ]; then
	IM=uim
	# uim looks for its user file in the account's home, not in $HOME;
	# its helper's socket goes to the runtime folder, so nothing is left
	# behind.
	echo "(define default-im-name 'anthy-utf8)" >"$HOME/.uim"
	export LIBUIM_USER_SCM_FILE="$HOME/.uim" XDG_RUNTIME_DIR="$WORK/runtime"
	mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
echo "input method: $IM"

env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u ZZ_HOST -u XMODIFIERS GDK_BACKEND=x11 \
	NO_AT_BRIDGE=1 GTK_IM_MODULE=$IM LANG=C.UTF-8 GDK_SCALE=1 \
	"$APP" >"$WORK/out.txt" 2>"$WORK/err.txt" &
APP_PID=$!

WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zizarodo$' | head -n1)
[ -n "$WID" ] || fail "the main window did not open"
xdotool windowfocus --sync "$WID"

# Open the board ニュー速VIP and its last thread, which has one response,
# so that the reply shows right below it: a click on the first row, End and
# Enter.
wait_drawn 120 200 4 80
xdotool mousemove --window "$WID" --sync 80 87 click --repeat 2 --delay 60 1
wait_drawn 300 60 150 52
xdotool mousemove --window "$WID" --sync 260 61 click 1
xdotool key End Return
wait_drawn 300 120 150 170
wait_title
# The thread the pane fetched, from the server's record.
DAT=$(python3 "$(dirname "$BOARDSIM")/simclient.py" "$(sed -n 's/^CONTROL //p' "$WORK/sim.txt")" \
	/requests | grep -o '"target": "/news4vip/dat/[0-9]*\.dat"' | tail -n1 | sed 's/.*dat\/\(.*\)"/\1/')
[ -n "$DAT" ] || fail "cannot tell which thread is shown"
BEFORE=$(wc -l <"$WORLD/news4vip/dat/$DAT")
echo "thread: $TITLE ($DAT, $BEFORE responses)"

# The write button, right of the on-line switch in the status bar.
eval "$(xdotool getwindowgeometry --shell "$WID")"
SHOWN=$(visible)
click_at "$WID" 41 $((HEIGHT - 7))
PID_WINDOW=$(new_window $SHOWN) || fail "the write button opened no post window"
[ "$(xdotool getwindowname "$PID_WINDOW")" = "$TITLE" ] \
	|| fail "the post window is titled $(xdotool getwindowname "$PID_WINDOW")"
xdotool windowfocus --sync "$PID_WINDOW"
sleep 0.3

# The reply, typed into the body (it has the focus when the window opens).
if [ "$IM" = uim ]; then
	xdotool key shift+space
	xdotool type --delay 80 "kakikomitesuto"
	sleep 0.5
	shot_of "$PID_WINDOW" "$OUT/post-preedit.png"
	# Both windows as the user sees them, the kana still being composed.
	eval "$(xdotool getwindowgeometry --shell "$WID")"
	import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$OUT/post-composing.png"
	xdotool key Return
	xdotool key shift+space
else
	xdotool type --delay 80 "かきこみてすと"
fi
xdotool key Return
xdotool type --delay 50 "ok"
sleep 0.5
shot_of "$PID_WINDOW" "$OUT/post-typed.png"
import -window root "$OUT/post-screen.png"

# 書き込む; the terms come first, then the notice that it was written.
SHOWN=$(visible)
click_at "$PID_WINDOW" 337 181
for alert in terms written; do
	A=$(new_window $SHOWN) || fail "no alert ($alert)"
	sleep 0.3
	shot_of "$A" "$OUT/post-alert-$alert.png"
	xdotool windowfocus --sync "$A"
	xdotool key Return
	gone "$A" || fail "the $alert alert stayed"
done
gone "$PID_WINDOW" || fail "the post window stayed after the post"

AFTER=$(wc -l <"$WORLD/news4vip/dat/$DAT")
[ "$AFTER" -eq $((BEFORE + 1)) ] || fail "the server has $AFTER responses, not $((BEFORE + 1))"
REPLY=$(tail -n1 "$WORLD/news4vip/dat/$DAT" | iconv -f CP932 -t UTF-8)
echo "reply on the server: $REPLY"
case "$REPLY" in
	"Guest<>sage<>"*"<>かきこみてすと<br>ok<>") ;;
	*) fail "the server got another reply" ;;
esac
# The thread pane fetched it again: the cached copy has it too.
CACHED=$(find "$XDG_CONFIG_HOME/Zizarodo/2chCache" -name "$DAT" | head -n1)
for _ in $(seq 1 100); do
	[ -n "$CACHED" ] && [ "$(wc -l <"$CACHED")" -eq "$AFTER" ] && break
	sleep 0.1
	CACHED=$(find "$XDG_CONFIG_HOME/Zizarodo/2chCache" -name "$DAT" | head -n1)
done
[ "$(wc -l <"$CACHED")" -eq "$AFTER" ] || fail "the thread was not fetched again"
# The pane shows the end of the thread when its new responses came in.
sleep 1
shot_of "$WID" "$OUT/post-thread.png"

xdotool windowfocus --sync "$WID"
quit_app
exec 7>&-
echo "PASS: screenshots in $OUT"
