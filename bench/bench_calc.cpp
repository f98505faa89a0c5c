// SPDX-License-Identifier: GPL-3.0-or-later
// The calculation and the number conversions, in ns per run; then how a
// calculation compares with the conversions it performs, and how reading a
// 1 MB field grows with its length.
#include "calc/berechnen.h"
#include "calc/numbers.h"
#include "recording_view.h"

#include <benchmark/benchmark.h>

#include <QLocale>

#include <map>
#include <string>

using calc::Option;
using fake::texts;

namespace {

void runCalculation(benchmark::State &state, const fake::Texts &fields, Option mode, Option unit)
{
    for (auto _ : state) {
        fake::RecordingView view(fields, mode, unit);
        calc::Berechnen(view);
        benchmark::DoNotOptimize(view);
    }
}

// Three reads and two writes.
void Berechnen_capacity(benchmark::State &state)
{
    runCalculation(state, texts("1024", "16", "63", "", ""), Option::O_cap, Option::O_MB);
}
// Three reads and two writes in each dividing mode.
void Berechnen_cylinders_from_MB(benchmark::State &state)
{
    runCalculation(state, texts("", "16", "63", "", "1000"), Option::O_cyl, Option::O_MB);
}
void Berechnen_heads_from_bytes(benchmark::State &state)
{
    runCalculation(state, texts("1024", "", "63", "528482304", ""), Option::O_Hea, Option::O_B);
}
void Berechnen_sectors_from_bytes(benchmark::State &state)
{
    runCalculation(state, texts("1024", "16", "", "528482304", ""), Option::O_Sec, Option::O_B);
}

// The conversions a calculation performs: a read of a short integer, a write
// of a result.
void read_number(benchmark::State &state)
{
    const QString text = QStringLiteral("1024");
    for (auto _ : state)
        benchmark::DoNotOptimize(calc::textToNumber(text));
}
void write_number(benchmark::State &state)
{
    double value = 2031.746031746031;
    for (auto _ : state)
        benchmark::DoNotOptimize(calc::numberToText(value));
}

// A field holding a long text that is not a number: read and fail.
void Berechnen_long_field(benchmark::State &state)
{
    const qsizetype length = state.range(0);
    const QString field = QString(length - 1, QLatin1Char('1')) + QLatin1Char('x');
    runCalculation(state, {field, QStringLiteral("16"), QStringLiteral("63"), {}, {}},
                   Option::O_cap, Option::O_MB);
    state.SetBytesProcessed(state.iterations() * length);
}

// Keeps each run's ns per iteration for the summary.
class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
};

} // namespace

BENCHMARK(Berechnen_capacity);
BENCHMARK(Berechnen_cylinders_from_MB);
BENCHMARK(Berechnen_heads_from_bytes);
BENCHMARK(Berechnen_sectors_from_bytes);
BENCHMARK(read_number);
BENCHMARK(write_number);
BENCHMARK(Berechnen_long_field)->RangeMultiplier(4)->Range(1 << 10, 1 << 20);

int main(int argc, char *argv[])
{
    QLocale::setDefault(QLocale::c());
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto &ns = reporter.nanoseconds;
    const double conversions = 3 * ns.at("read_number") + 2 * ns.at("write_number");
    std::printf("\nA calculation against its conversions (3 reads + 2 writes = %.0f ns):\n",
                conversions);
    for (const char *name : {"Berechnen_capacity", "Berechnen_cylinders_from_MB",
                             "Berechnen_heads_from_bytes", "Berechnen_sectors_from_bytes"})
        std::printf("  %-30s %8.0f ns  %5.2f x\n", name, ns.at(name), ns.at(name) / conversions);
    std::printf("\nA long field that is not a number, read and failed:\n");
    for (int length = 1 << 10; length <= 1 << 20; length *= 4) {
        const double total = ns.at("Berechnen_long_field/" + std::to_string(length));
        std::printf("  %8d characters %12.0f ns  %8.1f ns per kilobyte\n", length, total,
                    total / (length / 1024.0));
    }
    benchmark::Shutdown();
    return 0;
}
