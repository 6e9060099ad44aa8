"""The board world: a folder of boards and threads, read and changed in place.

Layout (all text files Shift_JIS, LF line ends):

    WORLD/world.json              optional: board kinds, names, settings (UTF-8)
    WORLD/bbsmenu.html            the board menu; {HOST} {PINKHOST} {MACHIHOST}
                                  {PORT} are replaced when it is served
    WORLD/BOARD/subject.txt       optional: served as is; generated from the
                                  dat files when absent
    WORLD/BOARD/dat/KEY.dat       one thread, one response per line
    WORLD/anything/else           served as a static file

Every thread's Last-Modified is its dat file's modification time (whole
seconds).  Whatever changes a dat file moves that time forward by at least one
second, so a client that saw the old Last-Modified never gets a 304 for the new
content.

All access goes through one lock; connection threads and control requests use
the same World object.
"""

import base64
import datetime
import email.utils
import hashlib
import html
import json
import os
import re
import threading
import time
from pathlib import Path

KINDS = ("2ch", "pink", "machi")
DATE_LABEL = "投稿日：".encode("cp932") + b" "  # 93 8A 8D 65 93 FA 81 46 20
WEEKDAYS = "月火水木金土日"
JST = 9 * 3600


def http_date(epoch):
    return email.utils.formatdate(int(epoch), usegmt=True)


def parse_http_date(text):
    """Seconds since the epoch for an HTTP date, or None when unreadable."""
    try:
        value = email.utils.parsedate_to_datetime(text.strip())
    except (TypeError, ValueError, IndexError):
        return None
    if value is None:
        return None
    if value.tzinfo is None:
        return int(value.replace(tzinfo=datetime.timezone.utc).timestamp())
    return int(value.timestamp())


def jst_date(epoch, centiseconds=None):
    """A board date such as 2006/06/11(日) 12:34:56.78 (Japan time)."""
    t = time.gmtime(int(epoch) + JST)
    text = "%04d/%02d/%02d(%s) %02d:%02d:%02d" % (
        t.tm_year, t.tm_mon, t.tm_mday, WEEKDAYS[t.tm_wday], t.tm_hour, t.tm_min, t.tm_sec)
    if centiseconds is not None:
        text += ".%02d" % centiseconds
    return text


def split_dat_line(line):
    """The five fields of a dat line (bytes, without its line feed)."""
    fields = line.split(b"<>")
    while len(fields) < 5:
        fields.append(b"")
    return fields[:4] + [b"<>".join(fields[4:])]


class WorldError(Exception):
    """A control or post request that names something the world lacks."""


class Board:
    def __init__(self, dir_name, kind="2ch", name=None, default_name="名無しさん"):
        self.dir = dir_name
        self.kind = kind
        self.name = name or dir_name
        self.default_name = default_name


class World:
    def __init__(self, root, hosts=None):
        self.root = Path(root).resolve()
        self.lock = threading.RLock()
        # Placeholders replaced in bbsmenu.html; the server fills in the port.
        self.hosts = dict(hosts or {})
        self.config = {}
        path = self.root / "world.json"
        if path.exists():
            self.config = json.loads(path.read_text(encoding="utf-8"))
        self.settings = {"require_cookie": True}
        self.settings.update(self.config.get("settings", {}))
        self.issued_cookies = set()
        self.cookie_serial = 0

    # ----- boards and files -------------------------------------------------

    def board(self, dir_name):
        """The Board for a board folder, or None."""
        if not dir_name or not re.fullmatch(r"[A-Za-z0-9_.-]+", dir_name) or dir_name.startswith("."):
            return None
        info = self.config.get("boards", {}).get(dir_name)
        if info is not None:
            return Board(dir_name, info.get("kind", "2ch"), info.get("name"),
                         info.get("default_name", "名無しさん"))
        if (self.root / dir_name / "dat").is_dir():
            return Board(dir_name)
        return None

    def boards(self):
        names = set(self.config.get("boards", {}))
        names.update(p.name for p in self.root.iterdir() if (p / "dat").is_dir())
        return [self.board(n) for n in sorted(names) if self.board(n)]

    def dat_path(self, board, key):
        if not re.fullmatch(r"[0-9]{1,20}", str(key)):
            raise WorldError("bad key %r" % (key,))
        if self.board(board) is None:
            raise WorldError("no board %r" % (board,))
        return self.root / board / "dat" / ("%s.dat" % key)

    def file_for(self, url_path):
        """The world file for a request path, or None (never outside the world)."""
        parts = url_path.split("/")[1:]
        if not parts or any(p in ("", ".", "..") or "\0" in p or "\\" in p for p in parts):
            return None
        path = self.root.joinpath(*parts)
        try:
            path.resolve().relative_to(self.root)
        except ValueError:
            return None
        return path if path.is_file() else None

    @staticmethod
    def mtime(path):
        return int(os.stat(path).st_mtime)

    def touch_forward(self, path, old_mtime=None, epoch=None):
        """Give a changed file a modification time later than its last one."""
        if epoch is None:
            epoch = int(time.time())
            if old_mtime is not None:
                epoch = max(epoch, old_mtime + 1)
        os.utime(path, (epoch, epoch))
        return epoch

    # ----- documents ----------------------------------------------------------

    def read_static(self, url_path, https_host=None):
        """(bytes, mtime) of a world file, or None. With https_host the
        menu's http:// links to its hosts become https:// links to it."""
        with self.lock:
            path = self.file_for(url_path)
            if path is None:
                return None
            data = path.read_bytes()
            if path == self.root / "bbsmenu.html":
                data = self.substitute(data, https_host)
            return data, self.mtime(path)

    def substitute(self, data, https_host=None):
        if https_host:
            for name in ("HOST", "PINKHOST", "MACHIHOST"):
                data = data.replace(("http://{%s}" % name).encode("ascii"),
                                    ("https://" + https_host).encode("ascii"))
        for name, value in self.hosts.items():
            data = data.replace(("{%s}" % name).encode("ascii"), value.encode("ascii"))
        return data

    def threads(self, board):
        """[(key, path)] of a board's dat files, most recently changed first."""
        folder = self.root / board / "dat"
        if not folder.is_dir():
            return []
        found = []
        for p in folder.iterdir():
            if p.suffix == ".dat" and p.stem.isdigit() and p.is_file():
                found.append((self.mtime(p), int(p.stem), p))
        found.sort(key=lambda t: (-t[0], -t[1]))
        return [(p.stem, p) for _, _, p in found]

    def subject(self, board_dir):
        """(bytes, mtime) of a board's subject.txt, or None for an unknown board."""
        with self.lock:
            static = self.file_for("/%s/subject.txt" % board_dir)
            if static is not None:
                return static.read_bytes(), self.mtime(static)
            board = self.board(board_dir)
            if board is None:
                return None
            lines = []
            newest = 0
            for key, path in self.threads(board_dir):
                data = path.read_bytes()
                newest = max(newest, self.mtime(path))
                first = data.split(b"\n", 1)[0]
                title = split_dat_line(first)[4].strip()
                count = data.count(b"\n")
                if board.kind == "machi":
                    lines.append(b"%s.cgi,%s(%d)\n" % (key.encode(), title, count))
                else:
                    lines.append(b"%s.dat<>%s (%d)\n" % (key.encode(), title, count))
            if not newest:
                folder = self.root / board_dir
                newest = self.mtime(folder) if folder.exists() else int(time.time())
            return b"".join(lines), newest

    def machi_page(self, board_dir, key, start, end=None):
        """(bytes, mtime) of a Machi BBS read.pl page, or None."""
        with self.lock:
            board = self.board(board_dir)
            if board is None or not re.fullmatch(r"[0-9]{1,20}", key or ""):
                return None
            path = self.root / board_dir / "dat" / ("%s.dat" % key)
            if not path.is_file():
                return None
            data = path.read_bytes()
            mtime = self.mtime(path)
        lines = data.split(b"\n")[:-1]
        title = split_dat_line(lines[0])[4].strip() if lines else b""
        start = max(start, 1)
        end = len(lines) if end is None else min(end, len(lines))
        out = [b'<html><head><meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">'
               b"<title>" + title + b"</title></head>\n"
               b'<body bgcolor="#efefef" text="black" link="blue" alink="red" vlink="#660099">\n'
               b'<font size="+1" color="#ff0000"><b>' + title + b"</b></font>\n<dl>\n"]
        for number in range(start, end + 1):
            out.append(self.machi_entry(board_dir, key, number, lines[number - 1]))
        base = ("read.pl?BBS=%s&KEY=%s" % (board_dir, key)).encode()
        out.append(b'<table width="100%"><tr><td><hr><a href="' + base + b'">'
                   + "全部".encode("cp932") + b'</a> <a href="' + base
                   + b'&LAST=50">' + "最新50".encode("cp932") + b"</a></td></tr></table>\n"
                   b"</dl>\n<form method=\"POST\" action=\"./write.cgi\">"
                   b'<input type="hidden" name="BBS" value="' + board_dir.encode() + b'">'
                   b'<input type="hidden" name="KEY" value="' + key.encode() + b'">'
                   b"</form>\n</body></html>\n")
        return b"".join(out), mtime

    LINKABLE = re.compile(rb"(h?ttps?://[\x21-\x3b\x3d\x3f-\x7e]+)|&gt;&gt;([0-9]+)(-[0-9]+)?")

    def machi_entry(self, board_dir, key, number, line):
        name, mail, date, body, _ = split_dat_line(line)
        bold = b"<b> " + name + b" </b>"
        if mail:
            who = b'<a href="mailto:' + mail.replace(b'"', b"&quot;") + b'">' + bold + b"</a>"
        else:
            who = b'<font color="#008800">' + bold + b"</font>"
        return (b"<dt>%d " % number + "：".encode("cp932") + who + b" " + DATE_LABEL + date
                + b"<br><dd>" + self.machi_links(board_dir, key, body) + b"\n")

    def machi_links(self, board_dir, key, body):
        """Wrap web addresses and anchors in links, as the Machi script does.

        A link is never put right after another one: a reader that drops the
        link tags copies the byte after a closing tag unexamined."""
        out = []
        last = 0
        linked_until = -1
        for m in self.LINKABLE.finditer(body):
            if m.start() == linked_until:
                continue
            out.append(body[last:m.start()])
            text = m.group(0)
            if m.group(1):
                target = text if text.startswith(b"h") else b"h" + text
            else:
                first = m.group(2)
                target = (b"read.pl?BBS=%s&KEY=%s&START=%s&END=%s"
                          % (board_dir.encode(), key.encode(), first,
                             (m.group(3) or b"-" + first)[1:]))
            out.append(b'<a href="' + target + b'" target="_blank">' + text + b"</a>")
            last = linked_until = m.end()
        out.append(body[last:])
        return b"".join(out)

    # ----- changes ------------------------------------------------------------

    def append(self, board, key, lines, title=None, epoch=None):
        """Append dat lines (bytes, each ending in LF) to a thread; creates it."""
        with self.lock:
            path = self.dat_path(board, key)
            old = path.read_bytes() if path.exists() else None
            old_mtime = self.mtime(path) if old is not None else None
            if old is None:
                path.parent.mkdir(parents=True, exist_ok=True)
                if title is not None and lines:
                    f = split_dat_line(lines[0].rstrip(b"\n"))
                    f[4] = title
                    lines = [b"<>".join(f) + b"\n"] + lines[1:]
            with open(path, "ab") as f:
                for line in lines:
                    f.write(line)
            mtime = self.touch_forward(path, old_mtime, epoch)
            return self.thread_info(board, key, path, mtime)

    def rewrite(self, board, key, number, new_line=None, ensure_mismatch=True):
        """Replace response `number` in place, as a deletion on the server does.

        With ensure_mismatch the new file is at least as long as the old one
        and its byte at (old size - 1) is not a line feed, so a client that
        continues its copy from there sees that its copy is no longer a prefix."""
        with self.lock:
            path = self.dat_path(board, key)
            if not path.exists():
                raise WorldError("no thread %s/%s" % (board, key))
            data = path.read_bytes()
            old_mtime = self.mtime(path)
            lines = data.split(b"\n")[:-1]
            if number is None:
                number = max(1, (len(lines) + 1) // 2)
            if not 1 <= number <= len(lines):
                raise WorldError("no response %s in %s/%s" % (number, board, key))
            old_fields = split_dat_line(lines[number - 1])
            if new_line is None:
                gone = "あぼーん".encode("cp932")
                new_fields = [gone, gone, gone, gone, old_fields[4]]
            else:
                new_fields = split_dat_line(new_line.rstrip(b"\n"))
            pad = 0
            while True:
                fields = list(new_fields)
                fields[3] = fields[3] + b" " * pad
                lines[number - 1] = b"<>".join(fields)
                new = b"\n".join(lines) + b"\n"
                if not ensure_mismatch or (len(new) >= len(data) and new[len(data) - 1:len(data)] != b"\n"):
                    break
                pad += 1
            path.write_bytes(new)
            mtime = self.touch_forward(path, old_mtime)
            info = self.thread_info(board, key, path, mtime)
            info.update(old_size=len(data), response=number,
                        byte_at_old_end=new[len(data) - 1] if len(new) >= len(data) else None)
            return info

    def set_mtime(self, path, epoch):
        with self.lock:
            os.utime(path, (epoch, epoch))

    def remove_thread(self, board, key):
        with self.lock:
            path = self.dat_path(board, key)
            if path.exists():
                path.unlink()
                return True
            return False

    def oyster_path(self, board, key):
        """Where a fallen thread lies: BOARD/oyster/FIRST4/KEY.dat."""
        self.dat_path(board, key)  # checks board and key
        return self.root / board / "oyster" / str(key)[:4] / ("%s.dat" % key)

    def fall_thread(self, board, key, keep=True):
        """A thread falls: its live dat answers 404 from now on; with keep it
        moves to the past-log store (bytes and time unchanged)."""
        with self.lock:
            path = self.dat_path(board, key)
            if not path.exists():
                raise WorldError("no thread %s/%s" % (board, key))
            if not keep:
                path.unlink()
                return {"fallen": True, "oyster": None}
            target = self.oyster_path(board, key)
            target.parent.mkdir(parents=True, exist_ok=True)
            os.replace(path, target)
            return {"fallen": True, "oyster": "/" + target.relative_to(self.root).as_posix()}

    def thread_info(self, board, key, path=None, mtime=None):
        path = path or self.dat_path(board, key)
        data = path.read_bytes()
        mtime = self.mtime(path) if mtime is None else mtime
        first = data.split(b"\n", 1)[0]
        return {"board": board, "key": str(key), "path": "/%s/dat/%s.dat" % (board, key),
                "size": len(data), "responses": data.count(b"\n"),
                "title": split_dat_line(first)[4].decode("cp932", "replace"),
                "last_modified": http_date(mtime), "mtime": mtime}

    def inventory(self):
        with self.lock:
            boards = []
            for b in self.boards():
                threads = [self.thread_info(b.dir, key, p) for key, p in self.threads(b.dir)]
                boards.append({"dir": b.dir, "kind": b.kind, "name": b.name,
                               "default_name": b.default_name,
                               "dat_suffix": ".cgi" if b.kind == "machi" else ".dat",
                               "threads": threads})
            return {"root": str(self.root), "hosts": self.hosts, "boards": boards}

    # ----- posting ------------------------------------------------------------

    def post(self, form, cookies, peer, forced=None, forced_append=None):
        """Handle one post to /test/bbs.cgi.

        form: decoded fields; cookies: name -> value from the Cookie line.
        Answers (answer, page bytes, Set-Cookie value or None, appended info or None);
        answer is one of true, false, error, cookie, nomarker."""
        with self.lock:
            board = self.board(form.get("bbs", ""))
            key = form.get("key", "")
            appended = None
            set_cookie = None
            if forced is not None:
                answer = forced
                if forced == "cookie":
                    set_cookie = self.new_cookie()
                message = "強制された答え（%s）" % forced
                do_append = forced_append if forced_append is not None else forced in ("true", "false")
            elif self.settings.get("require_cookie") and not self.cookie_ok(cookies):
                answer, message, do_append = "cookie", None, False
                set_cookie = self.new_cookie()
            elif board is None:
                answer, message, do_append = "error", "ＥＲＲＯＲ：そんな板ありません。", False
            elif not re.fullmatch(r"[0-9]{1,20}", key) or not self.dat_path(board.dir, key).exists():
                answer, message, do_append = "error", "ＥＲＲＯＲ：該当するスレッドはありません。", False
            elif not form.get("MESSAGE", "").strip():
                answer, message, do_append = "error", "ＥＲＲＯＲ：本文がありません！", False
            else:
                answer, message, do_append = "true", None, True
            if do_append and board is not None and re.fullmatch(r"[0-9]{1,20}", key):
                line = self.post_line(board, form, peer)
                appended = self.append(board.dir, key, [line])
                appended["line_b64"] = base64.b64encode(line).decode()
            page = self.answer_page(answer, message, board, key, form)
            return answer, page, set_cookie, appended

    def new_cookie(self):
        self.cookie_serial += 1
        value = "boardsim%04d" % self.cookie_serial
        self.issued_cookies.add(value)
        return "PON=%s; expires=Fri, 01-Jan-2038 00:00:00 GMT; path=/" % value

    def cookie_ok(self, cookies):
        return cookies.get("PON") in self.issued_cookies

    def post_line(self, board, form, peer):
        def escape(text):
            return text.replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")

        name = form.get("FROM", "").replace("◆", "◇")
        trip = None
        if "#" in name:
            name, secret = name.split("#", 1)
            trip = hashlib.sha1(secret.encode("utf-8")).hexdigest()[:10]
        name = escape(name) or board.default_name
        if trip:
            name += " </b>◆%s <b>" % trip
        mail = escape(form.get("mail", ""))
        body = escape(form.get("MESSAGE", ""))
        body = body.replace("\r\n", "\n").replace("\r", "\n").strip("\n").replace("\n", "<br>")
        now = time.time()
        day = time.strftime("%Y%m%d", time.gmtime(now + JST))
        ident = hashlib.sha1(("%s/%s/%s" % (peer.split(":")[0], day, board.dir)).encode()).digest()
        ident = base64.b64encode(ident).decode()[:8]
        date = "%s ID:%s" % (jst_date(now, int(now * 100) % 100), ident)
        text = "%s<>%s<>%s<>%s<>\n" % (name, mail, date, body)
        return text.encode("cp932", "replace")

    def answer_page(self, answer, message, board, key, form):
        back = "../%s/" % (board.dir if board else "")
        if answer == "nomarker":
            text = ("<html><head><title>ようこそ</title></head>\n"
                    "<body>何かが起きました。</body></html>\n")
            return text.encode("cp932")
        titles = {"true": "書きこみました。", "false": "書きこみました。",
                  "error": "ＥＲＲＯＲ！", "cookie": "■ 書き込み確認 ■"}
        head = ('<html>\n<!-- 2ch_X:%s -->\n<head>\n'
                '<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">\n'
                '<title>%s</title>\n' % (answer, titles[answer]))
        if answer == "true":
            body = ('<meta http-equiv="Refresh" content="1;URL=%s">\n</head>\n<body>'
                    "書きこみが終わりました。<br><br>\n"
                    "画面を切り替えるまでしばらくお待ち下さい。<br><br>\n" % back)
        elif answer == "false":
            body = ("</head>\n<body>書きこみが終わりました。<br><br>\n"
                    "<font color=\"#ff0000\">注意：%s</font><br><br>\n"
                    % html.escape(message or "連続投稿ですか？"))
        elif answer == "error":
            body = ('</head>\n<body><font size="+1" color="#ff0000">%s</font><br><br>\n'
                    '<a href="%s">戻る</a>\n' % (html.escape(message or "ＥＲＲＯＲ"), back))
        else:
            hidden = "".join('<input type="hidden" name="%s" value="%s">\n'
                             % (html.escape(k), html.escape(v)) for k, v in form.items())
            body = ("</head>\n<body><font size=\"+1\" color=\"#ff0000\">書き込み確認</font><br><br>\n"
                    "書き込みに関して様々なログ情報が記録されています。<br>\n"
                    "投稿者は、投稿に関して発生する責任が全て投稿者に帰すことを承諾します。<br>\n"
                    "<form method=\"POST\" action=\"../test/bbs.cgi\">\n%s"
                    "<input type=\"submit\" value=\"上記全てを承諾して書き込む\" name=\"submit\">\n"
                    "</form>\n" % hidden)
        text = head + body + "</body>\n</html>\n"
        return text.encode("cp932", "replace")
