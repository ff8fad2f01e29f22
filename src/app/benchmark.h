// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "--bench" mode: timing and memory figures of the store, printed on one line.

// Runs the benchmark and answers the process's exit status. `launchUptime` is the uptime in
// seconds at process start.
int runBenchmark(double launchUptime);
