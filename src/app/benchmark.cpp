// The benchmark is not built yet: the mode prints nothing and fails.
#include "app/benchmark.h"

int runBenchmark(double /*launchUptime*/) {
    return 1;
}
