#!/usr/bin/env python3
"""Reads the viewer's /stream.mjpg and writes, for each part, the frame number and the
CLOCK_MONOTONIC time (ns) at which its last byte had been read: "frame ns" lines in OUT.

  serveLatency.py URL COUNT OUT
"""
import http.client
import os
import sys
import time

# The same reading of the stream as the server's tests.
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "serve"))
from httpClients import connect, read_part  # noqa: E402

url, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
_, response = connect(url)
seen = []
try:
    while len(seen) < count:
        headers, _ = read_part(response)
        seen.append((int(headers["X-Frame-Number"]), time.monotonic_ns()))
except (OSError, http.client.HTTPException, SystemExit, KeyError, ValueError):
    pass  # the viewer ended the stream
with open(out, "w") as f:
    for frame, at in seen:
        f.write("%d %d\n" % (frame, at))
