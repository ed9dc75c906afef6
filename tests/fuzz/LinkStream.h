#pragma once
// Helpers of the fuzz targets that drive links and parsers through the test harness.
//
// One arbitrary stream on a link of the network capture program: the bytes split at 0xFF into what
// arrives, each part 50 ms after the last, the link's timer run whenever it is due and once more
// after the stream, as a quiet connection would.
#include "capture3/link/Link.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz::fuzz {

// The link of the context's code with the network capture program's parsers; null for a code
// that has none.
inline std::unique_ptr<capture3::Link> MakeProgramLink(const capture::CaptureContext& ctx)
{
    return capture3::MakeLink(capture3::LinkEnv{ctx, [](const std::string& code) {
                                                    const capture3::NetParser* p = capture3::FindNetParser(code);
                                                    return p ? p->routine : nullptr;
                                                }});
}

inline void DriveLink(capture3::Link& link, const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && parts.size() < 64) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }
    std::int64_t now = 0, wake = -1;
    bool closed = false;
    const auto take = [&](const capture3::LinkOutput& out) {
        wake = out.wakeAtMs;
        closed = closed || out.close;
    };
    for (const std::string& part : parts) {
        now += 50;
        if (wake >= 0 && wake <= now) {
            capture3::LinkOutput out;
            link.Tick(now, out);
            take(out);
        }
        if (closed) break;
        capture3::LinkOutput out;
        link.Feed(part, now, out);
        take(out);
        if (closed) break;
    }
    // The connection then stays quiet: the link's own timers end what it still holds.
    for (int n = 0; n < 8 && !closed && wake >= 0; ++n) {
        now = std::max(now, wake);
        capture3::LinkOutput out;
        link.Tick(now, out);
        take(out);
    }
}

// Every line the harness's parser handed over is one line: no CR or LF inside it.
inline bool LinesWhole(const parsers::test::Harness& h)
{
    for (const auto& file : h.Files())
        for (const std::string& line : file)
            if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos) return false;
    return true;
}

} // namespace qz::fuzz
