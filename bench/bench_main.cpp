// The one entry point of dt_bench; every other file there only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
