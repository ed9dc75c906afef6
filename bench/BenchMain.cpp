// The benchmarks' main: Google Benchmark's own, except that a case that failed (SkipWithError: a
// mark it waited for never came, a figure could not be read) ends the program with 1, so a run
// from a script fails instead of leaving a table without that figure.
#include <benchmark/benchmark.h>

#include <vector>

namespace {

class FailureNoting : public benchmark::BenchmarkReporter {
public:
    explicit FailureNoting(benchmark::BenchmarkReporter& shown) : shown_(shown) {}
    bool ReportContext(const Context& context) override { return shown_.ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) failed = failed || r.error_occurred;
        shown_.ReportRuns(runs);
    }
    void Finalize() override { shown_.Finalize(); }
    bool failed = false;

private:
    benchmark::BenchmarkReporter& shown_;  // the library's reporter of the command line's format
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FailureNoting reporter(*benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}
