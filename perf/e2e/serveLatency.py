#!/usr/bin/env python3
"""Reads the viewer's /stream.mjpg and prints, for each part, the frame number and the
CLOCK_MONOTONIC time (ns) at which its last byte had been read: "frame ns".

  serveLatency.py URL COUNT OUT
"""
import http.client
import sys
import time
import urllib.parse

url, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
parts = urllib.parse.urlsplit(url)
connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=60)
connection.request("GET", parts.path)
response = connection.getresponse()
seen = []
try:
    while len(seen) < count:
        line = response.readline()
        if not line:
            break
        if not line.startswith(b"--"):
            continue
        headers = {}
        while True:
            line = response.readline().rstrip(b"\r\n")
            if not line:
                break
            name, value = line.decode().split(":", 1)
            headers[name.strip()] = value.strip()
        response.read(int(headers["Content-Length"]))
        seen.append((int(headers["X-Frame-Number"]), time.monotonic_ns()))
except (OSError, http.client.HTTPException):
    pass  # the viewer ended the stream
with open(out, "w") as f:
    for frame, at in seen:
        f.write("%d %d\n" % (frame, at))
