#!/usr/bin/env python3
"""HTTP clients of the viewer's server for its tests, each a way a real client behaves.

  parts URL DIR COUNT   read COUNT parts of an MJPEG stream with http.client, writing each
                        part's JPEG bytes to DIR/N.jpg and its headers to DIR/N.txt;
                        prints "part N" as each is written
  hold URL COUNT        open COUNT streams at once, print "open COUNT" once every one has
                        answered 200 (or "refused K status S" for each other answer), and keep
                        reading them until ended by a signal
  stall URL             send a stream request and never read; print "sent"; wait until
                        ended by a signal
  slow URL              send a stream request and read its answer 4 KB a second; print "sent";
                        keep reading until ended by a signal or the server closes
  trickle HOST PORT     send a request one byte a second; print "closed after N bytes in S s"
                        (S from before the connection was made) when the server closes the
                        connection, or "answered" when it answers
  raw HOST PORT FILE    send FILE's bytes as a request; print the answer's status line and
                        whether its body held "root:" (a password file)
  flood HOST PORT COUNT BYTES AT_ONCE
                        send COUNT requests, AT_ONCE at a time, each with a header line of
                        BYTES bytes, and print each answer's status line ("no answer" for none)
  push URL BYTES        open a stream and, while reading it, send BYTES of junk after the
                        request, as far as the server takes them; print "pushed N" once done
                        or once the server has taken nothing for 5 s; wait until ended by a
                        signal
  idle HOST PORT COUNT  open COUNT connections that send nothing, print "open COUNT", and once
                        the server has answered or closed every one, print how many it refused
                        ("refused N": answered 503) and how many it closed unanswered
                        ("closed N")
"""
import http.client
import os
import resource
import selectors
import socket
import sys
import threading
import time
import urllib.parse


def connect(url):
    parts = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=60)
    path = parts.path + ("?" + parts.query if parts.query else "")
    connection.request("GET", path)
    return connection, connection.getresponse()


def read_part(response):
    line = response.readline()
    while line in (b"\r\n", b"\n"):
        line = response.readline()
    if not line.startswith(b"--"):
        raise SystemExit("not a boundary: %r" % line)
    headers = {}
    while True:
        line = response.readline().rstrip(b"\r\n")
        if not line:
            break
        name, value = line.decode().split(":", 1)
        headers[name.strip()] = value.strip()
    body = response.read(int(headers["Content-Length"]))
    return headers, body


def parts(url, folder, count):
    _, response = connect(url)
    if response.status != 200:
        raise SystemExit("status %d" % response.status)
    for n in range(int(count)):
        headers, body = read_part(response)
        with open(os.path.join(folder, "%d.jpg" % n), "wb") as f:
            f.write(body)
        with open(os.path.join(folder, "%d.txt" % n), "w") as f:
            for name, value in headers.items():
                f.write("%s: %s\n" % (name, value))
        print("part %d" % n, flush=True)


def hold(url, count):
    streams = []
    refused = 0
    for _ in range(int(count)):
        connection, response = connect(url)
        if response.status == 200:
            streams.append(response)
        else:
            refused += 1
            print("refused %d status %d" % (refused, response.status), flush=True)
    print("open %d" % len(streams), flush=True)

    def drain(response):
        try:
            while response.read1(65536):
                pass
        except OSError:
            pass

    for response in streams:
        threading.Thread(target=drain, args=(response,), daemon=True).start()
    threading.Event().wait()


def requested(url):
    """A GET of url on a socket with a small receive buffer, so that what the client has not read
    holds the stream up at once; "sent" is printed once the request is out."""
    parts = urllib.parse.urlsplit(url)
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect((parts.hostname, parts.port))
    s.sendall(("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (parts.path, parts.netloc)).encode())
    print("sent", flush=True)
    return s


def stall(url):
    s = requested(url)
    threading.Event().wait()


def slow(url):
    s = requested(url)
    while s.recv(1024):
        time.sleep(0.25)


def trickle(host, port):
    request = b"GET /status HTTP/1.1\r\nHost: viewer\r\nUser-Agent: trickle\r\n\r\n"
    started = time.monotonic()
    s = socket.create_connection((host, int(port)))
    s.settimeout(1.0)

    def closed(n):
        print("closed after %d bytes in %.1f s" % (n, time.monotonic() - started), flush=True)

    for n, byte in enumerate(request):
        try:
            s.sendall(bytes([byte]))
            answer = s.recv(1)
            if answer:
                print("answered", flush=True)
                return
            closed(n + 1)
            return
        except socket.timeout:
            continue
        except OSError:
            closed(n + 1)
            return
    print("answered", flush=True)


def raw(host, port, file):
    with open(file, "rb") as f:
        request = f.read()
    s = socket.create_connection((host, int(port)))
    s.settimeout(30)

    def send():
        try:
            s.sendall(request)
        except OSError:
            pass  # the server answered and closed before taking it all

    sender = threading.Thread(target=send, daemon=True)
    sender.start()
    answer = b""
    try:
        while True:
            piece = s.recv(65536)
            if not piece:
                break
            answer += piece
    except OSError:
        pass
    status = answer.split(b"\r\n", 1)[0].decode(errors="replace")
    print(status if status else "no answer")
    print("root: %s" % ("yes" if b"root:" in answer else "no"))


def answer_to(s, request):
    """Sends the request while reading the answer, as far as the server takes it."""
    s.setblocking(False)
    sent = 0
    answer = b""
    watch = selectors.DefaultSelector()
    watch.register(s, selectors.EVENT_READ | selectors.EVENT_WRITE)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        for _, events in watch.select(1):
            if events & selectors.EVENT_READ:
                try:
                    piece = s.recv(65536)
                except BlockingIOError:
                    piece = None
                except OSError:
                    return answer
                if piece == b"":
                    return answer
                answer += piece or b""
            if events & selectors.EVENT_WRITE:
                try:
                    sent += s.send(request[sent:sent + 65536])
                except BlockingIOError:
                    continue
                except OSError:
                    sent = len(request)  # refused: what was answered is still to be read
                if sent == len(request):
                    watch.modify(s, selectors.EVENT_READ)
    return answer


def flood(host, port, count, size, at_once):
    request = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + b"a" * int(size) + b"\r\n\r\n"
    lock = threading.Lock()

    def send(requests):
        for _ in range(requests):
            with socket.create_connection((host, int(port)), timeout=30) as s:
                answer = answer_to(s, request)
            status = answer.split(b"\r\n", 1)[0].decode(errors="replace")
            with lock:
                print(status if status else "no answer", flush=True)

    senders = [threading.Thread(target=send, args=(int(count) // int(at_once),)) for _ in range(int(at_once))]
    for sender in senders:
        sender.start()
    for sender in senders:
        sender.join()


def push(url, size):
    parts = urllib.parse.urlsplit(url)
    s = socket.create_connection((parts.hostname, parts.port), timeout=5)
    path = parts.path + ("?" + parts.query if parts.query else "")
    s.sendall(("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (path, parts.netloc)).encode())

    def drain():
        try:
            while s.recv(65536):
                pass
        except OSError:
            pass

    threading.Thread(target=drain, daemon=True).start()
    pushed = 0
    piece = b"x" * 65536
    try:
        while pushed < int(size):
            pushed += s.send(piece)
    except OSError:
        pass  # the server takes no more (a send waited in vain), or closed
    print("pushed %d" % pushed, flush=True)
    threading.Event().wait()


def idle(host, port, count):
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    watch = selectors.DefaultSelector()
    for _ in range(int(count)):
        s = socket.create_connection((host, int(port)), timeout=30)
        s.setblocking(False)
        watch.register(s, selectors.EVENT_READ)
    print("open", count, flush=True)
    refused = closed = 0
    deadline = time.monotonic() + 120
    while refused + closed < int(count) and time.monotonic() < deadline:
        for key, _ in watch.select(1):
            try:
                answer = key.fileobj.recv(65536)
            except BlockingIOError:
                continue
            except OSError:
                answer = b""
            if answer.startswith(b"HTTP/1.1 503 "):
                refused += 1
            else:
                closed += 1
            watch.unregister(key.fileobj)
            key.fileobj.close()
    print("refused %d" % refused)
    print("closed %d" % closed, flush=True)


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    clients = {"parts": parts, "hold": hold, "stall": stall, "slow": slow, "trickle": trickle, "raw": raw,
               "flood": flood, "idle": idle, "push": push}
    clients[command](*arguments)
