#!/usr/bin/env python3
"""Opens the pages that --html writes in headless Chromium, from file:// as a
user would: the demo's (with GIFs, and with BMP series instead), one of objects
whose names are markup and script, and a listing of thousands of objects. In
each it checks that the browser reports no error and no blocked load, that
every row stands in file order with its texts as the file holds them, that
every picture decodes at the size its file states, that every sound plays as
long as its WAV lasts, that the filter shows exactly the rows whose id, kind
or name hold the query, that rows come in slices as the page scrolls, and that
nothing from a name ran or became markup."""

import json
import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

SKIP = 77
SLICE = 300

# Records, before any script of the page runs, every call that a script from
# a name could make and every load the page's policy blocks.
WATCH = """
window.__ran = [];
for (const name of ["alert", "confirm", "prompt"]) window[name] = (...args) => window.__ran.push([name, ...args]);
window.__blocked = [];
document.addEventListener("securitypolicyviolation",
    e => window.__blocked.push(e.violatedDirective + " " + e.blockedURI));
"""

PICTURES = """(async () => {
  const found = [];
  for (const image of document.querySelectorAll("#rows img")) {
    image.loading = "eager";
    try { await image.decode(); } catch (e) {}
    found.push([image.closest("tr").dataset.id, decodeURIComponent(image.getAttribute("src")),
                image.naturalWidth, image.naturalHeight]);
  }
  return found;
})()"""

SOUNDS = """(async () => {
  const found = [];
  for (const player of document.querySelectorAll("#rows audio")) {
    const preload = player.getAttribute("preload");
    player.preload = "metadata";
    const ready = new Promise((resolve, reject) => {
      player.onloadedmetadata = resolve;
      player.onerror = () => reject(new Error("cannot load " + player.src));
    });
    player.load();
    await ready;
    found.push([player.closest("tr").dataset.id, decodeURIComponent(player.getAttribute("src")), player.duration,
                player.controls, preload]);
  }
  return found;
})()"""

ROWS = """Array.from(document.querySelectorAll("#rows tr"), row =>
  Array.from(row.cells, cell => cell.firstChild && cell.firstChild.nodeType === 3 ? cell.firstChild.data : ""))"""


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(command, cwd):
    return subprocess.run(command, check=True, capture_output=True, cwd=cwd)


def bmp_size(path):
    with open(path, "rb") as f:
        head = f.read(26)
    check(head[:2] == b"BM", f"{path} is not a BMP")
    width, height = struct.unpack_from("<ii", head, 18)
    return width, abs(height)


def gif_size(path):
    with open(path, "rb") as f:
        head = f.read(10)
    check(head[:6] == b"GIF89a", f"{path} is not a GIF")
    return struct.unpack_from("<HH", head, 6)


def wav_seconds(path):
    with wave.open(path) as sound:
        return sound.getnframes() / sound.getframerate()


def manifest_rows(folder, base):
    """The manifest's objects then its orphans, as the page should show them."""
    with open(os.path.join(folder, base + "-objects.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    rows = []
    for entry in manifest["objects"]:
        rows.append(entry)
    for entry in manifest["orphans"]:
        rows.append(dict(entry, kind="no object", name="", fileName=""))
    return rows


def open_page(chromium, path):
    page = browser.Browser(chromium)
    for domain in ("Page", "Runtime", "Log"):
        page.call(domain + ".enable")
    page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH)
    page.call("Page.navigate", url=pathlib.Path(path).resolve().as_uri())
    page.wait_for("Page.loadEventFired")
    return page


def problems(page):
    """What the browser reported against the page: errors on the console,
    exceptions, log entries of level error or warning, dialogs, blocked loads."""
    page.evaluate("1")  # lets events that are under way arrive
    found = []
    for event in page.events:
        method, params = event["method"], event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "warning", "assert"):
            found.append(f"console {params['type']}: {params['args']}")
        elif method == "Runtime.exceptionThrown":
            found.append(f"exception: {params['exceptionDetails']}")
        elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
            found.append(f"log: {params['entry']['text']}")
        elif method == "Page.javascriptDialogOpening":
            found.append(f"dialog: {params['message']}")
    blocked = page.evaluate("window.__blocked")
    found.extend("blocked by the policy: " + b for b in blocked)
    ran = page.evaluate("window.__ran")
    found.extend(f"script from the file ran: {call}" for call in ran)
    return found


def expected_filter(rows, query):
    query = query.strip().lower()
    return [str(r["id"]) for r in rows
            if not query or query in str(r["id"]) or query in r["kind"].lower() or query in r["name"].lower()]


def filtered_ids(page, query):
    return page.evaluate(f"""(() => {{
      const box = document.getElementById("filter");
      box.value = {json.dumps(query)};
      box.dispatchEvent(new Event("input"));
      return Array.from(document.querySelectorAll("#rows tr"), row => row.dataset.id);
    }})()""")


def check_page(chromium, folder, base, queries):
    """Every check of one written page against the files beside it and the manifest of the same run."""
    expected = manifest_rows(folder, base)
    page = open_page(chromium, os.path.join(folder, base + "-index.html"))
    try:
        shown = page.evaluate(ROWS)
        check(len(shown) == len(expected), f"{base}: {len(shown)} rows shown, the file has {len(expected)}")
        for cells, entry in zip(shown, expected):
            # ID, kind, name, stored file, chunks, bytes: as the file holds them.
            wanted = [str(entry["id"]), entry["kind"], entry["name"], entry["fileName"], str(entry["dataChunks"]),
                      str(entry["mediaBytes"])]
            check(cells[:6] == wanted, f"{base}: row {cells[:6]} where the manifest says {wanted}")
            if "skipped" in entry:
                why = page.evaluate(f"""document.querySelector('#rows tr[data-id="{entry["id"]}"] .note').textContent""")
                check(why == entry["skipped"], f"{base}: object {entry['id']} says {why!r}, not {entry['skipped']!r}")

        pictures = page.evaluate(PICTURES)
        wanted_pictures = []
        for entry in expected:
            outputs = entry.get("outputs", [])
            if entry["kind"] in ("FLC animation", "phoneme animation") and outputs:
                gifs = [o for o in outputs if o.endswith(".gif")]
                wanted_pictures.append((str(entry["id"]), gifs[0] if gifs else outputs[0]))
            else:
                wanted_pictures.extend((str(entry["id"]), o) for o in outputs if o.endswith(".bmp"))
        check([(p[0], p[1]) for p in pictures] == wanted_pictures,
              f"{base}: pictures {pictures}, expected {wanted_pictures}")
        for object_id, name, width, height in pictures:
            path = os.path.join(folder, name)
            size = gif_size(path) if name.endswith(".gif") else bmp_size(path)
            check(width > 0 and (width, height) == tuple(size),
                  f"{base}: {name} decodes as {width}x{height}, its file says {size[0]}x{size[1]}")

        sounds = page.evaluate(SOUNDS)
        wanted_sounds = [(str(e["id"]), o) for e in expected for o in e.get("outputs", []) if o.endswith(".wav")]
        check([(s[0], s[1]) for s in sounds] == wanted_sounds, f"{base}: players {sounds}, expected {wanted_sounds}")
        for object_id, name, duration, controls, preload in sounds:
            seconds = wav_seconds(os.path.join(folder, name))
            # The browser keeps durations in microseconds.
            check(abs(duration - seconds) < 2e-6, f"{base}: {name} plays {duration} s, the WAV holds {seconds} s")
            check(controls and preload == "none", f"{base}: {name}'s player has controls={controls}, preload={preload}")

        for query in queries:
            got = filtered_ids(page, query)
            check(got == expected_filter(expected, query)[:SLICE],
                  f"{base}: filter {query!r} shows {got}, expected {expected_filter(expected, query)[:SLICE]}")

        found = problems(page)
        check(not found, f"{base}: " + "; ".join(found))
        return page.evaluate("document.getElementById(\"objects\").outerHTML")
    finally:
        page.close()


def check_slices(chromium, folder, base, count):
    """A listing of `count` objects: a slice at first, the rest as the end of the table comes into view."""
    page = open_page(chromium, os.path.join(folder, base + "-index.html"))
    try:
        start = time.monotonic()
        rows = page.evaluate('document.querySelectorAll("#rows tr").length')
        check(rows == SLICE, f"{base}: {rows} rows at first, not one slice of {SLICE}")
        seen = rows
        for _ in range(count // SLICE + 5):
            page.evaluate("window.scrollTo(0, document.body.scrollHeight)")
            page.evaluate("new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))")
            seen = page.evaluate('document.querySelectorAll("#rows tr").length')
            if seen == count:
                break
        check(seen == count, f"{base}: {seen} of {count} rows after scrolling to the end")
        check(time.monotonic() - start < 60, f"{base}: scrolling through took over a minute")
        check(page.evaluate('document.getElementById("more").textContent') == "",
              f"{base}: the end of the table still says more rows follow")
        # A filter starts again with one slice of the rows it keeps.
        kept = filtered_ids(page, "sound")
        check(len(kept) == SLICE, f"{base}: the filter shows {len(kept)} rows at first, not {SLICE}")
        found = problems(page)
        check(not found, f"{base}: " + "; ".join(found))
    finally:
        page.close()


def main():
    tarnex, sample = sys.argv[1], sys.argv[2]
    chromium = browser.find_chromium()
    if chromium is None:
        if os.environ.get("CI"):
            print("Chromium is missing (tools/setup.sh installs it); CI runs every check", file=sys.stderr)
            return 1
        print("SKIPPED: Chromium is not installed (tools/setup.sh installs Debian's chromium)")
        return SKIP

    with tempfile.TemporaryDirectory() as work:
        run([sample, "demo", "demo.si"], work)
        run([sample, "hostile", "hostile.si"], work)
        run([sample, "objects", "2000", "many.si"], work)
        os.mkdir(os.path.join(work, "gif"))
        os.mkdir(os.path.join(work, "series"))
        os.mkdir(os.path.join(work, "listed"))
        run([tarnex, "demo.si", "-o", "gif/demo", "--html", "--manifest", "--gif", "--raw"], work)
        run([tarnex, "demo.si", "-o", "series/demo", "--html", "--manifest", "--enable_partial_flc",
             "--enable_partial_phoneme", "--names", "--nosmacker"], work)
        run([tarnex, "hostile.si", "--html", "--manifest"], work)
        run([tarnex, "many.si", "-o", "listed/many", "--html", "--list"], work)

        queries = ["scene", "SOUND", "1", "12", " still ", "zzz", ""]
        check_page(chromium, os.path.join(work, "gif"), "demo", queries)
        check_page(chromium, os.path.join(work, "series"), "demo", queries)
        markup = check_page(chromium, work, "hostile.si", ["<", "alert(1)", "caf\u00e9", "<b>", ""])
        # The names stay text: no element that a name spells is in the page.
        for tag in ("<svg", "<iframe", "<b>", "<style", "onerror=\"", "<script"):
            check(tag not in markup, f"hostile.si: the page holds {tag!r} as markup")
        check_slices(chromium, os.path.join(work, "listed"), "many", 2000)
    print("every page checked in", chromium)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
