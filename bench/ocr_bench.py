#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times the text-recognition worker against the `tesseract` command on the same pictures.

    bench/ocr_bench.py BUILD_DIR [ROUNDS]

Draws a 1920 x 1080 screenshot-like picture with Vietnamese and English text and a
4000 x 3000 photo-like picture (BUILD_DIR/bench/ocr_picture), then runs, alternately and
ROUNDS times (default 7), `tarnel --ocr`, `tarnel --fast` and `tesseract FILE - -l vie+eng` on
each. Prints per command the median wall and CPU seconds, how many runs ended with each exit
status (a worker ended by its time limit shows "signal 14"), the median ratio worker/tesseract
of the runs paired in the same round, and for the screenshot the share of the drawn words that
a finished run read right (exactly, and after folding case and diacritics the way the search
does).
"""
import collections
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
import unicodedata

PUNCTUATION = ".,:;!?·\"'()[]“”‘’-–—|"


def words_of(text):
    out = []
    for token in text.split():
        token = token.strip(PUNCTUATION)
        if token:
            out.append(token)
    return out


def fold(word):
    word = word.lower().replace("đ", "d")
    return "".join(c for c in unicodedata.normalize("NFD", word)
                   if unicodedata.category(c) != "Mn")


def share_right(expected, got):
    """Share of the expected words found in `got`, each found word used once."""
    left = collections.Counter(got)
    right = 0
    for word in expected:
        if left[word] > 0:
            left[word] -= 1
            right += 1
    return right / len(expected)


def run(command, picture, env=None):
    """Wall seconds, CPU seconds (user + system of the child), exit status, output."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    with open(picture, "rb") as stdin:
        done = subprocess.run(command, stdin=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=env)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    status = done.returncode if done.returncode >= 0 else "signal %d" % -done.returncode
    return wall, cpu, status, done.stdout.decode("utf-8", "replace")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    tarnel = os.path.join(build, "tarnel")
    painter = os.path.join(build, "bench", "ocr_picture")
    folder = tempfile.mkdtemp(prefix="tarnel-ocr-bench.")
    shot = os.path.join(folder, "screenshot.png")
    drawn = os.path.join(folder, "screenshot.txt")
    photo = os.path.join(folder, "photo.jpg")
    subprocess.run([painter, "screenshot", shot, drawn], check=True)
    subprocess.run([painter, "photo", photo], check=True)
    with open(drawn, encoding="utf-8") as f:
        expected = words_of(f.read())

    # The worker is started as the application starts it: one recogniser thread.
    worker_env = dict(os.environ, OMP_THREAD_LIMIT="1")
    commands = {
        "tarnel --ocr": ([tarnel, "--ocr"], worker_env, False),
        "tarnel --fast": ([tarnel, "--fast"], worker_env, False),
        "tesseract": (["tesseract", "FILE", "-", "-l", "vie+eng"], None, True),
    }
    pictures = {"screenshot 1920x1080": shot, "photo 4000x3000": photo}

    print("%d rounds, pictures in %s" % (rounds, folder))
    for title, picture in pictures.items():
        results = {name: [] for name in commands}
        for _ in range(rounds):
            for name, (command, env, takes_file) in commands.items():
                argv = [picture if a == "FILE" else a for a in command] if takes_file else command
                results[name].append(run(argv, picture, env))
        print("\n%s (%d bytes)" % (title, os.path.getsize(picture)))
        base = results["tesseract"]
        for name, runs in results.items():
            wall = statistics.median(r[0] for r in runs)
            cpu = statistics.median(r[1] for r in runs)
            statuses = collections.Counter(str(r[2]) for r in runs)
            line = "  %-14s wall %6.2f s  cpu %6.2f s  exit %s" % (
                name, wall, cpu, ", ".join("%s x%d" % s for s in sorted(statuses.items())))
            if name != "tesseract":
                wall_ratio = statistics.median(r[0] / b[0] for r, b in zip(runs, base))
                cpu_ratio = statistics.median(r[1] / b[1] for r, b in zip(runs, base))
                line += "  ratio to tesseract: wall %.2f  cpu %.2f" % (wall_ratio, cpu_ratio)
            finished = [r for r in runs if r[2] == 0]
            if picture == shot and finished:
                # A run ended by its alarm wrote nothing; the words are those of a finished run.
                got = words_of(finished[-1][3])
                exact = share_right(expected, got)
                folded = share_right([fold(w) for w in expected], [fold(w) for w in got])
                line += "  words right %.1f %% (folded %.1f %%) of %d" % (
                    100 * exact, 100 * folded, len(expected))
            print(line)


if __name__ == "__main__":
    main()
