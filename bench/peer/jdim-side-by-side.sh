#!/usr/bin/env bash
# Side by side with a peer board browser (Debian's jdim) on the same thread:
# both programs under one Xvfb, both reading from the local board
# simulator, both measured the same way: CPU time (utime + stime of the
# process, /proc/PID/stat) from the action until the window has stopped
# changing (screenshots of the window compared at intervals).
#   bench/peer/jdim-side-by-side.sh [BUILD-DIR] [RESPONSES...]
# Defaults: build, 1100 and 10000 responses. For each thread length it
# prints start-up, opening the whole thread (from the cache) and a refresh
# that brings 10 new responses, in ms of CPU, ours / peer and the ratio;
# each figure is "when the window stopped changing/one still second later".
# Screenshots of both windows go to BUILD-DIR/peer-shots.
# Installs jdim with apt-get when it is missing. Only loopback is contacted.
# Not part of CI (it needs the peer and a quiet machine).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${1:-build}
shift || true
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1100 10000)
APP=$ROOT/$BUILD/src/main/zizarodo
SETTINGS_TOOL=$ROOT/$BUILD/src/main/zzsettings
BOARDSIM=$ROOT/tests/boardsim/boardsim.py
SIMCLIENT=$ROOT/tests/boardsim/simclient.py
KEY=9990000000
OUT=$ROOT/$BUILD/peer-shots
mkdir -p "$OUT"
BOARD=news4vip

[ -x "$APP" ] && [ -x "$SETTINGS_TOOL" ] || { echo "build zizarodo and zzsettings in $BUILD first" >&2; exit 1; }
if ! command -v jdim >/dev/null; then
	DEBIAN_FRONTEND=noninteractive apt-get install -y jdim >/dev/null
fi
for tool in Xvfb xdotool import; do
	command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zz-peer.XXXXXX")
XVFB_PID= SIM_PID= PID=
cleanup() {
	[ -n "$PID" ] && kill "$PID" 2>/dev/null
	[ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null
	[ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
	wait 2>/dev/null
	rm -rf "$WORK"
}
trap cleanup EXIT

# Both windows get this size; a point over our text pane in it.
SIZE="1000 700"
TEXT_X=600 TEXT_Y=500
TICK=$(getconf CLK_TCK)
# CPU of the process so far, in ms.
cpu_ms() {
	awk -v t="$TICK" '{ sub(/^.*\) /, ""); print int(($12 + $13) * 1000 / t) }' "/proc/$1/stat"
}

# The window's pixels, hashed (the screen cut to the window's rectangle).
window_hash() {
	import -window root -crop "${GEOM}" +repage ppm:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# Waits until the window differs from the hash given (when one is given:
# the action has shown something, bounded at 20 s), then until it has not
# changed for a second (bounded at 120 s); answers the process's CPU in ms
# when the last change was seen and, after it, at the end of that still
# second (work done in idle time without drawing shows only there).
settle() {
	local last=${1:-} same=0 cpu now
	if [ -n "$last" ]; then
		for _ in $(seq 1 200); do
			[ "$(window_hash)" != "$last" ] && break
			sleep 0.1
		done
	fi
	cpu=$(cpu_ms "$PID")
	last=$(window_hash)
	for _ in $(seq 1 600); do
		sleep 0.2
		now=$(window_hash)
		if [ "$now" = "$last" ]; then
			same=$((same + 1))
			[ $same -ge 5 ] && { echo "$cpu $(cpu_ms "$PID")"; return; }
		else
			same=0 last=$now
			cpu=$(cpu_ms "$PID")
		fi
	done
	echo "$cpu $(cpu_ms "$PID")"
}

# "A B" from settle, less the CPU before the action: "A-before/B-before".
span() {
	read -r still quiet
	echo "$((still - $1))/$((quiet - $1))"
}

geometry_of() {
	eval "$(xdotool getwindowgeometry --shell "$1")"
	GEOM="${WIDTH}x${HEIGHT}+${X}+${Y}"
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 1 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$WORK/display")"

# One world per thread length: the demo world with our thread as the newest
# of ニュー速VIP (the first row of its list).
start_sim() {
	rm -rf "$WORK/world"
	python3 "$BOARDSIM" --demo --world "$WORK/world" --generate-only --no-real >/dev/null
	python3 - "$WORK/world/$BOARD/dat/$KEY.dat" "$1" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
phrases = ["今日はいい天気ですね", "それはちょっと違うと思う", "ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!",
    "詳しくはこちら http://www.example.com/test/read.cgi/news4vip/1150001000/",
    "なるほど、そういうことか", "乙です", "半角ｶﾅも混ざる", "&amp; &lt;tag&gt; &quot;"]
lines = []
for k in range(1, count + 1):
    name = "名無しさん" if k % 3 == 0 else "以下、名無しにかわりましてVIPがお送りします"
    body = []
    for line in range(1 + k % 4):
        piece = phrases[(k + line) % 8]
        if (k + line) % 5 == 0 and k > 1:
            piece += ' <a href="../test/read.cgi/news4vip/9990000000/%d" target="_blank">&gt;&gt;%d</a>' % (k - 1, k - 1)
        body.append(piece)
    lines.append("%s<>%s<>2006/06/11(日) 13:30:50.38 ID:p/w592yA<> %s <>%s\n"
        % (name, "sage" if k % 2 == 0 else "", " <br> ".join(body), "ベンチ用スレ" if k == 1 else ""))
open(path, "wb").write("".join(lines).encode("cp932"))
PY
	rm -f "$WORK/sim.txt"
	mkfifo "$WORK/sim-in" 2>/dev/null || true
	python3 "$BOARDSIM" --world "$WORK/world" --port 0 --watch-stdin --max-lifetime 3000 \
		<"$WORK/sim-in" >"$WORK/sim.txt" &
	SIM_PID=$!
	exec 7>"$WORK/sim-in"
	for _ in $(seq 1 100); do grep -q '^READY' "$WORK/sim.txt" 2>/dev/null && break; sleep 0.05; done
	PORT=$(sed -n 's/^PORT //p' "$WORK/sim.txt")
	CONTROL=$(sed -n 's/^CONTROL //p' "$WORK/sim.txt")
}

stop_sim() {
	exec 7>&-
	wait "$SIM_PID" 2>/dev/null || true
	SIM_PID=
}

append_ten() {
	python3 "$SIMCLIENT" "$CONTROL" /append board=$BOARD key=$KEY count=10 >/dev/null
}

quit_app() {
	xdotool windowfocus --sync "$1" 2>/dev/null || true
	xdotool key ctrl+q || true
	for _ in $(seq 1 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
	kill "$PID" 2>/dev/null || true
	wait "$PID" 2>/dev/null || true
	PID=
}

# ----- ours -----------------------------------------------------------------
ours_start() {
	env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u ZZ_HOST GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
		GTK_IM_MODULE=gtk-im-context-simple LANG=C.UTF-8 GDK_SCALE=1 \
		XDG_CONFIG_HOME="$OURS/config" XDG_DATA_HOME="$OURS/data" XDG_RUNTIME_DIR="$OURS/runtime" \
		"$APP" >"$OURS/out.txt" 2>"$OURS/err.txt" &
	PID=$!
	WID=$(timeout 20 xdotool search --sync --onlyvisible --pid "$PID" --name '^Zizarodo$' | head -n1)
	xdotool windowfocus --sync "$WID"
	xdotool windowsize --sync "$WID" $SIZE || true
	geometry_of "$WID"
}

ours_click() {
	xdotool mousemove --window "$WID" --sync "$1" "$2" click --repeat "${3:-2}" --delay 60 1
}

# Opens the thread (the first row of the board) and switches to the whole
# thread from the text's context menu.
ours_open_whole() {
	ours_click 80 87
	sleep 1
	ours_click 260 61
	for _ in $(seq 1 100); do
		[ "$(xdotool getwindowname "$WID")" != "Zizarodo" ] && break
		sleep 0.05
	done
	xdotool mousemove --window "$WID" --sync $TEXT_X $TEXT_Y click 3
	sleep 0.3
	xdotool key Down Down Down Down Down Return
}

ours() {
	local n=$1
	OURS=$WORK/ours-$n
	mkdir -p "$OURS/config/Zizarodo" "$OURS/data"
	mkdir -m 700 -p "$OURS/runtime"
	"$SETTINGS_TOOL" "$OURS/config/Zizarodo/settings" \
		--string BBSSource "127.0.0.1:$PORT/bbsmenu.html" --bool OffLine false
	# Warm-up: the menu, the board and the thread reach the cache.
	ours_start
	settle >/dev/null
	local base
	base=$(window_hash)
	ours_click 80 87
	settle "$base" >/dev/null
	base=$(window_hash)
	ours_click 260 61
	settle "$base" >/dev/null
	quit_app "$WID"

	ours_start
	OURS_START=$(settle | span 0)
	local before
	before=$(cpu_ms "$PID")
	base=$(window_hash)
	ours_open_whole
	OURS_OPEN=$(settle "$base" | span "$before")
	append_ten
	import -window root -crop "$GEOM" +repage "$OUT/ours-$n-whole.png" 2>/dev/null || true
	before=$(cpu_ms "$PID")
	base=$(window_hash)
	xdotool mousemove --window "$WID" --sync $TEXT_X $TEXT_Y key ctrl+r
	OURS_REFRESH=$(settle "$base" | span "$before")
	import -window root -crop "$GEOM" +repage "$OUT/ours-$n-refresh.png" 2>/dev/null || true
	quit_app "$WID"
}

# ----- the peer ---------------------------------------------------------------
peer_start() {
	HOME="$PEER" XDG_CONFIG_HOME="$PEER/.config" XDG_CACHE_HOME="$PEER/.cache" \
		jdim -s >"$PEER/out.txt" 2>&1 &
	PID=$!
	PWID=$(timeout 30 xdotool search --sync --onlyvisible --pid "$PID" | head -n1)
	[ -n "$PWID" ] || { echo "the peer's window did not show" >&2; exit 1; }
	xdotool windowfocus --sync "$PWID" 2>/dev/null || true
	xdotool windowsize --sync "$PWID" $SIZE || true
	geometry_of "$PWID"
}

peer_open() {
	xdotool mousemove --window "$PWID" 480 49 click 1 key ctrl+a
	xdotool type --delay 2 "http://127.0.0.1:$PORT/test/read.cgi/$BOARD/$KEY/"
	xdotool key Return
}

peer() {
	local n=$1
	PEER=$WORK/peer-$n
	local conf=$PEER/.cache/jdim
	mkdir -p "$conf"
	# Its menu comes from the simulator; the board is an external board of
	# its own list (name, address, folder: three lines). Nothing restored,
	# no first-use hints, no address rewriting.
	cat >"$conf/jd.conf" <<CONF
restore_board = 0
restore_article = 0
restore_image = 0
url_bbsmenu = http://127.0.0.1:$PORT/bbsmenu.html
instruct_tglart = 0
CONF
	printf '%s\n%s\n%s\n' "vipbench" "http://127.0.0.1:$PORT/$BOARD/" "$BOARD" >"$conf/etc.txt"
	: >"$conf/urlreplace.conf"
	# Warm-up: the thread reaches its cache.
	peer_start
	settle >/dev/null
	local base
	base=$(window_hash)
	peer_open
	settle "$base" >/dev/null
	quit_app "$PWID"
	sed -i 's/^article_urls = .*/article_urls = /; s/^board_urls = .*/board_urls = /' \
		"$conf/session.info" 2>/dev/null || true

	peer_start
	PEER_START=$(settle | span 0)
	local before
	before=$(cpu_ms "$PID")
	base=$(window_hash)
	peer_open
	PEER_OPEN=$(settle "$base" | span "$before")
	import -window root -crop "$GEOM" +repage "$OUT/peer-$n.png" 2>/dev/null || true
	append_ten
	# Reload of the thread view (its key F5) with the pointer on its text.
	xdotool mousemove --window "$PWID" 500 450 click 1
	sleep 0.5
	before=$(cpu_ms "$PID")
	base=$(window_hash)
	xdotool key F5
	PEER_REFRESH=$(settle "$base" | span "$before")
	import -window root -crop "$GEOM" +repage "$OUT/peer-$n-refresh.png" 2>/dev/null || true
	quit_app "$PWID"
}

# Ratio of the two "still/quiet" figures, each.
ratio() {
	awk -v a="$1" -v b="$2" 'BEGIN {
		split(a, x, "/"); split(b, y, "/")
		printf "%s/%s", (y[1] > 0 ? sprintf("%.2f", x[1] / y[1]) : "-"), (y[2] > 0 ? sprintf("%.2f", x[2] / y[2]) : "-")
	}'
}

# Each figure: CPU ms when the window stopped changing / one still second later.
printf '%-10s %-22s %12s %12s %12s\n' responses step "ours ms" "peer ms" ratio
for n in "${SIZES[@]}"; do
	start_sim "$n"
	ours "$n"
	stop_sim
	start_sim "$n"
	peer "$n"
	stop_sim
	printf '%-10s %-22s %12s %12s %12s\n' "$n" "start-up" "$OURS_START" "$PEER_START" \
		"$(ratio "$OURS_START" "$PEER_START")"
	printf '%-10s %-22s %12s %12s %12s\n' "$n" "open whole thread" "$OURS_OPEN" "$PEER_OPEN" \
		"$(ratio "$OURS_OPEN" "$PEER_OPEN")"
	printf '%-10s %-22s %12s %12s %12s\n' "$n" "refresh +10 responses" "$OURS_REFRESH" \
		"$PEER_REFRESH" "$(ratio "$OURS_REFRESH" "$PEER_REFRESH")"
done
