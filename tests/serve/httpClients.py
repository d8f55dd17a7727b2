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
"""
import http.client
import os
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


def stall(url):
    parts = urllib.parse.urlsplit(url)
    s = socket.socket()
    # A small receive buffer, so that the stream fills it at once.
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect((parts.hostname, parts.port))
    s.sendall(("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (parts.path, parts.netloc)).encode())
    print("sent", flush=True)
    threading.Event().wait()


def slow(url):
    parts = urllib.parse.urlsplit(url)
    s = socket.socket()
    # A small receive buffer, so that what the client has not read holds the stream up soon.
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect((parts.hostname, parts.port))
    s.sendall(("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (parts.path, parts.netloc)).encode())
    print("sent", flush=True)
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


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    {"parts": parts, "hold": hold, "stall": stall, "slow": slow, "trickle": trickle, "raw": raw}[command](*arguments)
