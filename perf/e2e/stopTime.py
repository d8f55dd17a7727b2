"""How long the viewer takes to end once asked to, while its head trickles one byte every 20 ms
and never completes a frame (start-up never ends), or sends nothing after the line is open.

    stopTime.py VIEWER HOW HEAD RUNS

HOW is "close" (the window closed through the window manager, wmctrl -c) or "sigint"; HEAD is
"trickling" or "silent". Prints one line: HOW_HEAD runs=N ended=E p50_ms=.. max_ms=.. (runs
that had not ended after 10 s are killed and left out of the figures)."""
import os
import signal
import subprocess
import sys
import threading
import time

viewer_binary, how, head, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
times = []
for _ in range(runs):
    master, slave = os.openpty()
    done = threading.Event()

    def trickle():
        while not done.is_set():
            if head == "trickling":
                try:
                    os.write(master, b"\x11")
                except OSError:
                    pass
            time.sleep(0.02)

    viewer = subprocess.Popen([viewer_binary, "-p", os.ttyname(slave)], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    while "OPENED!" not in viewer.stdout.readline():
        pass
    writer = threading.Thread(target=trickle)
    writer.start()
    time.sleep(0.5)
    if how == "close":
        while subprocess.run(["wmctrl", "-c", "Profilometer View"]).returncode != 0:
            time.sleep(0.02)
    else:
        viewer.send_signal(signal.SIGINT)
    asked = time.monotonic()
    try:
        viewer.wait(timeout=10)
        times.append(time.monotonic() - asked)
    except subprocess.TimeoutExpired:
        viewer.kill()
        viewer.wait()
    done.set()
    writer.join()
    os.close(master)
    os.close(slave)

line = f"{how}_{head} runs={runs} ended={len(times)}"
if times:
    times.sort()
    line += f" p50_ms={times[len(times) // 2] * 1e3:.0f} max_ms={times[-1] * 1e3:.0f}"
print(line)
