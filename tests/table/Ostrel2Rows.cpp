// Ostrel2's members: each fixture is the analyser's transmission of two samples as the receive
// loop leaves it in its block files for the parser, and each row a mutant with what the member's
// reading makes of it.
#include "tests/table/MemberTable.h"

#include <algorithm>

#include "capture/common/StartTables.h"
#include "capture/recovery/WorkFolderRecovery.h"
#include "capture2/parsers/Capture2Parsers.h"
#include "tests/capture/common/CaptureFixture.h"
#include "tests/capture/shell/ReceiveSeam.h"
#include "tests/capture2/loops/LoopFixture.h"
#include "tests/capture2/parsers/Ostrel2Blocks.h"

namespace qz::table {

namespace {

// The code's protocol loop on the fake port, the analyser a script that answers each of the
// loop's writes with its next step, and the next start's recovery after the loop ends.
struct LoopRoad : capture2::test::LoopTest {
    void TestBody() override {}

    HandedOver Run(const Fixture& f, Mutation m)
    {
        SetUp();
        *ctx.Process().tables = capture::LoadStartTables(ctx);
        using capture2::test::Frame;
        auto frames = [](const std::vector<std::string>& records) {
            std::vector<std::string> out;
            for (std::size_t i = 0; i < records.size(); ++i)
                out.push_back(Frame(static_cast<int>(i + 1), qz::ToCp932(records[i]) + "\r"));
            return out;
        };
        const std::vector<std::string> whole = frames(Concat({&f.head, &f.first, &f.second, &f.tail}));
        const std::vector<std::string> part = frames(Concat({&f.head, &f.first}));
        const std::string enq = capture2::test::kEnq, eot = capture2::test::kEot;
        std::vector<std::string> steps{enq};
        bool unanswered = false;
        switch (m) {
        case Mutation::ControlAmongPatients:
        case Mutation::PatientlessAmongPatients:
        case Mutation::OwnDates: {
            // The messages one after another in one transmission, their frames numbered on.
            bool changed = false;
            const std::vector<std::string> block = frames(Mutate(f, m, changed));
            steps.insert(steps.end(), block.begin(), block.end());
            steps.push_back(eot);
            break;
        }
        case Mutation::StopAfterAnswer:
        case Mutation::DropAfterAnswer:
        case Mutation::PauseBeforeEnd:
            steps.insert(steps.end(), part.begin(), part.end());
            break;
        case Mutation::ResentAfterLostAnswer:
            // The last answer lost: the analyser ends only after its 15 s, and sends it all again.
            steps.insert(steps.end(), whole.begin(), whole.end());
            steps.emplace_back();
            steps.insert(steps.end(), whole.begin(), whole.end());
            steps.push_back(eot);
            port.At(20000, eot);
            port.At(40000, enq);
            break;
        case Mutation::HonestTwin:
            // The exchange ends as it should; a minute later the same transmission again.
            steps.insert(steps.end(), whole.begin(), whole.end());
            steps.push_back(eot);
            steps.insert(steps.end(), whole.begin(), whole.end());
            steps.push_back(eot);
            port.At(60000, enq);
            break;
        case Mutation::KillAfterAnswer:
        case Mutation::KillBeforeEnd: {
            // Killed right after the answer to the last frame sent; the next start takes the same
            // folders, and the analyser, cut before its end, sends the whole transmission again
            // after its time-out where it was not told all of it was kept.
            const std::vector<std::string>& sent = m == Mutation::KillAfterAnswer ? part : whole;
            steps.insert(steps.end(), sent.begin(), sent.end());
            unanswered = !shell::seam::DiesAfter([&] {
                Play(steps);
                std::size_t writes = 0;
                port.OnWrite = [play = port.OnWrite, &writes, n = steps.size()](serial::test::FakePort& p, std::string_view b) {
                    play(p, b);
                    if (++writes == n) ::kill(::getpid(), SIGKILL);
                };
                LoopTest::Run(f.code.c_str());
                ::_exit(shell::seam::kNotKilledAfterAnswer);
            });
            NextStart(ctx);
            steps = {enq};
            if (m == Mutation::KillAfterAnswer) {
                steps.insert(steps.end(), whole.begin(), whole.end());
                steps.push_back(eot);
            } else {
                steps.clear();
            }
            break;
        }
        default:  // a new ENQ, and the whole message again
            steps.insert(steps.end(), part.begin(), part.end());
            steps.push_back(enq);
            steps.insert(steps.end(), whole.begin(), whole.end());
            steps.push_back(eot);
            break;
        }
        if (!steps.empty()) Play(steps);
        if (m == Mutation::StopAfterAnswer) waiter.StopAt(1000);
        if (m == Mutation::DropAfterAnswer) port.LoseAt(1000);
        LoopTest::Run(f.code.c_str());
        capture::RecoverWorkFolder(ctx);
        return HandedOverThen(unanswered);
    }

    // What the runs handed over, and the fixture's folders gone.
    HandedOver HandedOverThen(bool unanswered)
    {
        HandedOver out;
        for (const auto& file : capture::test::CaptureFixture::Files(ctx.jyusinDataPath))
            ReadFile(capture::test::CaptureFixture::ReadText(file), out);
        std::sort(out.lines.begin(), out.lines.end());
        for (const std::string& l : paneLines()) out.log += l + "\n";
        out.unanswered = unanswered;
        TearDown();
        return out;
    }

    // The analyser's arrivals at their times through the code's own loop; the kill mutant in a
    // child process, killed right after the loop's first answer at or after the last arrival.
    HandedOver RunTimed(const Fixture& f, Mutation m)
    {
        SetUp();
        // The side-file folder, where a carrier line's file goes (a tympanogram's curve).
        if (ctx.jyusinDataPath2.empty()) ctx.jyusinDataPath2 = ctx.baseFolder + "/QZ_CommOut2";
        *ctx.Process().tables = capture::LoadStartTables(ctx);
        SerialRun run;
        const std::vector<shell::seam::Chunk> wire = SerialWire(f, m, run);
        auto play = [this](const std::vector<shell::seam::Chunk>& chunks) {
            for (const auto& k : chunks) port.At(k.atMs, k.bytes);
        };
        bool unanswered = false;
        if (run.kill) {
            unanswered = !shell::seam::DiesAfter([&] {
                play(wire);
                port.OnWrite = [this, at = run.kill->afterMs](serial::test::FakePort&, std::string_view) {
                    if (clock.NowMs() >= at) ::kill(::getpid(), SIGKILL);
                };
                LoopTest::Run(f.code.c_str());
                ::_exit(shell::seam::kNotKilledAfterAnswer);
            });
            NextStart(ctx);
            play(run.kill->afterRestart);
        } else {
            play(wire);
        }
        LoopTest::Run(f.code.c_str());
        if (IsDelivery(m)) capture::RecoverWorkFolder(ctx);
        return HandedOverThen(unanswered);
    }
};

} // namespace

HandedOver RunOstrel2(const Fixture& f, Mutation m)
{
    if (f.wire == Wire::FrameLoop) return LoopRoad().RunTimed(f, m);
    // Several messages in one transmission: the loop, which reads each message as it ends.
    if (IsDelivery(m) || m == Mutation::ControlAmongPatients || m == Mutation::PatientlessAmongPatients ||
        m == Mutation::OwnDates)
        return LoopRoad().Run(f, m);
    bool changed = false;
    const std::vector<std::string> records = Mutate(f, m, changed);
    parsers::test::Harness h(f.code);
    *h.ctx.Process().tables = capture::LoadStartTables(h.ctx);
    capture2::test::TransmitRecords(h, f.routine, records);
    HandedOver out;
    for (const std::vector<std::string>& file : h.Files()) ReadFile(file, out);
    std::sort(out.lines.begin(), out.lines.end());
    for (const std::string& l : h.pane) out.log += l + "\n";
    return out;
}

const std::vector<Fixture>& Ostrel2Fixtures()
{
    using namespace capture2;
    static const std::vector<Fixture> fixtures = [] {
        std::vector<Fixture> all{
        {"1160", Wire::Blocks, {"H|\\^&|||AIA-900"}, {"P|1", "O|1|7", "R|1|^^^021|3.25|ng/mL||N||||||20240501101509"},
         {"P|2", "O|1|8", "R|1|^^^033|1.5|U/mL||N||||||20240502111111"}, {"L|1|N"},
         {"7::20240501:101509:3.25"}, {"8::20240502:111111:1.5"}, {}, "0", 1000, {}, AIA900HostEdit},
        {"0980", Wire::Blocks, {"H|\\^&"}, {"O|1|111|5", "R|1|^^^HbA1c^Value|5.6|%||||F|||20261216101010"},
         {"O|2|222|6", "R|1|^^^HbA1c^Value|6.1|%||||F|||20261217101010"}, {"L|1|N"},
         {"111:000005:20261216:101000:5.6"}, {"222:000006:20261217:101000:6.1"}, {}, "0", 1000, {}, HA8180HostEdit},
        {"1730", Wire::Blocks, {"H|\\^&"}, {"O|1|111|12|||20261216101010", "R|1|^^^1^1|1.50|uIU/mL||N"},
         {"O|2|222|13|||20261217101010", "R|1|^^^125|0.5|ng/dL||N"}, {"L|1|N"},
         {"111:000012:20261216:101010:1.50"}, {"222:000013:20261217:101010:0.5"}, {}, "0", 1000, {}, CobasE411HostEdit},
        {"1660", Wire::Blocks, {"H|\\^&"},
         {"O|1|111|5" + std::string(19, '|') + "20261216101010", "R|1|^^^4211/|4.1|g/dL||N"},
         {"O|2|222|6" + std::string(19, '|') + "20261217101010", "R|1|^^^4211/|5.1|g/dL||N"}, {"L|1|N"},
         {"111:000005:20261216:101010:4.1"}, {"222:000006:20261217:101010:5.1"}, {}, "0", 1000, {}, Cobas6000Edit},
        };
        const Family& loops = Ostrel2FrameLoopsFamily();
        all.insert(all.end(), loops.fixtures.begin(), loops.fixtures.end());
        return all;
    }();
    return fixtures;
}

const std::vector<Row>& Ostrel2Rows()
{
    using M = Mutation;
    using L = Later;
    static const std::vector<Row> rows = [] {
        std::vector<Row> all{
        {"1160", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own patient and date"},
        {"0980", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"1730", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        {"1660", M::AsSent, L::AsWellFormed, {}, 0, "each order's results under its own sample and date"},
        // A result record of sequence 1 dates what follows by its field 12, an empty one by nothing.
        {"1160", M::LaterWithoutDate, L::Listed, {"8::::1.5"}, 0, "a result without its field 12 gives no date"},
        {"1160", M::LaterWithEmptyDate, L::Listed, {"8::::1.5"}, 0, "a result with an empty field 12 gives no date"},
        {"1160", M::LaterWithoutOrder, L::Listed, {"7::20240502:111111:1.5"}, 0,
         "the order names the patient: a result belongs to the order before it"},
        {"1160", M::LaterWithoutPatient, L::AsWellFormed, {}, 0, "the patient record plays no part"},
        {"1160", M::PatientlessAmongPatients, L::AsWellFormed, {}, 0,
         "the order names the patient: a message without a patient record still has it"},
        // The loop program's own parser keeps one date, the last first result's, for every line.
        {"0980", M::LaterWithoutOrder, L::Whole, {"111:000005:20261217:101000:5.6", "111:000005:20261217:101000:6.1"}, 0,
         "a result belongs to the order before it; every line the date of the last result of sequence 1"},
        {"1660", M::LaterWithoutDate, L::Listed, {}, 1, "an order cut before its date field is malformed"},
        };
        const Family& loops = Ostrel2FrameLoopsFamily();
        all.insert(all.end(), loops.rows.begin(), loops.rows.end());
        return all;
    }();
    return rows;
}

} // namespace qz::table
