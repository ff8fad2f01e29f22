#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `pictavor FILE.png` on a private virtual display with Tarnel running:
#   bench/pictavor_latency.sh BUILD_DIR [ROUNDS] [text|noise]
# The picture of each round is 1280x800: a page of text (a typical screenshot, tens of KB) or
# random noise (about 3 MB of PNG, the slow case). Prints, per round and as medians, the milliseconds from starting pictavor to the picture
# being offered on the clipboard, to the row being in the database, and to pictavor's exit.
# Needs the end-to-end test packages (scripts/deps.sh).
set -u
build=$(cd "${1:?usage: pictavor_latency.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-10}
kind=${3:-text}
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-pictavor-bench.XXXXXX")
"$here/../tests/e2e/display.sh" start "$state/display" >/dev/null || exit 1
trap '"$here/../tests/e2e/display.sh" stop "$state/display"; rm -rf "$state"' EXIT
"$here/../tests/e2e/with-display.sh" "$state/display" python3 - "$build" "$rounds" "$kind" <<'PY'
import os, sqlite3, statistics, subprocess, sys, threading, time

build, rounds, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
db = os.path.join(os.environ["XDG_DATA_HOME"], "TarnelNative", "memory.sqlite")
tarnel = subprocess.Popen([os.path.join(build, "tarnel")], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
sock = os.path.join(os.environ["XDG_RUNTIME_DIR"], "tarnel", "com.dovrane.tarnel.lite.pictavor.v1")
deadline = time.monotonic() + 30
while not os.path.exists(sock) and time.monotonic() < deadline:
    time.sleep(0.01)

def rows():
    with sqlite3.connect(db, timeout=3) as c:
        return c.execute("SELECT count(*) FROM clip").fetchone()[0]

def offers_png():
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                       capture_output=True, timeout=5)
    return b"image/png" in r.stdout

clip_ms, row_ms, exit_ms, polls = [], [], [], []
for i in range(rounds):
    png = os.path.join(os.environ["TARNEL_TEST_ROOT"], f"shot{i}.png")
    if kind == "noise":
        look = ["xc:", "+noise", "Random"]
    else:
        text = "\n".join(f"Dòng {n} của ảnh chụp số {i}: lịch phát hành, ghi chú, mã nguồn"
                         for n in range(24))
        look = ["xc:white", "-fill", "black", "-pointsize", "22", "-annotate", "+30+40", text]
    subprocess.run(["convert", "-size", "1280x800", *look, "-depth", "8", png], check=True)
    # Text on the clipboard first, so the picture's arrival can be seen.
    holder = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    holder.stdin.write(b"text"); holder.stdin.close()
    while offers_png():
        time.sleep(0.01)
    before = rows()
    start = time.monotonic()
    p = subprocess.Popen([os.path.join(build, "pictavor"), png])
    # The clipboard is asked through xclip, which takes a while to start; it is watched on a
    # thread of its own so the database and the exit are seen within a few milliseconds.
    seen = {}
    def watch_clipboard():
        while "clip" not in seen and time.monotonic() - start < 30:
            asked = time.monotonic()
            if offers_png(): seen["clip"] = time.monotonic()
            polls.append((time.monotonic() - asked) * 1000)
    watcher = threading.Thread(target=watch_clipboard)
    watcher.start()
    row = done = None
    while (row is None or done is None) and time.monotonic() - start < 30:
        now = time.monotonic()
        if done is None and p.poll() is not None: done = now
        if row is None and rows() > before: row = now
        time.sleep(0.002)
    watcher.join()
    clip = seen.get("clip")
    holder.kill(); holder.wait()
    ms = lambda t: (t - start) * 1000 if t else float("nan")
    clip_ms.append(ms(clip)); row_ms.append(ms(row)); exit_ms.append(ms(done))
    print(f"round {i + 1}: clipboard {clip_ms[-1]:.0f} ms, row {row_ms[-1]:.0f} ms, "
          f"exit {exit_ms[-1]:.0f} ms, PNG {os.path.getsize(png) // 1024} KiB")
print(f"median of {rounds}: clipboard {statistics.median(clip_ms):.0f} ms, "
      f"row saved {statistics.median(row_ms):.0f} ms, pictavor exit {statistics.median(exit_ms):.0f} ms")
print(f"one clipboard poll (xclip) takes {statistics.median(polls):.0f} ms (median), "
      "so the clipboard column is late by up to that much")
tarnel.terminate(); tarnel.wait()
PY
