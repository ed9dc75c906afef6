// A valid HL7 message after 10,000 earlier ones, through the network capture program's link, its
// parser and its window's log pane, hidden (the usual case) and shown: the cost must not grow with
// the messages before it.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/parsers/BenchFolder.h"
#include "capture3/link/Link.h"
#include "capture3/shell/Ostrel3.h"
#include "capture3/shell/Ostrel3Window.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_capture3_pane";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

std::string Message(int n)
{
    return "\x0bMSH|^~\\&|MEK-9100|NK|||20240105093000||OUL^R22|C" + std::to_string(n) +
           "|P|2.5|||NE|AL||UNICODE UTF-8\rPID|1||" + std::to_string(1000 + n) +
           "\rSPM|1|||||||||||||||||20240105093000\rOBX|1|NM|6690-2^WBC^LN||6.4|10*3/uL|3.3-8.6|N|||F\r\x1c\r";
}

void ValidMessageAfterEarlierOnes(benchmark::State& state)
{
    App();
    qz::bench::BenchFolder folder("2590", "MEK-9100");
    qz::capture3::Ostrel3 program(qz::shell::CommandTail{});
    qz::capture3::Ostrel3Window window(program);
    folder.process.pane = [&window](const std::string& line) { window.AddPaneLine(QString::fromStdString(line)); };
    if (state.range(1)) window.show();
    std::unique_ptr<qz::capture3::Link> link =
        qz::capture3::MakeLink({folder.ctx, [](const std::string& code) { return qz::capture3::FindParser(code); }});
    qz::capture3::LinkOutput out;
    int n = 0;
    for (; n < state.range(0); ++n) link->Feed(Message(n), 0, out);
    for (auto _ : state) {
        out = {};
        link->Feed(Message(n++), 0, out);
        benchmark::DoNotOptimize(out.reply);
        QApplication::processEvents();
    }
}
BENCHMARK(ValidMessageAfterEarlierOnes)->ArgsProduct({{10, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
