// OstrelS's glucose analyser: the documents of one transmission on its session, answered each after
// the analyser's pause, and parsed at its end document.
#include "tests/table/MemberTable.h"

#include <algorithm>
#include <functional>

#include "capturesocket/core/HorSession.h"
#include "tests/capture/common/CaptureFixture.h"

namespace qz::table {

namespace {

std::string Obs(const std::string& patient, const std::string& when, const std::string& value)
{
    return "<OBS.HOR01>\r\n<HDR>\r\n<MSGVR V=\"100\"/>\r\n</HDR>\r\n<OBS>\r\n<PID V=\"" + patient + "\"/>\r\n" +
           (when.empty() ? std::string() : "<OBSTM V=\"" + when + "\"/>\r\n") + "<VAL V=\"" + value +
           "\"/>\r\n<UNIT V=\"mg/dL\"/>\r\n</OBS>\r\n</OBS.HOR01>\r\n";
}

const std::string kDst = "<DST.HOR01><HDR><MSGVR V=\"100\"/></HDR>\r\n<DST></DST></DST.HOR01>";
const std::string kEnd = "<END.HOR01>\r\n<HDR>\r\n<MSGVR V=\"100\"/>\r\n</HDR>\r\n<END>\r\n</END>\r\n</END.HOR01>\r\n";

} // namespace

HandedOver RunOstrelS(const Fixture& f, Mutation m)
{
    bool changed = false;
    const std::vector<std::string> documents = Mutate(f, m, changed);
    capture::test::CaptureFixture fx;
    fx.ctx.mcd = f.code;
    fx.ctx.settings.name = "GA-1";
    std::vector<std::function<void()>> timers;
    socketcap::ComLog log{fx.ctx, socketcap::ComLogPathFor(fx.ctx, "TCPServer")};
    socketcap::GlucoseExchange exchange{fx.ctx};
    socketcap::HorSession session(fx.ctx, log, exchange,
                                  socketcap::SessionHooks{[](const std::string&) { return true; }, [] {},
                                                          [&](int, std::function<void()> fn) { timers.push_back(std::move(fn)); },
                                                          {}, [] { return true; }});
    std::string all;
    for (const std::string& d : documents) all += d;
    std::vector<std::string> arrivals = documents;
    if (m == Mutation::SplitInTwo) arrivals = {all.substr(0, all.size() / 2), all.substr(all.size() / 2)};
    if (m == Mutation::JoinedThreeToARead) arrivals = {all};
    for (const std::string& a : arrivals) session.OnStream(a);
    // Each answer goes after the analyser's pause; the end document's answer closes the transmission.
    while (!timers.empty()) {
        auto due = std::move(timers);
        timers.clear();
        for (auto& fn : due) fn();
    }
    HandedOver out;
    for (const auto& file : capture::test::CaptureFixture::Files(fx.ctx.jyusinDataPath))
        Read(capture::test::CaptureFixture::ReadText(file), out);
    std::sort(out.lines.begin(), out.lines.end());
    for (const std::string& l : fx.pane) out.log += l + "\n";
    return out;
}

const std::vector<Fixture>& OstrelSFixtures()
{
    static const std::vector<Fixture> fixtures{
        {"1740", Wire::Raw, {kDst}, {Obs("0012345", "2015/05/09 10:20:30", "98.0")},
         {Obs("67890", "2015/05/10 11:00:00", "101.0")}, {kEnd},
         {"12345:20150509:98.0"}, {"67890:20150510:101.0"}, {}, "0", 1000, {Obs("67890", "", "101.0")}},
    };
    return fixtures;
}

const std::vector<Row>& OstrelSRows()
{
    using M = Mutation;
    using L = Later;
    static const std::vector<Row> rows{
        {"1740", M::AsSent, L::AsWellFormed, {}, 0, "each document under its own patient and time"},
        {"1740", M::SplitInTwo, L::AsWellFormed, {}, 0, "a document ends at its root's end tag"},
        {"1740", M::JoinedThreeToARead, L::AsWellFormed, {}, 0, "a document ends at its root's end tag"},
        {"1740", M::Listed, L::Listed, {"67890::101.0"}, 0, "a document without its measurement time is dated by nothing"},
    };
    return rows;
}

} // namespace qz::table
