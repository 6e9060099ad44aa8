#!/usr/bin/env python3
"""boardsim: a local board server of the 2channel family, for tests and the demo.

    python3 boardsim.py --world DIR [--port 0] [--control-port 0] [--demo]

Serves HTTP/1.0 on 127.0.0.1 (one request per connection, then close) and a JSON
control interface on a second port.  The first lines on stdout are

    PORT <board port>
    CONTROL <control port>
    WORLD <world folder>
    READY

README.md in this folder describes the world layout, the control API and the
demo world.  Standard library only.
"""

import argparse
import base64
import gzip
import json
import os
import re
import select
import shutil
import signal
import socket
import ssl
import struct
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import demo  # noqa: E402
from world import World, WorldError, http_date, parse_http_date  # noqa: E402

REASONS = {200: "OK", 206: "Partial Content", 301: "Moved Permanently", 302: "Found",
           304: "Not Modified", 400: "Bad Request", 403: "Forbidden", 404: "Not Found",
           405: "Method Not Allowed", 416: "Requested Range Not Satisfiable",
           500: "Internal Server Error", 503: "Service Unavailable"}
MAX_HEAD = 1 << 20
MAX_WAIT = 30.0

TERMINAL = ("refuse", "reset", "stall", "status", "raw", "redirect")
MODIFIERS = ("delay", "ignore_range", "ignore_ims", "no_content_length", "wrong_content_length",
             "no_last_modified", "truncate_gzip", "close_mid_body", "post_answer", "drip")
POST_ANSWERS = ("true", "false", "error", "cookie", "nomarker")


# ----- faults ---------------------------------------------------------------

class Faults:
    """Switched-on faults.  Each has a kind, a path prefix, an optional method
    and an optional count (requests it still applies to; None = until removed)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.items = []
        self.serial = 0
        self.release = threading.Condition()
        self.generation = 0  # bumped when faults are cleared: ends stalls

    def add(self, params):
        kind = params.get("kind")
        if kind not in TERMINAL + MODIFIERS:
            raise ValueError("unknown fault kind %r" % (kind,))
        fault = {"kind": kind, "path": str(params.get("path", "")),
                 "method": params.get("method"), "count": params.get("count")}
        if fault["count"] is not None:
            fault["count"] = int(fault["count"])
            if fault["count"] < 1:
                raise ValueError("count must be at least 1")
        if kind == "status":
            fault["code"] = int(params["code"]) if "code" in params else None
            if fault["code"] is None or not 100 <= fault["code"] <= 999:
                raise ValueError("status needs a code")
            fault["location"] = params.get("location")
        elif kind == "redirect":
            fault["code"] = int(params.get("code", 302))
            if fault["code"] not in (301, 302, 303, 307, 308):
                raise ValueError("redirect needs a code of 301, 302, 303, 307 or 308")
            fault["location"] = str(params.get("location", ""))
            if not fault["location"]:
                raise ValueError("redirect needs a location")
            fault["keep_path"] = truthy(params.get("keep_path", False))
        elif kind in ("stall", "delay"):
            default = MAX_WAIT if kind == "stall" else 1.0
            fault["seconds"] = min(max(float(params.get("seconds", default)), 0.0), MAX_WAIT)
        elif kind == "drip":
            fault["interval"] = min(max(float(params.get("interval", 1.0)), 0.0), MAX_WAIT)
            fault["bytes"] = max(int(params.get("bytes", 1)), 1)
        elif kind == "raw":
            if "data_b64" in params:
                fault["data"] = base64.b64decode(params["data_b64"])
            elif "data" in params:
                fault["data"] = str(params["data"]).encode("latin-1")
            else:
                raise ValueError("raw needs data or data_b64")
        elif kind == "wrong_content_length":
            if "value" in params:
                fault["value"] = int(params["value"])
            else:
                fault["delta"] = int(params.get("delta", 100))
        elif kind == "truncate_gzip":
            fault["keep"] = int(params["keep"]) if "keep" in params else None
        elif kind == "close_mid_body":
            fault["bytes"] = int(params["bytes"]) if "bytes" in params else None
            fault["reset"] = truthy(params.get("reset", False))
        elif kind == "post_answer":
            if params.get("answer") not in POST_ANSWERS:
                raise ValueError("post_answer needs answer in %s" % (POST_ANSWERS,))
            fault["answer"] = params["answer"]
            fault["append"] = truthy(params["append"]) if "append" in params else None
        with self.lock:
            self.serial += 1
            fault["id"] = self.serial
            fault["used"] = 0
            self.items.append(fault)
        return fault

    def take(self, method, target):
        """The faults that apply to a request, each used up by one."""
        chosen = []
        terminal = False
        with self.lock:
            for fault in list(self.items):
                if not target.startswith(fault["path"]):
                    continue
                if fault["method"] and fault["method"].upper() != method:
                    continue
                if fault["kind"] == "post_answer" and not (method == "POST" and target.startswith("/test/bbs.cgi")):
                    continue
                if fault["kind"] in TERMINAL:
                    if terminal:
                        continue
                    terminal = True
                chosen.append(dict(fault))
                fault["used"] += 1
                if fault["count"] is not None:
                    fault["count"] -= 1
                    if fault["count"] <= 0:
                        self.items.remove(fault)
        return chosen

    def listing(self):
        with self.lock:
            return [public_fault(f) for f in self.items]

    def clear(self, fault_id=None):
        with self.lock:
            before = len(self.items)
            if fault_id is None:
                self.items = []
            else:
                self.items = [f for f in self.items if f["id"] != int(fault_id)]
            removed = before - len(self.items)
        with self.release:
            self.generation += 1
            self.release.notify_all()
        return removed

    def wait(self, seconds, stopping):
        """Sleep up to `seconds`; ends early when faults are cleared or at shutdown."""
        deadline = time.monotonic() + seconds
        with self.release:
            start = self.generation
            while not stopping.is_set() and self.generation == start:
                left = deadline - time.monotonic()
                if left <= 0:
                    return
                self.release.wait(min(left, 0.25))


def public_fault(fault):
    out = {k: v for k, v in fault.items() if k != "data"}
    if "data" in fault:
        out["data_b64"] = base64.b64encode(fault["data"]).decode()
    return out


def truthy(value):
    if isinstance(value, str):
        return value.lower() in ("1", "true", "yes", "on")
    return bool(value)


# ----- request log -------------------------------------------------------

class RequestLog:
    def __init__(self):
        self.lock = threading.Lock()
        self.items = []
        self.serial = 0

    def add(self, peer, raw, request):
        with self.lock:
            self.serial += 1
            record = {"seq": self.serial, "time": time.time(), "peer": peer, "raw": bytearray(raw),
                      "closed": False, "answer": None}
            record.update(request)
            self.items.append(record)
            return record

    def extend(self, record, data):
        with self.lock:
            record["raw"].extend(data)

    def update(self, record, **fields):
        with self.lock:
            record.update(fields)

    def listing(self, since=0):
        with self.lock:
            out = []
            for r in self.items:
                if r["seq"] <= since:
                    continue
                item = {k: v for k, v in r.items() if k not in ("raw", "body")}
                item["raw_b64"] = base64.b64encode(bytes(r["raw"])).decode()
                item["body_b64"] = base64.b64encode(r.get("body", b"")).decode()
                out.append(item)
            return out

    def clear(self):
        with self.lock:
            removed = len(self.items)
            self.items = []
            return removed


# ----- HTTP pieces -------------------------------------------------------

class Answer:
    def __init__(self, status, body=b"", content_type="text/html; charset=Shift_JIS"):
        self.status = status
        self.body = body
        self.headers = []
        self.content_type = content_type

    def header(self, name, value):
        self.headers.append((name, value))

    def set(self, name, value):
        """Replace a header's value in place, or add the header."""
        for i, (n, _) in enumerate(self.headers):
            if n.lower() == name.lower():
                self.headers[i] = (n, value)
                return
        self.header(name, value)

    def drop(self, name):
        self.headers = [(n, v) for n, v in self.headers if n.lower() != name.lower()]

    def get(self, name):
        for n, v in self.headers:
            if n.lower() == name.lower():
                return v
        return None

    def finish(self):
        """Add the headers every answer carries, in a fixed order."""
        head = [("Date", http_date(time.time())), ("Server", "boardsim/1.0")]
        rest = self.headers
        lm = [h for h in rest if h[0] == "Last-Modified"]
        rest = [h for h in rest if h[0] != "Last-Modified"]
        self.headers = head + lm + [("Content-Type", self.content_type)] + rest
        if self.status != 304:
            self.header("Content-Length", str(len(self.body)))

    def head_bytes(self):
        lines = ["HTTP/1.0 %d %s" % (self.status, REASONS.get(self.status, "Unknown"))]
        lines += ["%s: %s" % h for h in self.headers] + ["Connection: close"]
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def error_page(status, text):
    page = ("<html><head><title>%d %s</title></head><body><h1>%d %s</h1>%s</body></html>\n"
            % (status, REASONS.get(status, ""), status, REASONS.get(status, ""), text))
    return Answer(status, page.encode("cp932", "replace"))


def parse_request(raw):
    """Request line, headers and the offset of the body; None when incomplete."""
    end = raw.find(b"\r\n\r\n")
    skip = 4
    if end < 0:
        end = raw.find(b"\n\n")
        skip = 2
        if end < 0:
            return None
    head = raw[:end].decode("latin-1")
    lines = re.split(r"\r?\n", head)
    parts = lines[0].split()
    method, target, version = (parts + ["", "", ""])[:3]
    headers = []
    for line in lines[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            headers.append([name.strip(), value.strip()])
    return {"request_line": lines[0], "method": method.upper(), "target": target, "version": version,
            "headers": headers}, end + skip


def header_value(request, name):
    for n, v in request["headers"]:
        if n.lower() == name.lower():
            return v
    return None


def parse_cookies(text):
    cookies = {}
    for part in (text or "").split(";"):
        if "=" in part:
            name, value = part.split("=", 1)
            cookies.setdefault(name.strip(), value.strip())
    return cookies


def decode_form(body):
    text = body.decode("latin-1").strip()
    return dict(urllib.parse.parse_qsl(text, keep_blank_values=True, encoding="cp932", errors="replace"))


# ----- the board server --------------------------------------------------

class BoardServer:
    def __init__(self, world, port=0, verbose=False, tls=None):
        self.tls = tls  # an ssl.SSLContext: this port speaks HTTPS
        # On the HTTPS port the menu's http://{HOST} links (and the pink
        # and Machi ones) become https:// links to this port.
        self.menu_host = None
        self.world = world
        self.port = port
        self.verbose = verbose
        self.faults = Faults()
        self.log = RequestLog()
        self.stopping = threading.Event()
        self.sock_lock = threading.Lock()
        self.sock = None
        # While connections are refused, a bound socket that does not listen
        # keeps the port ours: closed, it could go to any other program (a
        # client's source port, another server), and listening again would
        # fail or, worse, this port would answer with someone else's server.
        self.holder = None
        self.accepting = True
        self.sock_changed = threading.Event()
        self.thread = None

    def bound_socket(self, reuse_address):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        # The holder goes without SO_REUSEADDR: with it, anyone else's
        # socket could bind beside one that does not listen.
        if reuse_address:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        # Lets the holder share the port with the listener for the moment
        # of the hand-over (both are ours, same user).
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
        sock.bind(("127.0.0.1", self.port))
        return sock

    def listen(self):
        sock = self.bound_socket(True)
        sock.listen(128)
        self.port = sock.getsockname()[1]
        return sock

    def stop_listening(self):
        try:
            self.holder = self.bound_socket(False)
        except OSError as e:
            sys.stderr.write("boardsim: cannot hold port %d: %s\n" % (self.port, e))
            self.holder = None
        self.sock.close()
        self.sock = None

    def listen_again(self):
        if self.holder is None:
            return self.listen()
        sock, self.holder = self.holder, None
        try:
            sock.listen(128)
        except OSError:
            sock.close()
            raise
        return sock

    def start(self):
        self.sock = self.listen()
        self.thread = threading.Thread(target=self.accept_loop, name="accept", daemon=True)
        self.thread.start()

    def set_accepting(self, flag):
        """Off: the listening socket is closed, so connections are refused.

        The accept loop owns the socket and makes the change itself, so that no
        select() elsewhere keeps a closed socket listening; this call waits for it."""
        with self.sock_lock:
            self.accepting = flag
            self.sock_changed.clear()
        self.sock_changed.wait(2)

    def stop(self):
        self.stopping.set()
        with self.faults.release:
            self.faults.release.notify_all()
        if self.thread:
            self.thread.join(2)

    def accept_loop(self):
        while not self.stopping.is_set():
            with self.sock_lock:
                if self.accepting and self.sock is None:
                    try:
                        self.sock = self.listen_again()
                    except OSError as e:  # the port was taken meanwhile
                        sys.stderr.write("boardsim: cannot listen again on %d: %s\n" % (self.port, e))
                        self.accepting = False
                elif not self.accepting and self.sock is not None:
                    self.stop_listening()
                self.sock_changed.set()
                sock = self.sock
            if sock is None:
                time.sleep(0.02)
                continue
            try:
                ready, _, _ = select.select([sock], [], [], 0.05)
                if not ready:
                    continue
                conn, addr = sock.accept()
            except OSError:
                continue
            threading.Thread(target=self.connection, args=(conn, addr), daemon=True).start()
        with self.sock_lock:
            for sock in (self.sock, self.holder):
                if sock is not None:
                    sock.close()
            self.sock = self.holder = None

    # One connection: read the request, record it, answer, close.
    def connection(self, conn, addr):
        peer = "%s:%d" % addr
        record = None
        try:
            conn.settimeout(10)
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            if self.tls is not None:
                try:
                    conn = self.tls.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError):
                    conn.close()  # a client that refused our certificate
                    return
            raw = b""
            parsed = None
            while parsed is None and len(raw) < MAX_HEAD:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                raw += chunk
                parsed = parse_request(raw)
            if parsed is None:
                self.log.add(peer, raw, {"request_line": "", "method": "", "target": "",
                                         "version": "", "headers": [], "incomplete": True})
                return self.close(conn, None)
            request, body_at = parsed
            length = header_value(request, "Content-Length")
            want = int(length) if length and length.isdigit() else 0
            while len(raw) - body_at < want:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                raw += chunk
            raw += self.pending(conn)
            request["body"] = raw[body_at:body_at + want]
            if request["method"] == "POST":
                request["form"] = decode_form(request["body"])
            record = self.log.add(peer, raw, request)
            try:
                self.serve(conn, request, record, peer)
            except (WorldError, ValueError, KeyError) as e:
                # A world the server cannot make sense of: say so rather than hang up.
                answer = error_page(500, "boardsim: %s" % e)
                answer.finish()
                conn.sendall(answer.head_bytes() + answer.body)
                self.close(conn, record)
        except OSError:
            pass
        finally:
            if record is not None:
                self.log.update(record, closed=True)

    @staticmethod
    def pending(conn):
        """Bytes that have already arrived (the CR LF a client sends after a form)."""
        data = b""
        timeout = conn.gettimeout()
        conn.setblocking(False)
        try:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        conn.settimeout(timeout)
        return data

    def close(self, conn, record, reset=False):
        if self.tls is not None and not reset:
            try:
                conn.settimeout(2)
                conn = conn.unwrap()
            except (ssl.SSLError, OSError, ValueError):
                pass
        if reset:
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.close()
            return
        # Half-close and read until the client closes, so unread bytes never
        # turn the close into a reset that could destroy the answer in flight.
        try:
            conn.shutdown(socket.SHUT_WR)
            conn.settimeout(2)
            while True:
                data = conn.recv(65536)
                if not data:
                    break
                if record is not None:
                    self.log.extend(record, data)
        except OSError:
            pass
        conn.close()

    def serve(self, conn, request, record, peer):
        faults = self.faults.take(request["method"], request["target"])
        kinds = {f["kind"]: f for f in faults}
        self.log.update(record, faults=[f["kind"] for f in faults])
        if "delay" in kinds:
            self.faults.wait(kinds["delay"]["seconds"], self.stopping)
        if "refuse" in kinds:
            self.log.update(record, answer={"status": None, "fault": "refuse"})
            return self.close(conn, record)
        if "reset" in kinds:
            self.log.update(record, answer={"status": None, "fault": "reset"})
            return self.close(conn, record, reset=True)
        if "stall" in kinds:
            self.log.update(record, answer={"status": None, "fault": "stall"})
            self.faults.wait(kinds["stall"]["seconds"], self.stopping)
            return self.close(conn, record)
        if "raw" in kinds:
            data = kinds["raw"]["data"]
            self.log.update(record, answer={"status": None, "fault": "raw", "bytes": len(data)})
            conn.sendall(data)
            return self.close(conn, record)

        if "redirect" in kinds:
            answer = self.redirect_answer(kinds["redirect"], request["target"])
        elif "status" in kinds:
            answer = self.status_answer(kinds["status"])
        else:
            answer = self.route(request, kinds, peer, record)
        answer.finish()
        self.modify(answer, kinds)
        head = answer.head_bytes()
        body = answer.body if request["method"] != "HEAD" else b""
        reset = False
        if "close_mid_body" in kinds:
            cut = kinds["close_mid_body"]["bytes"]
            body = body[:len(body) // 2 if cut is None else max(cut, 0)]
            reset = kinds["close_mid_body"]["reset"]
        self.log.update(record, answer={"status": answer.status, "headers": answer.headers,
                                        "body_bytes": len(body)})
        if self.verbose:
            sys.stderr.write("%s %s -> %d\n" % (request["method"], request["target"], answer.status))
        if "drip" in kinds:
            self.drip(conn, head + body, kinds["drip"])
        else:
            conn.sendall(head + body)
        self.close(conn, record, reset=reset)

    def drip(self, conn, data, fault):
        """A few bytes at a time with a pause before each piece; the rest at
        once when faults are cleared."""
        start = self.faults.generation
        step = fault["bytes"]
        for at in range(0, len(data), step):
            if self.faults.generation != start or self.stopping.is_set():
                conn.sendall(data[at:])
                return
            self.faults.wait(fault["interval"], self.stopping)
            conn.sendall(data[at:at + step])

    def redirect_answer(self, fault, target):
        answer = error_page(fault["code"], "boardsim redirect")
        location = fault["location"]
        if fault["keep_path"]:
            location = location.rstrip("/") + target
        answer.header("Location", location)
        return answer

    def status_answer(self, fault):
        code = fault["code"]
        answer = error_page(code, "boardsim fault")
        if 300 <= code < 400:
            # The default goes to this port's own top page, in its own scheme.
            top = "%s://127.0.0.1:%d/" % ("https" if self.tls is not None else "http", self.port)
            answer.header("Location", fault["location"] or top)
        if code == 416:
            answer.header("Content-Range", "bytes */0")
        return answer

    def modify(self, answer, kinds):
        if "no_last_modified" in kinds:
            answer.drop("Last-Modified")
        if "truncate_gzip" in kinds and answer.body:
            if answer.get("Content-Encoding") != "gzip":
                answer.body = gzip.compress(answer.body, mtime=0)
                answer.header("Content-Encoding", "gzip")
            keep = kinds["truncate_gzip"]["keep"]
            answer.body = answer.body[:len(answer.body) // 2 if keep is None else max(keep, 0)]
            answer.set("Content-Length", str(len(answer.body)))
        if "wrong_content_length" in kinds:
            fault = kinds["wrong_content_length"]
            value = fault["value"] if "value" in fault else len(answer.body) + fault["delta"]
            answer.set("Content-Length", str(max(value, 0)))
        if "no_content_length" in kinds:
            answer.drop("Content-Length")

    # ----- normal answers -----

    def route(self, request, kinds, peer, record):
        method = request["method"]
        url = urllib.parse.urlsplit(request["target"])
        path = urllib.parse.unquote(url.path)
        if path == "/test/bbs.cgi":
            if method != "POST":
                return error_page(405, "POST only")
            return self.post(request, kinds, peer, record)
        if method not in ("GET", "HEAD"):
            return error_page(405, "GET, HEAD or POST to /test/bbs.cgi")
        if path == "/bbs/read.pl":
            query = dict(urllib.parse.parse_qsl(url.query))
            start = query.get("START", "1")
            end = query.get("END")
            found = self.world.machi_page(query.get("BBS", ""), query.get("KEY", ""),
                                          int(start) if start.isdigit() else 1,
                                          int(end) if end and end.isdigit() else None)
            if found is None:
                return error_page(404, "no such thread")
            # The read script is a program: no ranges, no conditional answers.
            return self.document(request, found[0], found[1], "text/html; charset=Shift_JIS",
                                 ranges=False, conditional=False)
        m = re.fullmatch(r"/([^/]+)/subject\.txt", path)
        if m:
            found = self.world.subject(m.group(1))
        else:
            found = self.world.read_static(path, self.menu_host)
        if found is None:
            return error_page(404, "not found")
        return self.document(request, found[0], found[1], content_type(path),
                             ranges="ignore_range" not in kinds, conditional="ignore_ims" not in kinds)

    def document(self, request, data, mtime, ctype, ranges=True, conditional=True):
        """A 200, 206, 304 or 416 answer for a document and its time."""
        since = header_value(request, "If-Modified-Since")
        if conditional and since:
            when = parse_http_date(since)
            if when is not None and mtime <= when:
                answer = Answer(304, b"", ctype)
                answer.header("Last-Modified", http_date(mtime))
                return answer
        wanted = header_value(request, "Range")
        if ranges and wanted:
            m = re.fullmatch(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*", wanted)
            if m and (m.group(1) or m.group(2)):
                size = len(data)
                if m.group(1):
                    first = int(m.group(1))
                    last = min(int(m.group(2)), size - 1) if m.group(2) else size - 1
                else:
                    first, last = max(size - int(m.group(2)), 0), size - 1
                if first >= size or last < first:
                    answer = error_page(416, "range not satisfiable")
                    answer.header("Content-Range", "bytes */%d" % size)
                    answer.header("Last-Modified", http_date(mtime))
                    return answer
                answer = Answer(206, data[first:last + 1], ctype)
                answer.header("Last-Modified", http_date(mtime))
                answer.header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
                return answer
        answer = Answer(200, data, ctype)
        answer.header("Last-Modified", http_date(mtime))
        if "gzip" in (header_value(request, "Accept-Encoding") or "").lower():
            answer.body = gzip.compress(data, mtime=0)
            answer.header("Content-Encoding", "gzip")
        return answer

    def post(self, request, kinds, peer, record):
        forced = kinds.get("post_answer")
        cookies = parse_cookies(header_value(request, "Cookie"))
        result, page, set_cookie, appended = self.world.post(
            request.get("form", {}), cookies, peer,
            forced["answer"] if forced else None, forced["append"] if forced else None)
        self.log.update(record, post={"answer": result, "set_cookie": set_cookie, "appended": appended})
        answer = Answer(200, page)
        if set_cookie:
            answer.header("Set-Cookie", set_cookie)
        return answer


def content_type(path):
    if path.endswith((".html", ".htm")):
        return "text/html; charset=Shift_JIS"
    if path.endswith((".txt", ".dat")):
        return "text/plain; charset=Shift_JIS"
    return "application/octet-stream"


# ----- the control interface ------------------------------------------------

class Control:
    """The control endpoints; params come from the query string and a JSON body."""

    def __init__(self, server, control_port_ref, secure=None):
        self.server = server
        self.secure = secure  # the HTTPS port's server with --tls
        self.world = server.world
        self.ports = control_port_ref

    def handle(self, path, params):
        # Any method will do for any endpoint: reads and actions alike take their
        # params from the query string and the JSON body.
        routes = {
            "/status": self.status,
            "/world": lambda p: self.world.inventory(),
            "/faults": lambda p: {"faults": self.server.faults.listing()},
            "/fault": self.add_fault,
            "/faults/clear": lambda p: {"removed": self.server.faults.clear(p.get("id"))},
            "/listen": self.listen,
            "/requests": lambda p: {"requests": self.server.log.listing(int(p.get("since", 0)))},
            "/requests/clear": lambda p: {"removed": self.server.log.clear()},
            "/append": self.append,
            "/rewrite": self.rewrite,
            "/remove": self.remove,
            "/fall": self.fall,
            "/last-modified": self.last_modified,
            "/config": self.config,
            "/cookies/clear": self.clear_cookies,
            "/shutdown": self.shutdown,
        }
        action = routes.get(path)
        if action is None:
            return 404, {"error": "no endpoint %s" % path}
        try:
            return 200, action(params)
        except (ValueError, KeyError, TypeError, WorldError) as e:
            return 400, {"error": "%s: %s" % (type(e).__name__, e)}

    def status(self, params):
        return {"port": self.server.port, "control_port": self.ports[0],
                "world": str(self.world.root), "accepting": self.server.accepting,
                "faults": self.server.faults.listing(), "requests": len(self.server.log.items),
                "settings": self.world.settings, "hosts": self.world.hosts}

    def add_fault(self, params):
        return {"fault": public_fault(self.server.faults.add(params))}

    def listen(self, params):
        # The plain port unless told the HTTPS one.
        server = self.secure if truthy(params.get("tls", False)) else self.server
        if server is None:
            raise ValueError("no HTTPS port (start with --tls)")
        server.set_accepting(truthy(params.get("accepting", True)))
        return {"accepting": server.accepting, "port": server.port}

    @staticmethod
    def encode(text):
        return str(text).encode("cp932", "replace")

    def append(self, params):
        board, key = params["board"], str(params["key"])
        lines = []
        if "raw_b64" in params:
            data = base64.b64decode(params["raw_b64"])
            lines = [data] if data else []
        for line in params.get("lines", []):
            line = self.encode(line)
            lines.append(line if line.endswith(b"\n") else line + b"\n")
        for r in params.get("responses", []):
            lines.append(self.encode("%s<>%s<>%s<>%s<>%s" % (
                r.get("name", "名無しさん"), r.get("mail", ""),
                r.get("date", "2006/06/11(日) 12:00:00.00 ID:BoardSim"),
                r.get("body", ""), r.get("title", ""))) + b"\n")
        count = int(params.get("count", 0))
        if count:
            path = self.world.dat_path(board, key)
            have = path.read_bytes().count(b"\n") if path.exists() else 0
            for i in range(count):
                lines.append(self.encode("名無しさん<>sage<>2006/06/11(日) 12:00:00.00 ID:BoardSim<>"
                                         "追加レス %d です<>\n" % (have + i + 1)))
        if not lines:
            raise ValueError("append needs lines, responses, raw_b64 or count")
        title = self.encode(params["title"]) if "title" in params else None
        epoch = int(params["epoch"]) if "epoch" in params else None
        return self.world.append(board, key, lines, title, epoch)

    def rewrite(self, params):
        line = self.encode(params["line"]) if "line" in params else None
        number = int(params["res"]) if "res" in params else None
        return self.world.rewrite(params["board"], str(params["key"]), number, line,
                                  truthy(params.get("ensure_mismatch", True)))

    def remove(self, params):
        return {"removed": self.world.remove_thread(params["board"], str(params["key"]))}

    def fall(self, params):
        return self.world.fall_thread(params["board"], str(params["key"]),
                                      truthy(params.get("keep", True)))

    def last_modified(self, params):
        if "path" in params:
            path = self.world.file_for(params["path"])
            if path is None:
                raise WorldError("no file %s" % params["path"])
        else:
            path = self.world.dat_path(params["board"], str(params["key"]))
            if not path.exists():
                raise WorldError("no thread %s/%s" % (params["board"], params["key"]))
        if "epoch" in params:
            epoch = int(params["epoch"])
        else:
            epoch = parse_http_date(params["http_date"])
            if epoch is None:
                raise ValueError("unreadable http_date")
        self.world.set_mtime(path, epoch)
        return {"path": params.get("path") or "/%s/dat/%s.dat" % (params["board"], params["key"]),
                "last_modified": http_date(epoch), "epoch": epoch}

    def config(self, params):
        if "require_cookie" in params:
            self.world.settings["require_cookie"] = truthy(params["require_cookie"])
        return {"settings": self.world.settings}

    def clear_cookies(self, params):
        with self.world.lock:
            removed = len(self.world.issued_cookies)
            self.world.issued_cookies.clear()
        return {"removed": removed}

    def shutdown(self, params):
        threading.Timer(0.1, self.server.stopping.set).start()
        return {"stopping": True}


def control_handler(control):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            if control.server.verbose:
                BaseHTTPRequestHandler.log_message(self, *args)

        def answer(self):
            url = urllib.parse.urlsplit(self.path)
            params = {k: v for k, v in urllib.parse.parse_qsl(url.query, keep_blank_values=True)}
            length = int(self.headers.get("Content-Length") or 0)
            if length:
                try:
                    body = json.loads(self.rfile.read(length).decode("utf-8"))
                except ValueError as e:
                    return self.reply(400, {"error": "bad JSON: %s" % e})
                if not isinstance(body, dict):
                    return self.reply(400, {"error": "JSON body must be an object"})
                params.update(body)
            self.reply(*control.handle(url.path.rstrip("/") or "/", params))

        def reply(self, status, data):
            body = (json.dumps(data, ensure_ascii=False) + "\n").encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        do_GET = answer
        do_POST = answer
        do_DELETE = answer

    return Handler


# ----- start-up ----------------------------------------------------------

def main(argv=None):
    parser = argparse.ArgumentParser(description="Local board server for the 2channel family.")
    parser.add_argument("--world", help="world folder (with --demo: where to write the demo world)")
    parser.add_argument("--demo", action="store_true", help="serve the demo world (a temporary folder without --world)")
    parser.add_argument("--generate-only", action="store_true", help="with --demo and --world: write the world and exit")
    parser.add_argument("--port", type=int, default=0, help="board port, 0 = any free port")
    parser.add_argument("--control-port", type=int, default=0, help="control port, 0 = any free port")
    parser.add_argument("--host", help="host[:port] written for {HOST} in bbsmenu.html (default 127.0.0.1:PORT)")
    parser.add_argument("--pink-host", help="for {PINKHOST} (default: as --host)")
    parser.add_argument("--machi-host", help="for {MACHIHOST} (default: as --host)")
    parser.add_argument("--real", help="folder of real documents for the demo's 'real' board "
                                       "(default ../shared/fixtures/real of the repository, when present)")
    parser.add_argument("--showcase", action="store_true",
                        help="with --demo: a thread of newsplus has fallen into the past-log store")
    parser.add_argument("--no-real", action="store_true", help="demo world without the 'real' board")
    parser.add_argument("--watch-stdin", action="store_true", help="exit when stdin reaches its end")
    parser.add_argument("--max-lifetime", type=float, default=0, help="exit after this many seconds (0 = never)")
    parser.add_argument("--verbose", action="store_true", help="log requests on stderr")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"),
                        help="also serve the same world over HTTPS on a second port (TLSPORT line)")
    args = parser.parse_args(argv)

    temp = None
    if args.demo:
        root = args.world or tempfile.mkdtemp(prefix="boardsim-")
        temp = None if args.world else root
        demo.generate(root, "" if args.no_real else args.real, args.showcase)
        if args.generate_only:
            print("WORLD %s" % Path(root).resolve(), flush=True)
            return 0
    elif args.world:
        root = args.world
    else:
        parser.error("give --world DIR, --demo, or both")
    if not Path(root).is_dir():
        parser.error("no world folder %s" % root)

    world = World(root)
    server = BoardServer(world, args.port, args.verbose)
    server.start()
    local = "127.0.0.1:%d" % server.port
    host = args.host or local
    world.hosts = {"HOST": host, "PINKHOST": args.pink_host or host,
                   "MACHIHOST": args.machi_host or host, "PORT": str(server.port)}

    secure = None
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        # The client's order of ciphers decides, as on many servers: ours
        # puts AES-128-GCM first, which costs both ends less than AES-256.
        context.options &= ~ssl.OP_CIPHER_SERVER_PREFERENCE
        # Shares the world, the faults and the request record.
        secure = BoardServer(world, 0, args.verbose, tls=context)
        secure.faults, secure.log, secure.stopping = server.faults, server.log, server.stopping
        secure.start()
        secure.menu_host = "127.0.0.1:%d" % secure.port

    ports = [0]
    control = ThreadingHTTPServer(("127.0.0.1", args.control_port), control_handler(Control(server, ports, secure)))
    control.daemon_threads = True
    ports[0] = control.server_address[1]
    threading.Thread(target=control.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()

    def stop(*_):
        server.stopping.set()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if args.watch_stdin:
        def watch():
            try:
                while sys.stdin.buffer.read(4096):
                    pass
            except (OSError, ValueError):
                pass
            stop()
        threading.Thread(target=watch, daemon=True).start()
    if args.max_lifetime > 0:
        threading.Timer(args.max_lifetime, stop).start()

    if secure is not None:
        sys.stdout.write("TLSPORT %d\n" % secure.port)
    sys.stdout.write("PORT %d\nCONTROL %d\nWORLD %s\nREADY\n" % (server.port, ports[0], world.root))
    sys.stdout.flush()
    try:
        while not server.stopping.wait(0.5):
            pass
    finally:
        control.shutdown()
        control.server_close()
        server.stop()
        if secure is not None:
            secure.stop()
        if temp:
            shutil.rmtree(temp, ignore_errors=True)
    os._exit(0)  # connection threads may still sit in a stall; do not wait for them


if __name__ == "__main__":
    sys.exit(main())
