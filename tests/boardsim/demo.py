"""The demo world: a few boards of each service, generated deterministically.

generate(folder) always writes the same bytes and the same modification times,
so tests may rely on keys, sizes and Last-Modified values (README.md lists them).
"""

import json
import os
import random
import shutil
import sys
from pathlib import Path

from world import jst_date

# Category order matters to the client's menu readers: the 2ch reader stops at
# 大人の時間, the PINK reader starts there and stops at チャット, the Machi reader
# starts at まちＢＢＳ and stops at 他のサイト.
MENU = [
    ("ニュース", [("news4vip", "ニュー速VIP"), ("newsplus", "ニュース速報+")]),
    ("ＰＣ等", [("prog", "プログラマー"), ("emptyb", "空き地")]),
    ("実データ", [("real", "実データ")]),  # only when the real documents are present
    ("大人の時間", [("pinkqa", "pink初心者"), ("pinknanmin", "ぴんく難民")]),
    ("チャット", [(None, "チャット", "http://www.example.com/chat/")]),
    ("まちＢＢＳ", [("tokyo", "東京"), ("kana", "神奈川"), ("kinki", "近畿")]),
    ("他のサイト", [(None, "外部サイト", "http://www.example.com/")]),
]

BOARDS = {
    # dir: (kind, default name, key base, response counts of its threads)
    "news4vip": ("2ch", "以下、名無しにかわりましてVIPがお送りします", 1150000000, (1, 80, 250, 1000)),
    "newsplus": ("2ch", "名無しさん＠お腹いっぱい。", 1151000000, (80, 250)),
    "prog": ("2ch", "仕様書無しさん", 1152000000, (1, 80)),
    "emptyb": ("2ch", "名無しさん", 1153000000, ()),
    "pinkqa": ("pink", "名無しさん＠ピンキー", 1160000000, (80, 250)),
    "pinknanmin": ("pink", "名無しさん＠ピンキー", 1161000000, (1, 80)),
    "tokyo": ("machi", "名無しさん", 1170000000, (1, 80, 250, 1000)),
    "kana": ("machi", "名無しさん", 1171000000, (80,)),
    "kinki": ("machi", "名無しさん", 1172000000, (1, 250)),
}

TITLES = {
    1: "【テスト】ひとつだけのスレ",
    80: "VIPPERが集まるスレ &amp; 雑談 Part80",
    250: "括弧(テスト)のスレ",
    1000: "１０００まで埋めるスレ ★１０００",
}

PHRASES = [
    "今日はいい天気ですね", "ワロタｗｗｗ", "それはないわー", "まじかよ", "テストテスト",
    "日本語の文章です。", "ﾜﾛﾀ", "なんでやねん", "おまいら元気か", "＼(^o^)／",
    "ここは良スレ", "お腹すいた", "プログラムが動かない", "コンパイル通った！", "また明日",
    "１０００ゲット狙い", "半角ｶﾀｶﾅも混ぜる", "漢字かな交じり文", "よろしくお願いします",
    "全角スペース　入り", "記号 ～ ― ※ ○ ● ◆ ☆", "ぬるぽ", "ｶﾞｯ", "乙", "ｷﾀ━━━(ﾟ∀ﾟ)━━━!!",
]

LINKS = ["http://www.example.com/index.html", "ttp://www.example.jp/ttp.html",
         "https://example.org/path?a=1&amp;b=2", "http://127.0.0.1/"]

ENTITIES = "&amp; &lt; &gt; &quot; &#x30C6; &#12354;"

ART = ["　 ∧＿∧", "　（　´∀｀）", "　（　　　　）", "　｜ ｜　|", "　（_＿）＿）"]

REAL_DATS = [
    # (file in fixtures/real/dat, key)
    ("shiwano-2ch_1231808850.dat", "1231808850"),
    ("mona_prog_1210150210.dat", "1210150210"),
    ("simple2ch-vcr_2ch.sc_news4vip_1409796283.dat", "1409796283"),
    ("simple2ch-vcr_2ch.sc_tech_1382307475.dat", "1382307475"),
    ("simple2ch-vcr_2ch.sc_news4vip_9990000001.dat", "9990000001"),
]
REAL_EXTRA = [
    # (file in fixtures/real, path below the "real" board)
    ("dat/shiwano-2ch_1231808850_2.dat", "extra/1231808850_2.dat"),
    ("bbsmenu/shiwano-2ch_bbsmenu.html", "bbsmenu.html"),
    ("bbsmenu/simple2ch-vcr_2ch.sc_bbsmenu.html", "bbsmenu_2ch.sc.html"),
    ("subject/shiwano-2ch_subject.txt", "extra/subject_shiwano.txt"),
    ("subject/mona_subject.txt", "extra/subject_mona.txt"),
    ("readcgi/simple2ch-vcr_2ch.sc_read.cgi_news4vip_9990000001.html", "extra/read.cgi_9990000001.html"),
]


# The showcase: a board the demo user read on a server it has since left,
# and a thread that fell into the past-log store.
MOVED_BOARD = "prog"
OLD_HOST = "127.0.0.1:1"  # loopback, and nothing listens there
FALLEN = ("newsplus", "1151000250")


def default_real_dir():
    # tests/boardsim -> tests -> main -> (work)/shared/fixtures/real
    return Path(__file__).resolve().parents[3] / "shared" / "fixtures" / "real"


def ident(rng, length=8):
    chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    return "".join(rng.choice(chars) for _ in range(length))


def body_for(rng, board, key, number, kind):
    """The body of response `number`; fixed features at fixed numbers (see README)."""
    fixed = {
        1: "スレを立てました。<br>みんな仲良く使ってね。<br>前スレ http://www.example.com/test/read.cgi/%s/%d/" % (board, key - 1),
        2: "&gt;&gt;1 乙",
        3: "age進行でいこう",
        4: "メール欄は空です",
        5: "リンク http://www.example.com/index.html です",
        6: "こっちは ttp://www.example.jp/ttp.html です",
        7: "実体参照 " + ENTITIES,
        8: "一行目<br>二行目<br><br>四行目",
        9: "<br>".join(ART),
        10: "https://example.org/path?a=1&amp;b=2 もある",
        11: "全角の＞＞２ と &gt;&gt;2,3 と &gt;&gt;100",
        12: "&gt;&gt;3-5 まとめてレス",
        13: "&gt;&gt;12 そうだね",
    }
    if number in fixed:
        return fixed[number]
    parts = [rng.choice(PHRASES) for _ in range(rng.randint(1, 4))]
    roll = rng.random()
    if roll < 0.25:
        target = rng.randint(1, number - 1)
        parts.insert(0, "&gt;&gt;%d" % target)
    elif roll < 0.32:
        a = rng.randint(1, number - 1)
        parts.insert(0, "&gt;&gt;%d-%d" % (a, min(number - 1, a + rng.randint(1, 3))))
    elif roll < 0.36 and kind != "machi":
        target = rng.randint(1, number - 1)
        parts.insert(0, '<a href="../test/read.cgi/%s/%d/%d" target="_blank">&gt;&gt;%d</a>'
                     % (board, key, target, target))
    if rng.random() < 0.08:
        parts.append(rng.choice(LINKS))
    if rng.random() < 0.04:
        parts.append(ENTITIES)
    return "<br>".join(parts) if rng.random() < 0.4 else " ".join(parts)


def mail_for(rng, number):
    if number in (2, 12, 13):
        return "sage"
    if number == 3:
        return "age"
    if number == 4:
        return ""
    return rng.choice(["sage", "sage", "sage", "", "", "age"])


def name_for(rng, default, number, kind):
    if number == 1 or kind == "machi" or rng.random() > 0.03:
        return default
    return "コテハン </b>◆Trip%s <b>" % ident(rng, 6)


def thread_lines(board, kind, default_name, key, count):
    """The dat lines of one thread, and the time of its last response."""
    rng = random.Random("%s/%d" % (board, key))
    lines = []
    when = key
    for number in range(1, count + 1):
        if number > 1:
            when += rng.randint(5, 400)
        if board == "news4vip" and count == 1000 and number == 500:
            gone = "あぼーん"
            lines.append("<>".join([gone] * 4) + "<>\n")
            continue
        name = name_for(rng, default_name, number, kind)
        mail = mail_for(rng, number)
        if kind == "machi":
            date = "%s ID:%s" % (jst_date(when), ident(rng, 6))
        else:
            date = "%s ID:%s" % (jst_date(when, rng.randint(0, 99)), ident(rng))
        title = TITLES[count] if number == 1 else ""
        body = body_for(rng, board, key, number, kind)
        lines.append("%s<>%s<>%s<>%s<>%s\n" % (name, mail, date, body, title))
    return [l.encode("cp932") for l in lines], when


def subject_lines(folder_dat):
    """A 2ch index of the dat files in folder_dat, newest first."""
    found = sorted(((p.stat().st_mtime, p) for p in folder_dat.glob("*.dat")), reverse=True)
    lines = []
    for _, path in found:
        data = path.read_bytes()
        title = data.split(b"\n", 1)[0].split(b"<>")[4].strip()
        lines.append(b"%s.dat<>%s (%d)\n" % (path.stem.encode(), title, data.count(b"\n")))
    return b"".join(lines)


def seed_client(settings, host, with_real):
    """Yesterday's state of a demo user: the 2ch menu cached when MOVED_BOARD
    was still on OLD_HOST, and what was read of it there. Reloading the board
    list moves the board, with its cache, to host."""
    settings = Path(settings)
    page = menu_html(with_real).decode("cp932")
    page = page.replace("http://{HOST}/%s/" % MOVED_BOARD, "http://%s/%s/" % (OLD_HOST, MOVED_BOARD))
    for name in ("{HOST}", "{PINKHOST}", "{MACHIHOST}"):
        page = page.replace(name, host)
    (settings / "BBS").mkdir(parents=True, exist_ok=True)
    (settings / "BBS" / "２ちゃんねる").write_bytes(page.encode("utf-8"))

    kind, default_name, base, counts = BOARDS[MOVED_BOARD]
    board = settings / "2chCache" / OLD_HOST / MOVED_BOARD
    board.mkdir(parents=True, exist_ok=True)
    index = []
    for count in sorted(counts, reverse=True):
        key = base + count
        lines, _ = thread_lines(MOVED_BOARD, kind, default_name, key, count)
        index.append(b"%d.dat<>%s (%d)\n" % (key, lines[0].split(b"<>")[4].strip(), count))
        # Read up to the middle then: the rest is new at the new host.
        read = lines[:max(1, count // 2)]
        path = board / ("%d.dat" % key)
        path.write_bytes(b"".join(read))
        title = lines[0].split(b"<>")[4].strip().decode("cp932")
        # The kit's attribute layout: a big-endian type code, then the value;
        # strings with their final NUL, int32 counts in machine order.
        attributes = {
            "ThreadNum": b"LONG" + len(read).to_bytes(4, sys.byteorder),
            "dat": b"CSTR" + path.name.encode() + b"\0",
            "uri": b"CSTR" + ("%s/%s/" % (OLD_HOST, MOVED_BOARD)).encode() + b"\0",
            "Title": b"CSTR" + title.encode("utf-8") + b"\0",
        }
        try:
            for name, value in attributes.items():
                os.setxattr(path, "user." + name, value)
        except OSError:
            pass  # no read counts shown; the cache still opens
    (board / "subject.txt").write_bytes(b"".join(index))


def menu_html(with_real):
    out = ['<HTML>\n<HEAD>\n<META http-equiv="Content-Type" content="text/html; charset=Shift_JIS">\n'
           "<TITLE>BBS MENU for boardsim</TITLE>\n<BASE TARGET=\"cont\">\n</HEAD>\n\n"
           '<BODY TEXT="#CC3300" BGCOLOR="#FFFFFF" link="#0000FF" alink="#ff0000" vlink="#660099">\n'
           "<font size=2>\n"
           "<!-- 板一覧はシミュレーター用です -->\n"
           "<A HREF=http://www.example.com/ TARGET=\"_top\">入り口</A><br>\n"
           "<A HREF=http://{HOST}/guide/>総合案内</A>\n"]
    for category, boards in MENU:
        if category == "実データ" and not with_real:
            continue
        out.append("\n<BR><BR><B>%s</B><BR>" % category)
        if category == "大人の時間":
            out.append("18歳以上！<BR>子供はだめ！<BR>")
        out.append("\n")
        links = []
        for entry in boards:
            if entry[0] is None:
                links.append("<A HREF=%s TARGET=_blank>%s</A>" % (entry[2], entry[1]))
                continue
            board, name = entry
            kind = BOARDS.get(board, ("2ch",))[0]
            if kind == "machi":
                links.append("<A HREF=http://{MACHIHOST}/%s/ TARGET=_blank>%s</A>" % (board, name))
            elif kind == "pink":
                links.append("<A HREF=http://{PINKHOST}/%s/>%s</A>" % (board, name))
            else:
                links.append("<A HREF=http://{HOST}/%s/>%s</A>" % (board, name))
        out.append("<br>\n".join(links) + "\n")
    out.append("\n<br>更新日06/05/29\n</font>\n</BODY></HTML>\n")
    return "".join(out).encode("cp932")


def generate(folder, real_dir=None, showcase=False):
    """Write the demo world into folder (created if needed); answers its summary.

    With showcase (the interactive demo only; tests rely on the plain world)
    one thread of newsplus has fallen into the past-log store while the
    board's index still lists it, as a server's index may for a while."""
    root = Path(folder)
    root.mkdir(parents=True, exist_ok=True)
    if real_dir is None:
        real_dir = default_real_dir()
    real_dir = Path(real_dir) if real_dir else None
    with_real = bool(real_dir) and all((real_dir / "dat" / f).is_file() for f, _ in REAL_DATS)

    config = {"boards": {}, "settings": {"require_cookie": True}}
    names = {b[0]: b[1] for _, boards in MENU for b in boards if b[0]}
    for board, (kind, default_name, base, counts) in BOARDS.items():
        config["boards"][board] = {"kind": kind, "name": names[board], "default_name": default_name}
        folder_dat = root / board / "dat"
        if folder_dat.exists():
            shutil.rmtree(folder_dat)
        folder_dat.mkdir(parents=True)
        for count in counts:
            key = base + count
            lines, last = thread_lines(board, kind, default_name, key, count)
            path = folder_dat / ("%d.dat" % key)
            path.write_bytes(b"".join(lines))
            os.utime(path, (last, last))
        os.utime(root / board, (base, base))

    if with_real:
        config["boards"]["real"] = {"kind": "2ch", "name": "実データ", "default_name": "名無しさん"}
        folder_dat = root / "real" / "dat"
        if folder_dat.exists():
            shutil.rmtree(folder_dat)
        folder_dat.mkdir(parents=True)
        for index, (name, key) in enumerate(REAL_DATS):
            path = folder_dat / ("%s.dat" % key)
            shutil.copyfile(real_dir / "dat" / name, path)
            stamp = 1400000000 + 3600 * (len(REAL_DATS) - index)
            os.utime(path, (stamp, stamp))
        for source, target in REAL_EXTRA:
            if (real_dir / source).is_file():
                path = root / "real" / target
                path.parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(real_dir / source, path)
                os.utime(path, (1400000000, 1400000000))
    elif (root / "real").exists():
        shutil.rmtree(root / "real")

    fallen_dat = root / FALLEN[0] / "dat" / ("%s.dat" % FALLEN[1])
    fallen_store = root / FALLEN[0] / "oyster" / FALLEN[1][:4]
    static_index = root / FALLEN[0] / "subject.txt"
    if (root / FALLEN[0] / "oyster").exists():
        shutil.rmtree(root / FALLEN[0] / "oyster")
    if static_index.exists():
        static_index.unlink()
    if showcase:
        index = subject_lines(root / FALLEN[0] / "dat")
        fallen_store.mkdir(parents=True)
        os.replace(fallen_dat, fallen_store / fallen_dat.name)
        static_index.write_bytes(index)
        os.utime(static_index, (1151100000, 1151100000))

    menu = root / "bbsmenu.html"
    menu.write_bytes(menu_html(with_real))
    os.utime(menu, (1149000000, 1149000000))
    (root / "world.json").write_text(json.dumps(config, ensure_ascii=False, indent=1) + "\n",
                                     encoding="utf-8")
    os.utime(root / "world.json", (1149000000, 1149000000))
    return {"root": str(root), "real": with_real}


if __name__ == "__main__":
    # python3 demo.py --seed-client SETTINGS_FOLDER HOST
    if len(sys.argv) == 4 and sys.argv[1] == "--seed-client":
        real = default_real_dir()
        seed_client(sys.argv[2], sys.argv[3],
                    real.is_dir() and all((real / "dat" / f).is_file() for f, _ in REAL_DATS))
    else:
        sys.exit("usage: demo.py --seed-client SETTINGS_FOLDER HOST")
