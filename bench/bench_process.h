// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Process figures shared by the side-by-side benchmark programs: the memory footprint as the
// product's benchmark reads it (RssAnon + VmSwap) and the seconds since the process started.

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Anonymous resident memory plus swapped-out memory, in bytes; 0 when /proc cannot be read.
inline long long benchFootprintBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    long long kib = 0;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0 || line.rfind("VmSwap:", 0) == 0)
            kib += std::atoll(line.c_str() + line.find(':') + 1);
    return kib * 1024;
}

// Seconds since the kernel started this process (clock-tick resolution); -1 when unknown.
inline double benchSecondsSinceStart() {
    std::ifstream stat("/proc/self/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::string::size_type close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Field 22 (starttime) counted from field 3, which follows the command name.
    std::string::size_type pos = close + 2;
    for (int field = 3; field < 22 && pos != std::string::npos; ++field)
        pos = text.find(' ', pos) + 1;
    const double start = std::atof(text.c_str() + pos) / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - start;
}
