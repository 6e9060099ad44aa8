#!/bin/bash
# Smoke test of the program over HTTPS: the board simulator's TLS port
# with a throwaway certificate made now (the only one the program trusts,
# through SSL_CERT_FILE), its plain port closed, and the menu source an
# https address; the menu served there lists its boards as https. Opens a
# board and a thread of our own, lets the thread grow on the server,
# refreshes (Ctrl+R) and expects the new responses marked; keeps the
# screenshots in the output folder.
#   smoke_https.sh zizarodo zzsettings boardsim.py output-folder
set -u
SHOT_PREFIX=https
source "$(dirname "$0")/../support/smoke_lib.sh"
program_args "$@"

mkdir -p "$WORK/tls"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
	-subj /CN=zz-smoke -addext subjectAltName=IP:127.0.0.1 \
	-keyout "$WORK/tls/key.pem" -out "$WORK/tls/cert.pem" >/dev/null 2>&1 \
	|| fail "cannot make the test certificate"
export SSL_CERT_FILE="$WORK/tls/cert.pem"

start_xvfb
start_sim --tls "$WORK/tls/cert.pem" "$WORK/tls/key.pem"
[ -n "$TLSPORT" ] || fail "the simulator has no HTTPS port"
# Nothing may go over plain HTTP: its port refuses from now on.
control /listen accepting=false

# Our thread, the newest of ニュー速VIP (so the first row).
python3 - "$WORK/world/news4vip/dat/1160000000.dat" <<'PY' || fail "cannot write the thread"
import sys
lines = ["名無し<><>2006/06/01(木) 12:%02d:00 ID:abc<> 暗号化された接続で読む %d 番目<br>二行目 <>%s"
         % (n, n, "HTTPS確認スレ" if n == 1 else "") for n in range(1, 31)]
open(sys.argv[1], "wb").write("".join(l + "\n" for l in lines).encode("cp932"))
PY

start_app --string BBSSource "https://127.0.0.1:$TLSPORT/bbsmenu.html" --bool OffLine false

# The board outline fills from the menu fetched over TLS.
wait_drawn 120 200 4 80
cp "$WORK/now.png" "$OUT/https-start.png"

# The board ニュー速VIP (the second row of the outline), then our thread.
double_click 80 87
wait_drawn 300 60 150 52
cp "$WORK/now.png" "$OUT/https-board.png"
double_click 260 61
wait_drawn 300 120 150 170
wait_title
case "$TITLE" in HTTPS確認スレ*) ;; *) fail "not our thread: $TITLE" ;; esac
echo "thread shown: $TITLE"
sleep 1
shot "$OUT/https-thread.png"

# The thread grows by 20 on the server; a refresh fetches the rest over
# TLS and marks where the new responses start.
grow_and_refresh news4vip 1160000000 20 "$OUT/https-refreshed.png"
echo "refreshed: marker shown ($RED red pixels)"

# Every fetch went to the TLS port: the cached thread has all 50 lines.
CACHED=$(find "$XDG_CONFIG_HOME/Zizarodo" -name 1160000000.dat | head -n1)
[ -n "$CACHED" ] || fail "the thread was not cached"
[ "$(wc -l < "$CACHED")" -eq 50 ] || fail "the cached thread has $(wc -l < "$CACHED") lines"

quit_app
exec 7>&-
echo "PASS: screenshots in $OUT"
