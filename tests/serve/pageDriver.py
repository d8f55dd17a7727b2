#!/usr/bin/env python3
"""Drives the viewer's page in a real headless Chromium, through its DevTools protocol over a
pipe (--remote-debugging-pipe), as a user's clicks would.

    pageDriver.py URL DOWNLOADS STEP...

Each STEP is run in turn, and says on standard output what it found, one line each:
  until:EXPRESSION  waits (60 s at most) until EXPRESSION is true in the page: "until N ok"
  eval:EXPRESSION   the value of EXPRESSION, promises awaited: "eval N JSON"
  download          waits for a new file in DOWNLOADS: "download N NAME"
Status 0 when every step ended, 1 with a line on standard error otherwise.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

BOUND = 60.0


class Browser:
    def __init__(self, downloads):
        self.profile = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        to_browser, self.commands = os.pipe()
        self.answers, from_browser = os.pipe()
        args = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-sync",
                "--disable-background-networking", "--disable-component-update",
                "--remote-debugging-pipe", "--window-size=1200,700",
                "--user-data-dir=" + self.profile.name]
        # Chromium's sandbox refuses to run as root; only then is it left off.
        if os.getuid() == 0:
            args.append("--no-sandbox")
        args.append("about:blank")

        def pipes_at_3_and_4():
            os.dup2(to_browser, 3)
            os.dup2(from_browser, 4)

        self.process = subprocess.Popen(args, preexec_fn=pipes_at_3_and_4, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        self.pending = b""
        self.next_id = 0
        self.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

    def call(self, method, params, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            answer = self.receive()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(method + ": " + answer["error"].get("message", ""))
                return answer.get("result", {})

    def receive(self):
        while b"\0" not in self.pending:
            block = os.read(self.answers, 65536)
            if not block:
                raise RuntimeError("Chromium ended")
            self.pending += block
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, self.session)
        if "exceptionDetails" in result:
            raise RuntimeError(expression + ": " + json.dumps(result["exceptionDetails"])[:300])
        return result["result"].get("value")

    def until(self, expression, deadline):
        """Waits for EXPRESSION to be true. Until the page has loaded it may refer to what is not
        there yet, so a failing evaluation is one more "not yet"."""
        problem = None
        while time.monotonic() < deadline:
            try:
                if self.evaluate("Boolean(" + expression + ")"):
                    return
            except RuntimeError as failed:
                problem = failed
            time.sleep(0.05)
        raise RuntimeError("never true: " + expression + (" (" + str(problem) + ")" if problem else ""))

    def close(self):
        self.process.kill()
        self.process.wait()


def main():
    url, downloads, steps = sys.argv[1], sys.argv[2], sys.argv[3:]
    browser = Browser(downloads)
    try:
        browser.call("Page.navigate", {"url": url}, browser.session)
        # The navigation is only under way when it answers: the page's own script runs later.
        browser.until("location.href === %s && document.readyState === 'complete'" % json.dumps(url),
                      time.monotonic() + BOUND)
        seen = set(os.listdir(downloads))
        for number, step in enumerate(steps, 1):
            kind, _, expression = step.partition(":")
            deadline = time.monotonic() + BOUND
            if kind == "eval":
                print("eval", number, json.dumps(browser.evaluate(expression)), flush=True)
            elif kind == "until":
                browser.until(expression, deadline)
                print("until", number, "ok", flush=True)
            elif kind == "download":
                while True:
                    new = [n for n in set(os.listdir(downloads)) - seen if not n.endswith(".crdownload")]
                    if new:
                        break
                    if time.monotonic() > deadline:
                        raise RuntimeError("no download came")
                    time.sleep(0.05)
                seen.update(new)
                print("download", number, new[0], flush=True)
            else:
                raise RuntimeError("unknown step: " + step)
    except (RuntimeError, OSError) as problem:
        print("pageDriver:", problem, file=sys.stderr)
        return 1
    finally:
        browser.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
