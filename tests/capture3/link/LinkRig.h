#pragma once
// A link engine on a fixture: fed by hand with a fake clock, its parser calls recorded.
#include <memory>
#include <string>
#include <vector>

#include "capture3/link/Link.h"
#include "tests/capture/common/CaptureFixture.h"

namespace qz::capture3::test {

inline std::vector<std::filesystem::path> Files(const std::filesystem::path& folder)
{
    return capture::test::CaptureFixture::Files(folder);
}
inline std::string ReadText(const std::filesystem::path& file) { return capture::test::CaptureFixture::ReadText(file); }

// What the recording parser saw, in call order.
inline std::vector<parsers::ParseInput>& Parsed()
{
    static std::vector<parsers::ParseInput> calls;
    return calls;
}

inline void RecordParse(parsers::ParseRun& run) { Parsed().push_back(run.Input()); }

struct LinkRig : capture::test::CaptureFixture {
    std::unique_ptr<Link> link;
    std::int64_t now = 0;
    std::string replies;
    int ends = 0, closes = 0;
    std::int64_t wakeAt = -1;

    explicit LinkRig(const std::string& code, parsers::ParserRoutine parser = &RecordParse) : parser_(parser)
    {
        Parsed().clear();
        ctx.mcd = code;
        ctx.settings.name = "NET-1";
        Remake();
    }
    // A new link on the context as it now is (another slot, another data folder).
    void Remake()
    {
        link = MakeLink(LinkEnv{ctx, [parser = parser_](const std::string&) { return parser; }});
    }
    void Take(const LinkOutput& out)
    {
        replies += out.reply;
        ends += out.endProgram ? 1 : 0;
        closes += out.close ? 1 : 0;
        wakeAt = out.wakeAtMs;
    }
    void Feed(std::string_view bytes)
    {
        LinkOutput out;
        link->Feed(bytes, now, out);
        Take(out);
    }
    // Moves the clock on and runs the timer when it is due.
    void Advance(std::int64_t ms)
    {
        now += ms;
        if (wakeAt >= 0 && wakeAt <= now) {
            LinkOutput out;
            link->Tick(now, out);
            Take(out);
        }
    }
    std::string BlockText(int n) const
    {
        // The slot's own folder, its blocks named by the code.
        return ReadText(base() / ("c" + ctx.Code4() + "_" + ctx.slot) / ("c" + ctx.Code4() + "_" + std::to_string(n) + ".txt"));
    }

private:
    parsers::ParserRoutine parser_;
};

// The ways a stream may be cut: as the arrivals came, all joined, one byte at a time, and cut once
// at every byte.
inline std::vector<std::vector<std::string>> Cuttings(const std::vector<std::string>& arrivals)
{
    std::string all;
    for (const auto& a : arrivals) all += a;
    std::vector<std::vector<std::string>> out{arrivals, {all}, {}};
    for (char c : all) out[2].emplace_back(1, c);
    for (std::size_t at = 1; at < all.size(); ++at) out.push_back({all.substr(0, at), all.substr(at)});
    return out;
}

} // namespace qz::capture3::test
