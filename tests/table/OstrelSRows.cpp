// OstrelS's glucose analyser: the documents of one transmission on its session, answered each after
// the analyser's pause, and parsed at its end document.
#include "tests/table/MemberTable.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "capture/recovery/WorkFolderRecovery.h"
#include "capturesocket/core/HorSession.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/shell/ReceiveSeam.h"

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
    auto exchange = std::make_unique<socketcap::GlucoseExchange>(fx.ctx);
    auto connect = [&] {
        return std::make_unique<socketcap::HorSession>(
            fx.ctx, log, *exchange,
            socketcap::SessionHooks{[](const std::string&) { return true; }, [] {},
                                    [&](int, std::function<void()> fn) { timers.push_back(std::move(fn)); }, {},
                                    [] { return true; }});
    };
    auto session = connect();
    // Each answer goes after the analyser's pause; the end document's answer closes the transmission.
    auto answer = [&] {
        while (!timers.empty()) {
            auto due = std::move(timers);
            timers.clear();
            for (auto& fn : due) fn();
        }
    };
    auto send = [&](const std::vector<std::string>& arrivals) {
        for (const std::string& a : arrivals) session->OnStream(a);
        answer();
    };
    std::string all;
    for (const std::string& d : documents) all += d;
    const std::vector<std::string> part = Concat({&f.head, &f.first});
    switch (m) {
    case Mutation::SplitInTwo: send({all.substr(0, all.size() / 2), all.substr(all.size() / 2)}); break;
    case Mutation::JoinedThreeToARead: send({all}); break;
    case Mutation::StopAfterAnswer: send(part); break;
    case Mutation::DropAfterAnswer:
        send(part);
        session->OnPeerClosed();
        session = connect();
        break;
    case Mutation::PauseBeforeEnd: send(part); break;
    case Mutation::ResentAfterLostAnswer:
        // The conversation cut before its end was answered: the analyser sends it again on its
        // next connection.
        send(std::vector<std::string>(documents.begin(), documents.end() - 1));
        session->OnStream(documents.back());
        timers.clear();
        session->OnPeerClosed();
        session = connect();
        send(documents);
        break;
    case Mutation::HonestTwin:
        // The conversation ends as it should; the next connection brings the same measurements.
        send(documents);
        session->OnPeerClosed();
        session = connect();
        send(documents);
        break;
    case Mutation::KillAfterAnswer:
    case Mutation::KillBeforeEnd: {
        // Killed right after the answer to the last document sent (the first sample's, or the last
        // observation's before the end document); the next start takes the same folders, and the
        // analyser sends on a new connection what it had not sent.
        const std::vector<std::string> sent =
            m == Mutation::KillAfterAnswer ? part : std::vector<std::string>(documents.begin(), documents.end() - 1);
        session.reset();
        exchange.reset();
        shell::seam::DiesAfter([&] {
            exchange = std::make_unique<socketcap::GlucoseExchange>(fx.ctx);
            session = connect();
            send(sent);
        });
        NextStart(fx.ctx);
        exchange = std::make_unique<socketcap::GlucoseExchange>(fx.ctx);
        session = connect();
        if (m == Mutation::KillAfterAnswer) send(Concat({&f.head, &f.second, &f.tail}));
        break;
    }
    case Mutation::HelloMidExchange:  // the transmission goes on after a new directive
        send(part);
        send(Concat({&f.head, &f.second, &f.tail}));
        break;
    default: send(documents); break;
    }
    timers.clear();
    // The program stops, and the next start takes what was kept.
    if (IsDelivery(m)) {
        session.reset();
        exchange.reset();
        capture::RecoverWorkFolder(fx.ctx);
    }
    HandedOver out;
    for (const auto& file : capture::test::CaptureFixture::Files(fx.ctx.jyusinDataPath))
        ReadFile(capture::test::CaptureFixture::ReadText(file), out);
    std::sort(out.lines.begin(), out.lines.end());
    for (const std::string& l : fx.pane) out.log += l + "\n";
    return out;
}

const std::vector<Fixture>& OstrelSFixtures()
{
    static const std::vector<Fixture> fixtures{
        {"1740", Wire::Raw, {kDst}, {Obs("0012345", "2015/05/09 10:20:30", "98.0")},
         {Obs("67890", "2015/05/10 11:00:00", "101.0")}, {kEnd},
         {"12345:000000:20150509:102030:98.0"}, {"67890:000000:20150510:110000:101.0"}, {}, "0", 1000, {Obs("67890", "", "101.0")}},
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
        {"1740", M::Listed, L::Listed, {"67890:000000:00000000::101.0"}, 0,
         "a document without its measurement time is dated 00000000, a date the import takes, and timed by nothing"},
    };
    return rows;
}

} // namespace qz::table
