#pragma once

#include <QCoreApplication>
#include <benchmark/benchmark.h>

// main() of a benchmark whose code needs a Qt application object (SQL drivers, event loops).
#define ZT_BENCHMARK_MAIN_QT()                                                                     \
    int main(int argc, char** argv) {                                                              \
        QCoreApplication app(argc, argv);                                                          \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
