# SPDX-License-Identifier: GPL-3.0-or-later
# The rounds of sway_latency_bench.sh, run inside the sway session.
import json, os, socket, statistics, struct, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from latency_common import db, keys, rounds, rows, tarnel, wait, window  # noqa: E402



def ipc(kind, payload=b""):
    s = socket.socket(socket.AF_UNIX)
    s.connect(os.environ["SWAYSOCK"])
    s.sendall(b"i3-ipc" + struct.pack("=II", len(payload), kind) + payload)
    return s


def read_message(s):
    head = b""
    while len(head) < 14:
        head += s.recv(14 - len(head))
    size, kind = struct.unpack("=II", head[6:])
    body = b""
    while len(body) < size:
        body += s.recv(size - len(body))
    return kind, json.loads(body)




win = subprocess.Popen([window, "tarnel.bench", "Bench"], stdout=subprocess.PIPE)
win.stdout.readline()
app = subprocess.Popen([tarnel], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wait(lambda: os.path.exists(db))
time.sleep(1)  # the first start's notice
subprocess.run(["swaymsg", "-q", f"[pid={app.pid}] kill"])
subprocess.run(["swaymsg", "-q", "[app_id=tarnel.bench] focus"])

copies, saves, opens = [], [], []
for i in range(rounds):
    text = f"Đo lần {i}"
    start = time.monotonic()
    copy = subprocess.Popen(["wl-copy", "--foreground", text])
    wait(lambda: subprocess.run(["wl-paste", "-n"], capture_output=True).stdout.decode() == text)
    asked = time.monotonic()
    subprocess.run([tarnel, "--save"], check=True)
    wait(lambda: rows(text) == 1)
    copies.append((time.monotonic() - start) * 1000)
    saves.append((time.monotonic() - asked) * 1000)
    copy.kill()
    copy.wait()

    events = ipc(2, b'["window"]')  # subscribe
    read_message(events)
    start = time.monotonic()
    subprocess.run([tarnel, "--open"], check=True)
    while True:
        kind, event = read_message(events)
        c = event.get("container", {})
        if event.get("change") == "focus" and c.get("pid") == app.pid and c.get("name") == "Tarnel":
            break
    opens.append((time.monotonic() - start) * 1000)
    events.close()
    subprocess.run([keys, "Escape"], check=True)
    time.sleep(0.3)
    print(f"round {i + 1}: wl-copy to row {copies[-1]:.1f} ms, --save to row {saves[-1]:.1f} ms, "
          f"--open to panel {opens[-1]:.1f} ms", flush=True)


def line(name, values):
    print(f"median {name}: {statistics.median(values):.1f} ms "
          f"(range {min(values):.1f}-{max(values):.1f})")


line("wl-copy started to row saved", copies)
line("tarnel --save started to row saved", saves)
line("tarnel --open started to panel focused", opens)
app.terminate()
app.wait()
win.terminate()
win.wait()
