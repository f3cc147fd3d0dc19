#!/usr/bin/env python3
"""pelorin-admin import of N rows (default 1000) against the reference server, beside a bare
client that runs the same dialogues (one connection and one AUSR a row, as import does) with
nothing else around them: the difference per row is pelorin-admin's own cost.

    python3 bench/cli/import_bench.py [ROWS] [BUILD_DIR]

BUILD_DIR defaults to build/linux-release (build pelorin-admin and pelorin-refserver there).
The server's own time per add is read from the bare client's run: each of its rows is the
server's work plus a few system calls.
"""
import base64
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

ROWS = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "build", "linux-release")
ADMIN = os.path.join(BUILD, "tools", "admin", "pelorin-admin")
SERVER = os.path.join(BUILD, "tools", "refserver", "pelorin-refserver")
ADMIN_PASSWORD = "bench-admin-pw"


def start_server(folder):
    secret = os.path.join(folder, "admin-password")
    with open(os.open(secret, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
        f.write(ADMIN_PASSWORD + "\n")
    log = open(os.path.join(folder, "server.log"), "w+")
    process = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--data",
                                os.path.join(folder, "data"), "--admin-password-file", secret],
                               stderr=log, stdout=subprocess.DEVNULL)
    for _ in range(200):
        log.seek(0)
        found = re.search(r"listening on 127\.0\.0\.1:(\d+)", log.read())
        if found:
            return process, int(found.group(1)), secret
        time.sleep(0.05)
    raise SystemExit("the server did not start")


def b64(text):
    return base64.b64encode(text.encode()).decode()


def bare_add(port, account, password):
    with socket.create_connection(("127.0.0.1", port)) as s:
        f = s.makefile("rwb", buffering=0)

        def expect(code):
            while True:
                line = f.readline().decode()
                if line[3:4] != "-":
                    break
            if not line.startswith(code):
                raise SystemExit("unexpected reply " + line)

        expect("220")
        for line, code in (("HELO bench", "250"), ("ADMN", "334"), (b64(ADMIN_PASSWORD), "334"),
                           (b64("AUSR"), "334"), (b64(account), "334"), (b64(password), "250"),
                           ("QUIT", "221")):
            f.write((line + "\r\n").encode())
            expect(code)


def main():
    with tempfile.TemporaryDirectory() as folder:
        process, port, secret = start_server(folder)
        try:
            started = time.perf_counter()
            for i in range(ROWS):
                bare_add(port, "bare%05d" % i, "Bench-pass-%05d" % i)
            bare = time.perf_counter() - started

            accounts = os.path.join(folder, "accounts.csv")
            with open(accounts, "w") as f:
                f.write("account,password\n")
                for i in range(ROWS):
                    f.write("user%05d,Bench-pass-%05d\n" % (i, i))
            command = [ADMIN, "--server", "127.0.0.1", "--port", str(port), "--password-file",
                       secret, "--rate", "1000", "--result", os.path.join(folder, "result.csv"),
                       "import", accounts]
            started = time.perf_counter()
            run = subprocess.run(command, capture_output=True, text=True,
                                 env=dict(os.environ, LANG="C"))
            admin = time.perf_counter() - started
            if run.returncode != 0:
                raise SystemExit("import failed (%d): %s" % (run.returncode, run.stderr))
            with open(os.path.join(folder, "server.log")) as f:
                adds = f.read().count("AUSR account=user")
        finally:
            process.terminate()
            process.wait()
    print("rows: %d (server logged %d adds from pelorin-admin)" % (ROWS, adds))
    print("bare client:   %.2f s, %.2f ms a row (the server's own time per add)" % (bare, 1000 * bare / ROWS))
    print("pelorin-admin: %.2f s, %.2f ms a row (with one list, result file, --rate 1000)" % (admin, 1000 * admin / ROWS))
    print("pelorin-admin's own cost: %.2f ms a row" % (1000 * (admin - bare) / ROWS))


if __name__ == "__main__":
    main()
