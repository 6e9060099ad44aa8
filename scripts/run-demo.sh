#!/usr/bin/env bash
# Runs Zizarodo on its demo board world: a local board server with boards
# of all three services on a free loopback port (no network needed), and a
# fresh settings folder that reads the boards from it, on-line.
#   scripts/run-demo.sh
# The server stops and the demo settings folder goes when the program quits.
set -euo pipefail
# Loopback only: the program stops loudly before it would reach another host.
export ZZ_LOOPBACK_ONLY=1
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh
build=build
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target zizarodo zzsettings

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
	echo "run-demo: no display (DISPLAY and WAYLAND_DISPLAY are unset)" >&2
	exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zizarodo-demo.XXXXXX")
sim_pid=
cleanup() {
	# Closing its stdin ends the server; a kill by its id covers the rest.
	exec 7>&- 2>/dev/null || true
	if [ -n "$sim_pid" ]; then
		kill "$sim_pid" 2>/dev/null || true
		wait "$sim_pid" 2>/dev/null || true
	fi
	rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkfifo "$work/sim-in"
python3 tests/boardsim/boardsim.py --demo --showcase --port 0 --watch-stdin \
	<"$work/sim-in" >"$work/sim.txt" &
sim_pid=$!
exec 7>"$work/sim-in"
for _ in $(seq 1 200); do
	grep -q '^READY' "$work/sim.txt" 2>/dev/null && break
	kill -0 "$sim_pid" 2>/dev/null || break
	sleep 0.05
done
grep -q '^READY' "$work/sim.txt" || { echo "run-demo: the board server did not start" >&2; exit 1; }
port=$(sed -n 's/^PORT //p' "$work/sim.txt")
echo "run-demo: demo boards on 127.0.0.1:$port"

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
# A runtime folder of its own: the program hands over to (and serves)
# only the instance whose socket lies there.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME/Zizarodo" "$XDG_DATA_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
"$build/src/main/zzsettings" "$XDG_CONFIG_HOME/Zizarodo/settings" \
	--string BBSSource "127.0.0.1:$port/bbsmenu.html" --bool OffLine false
# Yesterday's session: the board menu cached while プログラマー was on a server
# it has since left, with what was read there. 板一覧 > 再読込 moves it, cache
# and all; in ニュース速報+ one thread has fallen into the past-log store.
python3 tests/boardsim/demo.py --seed-client "$XDG_CONFIG_HOME/Zizarodo" "127.0.0.1:$port"

"$build/src/main/zizarodo"
