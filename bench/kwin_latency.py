# SPDX-License-Identifier: GPL-3.0-or-later
# The rounds of kwin_latency_bench.sh, run inside the KWin session.
import base64, os, statistics, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from latency_common import db, keys, rounds, rows, tarnel, wait, window  # noqa: E402

config = os.path.join(os.environ["XDG_CONFIG_HOME"], "dovrane", "tarnel.conf")
log = os.path.join(os.environ["TARNEL_KWIN_STATE"], "kwin.log")
work = os.environ["XDG_RUNTIME_DIR"]




def scripting(method, *args):
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                    "/Scripting", "org.kde.kwin.Scripting." + method, *args],
                   check=True, stdout=subprocess.DEVNULL)


def activations():
    """The wall-clock milliseconds at which KWin activated the panel, as KWin's log tells."""
    with open(log, "rb") as f:
        return [int(l.split()[-1]) for l in f.read().decode(errors="replace").splitlines()
                if "TARNEL-BENCH opened" in l]


win = subprocess.Popen([window, "tarnel.bench", "Bench"], stdout=subprocess.PIPE)
win.stdout.readline()
os.makedirs(os.path.dirname(config), exist_ok=True)
with open(config, "a") as f:
    f.write("paste=true\n")
script = os.path.join(work, "bench.js")
with open(script, "w") as f:
    f.write("""
const six = workspace.activeWindow !== undefined;
(six ? workspace.windowActivated : workspace.clientActivated).connect(function (w) {
    if (w && w.caption === "Tarnel") print("TARNEL-BENCH opened " + Date.now());
});
""")
scripting("loadScript", "string:" + script, "string:tarnel-bench")
scripting("start")
app = subprocess.Popen([tarnel], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wait(lambda: os.path.exists(db))
# Without a tray (a bare KWin) the first launch shows the panel once: closed with Esc.
wait(lambda: activations())
subprocess.run([keys, "Escape"], check=True)


def pasted(text):
    line = win.stdout.readline().decode().strip()
    return line.startswith("text:") and text in base64.b64decode(line[5:]).decode()


opens, keysaves, saves, pastes = [], [], [], []
for i in range(rounds):
    text = f"Đo lần {i}"
    copy = subprocess.Popen(["wl-copy", "--foreground", text])
    wait(lambda: subprocess.run(["wl-paste", "-n"], capture_output=True).stdout.decode() == text)
    start = time.monotonic()
    subprocess.run([keys, "super+alt+c"], check=True)
    wait(lambda: rows(text) == 1)
    keysaves.append((time.monotonic() - start) * 1000)

    again = text + " lại"
    subprocess.run(["wl-copy", again], check=True)
    wait(lambda: subprocess.run(["wl-paste", "-n"], capture_output=True).stdout.decode() == again)
    start = time.monotonic()
    subprocess.run([tarnel, "--save"], check=True)
    wait(lambda: rows(again) == 1)
    saves.append((time.monotonic() - start) * 1000)
    copy.kill()
    copy.wait()

    seen = len(activations())
    sent = time.time() * 1000
    subprocess.run([keys, "super+shift+v"], check=True)
    opened = wait(lambda: activations()[seen:])
    opens.append(opened[0] - sent)

    start = time.monotonic()
    subprocess.run([keys, "Return"], check=True)
    wait(lambda: pasted(again))
    pastes.append((time.monotonic() - start) * 1000)
    print(f"round {i + 1}: Super+Shift+V to panel {opens[-1]:.0f} ms, Super+Alt+C to row "
          f"{keysaves[-1]:.1f} ms, --save to row {saves[-1]:.1f} ms, Return to pasted "
          f"{pastes[-1]:.1f} ms", flush=True)


def line(name, values):
    print(f"median {name}: {statistics.median(values):.1f} ms "
          f"(range {min(values):.1f}-{max(values):.1f})")


line("Super+Shift+V sent to panel active (KWin's clock, whole ms)", opens)
line("Super+Alt+C sent to row saved", keysaves)
line("tarnel --save started to row saved", saves)
line("Return in the panel to text pasted", pastes)
scripting("unloadScript", "string:tarnel-bench")
app.terminate()
app.wait()
win.terminate()
win.wait()
