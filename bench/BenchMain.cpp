// The bench programs' main: --benchmark_repetitions=N runs the whole program
// N times, one repetition a round, so that each pair's runs alternate
// (reference, ours, reference, ours, ...) instead of all the reference's
// repetitions running before all of ours. Each round prints its table;
// after the last, each ratio's median over the rounds, with its range.
// (A --benchmark_out file holds the last round.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"

namespace {

constexpr const char kRepetitionsFlag[] = "--benchmark_repetitions=";

// Passes every run on to the display reporter the flags chose, and keeps
// the ratio counters of each run.
class RatioCollector : public benchmark::BenchmarkReporter {
public:
    explicit RatioCollector(benchmark::BenchmarkReporter* display) : mDisplay(display) {}

    bool ReportContext(const Context& context) override { return mDisplay->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            for (const auto& [name, counter] : run.counters)
                if (BenchRatioNames().count(name) != 0)
                    mRatios[run.benchmark_name() + " " + name].push_back(counter.value);
        }
        mDisplay->ReportRuns(runs);
    }
    void Finalize() override { mDisplay->Finalize(); }

    void PrintSummary() const
    {
        std::printf("\nRatios over the rounds: median [lowest, highest] (rounds)\n");
        for (const auto& [name, values] : mRatios) {
            std::vector<double> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            std::printf("%-70s %8.3f [%.3f, %.3f] (%zu)\n", name.c_str(), Median(sorted), sorted.front(), sorted.back(),
                        sorted.size());
        }
    }

private:
    benchmark::BenchmarkReporter* mDisplay;
    std::map<std::string, std::vector<double>> mRatios;
};

// Takes --benchmark_repetitions=N out of the arguments: the number of rounds
// (1 when absent or not a positive number).
int TakeRounds(int& argc, char** argv)
{
    int rounds = 1;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kRepetitionsFlag, sizeof kRepetitionsFlag - 1) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + sizeof kRepetitionsFlag - 1));
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    return rounds;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = TakeRounds(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    RatioCollector collector(display.get());
    for (int round = 0; round < rounds; ++round) {
        BenchReferences().clear();
        if (rounds > 1)
            std::printf("\nRound %d of %d\n", round + 1, rounds);
        benchmark::RunSpecifiedBenchmarks(&collector);
    }
    if (rounds > 1)
        collector.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
