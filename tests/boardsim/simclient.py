"""Start a boardsim and talk to it: for Python tests and for shell use.

    from simclient import Sim
    with Sim() as sim:                       # demo world in a temporary folder
        status, head, body = sim.raw(b"GET /bbsmenu.html HTTP/1.0\\r\\n\\r\\n")
        sim.ctl("/fault", kind="status", code=404, count=1)

From a shell:  python3 simclient.py CONTROL_PORT /fault kind=status code=404
prints the JSON answer of one control call.
"""

import json
import socket
import subprocess
import sys
import urllib.error
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent


class Sim:
    def __init__(self, *args, demo=True, world=None):
        command = [sys.executable, str(HERE / "boardsim.py"), "--watch-stdin", "--max-lifetime", "600"]
        if demo:
            command.append("--demo")
        if world:
            command += ["--world", str(world)]
        command += list(args)
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.info = {}
        for line in self.proc.stdout:
            line = line.decode().strip()
            if line == "READY":
                break
            name, _, value = line.partition(" ")
            self.info[name] = value
        else:
            self.close()
            raise RuntimeError("boardsim did not start")
        self.port = int(self.info["PORT"])
        self.control_port = int(self.info["CONTROL"])
        self.world = Path(self.info["WORLD"])

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()  # --watch-stdin: the server stops by itself
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def ctl(self, endpoint, /, **params):
        """One control call (POST with a JSON body, or GET when no params)."""
        return control(self.control_port, endpoint, params or None)

    def raw(self, request, timeout=10):
        """Send request bytes to the board port; answers (status or None, head, body)."""
        data = exchange(self.port, request, timeout)
        return split_answer(data)


def control(port, path, params=None):
    url = "http://127.0.0.1:%d%s" % (port, path)
    if params is None:
        req = urllib.request.Request(url)
    else:
        req = urllib.request.Request(url, json.dumps(params).encode(), {"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=10) as answer:
            return json.loads(answer.read().decode("utf-8"))
    except urllib.error.HTTPError as e:
        return {"http_status": e.code, **json.loads(e.read().decode("utf-8"))}


def exchange(port, request, timeout=10):
    """Everything the server sends until it closes (as the client reads it)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(request)
        chunks = []
        while True:
            try:
                chunk = s.recv(1024)
            except ConnectionResetError:
                break
            if not chunk:
                break
            chunks.append(chunk)
    return b"".join(chunks)


def split_answer(data):
    end = data.find(b"\r\n\r\n")
    if end < 0:
        return None, data, b""
    head = data[:end + 4]
    status = int(head[9:12]) if head.startswith(b"HTTP/") else None
    return status, head, data[end + 4:]


def header(head, name):
    """A header value from answer head bytes, matched case-sensitively as the client does."""
    for line in head.split(b"\r\n")[1:]:
        if line.startswith(name.encode() + b": "):
            return line[len(name) + 2:].decode("latin-1")
    return None


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    params = {}
    for item in argv[3:]:
        key, _, value = item.partition("=")
        params[key] = json.loads(value) if value[:1] in "[{" else value
    print(json.dumps(control(int(argv[1]), argv[2], params or None), ensure_ascii=False, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
