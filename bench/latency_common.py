# SPDX-License-Identifier: GPL-3.0-or-later
# What the compositor latency rounds (sway_latency.py, kwin_latency.py) share: the programs and
# the history database they are given, and waiting for a condition.
import os, sqlite3, sys, time

tarnel, keys, window = os.environ["TARNEL_BINARY"], os.environ["KEYS"], os.environ["WINDOW"]
rounds = int(os.environ["ROUNDS"])
db = os.path.join(os.environ["XDG_DATA_HOME"], "TarnelNative", "memory.sqlite")


def wait(condition, seconds=10):
    """The condition's first true result, polled every millisecond; exits after `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        result = condition()
        if result:
            return result
        time.sleep(0.001)
    sys.exit("timed out")


def rows(text):
    """How many saved items are named `text`; 0 while the history cannot be read."""
    try:
        with sqlite3.connect(db, timeout=3) as c:
            return c.execute("SELECT count(*) FROM clip WHERE name = ?", (text,)).fetchone()[0]
    except sqlite3.Error:
        return 0
