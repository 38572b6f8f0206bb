#!/usr/bin/python3
"""Opens a page in headless Chromium and follows it through the DevTools
protocol: prints every console message and uncaught exception as it comes,
waits (in real time) for a console line containing --expect, and can save a
screenshot of the page. Exit status 0 when the expected line came and no
error did, 1 otherwise.

The page waits for a click before the program starts (window.nightjarPage
.state 'ready'); --click gives it one, a real mouse click through the
protocol, so the program starts inside a user gesture as it would for a
person (the browser runs without an autoplay exception). --before-click runs
a script first (to change the page's file system, for example); --report
prints what an expression gives at the end.

Usage: cdp_run.py [--expect TEXT] [--seconds N] [--shot FILE] [--click] [--before-click JS]...
                  [--report JS]... <url>
"""
import argparse
import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import time

import websocket  # python3-websocket

CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--window-size=800,600", "--remote-debugging-port=0",
    "--no-first-run", "--no-default-browser-check",
]
# Where WebGL draws: SwiftShader (in Chromium, needs no display), or the
# system's Mesa (llvmpipe, the native build's rasteriser) through ANGLE's GL
# back end, which needs an X display (Xvfb) even for a headless browser.
RENDERERS = {
    "swiftshader": ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
    "mesa": ["--use-angle=gl", "--ignore-gpu-blocklist"],
}


def start_browser(profile, renderer="swiftshader"):
    browser = subprocess.Popen(["chromium", *CHROMIUM_FLAGS, *RENDERERS[renderer], f"--user-data-dir={profile}",
                                "about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    # Chromium names its DevTools address on stderr; the page's own socket
    # is listed by the HTTP side of the same port.
    for line in browser.stderr:
        found = re.search(r"DevTools listening on (ws://[^/]+)/", line)
        if found:
            return browser, found.group(1).replace("ws://", "http://")
    raise RuntimeError("chromium did not open its DevTools port")


def page_socket(http_base):
    import urllib.request
    for _ in range(50):
        targets = json.load(urllib.request.urlopen(http_base + "/json"))
        pages = [t for t in targets if t.get("type") == "page"]
        if pages:
            return websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=1)
        time.sleep(0.1)
    raise RuntimeError("chromium opened no page")


class Session:
    def __init__(self, ws):
        self.ws, self.next_id, self.events = ws, 0, []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = self.receive(timeout=30)
            if message is not None and message.get("id") == self.next_id:
                return message.get("result", {})

    def receive(self, timeout):
        self.ws.settimeout(timeout)
        try:
            message = json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            return None
        if "method" in message:
            self.events.append(message)
        return message


def describe(event):
    """A console line or an exception as text, with whether it is an error."""
    params = event["params"]
    if event["method"] == "Runtime.consoleAPICalled":
        text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
        return text, params["type"] in ("error", "assert")
    if event["method"] == "Runtime.exceptionThrown":
        details = params["exceptionDetails"]
        thrown = details.get("exception", {})
        text = thrown.get("description") or str(thrown.get("value", "")) or details.get("text", "")
        where = f' ({details.get("url", "")}:{details.get("lineNumber", 0) + 1})'
        return "uncaught: " + text + where, True
    if event["method"] == "Log.entryAdded":
        entry = params["entry"]
        if "favicon.ico" in entry.get("url", ""):
            return None, False
        return f"[{entry['source']}] {entry['text']}", entry["level"] == "error"
    return None, False


def save_canvas(session, path):
    """The canvas's own pixels at its own size (the page keeps its drawing
    buffer), whatever part of it the window shows."""
    answer = session.call("Runtime.evaluate", returnByValue=True,
                          expression="document.getElementById('canvas').toDataURL('image/png')")
    url = answer.get("result", {}).get("value", "")
    with open(path, "wb") as out:
        out.write(base64.b64decode(url.split(",", 1)[1]))


def env_script(pairs):
    """A script that runs before the page's own: whatever Module object the
    page makes gets a preRun step that puts NAME=VALUE pairs into the
    program's environment (emscripten's ENV)."""
    env = json.dumps(dict(pair.split("=", 1) for pair in pairs))
    return ("(function(){var m;Object.defineProperty(window,'Module',{configurable:true,"
            "get:function(){return m;},set:function(v){v.preRun=[].concat(v.preRun||[],"
            "[function(){Object.assign(ENV," + env + ");}]);m=v;}});})();")


def evaluate(session, expression):
    answer = session.call("Runtime.evaluate", returnByValue=True, expression=expression)
    return answer.get("result", {}).get("value")


def read_file(session, path):
    """A file of the page's file system, or None when it is not there."""
    data = evaluate(session, "(function(p){if(!FS.analyzePath(p).exists)return null;var b=FS.readFile(p),s='';"
                             "for(var i=0;i<b.length;i+=32768)s+=String.fromCharCode.apply(null,"
                             "b.subarray(i,i+32768));return btoa(s);})(%s)" % json.dumps(path))
    return None if data is None else base64.b64decode(data)


def pull_files(session, folder, local):
    """Copies the files of a folder of the page's file system (the frames a
    capture wrote) to a local folder, one file an answer."""
    names = evaluate(session, "FS.readdir(%s).filter(function(n){return n[0]!=='.';})" % json.dumps(folder)) or []
    os.makedirs(local, exist_ok=True)
    for name in names:
        with open(os.path.join(local, name), "wb") as out:
            out.write(read_file(session, folder + "/" + name))
    print(f"cdp_run: {len(names)} file(s) from {folder} in {local}", file=sys.stderr)
    return names


def open_page(session, url, env=()):
    """Follows the page's console and navigates to URL, with NAME=VALUE
    pairs for the program's environment."""
    for domain in ("Runtime", "Log", "Page"):
        session.call(domain + ".enable")
    if env:
        session.call("Page.addScriptToEvaluateOnNewDocument", source=env_script(env))
    session.call("Page.navigate", url=url)


def drain(session):
    """The console lines and exceptions that have come, printed as they are
    taken: (text, whether it is an error)."""
    while session.events:
        text, is_error = describe(session.events.pop(0))
        if text is not None:
            print(text, flush=True)
            yield text, is_error


def program_ended(session):
    return bool(evaluate(session, "window.nightjarPage ? nightjarPage.state === 'ended' : "
                                  "(typeof runtimeExited !== 'undefined' && runtimeExited) || "
                                  "(typeof ABORT !== 'undefined' && ABORT)"))


def page_ready(session):
    return bool(evaluate(session, "!!window.nightjarPage && nightjarPage.state === 'ready'"))


def click(session, x=400, y=300):
    """A left click at (x, y) of the window, pressed and released as a
    mouse would: the page sees a trusted click, a user gesture."""
    for kind in ("mousePressed", "mouseReleased"):
        session.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--expect", default="")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--shot", default="")
    parser.add_argument("--canvas", default="")
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("--pull", default="")
    parser.add_argument("--pull-to", default="")
    parser.add_argument("--until-exit", action="store_true")
    parser.add_argument("--click", action="store_true")
    parser.add_argument("--before-click", action="append", default=[])
    parser.add_argument("--report", action="append", default=[])
    parser.add_argument("url")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        browser, http_base = start_browser(profile)
        try:
            session = Session(page_socket(http_base))
            open_page(session, args.url, args.env)
            seen, errors, clicked = False, 0, not args.click
            deadline = time.monotonic() + args.seconds
            while time.monotonic() < deadline and not (seen and args.expect):
                session.receive(timeout=0.5)
                if not clicked and page_ready(session):
                    for script in args.before_click:
                        evaluate(session, script)
                    click(session)
                    clicked = True
                for text, is_error in drain(session):
                    errors += is_error
                    seen = seen or (args.expect != "" and args.expect in text)
                if args.until_exit and program_ended(session):
                    break
            for expression in args.report:
                value = evaluate(session, "JSON.stringify(%s)" % expression)
                print(f"cdp_run: {expression} = {value}", flush=True)
            if args.shot:
                shot = session.call("Page.captureScreenshot", format="png")
                with open(args.shot, "wb") as out:
                    out.write(base64.b64decode(shot["data"]))
            if args.canvas:
                save_canvas(session, args.canvas)
            if args.pull:
                pull_files(session, args.pull, args.pull_to)
        finally:
            browser.terminate()
            browser.wait(timeout=30)
    if errors:
        print(f"cdp_run: {errors} error(s) on the console", file=sys.stderr)
    if args.expect and not seen:
        print(f'cdp_run: the console never showed "{args.expect}" in {args.seconds:g} s', file=sys.stderr)
    return 1 if errors or (args.expect and not seen) else 0


if __name__ == "__main__":
    sys.exit(main())
