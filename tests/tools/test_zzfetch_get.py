"""zzfetch get, subject and dat with scheme addresses against the board
simulator's plain and HTTPS ports: TLS named in the trace, redirects
followed hop by hop, and the hops it refuses."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "boardsim"))
from simclient import Sim  # noqa: E402

ZZFETCH = os.environ.get("ZZFETCH", "")
DAT = "news4vip/dat/1150000080.dat"


def fields(output):
    return [tuple(line.split(": ", 1)) for line in output.splitlines() if ": " in line]


@unittest.skipUnless(ZZFETCH and Path(ZZFETCH).exists(), "ZZFETCH names no program")
@unittest.skipUnless(shutil.which("openssl"), "no openssl command to make a test certificate")
class ZzfetchSchemes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zz-fetch-tls-")
        cls.cert = os.path.join(cls.folder, "cert.pem")
        key = os.path.join(cls.folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                        "/CN=zz-fetch-test", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cls.cert],
                       check=True, capture_output=True)
        cls.sim = Sim("--tls", cls.cert, key)
        cls.secure = "https://127.0.0.1:%s" % cls.sim.info["TLSPORT"]
        cls.plain = "127.0.0.1:%d" % cls.sim.port

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.sim.ctl("/faults/clear")

    def run_zzfetch(self, *args):
        env = dict(os.environ, SSL_CERT_FILE=self.cert)
        return subprocess.run([ZZFETCH, *args], capture_output=True, timeout=60, env=env)

    def test_https_host_is_fetched_over_tls_and_traced(self):
        run = self.run_zzfetch("--trace", "get", self.secure, DAT)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.stdout.endswith((self.sim.world / DAT).read_bytes()))
        trace = run.stderr.decode("utf-8", "replace")
        self.assertRegex(trace, r"tls: TLSv1\.[23] .*certificate subject .*CN ?= ?zz-fetch-test")
        # Board addresses with the scheme go over TLS too.
        for args in (["subject", self.secure + "/news4vip/"],
                     ["dat", self.secure + "/news4vip/", "1150000080.dat"]):
            run = self.run_zzfetch(*args)
            self.assertEqual(run.returncode, 0, (args, run.stderr))
            self.assertIn(("status", "200"), fields(run.stdout.decode("utf-8", "replace")))

    def test_redirects_are_followed_and_reported_hop_by_hop(self):
        self.sim.ctl("/fault", kind="redirect", code=301, location=self.secure, keep_path=True,
                     path="/news4vip/subject.txt", count=1)
        self.sim.ctl("/fault", kind="redirect", code=302, location="subject.txt",
                     path="/news4vip/old.txt", count=1)
        run = self.run_zzfetch("--trace", "get", "http://" + self.plain, "news4vip/old.txt")
        self.assertEqual(run.returncode, 0, run.stderr)
        got = fields(run.stdout.decode("utf-8", "replace"))
        self.assertEqual([v for k, v in got if k in ("redirect", "moved_to")], [
            "302 http://%s/news4vip/subject.txt" % self.plain,
            "301 %s/news4vip/subject.txt" % self.secure,
            "%s/news4vip/subject.txt" % self.secure])
        self.assertIn(b"redirect: 301 ", run.stderr)

    def test_refused_hops_fail_with_their_reason(self):
        self.sim.ctl("/fault", kind="redirect", code=308, location="http://" + self.plain,
                     keep_path=True, path="/news4vip/", count=1)
        run = self.run_zzfetch("get", self.secure, DAT)
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"from https down to plain http is refused", run.stderr)
        self.sim.ctl("/fault", kind="redirect", code=302, location="/news4vip/subject.txt",
                     path="/news4vip/subject.txt")
        run = self.run_zzfetch("subject", self.plain + "/news4vip/")
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"loop", run.stderr)


if __name__ == "__main__":
    unittest.main()
