#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The running application on a private virtual display (Xvfb, openbox, trayer), measured by
# bench/live_probe and compared with bare floors built from the same libraries, alternated
# round by round so both see the same load:
#   bench/live_side_by_side.sh BUILD_DIR [ROUNDS]      (default 10 rounds, a few minutes)
# Per round: launch to a viewable tray icon (floor: bench/bare_tray); the panel's first and
# three warm openings after Super+Shift+V, to mapped and to first paint (floor:
# bench/bare_hotkey_window), each program left to go idle after its start first, as a user
# does not open the panel within its first second; the first opening after the panel's views
# were released (9 s after it hid); Super+Alt+C with an xterm in front, to the row committed, for a
# 200-character Vietnamese text and a 2 MB PNG (floor: `xclip -o` of the same content);
# typing into the search field over 120 items, to the list repainted. Then, once, the memory:
# 5 s idle after launch, 1 s and 10 s after one panel opening, and 10 s after ten picture
# saves.
# Prints a table: median and 95th percentile of Tarnel and of its floor, and their ratio
# (the difference for the text save). Needs the end-to-end test packages (scripts/deps.sh).
#
#   bench/live_side_by_side.sh BUILD_DIR ROUNDS saves [OTHER_BUILD_DIR]
# The saves alone, each round a fresh process on a fresh history of 40 text items (and, with
# OTHER_BUILD_DIR, a fresh process of that build too, alternated round by round): settled after
# launch, a first save of a 200-character text, then ten saves of 1920 × 1080 screenshot-like
# PNGs (the first of the process and nine warm ones), each against `xclip -o` of the same
# content; the memory idle after launch and after the ten saves with the panel never opened;
# then the panel shown once and released, and ten more picture saves. A save whose row does not
# come within 30 s is counted as lost (and looked for again 10 s later) instead of stopping.
# Never touches the real home: HOME and the XDG folders are temporary.
set -u
build=$(cd "${1:?usage: live_side_by_side.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-10}
mode=${3:-all}
other=""
if [ -n "${4:-}" ]; then other=$(cd "$4" && pwd) || exit 1; fi
here=$(cd "$(dirname "$0")" && pwd)
for program in tarnel bench/live_probe bench/bare_tray bench/bare_hotkey_window tests/e2e/panel_fill; do
  [ -x "$build/$program" ] || { echo "missing $build/$program (build it first)" >&2; exit 1; }
done
if [ -n "$other" ] && [ ! -x "$other/tarnel" ]; then echo "missing $other/tarnel" >&2; exit 1; fi
state=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-live-bench.XXXXXX")
"$here/../tests/e2e/display.sh" start "$state/display" >/dev/null || exit 1
trap '"$here/../tests/e2e/display.sh" stop "$state/display"; rm -rf "$state"' EXIT
"$here/../tests/e2e/with-display.sh" "$state/display" \
  dbus-run-session -- python3 - "$build" "$rounds" "$mode" "$other" <<'PY'
import ctypes, math, os, signal, statistics, subprocess, sys, time

build, rounds, mode, other = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
root = os.environ["TARNEL_TEST_ROOT"]
probe = os.path.join(build, "bench", "live_probe")
db = os.path.join(os.environ["XDG_DATA_HOME"], "TarnelNative", "memory.sqlite")
# Programs started through the probe outlive it; as their subreaper this script waits for them.
ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
started = []

def fail(why):
    print(f"live benchmark stopped: {why}", file=sys.stderr)
    for pid in started: stop(pid)
    sys.exit(1)

def probe_line(*args):
    r = subprocess.run([probe, *args], capture_output=True, text=True, timeout=120)
    if r.returncode != 0: fail(f"live_probe {' '.join(args)}: {r.stderr.strip()}")
    return r.stdout.strip()

def fields(line):
    return {k: float(v) for k, v in (part.split("=") for part in line.split())}

def stop(pid):
    try: os.kill(pid, signal.SIGTERM)
    except ProcessLookupError: return
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            if os.waitpid(pid, os.WNOHANG)[0] == pid: break
        except ChildProcessError: break
        time.sleep(0.01)
    else:
        os.kill(pid, signal.SIGKILL); os.waitpid(pid, 0)
    if pid in started: started.remove(pid)

def wait_until(what, check, seconds=30):
    deadline = time.monotonic() + seconds
    while not check():
        if time.monotonic() > deadline: fail(f"{what} within {seconds} s")
        time.sleep(0.01)

def launched(pid):  # the launch is over once the history file is open
    try: return any(os.readlink(f"/proc/{pid}/fd/{fd}").endswith("/TarnelNative/memory.sqlite")
                    for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError: return False

def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields_after_name = f.read().rsplit(")", 1)[1].split()
    return int(fields_after_name[11]) + int(fields_after_name[12])  # utime + stime

def settle(pid):
    # A user opens the panel a while after the program started, not within its first
    # milliseconds: a second, and then until the process has used no CPU for 300 ms, so
    # whatever it does in its idle time after launch is over on both sides.
    time.sleep(1)
    last, quiet_since, deadline = cpu_ticks(pid), time.monotonic(), time.monotonic() + 20
    while time.monotonic() - quiet_since < 0.3:
        if time.monotonic() > deadline: fail("the process never went idle after launch")
        time.sleep(0.05)
        now = cpu_ticks(pid)
        if now != last: last, quiet_since = now, time.monotonic()

# An xterm to be in front when a shortcut is pressed, as another application would be.
term = subprocess.Popen(["xterm", "-title", "tarnel-live-term", "-e", "sh", "-c", "while :; do sleep 60; done"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def term_window():
    r = subprocess.run(["xdotool", "search", "--name", "^tarnel-live-term$"], capture_output=True, text=True)
    return r.stdout.split()[0] if r.returncode == 0 and r.stdout.split() else None
wait_until("no xterm", term_window)
term_id = term_window()
def front():
    subprocess.run(["xdotool", "windowactivate", "--sync", term_id], capture_output=True, timeout=10)

# A history of 120 items, for the launch, the panel and the search.
os.makedirs(os.path.dirname(db), mode=0o700, exist_ok=True)
titles = [f"Ghi chú số {i} · lịch họp nhóm {i * 7 % 13}, việc cần làm" for i in range(120)]
def fill_history(count):
    for stale in (db, db + "-journal"):
        if os.path.exists(stale): os.remove(stale)
    subprocess.run([os.path.join(build, "tests", "e2e", "panel_fill"), db, *titles[:count]], check=True)
fill_history(120)

# The contents: a 200-character Vietnamese text per round, and per save a 1920 × 1080 picture
# such as a screenshot is (a dark title bar, a side bar, lines of text, a photograph of
# 1200 × 700 in the page), about 2 MB as PNG.
prose = ("Biên bản cuộc họp ngày thứ Hai: nhóm thống nhất lịch phát hành, người phụ trách "
         "kiểm thử giao diện tiếng Việt, đường dẫn tài liệu và những việc còn dở dang. ") * 3
def text_file(n):
    path = os.path.join(root, f"text{n}.txt")
    with open(path, "w", encoding="utf-8") as f: f.write(f"Lần {n}. {prose}"[:200])
    return path
font = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"
def screenshot(n, path):
    lines = []
    for i, line in enumerate([f"Biên bản cuộc họp số {n} · lịch phát hành", prose[:90], prose[90:180],
                              "Người phụ trách kiểm thử giao diện tiếng Việt"]):
        lines += ["-annotate", f"+340+{80 + 30 * i}", line]
    side = []
    for i, line in enumerate(["Thư mục", "Tài liệu", "Ảnh chụp", "Tải xuống", "Nhạc"]):
        side += ["-annotate", f"+24+{100 + 32 * i}", line]
    subprocess.run(["convert", "-size", "1920x1080", "xc:#f3f3f3",
                    "(", "-size", "1920x40", "xc:#2b2b2b", ")", "-geometry", "+0+0", "-composite",
                    "(", "-size", "300x1040", "xc:#e8e8ec", ")", "-geometry", "+0+40", "-composite",
                    "(", "-seed", str(n + 1), "-size", "1200x700", "plasma:steelblue-orange",
                    "-attenuate", "0.4", "+noise", "Gaussian", ")", "-geometry", "+420+220", "-composite",
                    "-font", font, "-fill", "#333333", "-pointsize", "18", *lines, *side,
                    "-depth", "8", path], check=True)
picture_count = 20 if mode == "saves" else rounds + 10
pictures = []
for n in range(picture_count):
    path = os.path.join(root, f"picture{n}.png")
    screenshot(n, path)
    pictures.append(path)

owner = None
def own(mime, path):
    global owner
    new = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", mime, "-i", path],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    def offered():
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                           capture_output=True, text=True, timeout=5)
        return mime in r.stdout.split()
    if owner: owner.kill(); owner.wait()
    owner = new
    wait_until(f"{mime} not offered", offered, 10)

results = {}
def add(name, value): results.setdefault(name, []).append(value)

def launch(command, kind):
    f = fields(probe_line("launch", "--log", os.path.join(root, f"{kind}.log"), "--", *command))
    pid = int(f["pid"]); started.append(pid)
    add(f"launch/{kind}", f["tray_ms"])
    return pid

def panel_rounds(pid, title, kind):
    for opening in range(4):
        front()
        f = fields(probe_line("panel", "--title", title, "--pid", str(pid), "--close"))
        which = "first" if opening == 0 else "warm"
        add(f"panel {which} mapped/{kind}", f["mapped_ms"])
        add(f"panel {which} painted/{kind}", f["paint_ms"])

def floor_side():
    stop(launch([os.path.join(build, "bench", "bare_tray")], "floor"))
    window = subprocess.Popen([os.path.join(build, "bench", "bare_hotkey_window")],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    started.append(window.pid)
    if window.stdout.readline().strip() != "ready": fail("the floor window could not grab Super+Shift+V")
    settle(window.pid)
    panel_rounds(window.pid, "Tarnel floor", "floor")
    stop(window.pid)

def tarnel_side(n):
    pid = launch([os.path.join(build, "tarnel")], "tarnel")
    wait_until("Tarnel did not open its history", lambda: launched(pid))
    settle(pid)
    panel_rounds(pid, "Tarnel", "tarnel")
    # Typing into the search field over the history.
    front()
    probe_line("panel", "--title", "Tarnel", "--pid", str(pid))
    for line in probe_line("type", "--title", "Tarnel", "h", "BackSpace", "1", "BackSpace").splitlines():
        add("typing to list repainted/tarnel", fields(line.split(None, 1)[1])["ms"])
    probe_line("close", "--title", "Tarnel")
    closed = time.monotonic()
    # The saves, each against the bare transfer of the same content.
    for mime, path, name in (("UTF8_STRING", text_file(n), "save text 200 chars"),
                             ("image/png", pictures[n], "save PNG 2 MB")):
        own(mime, path)
        for side in (("tarnel", "floor") if n % 2 else ("floor", "tarnel")):
            if side == "floor":
                f = fields(probe_line("run", "--", "xclip", "-o", "-selection", "clipboard", "-t", mime))
                if f["status"] != 0: fail("xclip could not read the clipboard")
                add(f"{name}/floor", f["run_ms"])
            else:
                front()
                f = fields(probe_line("save", "--db", db))
                if f["kind"] != (1 if mime == "UTF8_STRING" else 3): fail(f"saved as kind {f['kind']}")
                add(f"{name}/tarnel", f["save_ms"])
    # The first opening after the panel's views were released, 8 s after it hid.
    time.sleep(max(0.0, closed + 9 - time.monotonic()))
    front()
    f = fields(probe_line("panel", "--title", "Tarnel", "--pid", str(pid), "--close"))
    add("panel released mapped/tarnel", f["mapped_ms"])
    add("panel released painted/tarnel", f["paint_ms"])
    stop(pid)

def memory(pid):
    with open(f"/proc/{pid}/status") as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
    with open(f"/proc/{pid}/smaps_rollup") as f:
        pss = next(int(l.split()[1]) for l in f if l.startswith("Pss_Anon:"))
    return rss / 1024, pss / 1024

def p95(values):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(0.95 * len(ordered)) - 1)]

if mode == "saves":
    sides = [("branch", build)] + ([("other", other)] if other else [])
    lost = {name: [] for name, _ in sides}
    def try_save():
        r = subprocess.run([probe, "save", "--db", db], capture_output=True, text=True, timeout=120)
        if r.returncode != 0: return None, r.stderr.strip()
        return fields(r.stdout.strip()), ""
    def newest_id():
        r = subprocess.run(["python3", "-c", "import sqlite3,sys; c=sqlite3.connect('file:'+sys.argv[1]+'?mode=ro', uri=True, timeout=5);"
                            "print(c.execute('select coalesce(max(id),0) from clip').fetchone()[0])", db],
                           capture_output=True, text=True)
        return int(r.stdout.strip() or 0)
    def timed_save(name, side, pid, n, what, mime, path, first_floor):
        own(mime, path)
        order = ("tarnel", "floor") if (n + first_floor) % 2 else ("floor", "tarnel")
        for who in order:
            if who == "floor":
                f = fields(probe_line("run", "--", "xclip", "-o", "-selection", "clipboard", "-t", mime))
                if f["status"] != 0: fail("xclip could not read the clipboard")
                add(f"{what}/floor", f["run_ms"])
            else:
                front()
                before = newest_id()
                f, why = try_save()
                if f is None:
                    time.sleep(10)
                    late = newest_id() > before
                    alive = os.path.exists(f"/proc/{pid}")
                    lost[name].append(f"round {n + 1}, {what}: {why}; row {'came later' if late else 'never came'}, "
                                      f"Tarnel {'alive' if alive else 'gone'}")
                    print(f"LOST {name} round {n + 1} {what}: {why} (late row: {late})", file=sys.stderr)
                    continue
                add(f"{what}/{name}", f["save_ms"])
    def saves_side(name, where, n):
        fill_history(40)
        f = fields(probe_line("launch", "--log", os.path.join(root, f"{name}.log"), "--", os.path.join(where, "tarnel")))
        pid = int(f["pid"]); started.append(pid)
        add(f"launch/{name}", f["tray_ms"])
        wait_until("Tarnel did not open its history", lambda: launched(pid))
        settle(pid)
        add(f"mem idle/{name}", memory(pid))
        timed_save(name, "text", pid, n, "save text 200 chars", "UTF8_STRING", text_file(n), 0)
        for i in range(10):
            timed_save(name, "png", pid, n, "save PNG first" if i == 0 else "save PNG warm", "image/png", pictures[i], i)
        settle(pid); time.sleep(1)
        add(f"mem ten saves/{name}", memory(pid))
        front()
        probe_line("panel", "--title", "Tarnel", "--pid", str(pid), "--close")
        time.sleep(9)  # the panel's views are released 8 s after it hides
        add(f"mem panel released/{name}", memory(pid))
        for i in range(10, 20):
            timed_save(name, "png", pid, n, "save PNG after panel", "image/png", pictures[i], i)
        settle(pid); time.sleep(1)
        add(f"mem ten saves after panel/{name}", memory(pid))
        stop(pid)
    load_before = os.getloadavg()
    began = time.monotonic()
    for n in range(rounds):
        order = sides if n % 2 == 0 else list(reversed(sides))
        for name, where in order: saves_side(name, where, n)
        print(f"round {n + 1} of {rounds} done", file=sys.stderr)
    if owner: owner.kill(); owner.wait()
    term.terminate(); term.wait()
    labels = {"branch": build, "other": other}
    print(f"{rounds} rounds ({rounds} fresh processes per build) in {time.monotonic() - began:.0f} s on "
          f"{os.cpu_count()} cores, load average {load_before[0]:.2f} before and {os.getloadavg()[0]:.2f} after")
    for name, _ in sides: print(f"{name}: {labels[name]}")
    print()
    print("| Save (ms) | Build | median | p95 | floor median | floor p95 | ratio to floor (median, p95) |")
    print("|---|---|---|---|---|---|---|")
    for what in ("save text 200 chars", "save PNG first", "save PNG warm", "save PNG after panel"):
        fl = results.get(f"{what}/floor", [])
        for name, _ in sides:
            t = results.get(f"{what}/{name}", [])
            if not t or not fl: continue
            tm, tp, fm, fp = statistics.median(t), p95(t), statistics.median(fl), p95(fl)
            compare = (f"+{tm - fm:.1f} ms, +{tp - fp:.1f} ms" if what.startswith("save text")
                       else f"{tm / fm:.2f}×, {tp / fp:.2f}×")
            print(f"| {what} (n={len(t)}) | {name} | {tm:.1f} | {tp:.1f} | {fm:.1f} | {fp:.1f} | {compare} |")
    print()
    print("| Memory (MiB, median over processes) | Build | VmRSS | Pss_Anon |")
    print("|---|---|---|---|")
    for what in ("mem idle", "mem ten saves", "mem panel released", "mem ten saves after panel"):
        for name, _ in sides:
            v = results.get(f"{what}/{name}", [])
            if v:
                print(f"| {what} | {name} | {statistics.median([x[0] for x in v]):.1f} "
                      f"(max {max(x[0] for x in v):.1f}) | {statistics.median([x[1] for x in v]):.1f} |")
    print()
    for name, _ in sides:
        idle = results[f"mem idle/{name}"]; ten = results[f"mem ten saves/{name}"]
        rel = results[f"mem panel released/{name}"]; after = results[f"mem ten saves after panel/{name}"]
        d1 = [b[1] - a[1] for a, b in zip(idle, ten)]; d2 = [b[1] - a[1] for a, b in zip(rel, after)]
        print(f"{name}: Pss_Anon after ten saves {statistics.median(d1):+.1f} MiB from idle (max {max(d1):+.1f}); "
              f"after ten more with the panel shown once {statistics.median(d2):+.1f} MiB from its released level "
              f"(max {max(d2):+.1f}); VmRSS max {max(x[0] for x in ten + after):.1f} MiB")
    print()
    for name, _ in sides:
        saves = sum(len(results.get(f"{w}/{name}", [])) for w in
                    ("save text 200 chars", "save PNG first", "save PNG warm", "save PNG after panel"))
        print(f"{name}: {saves} saves landed, {len(lost[name])} lost" +
              "".join(f"\n  - {line}" for line in lost[name]))
    sys.exit(0)

load_before = os.getloadavg()
began = time.monotonic()
for n in range(rounds):
    if n % 2: tarnel_side(n); floor_side()
    else: floor_side(); tarnel_side(n)
    print(f"round {n + 1} of {rounds} done", file=sys.stderr)

# Memory: idle after launch, after one panel opening, and after ten picture saves.
pid = launch([os.path.join(build, "tarnel")], "memory")
results.pop("launch/memory")
wait_until("Tarnel did not open its history", lambda: launched(pid))
time.sleep(5)
idle = memory(pid)
front()
probe_line("panel", "--title", "Tarnel", "--pid", str(pid), "--close")
time.sleep(1)
panel_once = memory(pid)
time.sleep(9)  # the panel's views are released 8 s after it hides
panel_released = memory(pid)
for picture in pictures[rounds:rounds + 10]:
    own("image/png", picture)
    front()
    probe_line("save", "--db", db)
time.sleep(10)
after_saves = memory(pid)
stop(pid)
if owner: owner.kill(); owner.wait()
term.terminate(); term.wait()

print(f"{rounds} rounds in {time.monotonic() - began:.0f} s on {os.cpu_count()} cores, "
      f"load average {load_before[0]:.2f} before and {os.getloadavg()[0]:.2f} after")
print()
print("| Measure (ms) | Tarnel median | Tarnel p95 | Floor median | Floor p95 | Tarnel / floor (median, p95) |")
print("|---|---|---|---|---|---|")
order = ["launch", "panel first mapped", "panel first painted", "panel warm mapped", "panel warm painted",
         "panel released mapped", "panel released painted",
         "save text 200 chars", "save PNG 1920×1080", "typing to list repainted"]
for name in order:
    t = results.get(f"{name}/tarnel", [])
    fl = results.get(f"{name}/floor", [])
    if not t: continue
    row = f"| {name} (n={len(t)}) | {statistics.median(t):.1f} | {p95(t):.1f} | "
    if fl:
        tm, tp, fm, fp = statistics.median(t), p95(t), statistics.median(fl), p95(fl)
        if name.startswith("save text"):
            compare = f"+{tm - fm:.1f} ms, +{tp - fp:.1f} ms"
        else:
            compare = f"{tm / fm:.2f}×, {tp / fp:.2f}×"
        row += f"{fm:.1f} | {fp:.1f} | {compare} |"
    else:
        row += "— | — | — |"
    print(row)
def ratio(a, b, how=statistics.median):
    return how(results[a]) / how(results[b]) if results.get(a) and results.get(b) else float("nan")
print()
print(f"First opening against a warm one (mapped, median): {ratio('panel first mapped/tarnel', 'panel warm mapped/tarnel'):.2f}× "
      f"after launch, {ratio('panel released mapped/tarnel', 'panel warm mapped/tarnel'):.2f}× after the views were released; "
      f"warm mapped p95 against the bare window's: {ratio('panel warm mapped/tarnel', 'panel warm mapped/floor', p95):.2f}×.")
print()
print("| Memory (MiB) | VmRSS | Pss_Anon |")
print("|---|---|---|")
for label, (rss, pss) in (("5 s idle after launch", idle),
                          ("panel shown once, 1 s after it closed", panel_once),
                          ("panel shown once, 10 s after it closed (views released)", panel_released),
                          ("10 s after ten 1920 × 1080 picture saves", after_saves)):
    print(f"| {label} | {rss:.1f} | {pss:.1f} |")
print(f"\n10 s after the picture saves: Pss_Anon {after_saves[1] - idle[1]:+.1f} MiB and VmRSS "
      f"{after_saves[0] - idle[0]:+.1f} MiB from the idle level after launch; "
      f"Pss_Anon {after_saves[1] - panel_released[1]:+.1f} MiB and VmRSS "
      f"{after_saves[0] - panel_released[0]:+.1f} MiB from the idle level after the panel was shown.")
PY
