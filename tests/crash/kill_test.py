#!/usr/bin/env python3
"""kill -9 in the middle of the program's cache writes.

Round after round the board simulator's threads and index change, and
zzcrashdriver refreshes them as the program does (settings, subject.txt,
an appended dat, a dat rewritten in the middle and fetched whole, a Machi
BBS page converted whole), under a write shim that kills it with SIGKILL
half-way through one chunk of one write: 25 kills, five in each of those
steps, at chunks spread over the step. Some rounds also meet a short write
in the middle of the append (a full disk) before the kill.

After every round the driver opens the cache as the program does before it
reads a file, and this script checks that
- every thread file holds whole lines only, a prefix of a version the
  server had, with no fewer lines than after the previous round, its
  recorded valid length (if any) equal to its size and its ThreadNum not
  above its line count;
- subject.txt is one whole version the server had;
- the settings file holds a whole message, with the old round or the new;
- whatever a pane was handed to show during the round was whole lines of
  a version the server had.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

KILLS_PER_STEP = 5
MAX_ROUNDS = 80

# (board, key, dat name, what the server does each round)
THREADS = [
    ("news4vip", "1150000250", "1150000250.dat", "append"),
    ("news4vip", "1150000080", "1150000080.dat", "rewrite"),
    ("tokyo", "1170000080", "1170000080.cgi", "append"),
]
STEPS = ["settings", "subject"] + [dat for _, _, dat, _ in THREADS]
APPENDED = THREADS[0][2]


def lines_of(data):
    return data.count(b"\n")


def machi_lines(data):
    """Dat lines as the Machi BBS conversion gives them back: no title field."""
    out = []
    for line in data.split(b"\n")[:-1]:
        fields = line.split(b"<>")
        if len(fields) >= 5:
            fields[4] = b""
        out.append(b"<>".join(fields))
    return out


class Checker:
    def __init__(self, sim, home, shown):
        self.sim = sim
        self.home = home
        self.shown = shown
        self.versions = {dat: [] for _, _, dat, _ in THREADS}
        self.subjects = []
        self.lines = {dat: 0 for _, _, dat, _ in THREADS}
        self.settings_round = None
        self.failures = []

    def record(self):
        """Keeps every version the server has now."""
        for board, key, dat, _ in THREADS:
            data = (self.sim.world / board / "dat" / (key + ".dat")).read_bytes()
            if not self.versions[dat] or self.versions[dat][-1] != data:
                self.versions[dat].append(data)
        status, _, body = self.sim.raw(b"GET /news4vip/subject.txt HTTP/1.0\r\n\r\n")
        if status != 200:
            raise RuntimeError("subject.txt: status %r" % status)
        if body not in self.subjects:
            self.subjects.append(body)

    def fail(self, text):
        self.failures.append(text)

    def whole_lines_of_a_version(self, dat, data):
        if data and not data.endswith(b"\n"):
            return False
        if dat.endswith(".cgi"):
            got = machi_lines(data)
            return any(machi_lines(v)[:len(got)] == got for v in self.versions[dat])
        return any(v.startswith(data) for v in self.versions[dat])

    def check_shown(self, label):
        for path in sorted(self.shown.glob("*.shown")):
            name = path.name[:-len(".shown")]
            data = path.read_bytes()
            if name == "subject.txt":
                if data not in self.subjects:
                    self.fail("%s: the list was handed a subject.txt the server never had" % label)
            elif not self.whole_lines_of_a_version(name, data):
                self.fail("%s: %s was shown torn (%d bytes, ends %r)" % (label, name, len(data), data[-20:]))

    def check_cache(self, label, this_round, report):
        seen = {}
        for line in report.splitlines():
            parts = line.split()
            seen[(parts[0], parts[1] if parts[0] == "dat" else "")] = parts
        for _, _, dat, _ in THREADS:
            parts = seen.get(("dat", dat))
            if parts is None or parts[2] == "none":
                if self.lines[dat] > 0:
                    self.fail("%s: %s is gone" % (label, dat))
                continue
            size, valid, count = int(parts[2]), int(parts[3]), int(parts[4])
            data = (self.shown / (dat + ".check")).read_bytes()
            lines = lines_of(data)
            if not self.whole_lines_of_a_version(dat, data):
                self.fail("%s: %s is no whole-line prefix of the server's (%d bytes, ends %r)"
                          % (label, dat, len(data), data[-20:]))
            if lines < self.lines[dat]:
                self.fail("%s: %s lost responses: %d after %d" % (label, dat, lines, self.lines[dat]))
            if valid not in (-1, size):
                self.fail("%s: %s records %d valid bytes of %d" % (label, dat, valid, size))
            if count > lines:
                self.fail("%s: %s says %d responses but holds %d" % (label, dat, count, lines))
            self.lines[dat] = max(self.lines[dat], lines)

        subject = seen.get(("subject", ""))
        if subject is not None and subject[1] != "none":
            if (self.shown / "subject.txt.check").read_bytes() not in self.subjects:
                self.fail("%s: subject.txt is not a whole index the server sent" % label)

        settings = seen.get(("settings", ""))
        if settings is None or settings[1] in ("none", "damaged"):
            self.fail("%s: settings file %s" % (label, settings[1] if settings else "missing"))
        else:
            value = int(settings[1])
            allowed = {this_round, self.settings_round}
            if value not in allowed:
                self.fail("%s: settings hold round %d, neither old %r nor new %d"
                          % (label, value, self.settings_round, this_round))
            self.settings_round = value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--boardsim", required=True)
    parser.add_argument("--chunk", type=int, default=64)
    args = parser.parse_args()
    sys.path.insert(0, args.boardsim)
    from simclient import Sim

    scratch = Path(tempfile.mkdtemp(prefix="zzcrash-")).resolve()
    try:
        with Sim("--no-real") as sim:
            return run(sim, scratch, args)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run(sim, scratch, args):
    home = scratch / "home"
    shown = scratch / "shown"
    (home / "config").mkdir(parents=True)
    (home / "data").mkdir()
    shown.mkdir()
    counts = scratch / "counts"
    host = "127.0.0.1:%d" % sim.port
    base_env = dict(os.environ, XDG_CONFIG_HOME=str(home / "config"), XDG_DATA_HOME=str(home / "data"),
                    HOME=str(home))
    checker = Checker(sim, home, shown)

    def change():
        for board, key, _, kind in THREADS:
            if kind == "append":
                sim.ctl("/append", board=board, key=key, count=2)
            else:
                sim.ctl("/rewrite", board=board, key=key)
        checker.record()

    def one_round(number, faults):
        for path in shown.iterdir():
            path.unlink()
        env = dict(base_env, LD_PRELOAD=args.shim, ZZ_SHIM_ROOT=str(home), ZZ_SHIM_CHUNK=str(args.chunk),
                   ZZ_SHIM_COUNT_FILE=str(counts), **faults)
        done = subprocess.run([args.driver, "round", host, str(number), str(shown)], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        killed = done.returncode == -9
        if not killed and done.returncode != 0:
            raise RuntimeError("round %d: driver exit %d: %s" % (number, done.returncode, done.stderr.decode()))
        label = "round %d (%s)" % (number, ", ".join("%s=%s" % kv for kv in sorted(faults.items())) or "clean")
        checker.check_shown(label)
        check = subprocess.run([args.driver, "check", host, str(shown)], env=base_env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, check=True)
        checker.check_cache(label, number, check.stdout.decode())
        return killed

    def step_chunks():
        found = {}
        for line in counts.read_text().splitlines():
            name, _, value = line.rpartition(" ")
            found[name] = int(value)
        return found

    # Two clean rounds: the first downloads, the second shows what a round
    # writes in each step.
    checker.record()
    one_round(0, {})
    change()
    one_round(1, {})
    chunks = step_chunks()
    missing = [step for step in STEPS if chunks.get(step, 0) < 1]
    if missing:
        print("steps that wrote nothing: %s" % missing)
        return 1

    kills = {step: 0 for step in STEPS}
    number = 2
    while sum(kills.values()) < KILLS_PER_STEP * len(STEPS) and number < MAX_ROUNDS:
        step = min(STEPS, key=lambda s: (kills[s], STEPS.index(s)))
        # Spread over the step: 1/10, 3/10, 5/10, 7/10, 9/10 of its chunks.
        total = chunks[step]
        at = max(1, (total * (2 * kills[step] + 1)) // (2 * KILLS_PER_STEP))
        faults = {"ZZ_SHIM_KILL": "%s:%d" % (step, at)}
        if STEPS.index(step) > STEPS.index(APPENDED) and number % 2 == 0:
            faults["ZZ_SHIM_SHORT"] = "%s:%d" % (APPENDED, max(1, chunks[APPENDED] // 2))
        change()
        if one_round(number, faults):
            kills[step] += 1
        else:
            # The step wrote less than before: count again.
            chunks = step_chunks()
        number += 1

    # The cache comes back to what the server has once nothing fails.
    change()
    one_round(number, {})

    print("kills per step: %s" % kills)
    print("rounds: %d" % (number + 1))
    if sum(kills.values()) < KILLS_PER_STEP * len(STEPS):
        checker.fail("only %d kills landed" % sum(kills.values()))
    for text in checker.failures:
        print("FAIL " + text)
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
