"""Tests of the board simulator against a live instance on 127.0.0.1."""

import base64
import gzip
import re
import socket
import tempfile
import time
import unittest
import zlib
from pathlib import Path

import demo
from simclient import Sim, exchange, header
from world import World

UA = b"Monazilla/1.00 Zozo/20060529"


def client_get(sim, path, extra=b""):
    """The request text the client sends for a GET (path without its leading slash)."""
    return (b"GET /" + path.encode() + b" HTTP/1.0\r\nHost: 127.0.0.1:%d\r\nUser-Agent: " % sim.port
            + UA + b"\r\nConnection: close\r\n" + extra + b"\r\n")


def escape(text):
    """Form encoding as the client does it: every byte escaped, space as +."""
    return "".join("+" if b == 0x20 else "%%%02x" % b for b in text.encode("cp932"))


def client_post(sim, board, key, message, name="", mail="sage", cookie=""):
    body = ("bbs=%s&key=%s&time=%d&submit=%%8f%%91%%82%%ab%%8d%%9e%%82%%de&FROM=%s&mail=%s&MESSAGE=%s"
            % (board, key, int(time.time()) - 100, escape(name), escape(mail), escape(message))).encode()
    host = b"127.0.0.1:%d" % sim.port
    return (b"POST /test/bbs.cgi HTTP/1.0\r\nHost:" + host + b"\r\nContent-length:%d\r\n" % len(body)
            + b"Referer: http://" + host + b"/" + board.encode() + b"/index2.html\r\n"
            + b"Content-Type: application/x-www-form-urlencoded\r\nUser-Agent: " + UA + b"\r\n"
            + b"Cookie: " + cookie.encode() + b"; NAME=" + escape(name).encode() + b"; MAIL="
            + escape(mail).encode() + b"; hana=mogera\r\nConnection: close\r\n\r\n" + body + b"\r\n")


def inflate_like_client(body):
    """Skip a fixed 10-byte header and raw-inflate the rest; None when that fails."""
    z = zlib.decompressobj(-15)
    try:
        out = z.decompress(body[10:])
    except zlib.error:
        return None
    return out if z.eof else None


def menu_boards(menu, start, end):
    """Boards a menu reader keeps between its start and end categories."""
    text = menu.decode("cp932")
    result, current, started = [], None, start is None
    for m in re.finditer(r"<BR><BR><B>([^<]*)</B>|<A HREF=http://([^ >]*)", text):
        if m.group(1) is not None:
            name = m.group(1)
            if not started and name != start:
                continue
            started = True
            if name == end:
                break
            current = name
        elif current is not None:
            result.append(m.group(2))
    return result


def machi_to_dat(page):
    """Turn a Machi page into dat lines the way the client's converter reads it."""
    label = b" " + "投稿日：".encode("cp932") + b" "
    lines = []
    for m in re.finditer(rb"<dt>(.*?)\n(?=<[dt])", page, re.S):
        entry = re.sub(rb"\n(?!<)", b" ", m.group(1))
        mail = re.search(rb"mailto:([^\"]*)\"", entry)
        name = re.search(rb"<b>.(.*?)(?: </b>|</font> </b>)", entry, re.I | re.S)
        date = entry.find(label)
        date = entry[date + len(label):entry.index(b"<", date + len(label))] if date >= 0 else b""
        body = entry.split(b"<dd>", 1)[1] if b"<dd>" in entry else b""
        body = re.sub(rb"<a href[^>]*>|</a>", b"", body, flags=re.I)
        lines.append(b"<>".join([name.group(1) if name else b"", mail.group(1) if mail else b"",
                                 date, body, b""]) + b"\n")
    return lines, [len(m.group(0)) for m in re.finditer(rb"<dt>.*?\n(?=<[dt])", page, re.S)]


class BoardsimTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = Sim()

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()

    def setUp(self):
        self.sim.ctl("/faults/clear")
        self.sim.ctl("/requests/clear")
        self.sim.ctl("/listen", accepting=True)

    def get(self, path, extra=b""):
        return self.sim.raw(client_get(self.sim, path, extra))

    def dat(self, board, key):
        return (self.sim.world / board / "dat" / ("%s.dat" % key)).read_bytes()

    # ----- documents -----

    def test_menu_links_point_at_the_simulator_and_split_by_service(self):
        status, head, body = self.get("bbsmenu.html")
        self.assertEqual(status, 200)
        self.assertNotIn(b"{HOST}", body)
        host = "127.0.0.1:%d/" % self.sim.port
        self.assertIn(("<A HREF=http://%snews4vip/>" % host).encode(), body)
        self.assertEqual(menu_boards(body, None, "大人の時間"),
                         [host + b for b in ("news4vip/", "newsplus/", "prog/", "emptyb/")]
                         + ([host + "real/"] if (self.sim.world / "real").exists() else []))
        self.assertEqual(menu_boards(body, "大人の時間", "チャット"), [host + "pinkqa/", host + "pinknanmin/"])
        self.assertEqual(menu_boards(body, "まちＢＢＳ", "他のサイト"),
                         [host + "tokyo/", host + "kana/", host + "kinki/"])

    def test_answer_head_is_byte_exact(self):
        status, head, body = self.get("news4vip/dat/1150000080.dat")
        self.assertTrue(head.startswith(b"HTTP/1.0 200 OK\r\n"))
        self.assertNotIn(b"\n", head.replace(b"\r\n", b""))
        self.assertEqual(header(head, "Content-Length"), str(len(body)))
        self.assertEqual(header(head, "Connection"), "close")
        self.assertRegex(header(head, "Last-Modified"), r"^\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d GMT$")
        self.assertEqual(body, self.dat("news4vip", 1150000080))

    def test_subject_lines(self):
        _, _, body = self.get("news4vip/subject.txt")
        lines = body.decode("cp932").splitlines()
        self.assertEqual(len(lines), 4)
        for line in lines:
            self.assertRegex(line, r"^\d+\.dat<>.+ \(\d+\)$")
        self.assertIn("1150001000.dat<>１０００まで埋めるスレ ★１０００ (1000)", lines)
        _, _, body = self.get("tokyo/subject.txt")
        self.assertIn("1170000080.cgi,VIPPERが集まるスレ &amp; 雑談 Part80(80)", body.decode("cp932").splitlines())
        status, _, body = self.get("emptyb/subject.txt")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(self.get("nosuchboard/subject.txt")[0], 404)

    def test_range_gives_206_from_the_byte_asked(self):
        data = self.dat("news4vip", 1150000250)
        status, head, body = self.get("news4vip/dat/1150000250.dat", b"Range: bytes=%d-\r\n" % (len(data) - 1))
        self.assertEqual(status, 206)
        self.assertEqual(body, b"\n")
        self.assertEqual(header(head, "Content-Range"), "bytes %d-%d/%d" % (len(data) - 1, len(data) - 1, len(data)))
        self.assertEqual(header(head, "Content-Length"), "1")
        status, _, body = self.get("news4vip/dat/1150000250.dat", b"Range: bytes=100-\r\n")
        self.assertEqual((status, body), (206, data[100:]))

    def test_range_at_or_past_the_end_gives_416(self):
        size = len(self.dat("news4vip", 1150000250))
        for start in (size, size + 10):
            status, head, _ = self.get("news4vip/dat/1150000250.dat", b"Range: bytes=%d-\r\n" % start)
            self.assertEqual(status, 416)
            self.assertEqual(header(head, "Content-Range"), "bytes */%d" % size)

    def test_if_modified_since(self):
        _, head, _ = self.get("news4vip/dat/1150000080.dat")
        modified = header(head, "Last-Modified").encode()
        status, head, body = self.get("news4vip/dat/1150000080.dat", b"If-Modified-Since: " + modified + b"\r\n")
        self.assertEqual((status, body), (304, b""))
        status, _, _ = self.get("news4vip/dat/1150000080.dat",
                                b"Range: bytes=10-\r\nIf-Modified-Since: " + modified + b"\r\n")
        self.assertEqual(status, 304)
        status, _, _ = self.get("news4vip/dat/1150000080.dat",
                                b"If-Modified-Since: Sat, 10 Jun 2006 00:00:00 GMT\r\n")
        self.assertEqual(status, 200)
        status, _, _ = self.get("news4vip/subject.txt", b"If-Modified-Since: Fri, 01 Jan 2038 00:00:00 GMT\r\n")
        self.assertEqual(status, 304)

    def test_gzip_when_asked_and_no_range(self):
        data = self.dat("news4vip", 1150001000)
        status, head, body = self.get("news4vip/dat/1150001000.dat", b"Accept-Encoding: gzip\r\n")
        self.assertEqual(status, 200)
        self.assertEqual(header(head, "Content-Encoding"), "gzip")
        self.assertEqual(header(head, "Content-Length"), str(len(body)))
        self.assertEqual(body[:4], b"\x1f\x8b\x08\x00")  # no optional header fields
        self.assertEqual(inflate_like_client(body), data)
        self.assertEqual(gzip.decompress(body), data)
        status, head, body = self.get("news4vip/dat/1150001000.dat", b"Range: bytes=5-\r\nAccept-Encoding: gzip\r\n")
        self.assertEqual((status, header(head, "Content-Encoding"), body), (206, None, data[5:]))

    def test_machi_page_converts_back_to_the_thread(self):
        data = self.dat("tokyo", 1170000080)
        expected = [b"<>".join(l.split(b"<>")[:4]) + b"<>\n" for l in data.splitlines()]
        status, head, page = self.get("bbs/read.pl?BBS=tokyo&KEY=1170000080&START=1", b"Range: bytes=500-\r\n")
        self.assertEqual(status, 200)
        self.assertEqual(header(head, "Content-Type"), "text/html; charset=Shift_JIS")
        lines, sizes = machi_to_dat(page)
        self.assertEqual(lines, expected)
        self.assertLess(max(sizes), 8192)
        _, _, page = self.get("bbs/read.pl?BBS=tokyo&KEY=1170000080&START=51")
        lines, _ = machi_to_dat(page)
        self.assertEqual(lines, expected[50:])
        self.assertIn(b"<dt>51 ", page)
        self.assertNotIn(b"<dt>50 ", page)
        _, _, page = self.get("bbs/read.pl?BBS=tokyo&KEY=1170000080&START=81")
        self.assertEqual(machi_to_dat(page)[0], [])
        self.assertEqual(self.get("bbs/read.pl?BBS=tokyo&KEY=1&START=1")[0], 404)

    def test_paths_outside_the_world_are_refused(self):
        for path in ("../world.json", "%2e%2e/world.json", "news4vip/dat/../../world.json", "news4vip//dat"):
            self.assertEqual(self.get(path)[0], 404, path)

    # ----- control: changing threads -----

    def test_append_continues_a_range(self):
        old = self.dat("prog", 1152000080)
        _, head, _ = self.get("prog/dat/1152000080.dat")
        modified = header(head, "Last-Modified").encode()
        info = self.sim.ctl("/append", board="prog", key="1152000080",
                            responses=[{"name": "名無しさん", "mail": "sage", "body": "追加です"}], count=1)
        self.assertEqual(info["responses"], 82)
        new = self.dat("prog", 1152000080)
        status, head, body = self.get("prog/dat/1152000080.dat", b"Range: bytes=%d-\r\nIf-Modified-Since: %s\r\n"
                                      % (len(old) - 1, modified))
        self.assertEqual(status, 206)
        self.assertEqual(body, new[len(old) - 1:])
        self.assertIn("追加です".encode("cp932"), body)
        self.assertNotEqual(header(head, "Last-Modified").encode(), modified)
        _, _, subject = self.get("prog/subject.txt")
        self.assertIn(b"1152000080.dat<>", subject.splitlines()[0])
        self.assertIn(b"(82)", subject)

    def test_append_creates_a_thread(self):
        self.sim.ctl("/append", board="kana", key="1171999999", title="新しいスレ",
                     lines=["名無しさん<><>2007/01/01(月) 00:00:00 ID:new<>最初のレス<>"])
        _, _, subject = self.get("kana/subject.txt")
        self.assertIn("1171999999.cgi,新しいスレ(1)".encode("cp932"), subject)
        self.sim.ctl("/remove", board="kana", key="1171999999")
        self.assertEqual(self.get("kana/dat/1171999999.dat")[0], 404)

    def test_fallen_thread_moves_to_the_past_log_store(self):
        for key, keep in (("1171999998", True), ("1171999997", False)):
            self.sim.ctl("/append", board="kana", key=key, title="落ちるスレ", count=3)
            before = self.get("kana/dat/%s.dat" % key)[2]
            answer = self.sim.ctl("/fall", board="kana", key=key, keep=keep)
            self.assertEqual(self.get("kana/dat/%s.dat" % key)[0], 404)
            oyster = self.get("kana/oyster/%s/%s.dat" % (key[:4], key))
            if keep:
                self.assertEqual(answer["oyster"], "/kana/oyster/1171/%s.dat" % key)
                self.assertEqual((oyster[0], oyster[2]), (200, before))
            else:
                self.assertIsNone(answer["oyster"])
                self.assertEqual(oyster[0], 404)
            self.assertNotIn(key.encode(), self.get("kana/subject.txt")[2])

    def test_rewrite_breaks_the_overlap_byte(self):
        old = self.dat("newsplus", 1151000250)
        info = self.sim.ctl("/rewrite", board="newsplus", key="1151000250", res=3)
        self.assertEqual(info["old_size"], len(old))
        status, _, body = self.get("newsplus/dat/1151000250.dat", b"Range: bytes=%d-\r\n" % (len(old) - 1))
        self.assertEqual(status, 206)
        self.assertNotEqual(body[:1], b"\n")
        new = self.dat("newsplus", 1151000250)
        self.assertEqual(new.splitlines()[2].split(b"<>")[0], "あぼーん".encode("cp932"))
        self.assertEqual(new.splitlines()[3:], old.splitlines()[3:])

    def test_set_last_modified(self):
        self.sim.ctl("/last-modified", board="pinknanmin", key="1161000080", http_date="Mon, 01 Jan 2007 00:00:00 GMT")
        _, head, _ = self.get("pinknanmin/dat/1161000080.dat")
        self.assertEqual(header(head, "Last-Modified"), "Mon, 01 Jan 2007 00:00:00 GMT")
        self.sim.ctl("/last-modified", path="/bbsmenu.html", epoch=1149000000)
        _, head, _ = self.get("bbsmenu.html")
        self.assertEqual(header(head, "Last-Modified"), "Tue, 30 May 2006 14:40:00 GMT")

    # ----- posting -----

    def test_cookie_confirmation_then_post(self):
        old = self.dat("pinkqa", 1160000080)
        status, head, page = self.sim.raw(client_post(self.sim, "pinkqa", "1160000080", "テスト 投稿\nです"))
        self.assertEqual(status, 200)
        self.assertEqual(page.find(b"<!"), page.find(b"<!-- 2ch_X:cookie -->"))
        cookie = header(head, "Set-Cookie")
        self.assertRegex(cookie, r"^PON=[^;]+; ")
        self.assertEqual(self.dat("pinkqa", 1160000080), old)
        request = client_post(self.sim, "pinkqa", "1160000080", "テスト 投稿\nです", cookie=cookie.split(";")[0])
        status, head, page = self.sim.raw(request)
        self.assertIn(b"<!-- 2ch_X:true -->", page)
        self.assertEqual(page.find(b"<!"), page.find(b"<!-- 2ch_X:true -->"))
        new = self.dat("pinkqa", 1160000080)
        self.assertEqual(new[:len(old)], old)
        added = new[len(old):].decode("cp932")
        self.assertRegex(added, r"^名無しさん＠ピンキー<>sage<>\d{4}/\d\d/\d\d\(.\) \d\d:\d\d:\d\d\.\d\d ID:\S{8}"
                                r"<>テスト 投稿<br>です<>\n$")
        posts = [r for r in self.sim.ctl("/requests")["requests"] if r["method"] == "POST"]
        self.assertEqual(len(posts), 2)
        self.assertEqual(base64.b64decode(posts[1]["raw_b64"]), request)
        self.assertEqual(posts[1]["form"]["MESSAGE"], "テスト 投稿\nです")
        self.assertEqual(posts[1]["form"]["bbs"], "pinkqa")
        self.assertEqual(posts[1]["form"]["submit"], "書き込む")
        self.assertEqual([p["post"]["answer"] for p in posts], ["cookie", "true"])

    def test_post_answers(self):
        cookie = header(self.sim.raw(client_post(self.sim, "pinkqa", "1160000250", "x"))[1], "Set-Cookie").split(";")[0]
        def post(key, message="本文"):
            return self.sim.raw(client_post(self.sim, "pinkqa", key, message, cookie=cookie))[2]
        self.assertIn(b"<!-- 2ch_X:error -->", post("1160009999"))
        self.assertIn(b"<!-- 2ch_X:error -->", post("1160000250", ""))
        old = self.dat("pinkqa", 1160000250)
        self.sim.ctl("/fault", kind="post_answer", answer="false", count=1)
        self.assertIn(b"<!-- 2ch_X:false -->", post("1160000250"))
        self.assertEqual(self.dat("pinkqa", 1160000250).count(b"\n"), old.count(b"\n") + 1)
        self.sim.ctl("/fault", kind="post_answer", answer="error", count=1)
        self.assertIn(b"<!-- 2ch_X:error -->", post("1160000250"))
        self.sim.ctl("/fault", kind="post_answer", answer="nomarker", count=1)
        self.assertNotIn(b"<!", post("1160000250"))
        self.sim.ctl("/fault", kind="post_answer", answer="cookie", count=1)
        self.assertIn(b"<!-- 2ch_X:cookie -->", post("1160000250"))
        self.assertEqual(self.dat("pinkqa", 1160000250).count(b"\n"), old.count(b"\n") + 1)
        self.sim.ctl("/cookies/clear")
        self.assertIn(b"<!-- 2ch_X:cookie -->", post("1160000250"))
        self.sim.ctl("/config", require_cookie=False)
        try:
            self.assertIn(b"<!-- 2ch_X:true -->", self.sim.raw(client_post(self.sim, "kinki", "1172000250", "まち"))[2])
        finally:
            self.sim.ctl("/config", require_cookie=True)
        lines, _ = machi_to_dat(self.get("bbs/read.pl?BBS=kinki&KEY=1172000250&START=251")[2])
        self.assertEqual(len(lines), 1)
        self.assertIn("まち".encode("cp932"), lines[0])

    # ----- faults -----

    def test_refuse_and_reset_send_nothing(self):
        for kind in ("refuse", "reset"):
            self.sim.ctl("/fault", kind=kind, count=1)
            self.assertEqual(exchange(self.sim.port, client_get(self.sim, "bbsmenu.html")), b"", kind)
            self.assertEqual(self.get("bbsmenu.html")[0], 200)

    def test_stop_accepting(self):
        self.sim.ctl("/listen", accepting=False)
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", self.sim.port), timeout=2)
        # The port stays the simulator's while it refuses: nobody else can
        # take it, so listening again cannot fail or reach another server.
        other = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        with self.assertRaises(OSError):
            other.bind(("127.0.0.1", self.sim.port))
        other.close()
        self.sim.ctl("/listen", accepting=True)
        self.assertEqual(self.get("bbsmenu.html")[0], 200)

    def test_close_mid_body(self):
        data = self.dat("news4vip", 1150000250)
        self.sim.ctl("/fault", kind="close_mid_body", path="/news4vip/dat/", bytes=1000, count=1)
        status, head, body = self.get("news4vip/dat/1150000250.dat")
        self.assertEqual((status, header(head, "Content-Length"), body), (200, str(len(data)), data[:1000]))

    def test_truncated_gzip(self):
        self.sim.ctl("/fault", kind="truncate_gzip", count=1)
        status, head, body = self.get("news4vip/dat/1150001000.dat", b"Accept-Encoding: gzip\r\n")
        self.assertEqual(header(head, "Content-Encoding"), "gzip")
        self.assertEqual(header(head, "Content-Length"), str(len(body)))
        self.assertIsNone(inflate_like_client(body))

    def test_content_length_faults(self):
        data = self.dat("news4vip", 1150000080)
        self.sim.ctl("/fault", kind="wrong_content_length", delta=50, count=1)
        _, head, body = self.get("news4vip/dat/1150000080.dat")
        self.assertEqual((header(head, "Content-Length"), body), (str(len(data) + 50), data))
        self.sim.ctl("/fault", kind="wrong_content_length", value=10, count=1)
        self.assertEqual(header(self.get("news4vip/dat/1150000080.dat")[1], "Content-Length"), "10")
        self.sim.ctl("/fault", kind="no_content_length", count=1)
        _, head, body = self.get("news4vip/dat/1150000080.dat")
        self.assertEqual((header(head, "Content-Length"), body), (None, data))
        self.assertIsNotNone(header(self.get("news4vip/dat/1150000080.dat")[1], "Content-Length"))

    def test_status_faults_scoped_by_path_and_count(self):
        for code in (302, 404, 416, 500):
            self.sim.ctl("/fault", kind="status", code=code, path="/news4vip/", count=2)
            self.assertEqual(self.get("prog/subject.txt")[0], 200)
            status, head, _ = self.get("news4vip/subject.txt")
            self.assertEqual(status, code)
            self.assertEqual(head.startswith(b"HTTP/1.0 %d " % code), True)
            if code == 302:
                self.assertEqual(header(head, "Location"), "http://127.0.0.1:%d/" % self.sim.port)
            self.assertEqual(self.get("news4vip/subject.txt")[0], code)
            self.assertEqual(self.get("news4vip/subject.txt")[0], 200)
            self.assertEqual(self.sim.ctl("/faults")["faults"], [])

    def test_redirect_faults_name_a_location_or_keep_the_path(self):
        self.sim.ctl("/fault", kind="redirect", code=308, location="https://127.0.0.1:1",
                     keep_path=True, path="/news4vip/", count=1)
        self.assertEqual(self.get("prog/subject.txt")[0], 200)
        status, head, _ = self.get("news4vip/subject.txt")
        self.assertEqual((status, header(head, "Location")), (308, "https://127.0.0.1:1/news4vip/subject.txt"))
        self.assertEqual(self.get("news4vip/subject.txt")[0], 200)
        self.sim.ctl("/fault", kind="redirect", location="/elsewhere/", count=1)
        status, head, _ = self.get("bbsmenu.html")
        self.assertEqual((status, header(head, "Location")), (302, "/elsewhere/"))
        for bad in ({"code": 304, "location": "/x"}, {"code": 301}):
            self.assertIn("http_status", self.sim.ctl("/fault", kind="redirect", **bad))
        self.assertEqual(self.sim.ctl("/faults")["faults"], [])

    def test_stall_ends_after_its_time_or_when_cleared(self):
        self.sim.ctl("/fault", kind="stall", seconds=0.5, count=1)
        started = time.monotonic()
        self.assertEqual(exchange(self.sim.port, client_get(self.sim, "bbsmenu.html")), b"")
        self.assertGreaterEqual(time.monotonic() - started, 0.45)
        self.sim.ctl("/fault", kind="stall", path="/prog/")
        with socket.create_connection(("127.0.0.1", self.sim.port), timeout=5) as stalled:
            stalled.sendall(client_get(self.sim, "prog/subject.txt"))
            self.assertEqual(self.get("news4vip/subject.txt")[0], 200)  # others are still served
            started = time.monotonic()
            time.sleep(0.1)
            self.sim.ctl("/faults/clear")
            self.assertEqual(stalled.recv(100), b"")
            self.assertLess(time.monotonic() - started, 2)

    def test_drip_sends_the_answer_piece_by_piece(self):
        data = self.dat("news4vip", 1150000001)
        whole = self.get("news4vip/dat/1150000001.dat")
        self.sim.ctl("/fault", kind="drip", interval=0.01, bytes=100, count=1)
        started = time.monotonic()
        self.assertEqual(self.get("news4vip/dat/1150000001.dat")[:3:2], (200, data))
        pieces = (len(whole[1]) + len(data) + 99) // 100
        self.assertGreaterEqual(time.monotonic() - started, 0.01 * (pieces - 1))
        # Cleared faults let a long drip finish at once.
        self.sim.ctl("/fault", kind="drip", interval=30, path="/prog/")
        with socket.create_connection(("127.0.0.1", self.sim.port), timeout=5) as slow:
            slow.sendall(client_get(self.sim, "prog/subject.txt"))
            time.sleep(0.1)
            self.sim.ctl("/faults/clear")
            answer = b""
            while True:
                chunk = slow.recv(65536)
                if not chunk:
                    break
                answer += chunk
            self.assertTrue(answer.startswith(b"HTTP/1.0 200 "))

    def test_other_faults(self):
        data = self.dat("news4vip", 1150000080)
        self.sim.ctl("/fault", kind="ignore_range", count=1)
        self.assertEqual(self.get("news4vip/dat/1150000080.dat", b"Range: bytes=10-\r\n")[:3:2], (200, data))
        self.sim.ctl("/fault", kind="no_last_modified", count=1)
        self.assertIsNone(header(self.get("news4vip/dat/1150000080.dat")[1], "Last-Modified"))
        self.sim.ctl("/fault", kind="raw", data="HTTP/1.1 302 Found\r\ncontent-encoding: gzip\r\n\r\nxyz", count=1)
        self.assertEqual(exchange(self.sim.port, client_get(self.sim, "x")),
                         b"HTTP/1.1 302 Found\r\ncontent-encoding: gzip\r\n\r\nxyz")
        self.sim.ctl("/fault", kind="delay", seconds=0.3, count=1)
        started = time.monotonic()
        self.assertEqual(self.get("bbsmenu.html")[0], 200)
        self.assertGreaterEqual(time.monotonic() - started, 0.25)
        answer = self.sim.ctl("/fault", kind="nonsense")
        self.assertEqual(answer["http_status"], 400)

    def test_control_by_get_query(self):
        self.sim.ctl("/fault?kind=status&code=404&count=1")
        self.assertEqual(self.get("bbsmenu.html")[0], 404)
        self.assertEqual(self.get("bbsmenu.html")[0], 200)

    # ----- recording -----

    def test_requests_are_recorded_byte_for_byte(self):
        request = client_get(self.sim, "news4vip/dat/1150000080.dat",
                             b"Range: bytes=99-\r\nIf-Modified-Since: Sun, 11 Jun 2006 08:37:32 GMT\r\n")
        self.sim.raw(request)
        self.sim.ctl("/fault", kind="refuse", count=1)
        self.sim.raw(client_get(self.sim, "bbsmenu.html"))
        records = self.sim.ctl("/requests")["requests"]
        self.assertEqual([base64.b64decode(r["raw_b64"]) for r in records],
                         [request, client_get(self.sim, "bbsmenu.html")])
        self.assertEqual(records[0]["answer"]["status"], 304)
        self.assertEqual(records[0]["headers"][3], ["Range", "bytes=99-"])
        self.assertEqual(records[1]["faults"], ["refuse"])
        self.assertEqual(self.sim.ctl("/requests", since=records[0]["seq"])["requests"][0]["seq"], records[1]["seq"])
        self.assertEqual(self.sim.ctl("/requests/clear")["removed"], 2)
        self.assertEqual(self.sim.ctl("/requests")["requests"], [])


class DemoWorldTest(unittest.TestCase):
    def test_generation_is_deterministic(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            demo.generate(a)
            demo.generate(b)
            files = sorted(p.relative_to(a) for p in Path(a).rglob("*") if p.is_file())
            self.assertEqual(files, sorted(p.relative_to(b) for p in Path(b).rglob("*") if p.is_file()))
            for f in files:
                self.assertEqual((Path(a) / f).read_bytes(), (Path(b) / f).read_bytes(), f)
                self.assertEqual((Path(a) / f).stat().st_mtime, (Path(b) / f).stat().st_mtime, f)

    def test_demo_threads_are_well_formed(self):
        with tempfile.TemporaryDirectory() as root:
            demo.generate(root, "")
            self.assertFalse((Path(root) / "real").exists())
            for path in Path(root).glob("*/dat/*.dat"):
                data = path.read_bytes()
                data.decode("cp932")
                lines = data.split(b"\n")
                self.assertEqual(lines[-1], b"")
                self.assertEqual(int(path.stem) % 10000 % 1000 or 1000, len(lines) - 1, path)
                for line in lines[:-1]:
                    self.assertEqual(line.count(b"<>"), 4, line)
                self.assertNotEqual(lines[0].split(b"<>")[4], b"")

    def test_showcase_lists_a_fallen_thread_and_seeds_a_moved_board(self):
        board, key = demo.FALLEN
        with Sim("--showcase", "--no-real") as sim:
            self.assertIn(b"%s.dat<>" % key.encode(), self.body(sim, "%s/subject.txt" % board))
            self.assertEqual(sim.raw(client_get(sim, "%s/dat/%s.dat" % (board, key)))[0], 404)
            stored = self.body(sim, "%s/oyster/%s/%s.dat" % (board, key[:4], key))
            self.assertEqual(stored.count(b"\n"), 250)
            with tempfile.TemporaryDirectory() as settings:
                demo.seed_client(settings, "127.0.0.1:%d" % sim.port, False)
                menu = (Path(settings) / "BBS" / "２ちゃんねる").read_text(encoding="utf-8")
                self.assertIn("http://%s/%s/>" % (demo.OLD_HOST, demo.MOVED_BOARD), menu)
                self.assertIn("http://127.0.0.1:%d/news4vip/>" % sim.port, menu)
                self.assertNotIn("{", menu.split("<BR><BR>", 1)[1])
                cached = Path(settings) / "2chCache" / demo.OLD_HOST / demo.MOVED_BOARD
                for path in cached.glob("*.dat"):
                    live = self.body(sim, "%s/dat/%s" % (demo.MOVED_BOARD, path.name))
                    self.assertTrue(live.startswith(path.read_bytes()), path)
                    if live.count(b"\n") > 1:
                        self.assertLess(len(path.read_bytes()), len(live), path)
        # The plain world comes back whole over a showcase one.
        with tempfile.TemporaryDirectory() as root:
            demo.generate(root, "", showcase=True)
            demo.generate(root, "")
            self.assertTrue((Path(root) / board / "dat" / ("%s.dat" % key)).is_file())
            self.assertFalse((Path(root) / board / "oyster").exists())
            self.assertFalse((Path(root) / board / "subject.txt").exists())

    def body(self, sim, path):
        status, _, body = sim.raw(client_get(sim, path))
        self.assertEqual(status, 200, path)
        return body

    def test_menu_on_the_https_port_links_its_boards_there(self):
        with tempfile.TemporaryDirectory() as root:
            demo.generate(root, "")
            world = World(root, {"HOST": "127.0.0.1:80", "PINKHOST": "127.0.0.1:80",
                                 "MACHIHOST": "127.0.0.1:80", "PORT": "80"})
            plain = world.read_static("/bbsmenu.html")[0].decode("cp932")
            secure = world.read_static("/bbsmenu.html", "127.0.0.1:4443")[0].decode("cp932")
            self.assertIn("http://127.0.0.1:80/news4vip/", plain)
            self.assertIn("https://127.0.0.1:4443/news4vip/", secure)
            self.assertNotIn("http://127.0.0.1:80/", secure)
            self.assertEqual(secure.count("https://127.0.0.1:4443/"), plain.count("http://127.0.0.1:80/"))

    @unittest.skipUnless(demo.default_real_dir().is_dir(), "real documents absent")
    def test_real_board_serves_the_documents_unchanged(self):
        real = demo.default_real_dir()
        with Sim() as sim:
            status, _, body = sim.raw(client_get(sim, "real/dat/1231808850.dat"))
            self.assertEqual((status, body), (200, (real / "dat" / "shiwano-2ch_1231808850.dat").read_bytes()))
            status, _, body = sim.raw(client_get(sim, "real/bbsmenu.html"))
            self.assertEqual(body, (real / "bbsmenu" / "shiwano-2ch_bbsmenu.html").read_bytes())


if __name__ == "__main__":
    unittest.main()
