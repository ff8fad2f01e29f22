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
# Never touches the real home: HOME and the XDG folders are temporary.
set -u
build=$(cd "${1:?usage: live_side_by_side.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
for program in tarnel bench/live_probe bench/bare_tray bench/bare_hotkey_window tests/e2e/panel_fill; do
  [ -x "$build/$program" ] || { echo "missing $build/$program (build it first)" >&2; exit 1; }
done
state=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-live-bench.XXXXXX")
"$here/../tests/e2e/display.sh" start "$state/display" >/dev/null || exit 1
trap '"$here/../tests/e2e/display.sh" stop "$state/display"; rm -rf "$state"' EXIT
"$here/../tests/e2e/with-display.sh" "$state/display" \
  dbus-run-session -- python3 - "$build" "$rounds" <<'PY'
import ctypes, math, os, signal, statistics, subprocess, sys, time

build, rounds = sys.argv[1], int(sys.argv[2])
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
subprocess.run([os.path.join(build, "tests", "e2e", "panel_fill"), db, *titles], check=True)

# The contents: a 200-character Vietnamese text per round, a 2 MB picture per save.
prose = ("Biên bản cuộc họp ngày thứ Hai: nhóm thống nhất lịch phát hành, người phụ trách "
         "kiểm thử giao diện tiếng Việt, đường dẫn tài liệu và những việc còn dở dang. ") * 3
def text_file(n):
    path = os.path.join(root, f"text{n}.txt")
    with open(path, "w", encoding="utf-8") as f: f.write(f"Lần {n}. {prose}"[:200])
    return path
pictures = []
for n in range(rounds + 10):
    path = os.path.join(root, f"picture{n}.png")
    subprocess.run(["convert", "-seed", str(n + 1), "-size", "830x830", "xc:", "+noise", "Random",
                    "-depth", "8", path], check=True)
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

load_before = os.getloadavg()
began = time.monotonic()
for n in range(rounds):
    if n % 2: tarnel_side(n); floor_side()
    else: floor_side(); tarnel_side(n)
    print(f"round {n + 1} of {rounds} done", file=sys.stderr)

# Memory: idle after launch, after one panel opening, and after ten picture saves.
def memory(pid):
    with open(f"/proc/{pid}/status") as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
    with open(f"/proc/{pid}/smaps_rollup") as f:
        pss = next(int(l.split()[1]) for l in f if l.startswith("Pss_Anon:"))
    return rss / 1024, pss / 1024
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

def p95(values):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(0.95 * len(ordered)) - 1)]

print(f"{rounds} rounds in {time.monotonic() - began:.0f} s on {os.cpu_count()} cores, "
      f"load average {load_before[0]:.2f} before and {os.getloadavg()[0]:.2f} after")
print()
print("| Measure (ms) | Tarnel median | Tarnel p95 | Floor median | Floor p95 | Tarnel / floor (median, p95) |")
print("|---|---|---|---|---|---|")
order = ["launch", "panel first mapped", "panel first painted", "panel warm mapped", "panel warm painted",
         "panel released mapped", "panel released painted",
         "save text 200 chars", "save PNG 2 MB", "typing to list repainted"]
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
                          ("10 s after ten 2 MB picture saves", after_saves)):
    print(f"| {label} | {rss:.1f} | {pss:.1f} |")
print(f"\n10 s after the picture saves: Pss_Anon {after_saves[1] - idle[1]:+.1f} MiB and VmRSS "
      f"{after_saves[0] - idle[0]:+.1f} MiB from the idle level after launch; "
      f"Pss_Anon {after_saves[1] - panel_released[1]:+.1f} MiB and VmRSS "
      f"{after_saves[0] - panel_released[0]:+.1f} MiB from the idle level after the panel was shown.")
PY
