// The bench programs' main: --benchmark_repetitions=N runs the whole program
// N times, one repetition a round, so that each pair's runs alternate
// (reference, ours, reference, ours, ...) instead of all the reference's
// repetitions running before all of ours. Each round prints its table;
// after the last, each ratio's median over the rounds, with its range.
// (A --benchmark_out file holds the last round.)
//
// Each ratio is then held against its baseline, the first numbers recorded
// in bench/baselines.txt (--benchmark_baseline=FILE reads another file): a
// ratio more than twice its baseline is flagged in the output. A flag is a
// note for whoever reads the run, not a failure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"

namespace {

constexpr const char kRepetitionsFlag[] = "--benchmark_repetitions=";
constexpr const char kBaselineFlag[] = "--benchmark_baseline=";
// A ratio more than this many times its baseline is flagged.
constexpr double kFlaggedSlowdown = 2.0;

// The baseline file: one ratio a line, "<benchmark name> <counter> <ratio>";
// blank lines and lines starting with '#' are skipped. A missing file or a
// line that does not read gives no baseline for it.
std::map<std::string, double> ReadBaselines(const std::string& path)
{
    std::map<std::string, double> baselines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t last = line.find_last_of(' ');
        if (last == std::string::npos || last == 0)
            continue;
        char* end = nullptr;
        const double value = std::strtod(line.c_str() + last + 1, &end);
        if (end == line.c_str() + last + 1 || value <= 0.0)
            continue;
        baselines[line.substr(0, last)] = value;
    }
    return baselines;
}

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

    // Flags each ratio whose median is more than kFlaggedSlowdown times its
    // baseline.
    void CheckBaselines(const std::map<std::string, double>& baselines) const
    {
        for (const auto& [name, values] : mRatios) {
            const auto found = baselines.find(name);
            if (found == baselines.end())
                continue;
            const double median = Median(values);
            if (median > kFlaggedSlowdown * found->second)
                std::printf("flagged: %s is %.3f, more than %.0fx its baseline %.3f\n", name.c_str(), median,
                            kFlaggedSlowdown, found->second);
        }
    }

private:
    benchmark::BenchmarkReporter* mDisplay;
    std::map<std::string, std::vector<double>> mRatios;
};

// Takes --benchmark_repetitions=N (the number of rounds: 1 when absent or
// not a positive number) and --benchmark_baseline=FILE out of the arguments.
int TakeOwnFlags(int& argc, char** argv, std::string& baselinePath)
{
    int rounds = 1;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kRepetitionsFlag, sizeof kRepetitionsFlag - 1) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + sizeof kRepetitionsFlag - 1));
            continue;
        }
        if (std::strncmp(argv[i], kBaselineFlag, sizeof kBaselineFlag - 1) == 0) {
            baselinePath = argv[i] + sizeof kBaselineFlag - 1;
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
    std::string baselinePath = GAME_BENCH_BASELINES;
    const int rounds = TakeOwnFlags(argc, argv, baselinePath);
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
    collector.CheckBaselines(ReadBaselines(baselinePath));
    benchmark::Shutdown();
    return 0;
}
