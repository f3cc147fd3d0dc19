# Scripted loopback servers for bench/cli/side_by_side.sh: side_servers.py UP SILENT REFUSING SLOW (ports).
import socket, threading, time, sys
def serve(port, handler):
    s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port)); s.listen(16)
    def loop():
        while True:
            c, _ = s.accept()
            threading.Thread(target=handler, args=(c,), daemon=True).start()
    threading.Thread(target=loop, daemon=True).start()
def lines(c):
    buf = b""
    while True:
        d = c.recv(512)
        if not d: return
        buf += d
        while b"\n" in buf:
            l, buf = buf.split(b"\n", 1); yield l.strip()
def smtp(delay):
    def h(c):
        try:
            time.sleep(delay); c.sendall(b"220 mail.test ready\r\n")
            for l in lines(c):
                time.sleep(delay)
                if l.upper().startswith(b"QUIT"):
                    c.sendall(b"221 bye\r\n"); break
                c.sendall(b"250 mail.test\r\n")
        finally:
            c.close()
    return h
def silent(c):
    time.sleep(60); c.close()
def refusing(c):
    c.sendall(b"421 mail.test too busy, try later\r\n")
    for l in lines(c):
        pass
    c.close()
serve(int(sys.argv[1]), smtp(0))       # up
serve(int(sys.argv[2]), silent)        # timed out: accepts, never greets
serve(int(sys.argv[3]), refusing)      # refused greeting
serve(int(sys.argv[4]), smtp(0.6))     # slow: each reply 0.6 s late
time.sleep(3600)
