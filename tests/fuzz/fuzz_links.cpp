// Every link of the network capture program on an arbitrary stream: the input's first byte picks
// the instrument code, the rest is split at 0xFF into what arrives, each part 50 ms after the last,
// the link's timer run whenever it is due and once more after the stream, as a quiet connection
// would. A link answers, refuses or closes the connection, but never fails or hangs, and every line
// its parser hands over stays one line.
#include "capture3/link/Link.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace qz::capture3;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsers = NetParsers();
    if (size == 0 || parsers.empty()) return 0;
    const NetParser& parser = parsers[data[0] % parsers.size()];

    // A fresh data folder for each input: nothing one stream left reaches the next.
    qz::parsers::test::Harness h(parser.code);
    h.ctx.settings.log = "1";
    const auto link = MakeLink(LinkEnv{h.ctx, [](const std::string& code) {
                                           const NetParser* p = FindNetParser(code);
                                           return p ? p->routine : nullptr;
                                       }});
    if (!link) return 0;

    std::vector<std::string> parts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF && parts.size() < 64) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }
    std::int64_t now = 0, wake = -1;
    bool closed = false;
    const auto take = [&](const LinkOutput& out) {
        wake = out.wakeAtMs;
        closed = closed || out.close;
    };
    for (const std::string& part : parts) {
        now += 50;
        if (wake >= 0 && wake <= now) {
            LinkOutput out;
            link->Tick(now, out);
            take(out);
        }
        if (closed) break;
        LinkOutput out;
        link->Feed(part, now, out);
        take(out);
        if (closed) break;
    }
    // The connection then stays quiet: the link's own timers end what it still holds.
    for (int n = 0; n < 8 && !closed && wake >= 0; ++n) {
        now = std::max(now, wake);
        LinkOutput out;
        link->Tick(now, out);
        take(out);
    }
    for (const auto& file : h.Files())
        for (const std::string& line : file)
            if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos) std::abort();
    return 0;
}
