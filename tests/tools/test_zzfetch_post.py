"""zzfetch post: a reply sent the way the post window sends it, against the
board simulator, with what it prints for each attempt."""

import os
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "boardsim"))
from simclient import Sim  # noqa: E402

ZZFETCH = os.environ.get("ZZFETCH", "")
DAT = "news4vip/dat/1150000080.dat"


def fields(output):
    """The 'key: value' lines of one run, in order."""
    return [tuple(line.split(": ", 1)) for line in output.splitlines() if ": " in line]


@unittest.skipUnless(ZZFETCH and Path(ZZFETCH).exists(), "ZZFETCH names no program")
class ZzfetchPost(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = Sim()
        cls.board = "127.0.0.1:%d/news4vip/" % cls.sim.port

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()

    def setUp(self):
        self.sim.ctl("/faults/clear")
        self.sim.ctl("/cookies/clear")
        self.sim.ctl("/requests/clear")

    def post(self, *extra):
        return subprocess.run([ZZFETCH, "post", self.board, "1150000080.dat", *extra],
                              capture_output=True, text=True, timeout=60)

    def test_cookie_confirmation_then_written(self):
        before = (self.sim.world / DAT).read_bytes()
        run = self.post("--name", "名無し", "--mail", "sage", "--message", "zzfetch から テスト")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        got = fields(run.stdout)
        cookie = dict(got)["cookie"]
        self.assertTrue(cookie.startswith("PON=boardsim"), cookie)
        attempts = [(k, v) for k, v in got if k in ("attempt", "status", "classification", "cookie")]
        self.assertEqual(attempts, [
            ("attempt", "1"), ("status", "200"), ("classification", "WRITE_NO_COOKIE"), ("cookie", cookie),
            ("attempt", "2"), ("status", "200"), ("classification", "WRITE_OK"), ("cookie", cookie)])
        self.assertEqual(got[-1], ("result", "WRITE_OK"))
        self.assertIn("alert: 投稿確認", run.stdout)
        self.assertIn("alert: 書き込みました。", run.stdout)
        after = (self.sim.world / DAT).read_bytes()
        self.assertEqual(after[:len(before)], before)
        self.assertIn("zzfetch から テスト".encode("cp932"), after[len(before):])
        posts = [r for r in self.sim.ctl("/requests")["requests"] if r["method"] == "POST"]
        self.assertEqual(len(posts), 2)
        self.assertEqual(posts[1]["form"]["FROM"], "名無し")

    def test_failures_end_with_a_status_other_than_zero(self):
        cases = [
            ({"kind": "refuse", "count": 1}, "COMM_ERR", ["通信エラーです。"], "-1"),
            ({"kind": "status", "code": 302, "count": 1}, "COMM_ERR", ["通信エラーです。"], "302"),
            ({"kind": "post_answer", "answer": "error", "count": 1}, "WRITE_ERR", ["書き込みエラー"], "200"),
            ({"kind": "post_answer", "answer": "nomarker", "count": 1}, "WRITE_ERR", [], "200"),
        ]
        for fault, result, alerts, status in cases:
            with self.subTest(fault=fault):
                self.sim.ctl("/faults/clear")
                self.sim.ctl("/fault", **fault)
                run = self.post("--message", "x")
                self.assertEqual(run.returncode, 1, run.stdout)
                got = fields(run.stdout)
                self.assertEqual(dict(got)["status"], status)
                self.assertEqual([v for k, v in got if k == "alert"], alerts)
                self.assertEqual(got[-1], ("result", result))

    def test_usage_errors(self):
        for args in (["post"], ["post", self.board, "1150000080.dat"],
                     ["post", "../etc/", "1150000080.dat", "--message", "x"],
                     ["post", self.board, "1150000080.dat", "--message"]):
            with self.subTest(args=args):
                run = subprocess.run([ZZFETCH, *args], capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, 2)
        self.assertEqual(self.sim.ctl("/requests")["requests"], [])


if __name__ == "__main__":
    unittest.main()
