#!/usr/bin/python3
"""The web package in headless Chromium (SwiftShader's WebGL, no GPU), served
from a local server, driven through the DevTools protocol (cdp_run.py).

Usage: page_test.py <check> [--out DIR] [--renderer swiftshader|mesa]
  capture  a capture run of the whole timeline at the golden frames' grid;
           the frames go to --out, where test_web compares them; drawn by
           SwiftShader, or (--renderer mesa, on an X display) by the native
           build's own rasteriser
  sound    started by a click (no autoplay allowance): the music's offset
           advances with the clock
  damaged  a data file removed or cut before the start: the page shows the
           native build's message and the program stops cleanly
  bmark    "-bmark" in real time to the timeline's end: the program's summary
           (per-part average fps and 1 % lows) on the console, kept in --out

The package folder is NIGHTJAR_WEB_PACKAGE (./package.sh web makes
dist/nightjar-web); without it every check is skipped (status 77). Every
check fails on an error on the console, an uncaught exception or a request
the server could not answer, unless the check expects it.
"""
import argparse
import contextlib
import csv
import functools
import http.server
import json
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tools/web"))
import cdp_run  # noqa: E402

SKIP = 77
GOLDEN_FPS, GOLDEN_EVERY = 2, 4  # every golden frame lies on a 2 s grid


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    failed = []

    def log_message(self, format, *args):
        pass

    def send_error(self, code, message=None, explain=None):
        if not self.path.endswith("/favicon.ico"):
            QuietHandler.failed.append(f"{code} {self.path}")
        super().send_error(code, message, explain)


@contextlib.contextmanager
def served(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()


class Page:
    """One page in a fresh headless Chromium: console lines are kept as they
    come, with how many were errors."""

    def __init__(self, session):
        self.session, self.lines, self.errors = session, [], []

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            self.session.receive(timeout=max(0.05, min(0.5, end - time.monotonic())))
            for text, is_error in cdp_run.drain(self.session):
                self.lines.append(text)
                if is_error:
                    self.errors.append(text)
            if time.monotonic() >= end:
                return

    def evaluate(self, expression):
        return cdp_run.evaluate(self.session, expression)

    def page_state(self):
        """The page's own account: state, exit status, last message box."""
        status = self.evaluate("JSON.stringify(window.nightjarPage || null)")
        return json.loads(status) if status else None

    def wait_for(self, predicate, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if predicate():
                return
            self.pump(0.5)
        raise AssertionError(f"{what}: not within {seconds:g} s")

    def state(self):
        page = self.page_state()
        return page.get("state") if page else None

    def click_to_start(self):
        """A real mouse click in the page's middle, once the data is there:
        a user gesture, which lets the page's audio start."""
        self.wait_for(lambda: self.state() == "ready", 120, "the page never became ready to start")
        size = json.loads(self.evaluate("JSON.stringify([innerWidth, innerHeight])"))
        cdp_run.click(self.session, size[0] / 2, size[1] / 2)
        self.wait_for(lambda: self.state() in ("running", "ended"), 30, "the click did not start the program")

    def wait_until_ended(self, seconds):
        self.wait_for(lambda: self.state() == "ended", seconds, "the program did not end")
        return self.page_state()

    def pull(self, folder, names, local):
        os.makedirs(local, exist_ok=True)
        for name in names:
            data = cdp_run.read_file(self.session, folder + "/" + name)
            if data is None:
                raise AssertionError(f"{folder}/{name} is not in the page's file system")
            with open(os.path.join(local, name), "wb") as out:
                out.write(data)


@contextlib.contextmanager
def opened(url, env=None, renderer="swiftshader"):
    """The page in a fresh headless Chromium that has no autoplay allowance:
    the page's sound starts only from the click, a user gesture."""
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        browser, http_base = cdp_run.start_browser(profile, renderer)
        try:
            session = cdp_run.Session(cdp_run.page_socket(http_base))
            cdp_run.open_page(session, url, [f"{k}={v}" for k, v in (env or {}).items()])
            yield Page(session)
        finally:
            browser.terminate()
            browser.wait(timeout=30)


def check_clean(page, allowed=()):
    unexpected = [e for e in page.errors if not any(a in e for a in allowed)]
    assert not unexpected, f"errors on the console: {unexpected}"
    assert not QuietHandler.failed, f"requests the server could not answer: {QuietHandler.failed}"


# ---- the checks ---------------------------------------------------------------

def check_capture(base, out, renderer):
    """Every 4th frame of a 2 fps stepped-clock capture: every golden frame."""
    env = {"NIGHTJAR_CAPTURE_DIR": "/capture", "NIGHTJAR_CAPTURE_FPS": str(GOLDEN_FPS),
           "NIGHTJAR_CAPTURE_EVERY": str(GOLDEN_EVERY)}
    with opened(base + "index.html", env=env, renderer=renderer) as page:
        page.click_to_start()
        final = page.wait_until_ended(1200)
        assert final["status"] == 0, f"the capture run ended with {final}"
        names = [n for n in cdp_run.pull_files(page.session, "/capture", out) if n.endswith(".png")]
        assert names, "the capture wrote no frame"
        print(f"page_test: {len(names)} frames in {out}")
        check_clean(page)


def music_offsets(page):
    """Play positions (s) of the page's OpenAL sources that are playing, and
    the audio context's state."""
    return json.loads(page.evaluate(
        "JSON.stringify((function(){var c=AL.currentCtx;if(!c)return null;var o=[];"
        "for(var id in c.sources){var s=c.sources[id];if(s.state===0x1012)o.push(AL.sourceTell(s));}"
        "return {state:c.audioCtx.state,offsets:o};})())"))


def check_sound(base, out, renderer):
    with opened(base + "index.html") as page:
        page.click_to_start()
        page.wait_for(lambda: (music_offsets(page) or {}).get("offsets"), 60, "no OpenAL source plays")
        first = music_offsets(page)
        page.pump(4)
        second = music_offsets(page)
        print(f"page_test: audio context {second['state']}, music at {first['offsets']} then {second['offsets']} s")
        assert second["state"] == "running", f"the audio context is {second['state']}"
        advanced = max(second["offsets"]) - max(first["offsets"])
        assert 2.0 <= advanced <= 8.0, f"the music moved {advanced:.2f} s in 4 s of wall time"
        check_clean(page)


# A file removed (-1) or cut to a length, the message the native build shows
# for it and its exit status (tests/demo/test_demo_failures.cpp): a fatal
# message ends with 3, the run-time error report with 4.
RUNTIME_ERROR = ('Runtime error found, please run this application with "-v" parameter, and send the '
                 '"debug.log" file for the authors.\n\nPlease read the *.nfo file(s) for the instructions.'
                 '\n\nThank you.')
DAMAGE = [
    ("3DData/part2.3dl", -1, "File (3DData/part2.3dl) not found.", 3),
    ("Data/demo21.ogg", 100, "Music not found.", 3),
    ("Data/demo21.msd", -1, RUNTIME_ERROR, 4),
]


def check_damaged(base, out, renderer):
    for path, length, message, status in DAMAGE:
        damage = (f"FS.unlink('/{path}')" if length < 0 else
                  f"FS.writeFile('/{path}', FS.readFile('/{path}').subarray(0, {length}))")
        with opened(base + "index.html") as page:
            page.wait_for(lambda: page.state() == "ready", 120, "the page never became ready to start")
            page.evaluate(damage)
            page.click_to_start()
            final = page.wait_until_ended(120)
            shown = ((final.get("message") or {}).get("text") or "").strip()
            print(f"page_test: {path} ({length}): status {final['status']}, message {shown!r}")
            assert shown == message, f"{path}: the page showed {shown!r}, the native build shows {message!r}"
            assert final["status"] == status, f"{path}: ended with status {final['status']}, natively {status}"
            visible = page.evaluate("(function(){var e=document.getElementById('message');"
                                    "return !!e && e.getClientRects().length > 0 && e.innerText;})()") or ""
            assert message.split("\n")[0] in visible, f"{path}: the message is not shown in the page ({visible!r})"
            # The program says it on standard error too, as natively.
            check_clean(page, allowed=(message.split("\n")[0], "Thank you.", "Please read the"))


def check_bmark(base, out, renderer):
    """The program's own summary (per-part average fps, 1 % lows, hitches)
    is printed to the console; it is kept in page_bmark.txt."""
    with opened(base + "index.html?-bmark") as page:
        page.click_to_start()
        final = page.wait_until_ended(600)
        assert final["status"] == 0, f"the -bmark run ended with {final}"
        page.pull("", ["benchmarkframes.csv", "benchmarkresult.txt"], out)
        check_clean(page)
    with open(os.path.join(out, "benchmarkframes.csv")) as frames:
        parts = {int(row["part"]) for row in csv.DictReader(frames)}
    assert sorted(parts) == list(range(1, 9)), f"the frame log covers parts {sorted(parts)}"
    start = next((i for i, line in enumerate(page.lines) if line.startswith("frame times")), None)
    assert start is not None, "the console shows no -bmark summary"
    summary = page.lines[start:start + 10]
    assert summary[-1].startswith("Overall"), f"the summary is cut short: {summary}"
    with open(os.path.join(out, "page_bmark.txt"), "w") as kept:
        kept.write("\n".join(summary) + "\n")


CHECKS = {"capture": check_capture, "sound": check_sound, "damaged": check_damaged, "bmark": check_bmark}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=sorted(CHECKS))
    parser.add_argument("--out", default=".")
    parser.add_argument("--renderer", choices=sorted(cdp_run.RENDERERS), default="swiftshader")
    args = parser.parse_args()
    package = os.environ.get("NIGHTJAR_WEB_PACKAGE", "")
    if not package:
        print("page_test: NIGHTJAR_WEB_PACKAGE names no web package; skipped")
        return SKIP
    if not os.path.isfile(os.path.join(package, "index.html")):
        print(f"page_test: {package}/index.html not found", file=sys.stderr)
        return 1
    with served(package) as base:
        try:
            CHECKS[args.check](base, os.path.abspath(args.out), args.renderer)
        except AssertionError as failure:
            print(f"page_test {args.check}: {failure}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
