// Every row of the member table: the mutant of the member's own reception through its road, and
// what was handed over held against the invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "tests/table/MemberTable.h"

namespace qz::table {
namespace {

const char* Name(Mutation m)
{
    switch (m) {
    case Mutation::AsSent: return "as sent";
    case Mutation::LaterWithoutDate: return "the later sample without its date";
    case Mutation::LaterWithEmptyDate: return "the later sample with its date empty";
    case Mutation::LaterWithoutOrder: return "the later sample without its order";
    case Mutation::LaterWithoutPatient: return "the later sample's order under the first patient";
    case Mutation::PlainLines: return "the records as plain lines";
    case Mutation::SplitInTwo: return "the reception in two arrivals";
    case Mutation::JoinedThreeToARead: return "the arrivals three to a read";
    case Mutation::PassedOver: return "a record the reading passes over";
    case Mutation::TwoMessagesInOneBlock: return "two messages in one block";
    case Mutation::BatchInOneBlock: return "a batch in one block";
    case Mutation::LastLineUnended: return "the file's last line without its end";
    case Mutation::TwoFramesInOneRead: return "two frames in one read";
    case Mutation::Listed: return "the later sample as the row sends it";
    case Mutation::ControlAmongPatients: return "a control message among patients";
    case Mutation::PatientlessAmongPatients: return "a message without its patient among patients";
    case Mutation::OwnDates: return "messages with dates of their own";
    case Mutation::StopAfterAnswer: return "the answer then a stop";
    case Mutation::DropAfterAnswer: return "the answer then a dropped connection";
    case Mutation::ResentAfterLostAnswer: return "a resend after a lost answer";
    case Mutation::PauseBeforeEnd: return "a pause past every time-out before the exchange's end";
    case Mutation::HelloMidExchange: return "a new hello mid-exchange";
    case Mutation::KillAfterAnswer: return "a kill after the first sample's answer, the next start and the resend";
    case Mutation::KillBeforeEnd: return "a kill after the last answer before the exchange's end, and the next start";
    case Mutation::HonestTwin: return "the same reception again as a second exchange that ended normally";
    }
    return "?";
}

// A "patient:sample:date:time:value" summary dated and timed as `as`.
std::string Dated(const std::string& line, const std::string& as)
{
    std::vector<std::string> f = qz::Split(line, ':');
    const std::vector<std::string> a = qz::Split(as, ':');
    if (f.size() == 5 && a.size() == 5) f[2] = a[2], f[3] = a[3];
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) out += (i ? ":" : "") + f[i];
    return out;
}

const Awaiting* Awaited(const char* program, const Row& row)
{
    for (const Awaiting& a : AwaitingMend())
        if (std::string(a.program) == program && std::ranges::count(a.codes, row.code) &&
            std::ranges::count(a.mutations, row.mutation))
            return &a;
    return nullptr;
}

// The fields of a "patient:sample:date:time:value" summary.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f = qz::Split(line, ':');
    f.resize(5);
    return f;
}

bool Names(const std::string& id) { return !id.empty() && id.find_first_not_of('0') != std::string::npos; }

// What the later sample of a record mutant gave: its lines are every line beside the first
// sample's. Each of its values goes over (or a record is refused with an error file): nothing is
// lost. Where only its date went, each goes over under its own patient and number. Where its order
// went, nothing takes the first sample's patient while its patient record still names its own (an
// order that names the patient takes it away). Where its patient record went, its orders read as
// further orders of the first patient, as the message's structure has them, or under no patient,
// never under the first sample's number.
std::string LaterFault(const Fixture& f, Mutation m, const HandedOver& got)
{
    if (f.firstLines.empty() || f.secondLines.empty()) return {};
    std::vector<std::string> rest = got.lines;
    for (const std::string& l : f.firstLines)
        if (auto it = std::ranges::find(rest, l); it != rest.end()) rest.erase(it);
    const std::vector<std::string> first = Fields(f.firstLines.front()), second = Fields(f.secondLines.front());
    const bool otherPatient = Names(first[0]) && first[0] != second[0];
    const bool otherSample = Names(first[1]) && first[1] != second[1];
    const bool dateOnly = m == Mutation::LaterWithoutDate || m == Mutation::LaterWithEmptyDate;
    const bool patientNamed =
        dateOnly || (m == Mutation::LaterWithoutOrder && std::ranges::any_of(f.second, [](const std::string& r) {
                         const std::string t = r.substr(0, r.find('|'));
                         return t == "P" || t == "PID" || (t.size() == 2 && t[1] == 'P');
                     }));
    for (const std::string& l : rest) {
        const std::vector<std::string> r = Fields(l);
        if (patientNamed && otherPatient && r[0] == first[0])
            return "the later sample's line " + l + " went under the first sample's patient\n";
        if (m != Mutation::LaterWithoutOrder && otherSample && r[1] == first[1])
            return "the later sample's line " + l + " went under the first sample's number\n";
    }
    if (got.errors > 0) return {};
    for (const std::string& l : f.secondLines) {
        const std::vector<std::string> w = Fields(l);
        const auto own = std::ranges::find_if(rest, [&](const std::string& x) {
            const std::vector<std::string> r = Fields(x);
            return r[4] == w[4] && (!dateOnly || (r[0] == w[0] && r[1] == w[1]));
        });
        if (own == rest.end())
            return "the later sample's value " + l + " did not go over" + (dateOnly ? " under its own patient\n" : "\n");
        rest.erase(own);
    }
    return {};
}

// What the row finds wrong in what its road handed over; empty when it holds.
std::string Fault(const Fixture& f, const Row& row, HandedOver (*road)(const Fixture&, Mutation), bool derived = false)
{
    if (!Carries(f.wire, row.mutation)) return "the member's road cannot carry this mutant";
    bool changed = false;
    if (row.mutation == Mutation::ControlAmongPatients || row.mutation == Mutation::PatientlessAmongPatients ||
        row.mutation == Mutation::OwnDates)
        Messages(f, row.mutation, changed);
    else
        Mutate(f, row.mutation, changed);
    if (!changed) return "the fixture holds nothing this mutant takes away";
    if (!IsDelivery(row.mutation) && row.mutation != Mutation::AsSent &&
        Fed(f, row.mutation) == Fed(f, Mutation::AsSent))
        return "the mutant changes nothing the member is sent";
    std::vector<std::string> wanted = f.firstLines;
    switch (row.later) {
    case Later::AsWellFormed:
        wanted.insert(wanted.end(), f.secondLines.begin(), f.secondLines.end());
        break;
    case Later::FirstsDate:
        for (const std::string& l : f.secondLines) wanted.push_back(Dated(l, f.firstLines.front()));
        break;
    case Later::Listed:
        wanted.insert(wanted.end(), row.lines.begin(), row.lines.end());
        break;
    case Later::None:
        break;
    case Later::Whole:
        wanted = row.lines;
        break;
    case Later::Unchecked:
        break;
    }
    // Two exchanges that each ended normally are two measurements, as the import stores them (a row
    // of its own spells what a member whose Part says otherwise gives).
    if (row.mutation == Mutation::HonestTwin && derived) {
        const std::vector<std::string> once = wanted;
        wanted.insert(wanted.end(), once.begin(), once.end());
    }
    std::sort(wanted.begin(), wanted.end());
    const HandedOver got = road(f, row.mutation);
    // A member that answers nothing there is no answering member: neither a kill after its answer nor
    // a resend after a lost one is a mutant of it (each arrival is another measurement, as its twin
    // holds).
    if (got.unanswered)
        return derived ? "" : "the member answered nothing after the bytes sent: no answer to lose or kill it after";
    std::string fault;
    auto list = [](const std::vector<std::string>& lines) {
        std::string t;
        for (const std::string& l : lines) t += "  " + l + "\n";
        return t;
    };
    if (row.later == Later::Unchecked) {
        // Each of the first sample's lines once, and the later sample's whose-ness as far as the
        // mutant left it.
        for (const std::string& l : wanted)
            if (std::ranges::count(got.lines, l) != std::ranges::count(wanted, l)) {
                fault += "the first sample's line " + l + " went over " +
                         std::to_string(std::ranges::count(got.lines, l)) + " times; handed over:\n" + list(got.lines);
                break;
            }
        if (fault.empty()) fault = LaterFault(f, row.mutation, got);
        return fault.empty() ? fault : fault + "handed over:\n" + list(got.lines) + got.log;
    }
    if (got.lines != wanted) fault += "handed over:\n" + list(got.lines) + "wanted:\n" + list(wanted);
    if (got.errors != row.errors)
        fault += "error files: " + std::to_string(got.errors) + ", wanted " + std::to_string(row.errors) + "\n";
    return fault.empty() ? fault : fault + got.log;
}

void Check(const char* program, const Fixture& f, const Row& row, HandedOver (*road)(const Fixture&, Mutation),
           bool derived = false)
{
    SCOPED_TRACE(row.code + ": " + Name(row.mutation) + " (" + row.why + ")");
    const std::string fault = Fault(f, row, road, derived);
    if (const Awaiting* a = Awaited(program, row))
        EXPECT_FALSE(fault.empty()) << "holds now: take it off the list of rows awaiting " << a->owner << "'s mend";
    else
        EXPECT_TRUE(fault.empty()) << fault;
}

// The listed rows, then every mutant each member's road carries with the member's as-sent
// expectation (or its first sample alone where the mutant cuts the exchange after it), unless the
// member lists a row of its own for it: the delivery mutants or the others.
void CheckAll(const char* program, const std::vector<Fixture>& fixtures, const std::vector<Row>& rows,
              HandedOver (*road)(const Fixture&, Mutation), bool delivery = false)
{
    // Hundreds of receptions, each written and synced as the programs do: the table asks what goes
    // over, not what a power cut leaves, so its folders stand in memory where the machine has a
    // memory file system (as the parser harness keeps its own).
    std::error_code error;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", error)) setenv("TMPDIR", "/dev/shm", 0);

    // A fixture under a command-line patient is named by its code and that patient ("2320@9001").
    auto key = [](const Fixture& f) { return f.patientId.empty() ? f.code : f.code + "@" + f.patientId; };
    std::map<std::string, const Fixture*> byCode;
    for (const Fixture& f : fixtures) byCode[key(f)] = &f;
    std::map<std::pair<std::string, Mutation>, const Row*> listed;
    for (const Row& row : rows) {
        const auto it = byCode.find(row.code);
        ASSERT_NE(it, byCode.end()) << row.code;
        EXPECT_TRUE((row.later == Later::AsWellFormed && row.errors == 0) || (row.why && *row.why))
            << row.code << ": " << Name(row.mutation) << " gives other than the plain expectation without its reason";
        listed[{row.code, row.mutation}] = &row;
        if (IsDelivery(row.mutation) == delivery) Check(program, *it->second, row, road);
    }
    for (const Fixture& f : fixtures) {
        const auto asSent = listed.find({key(f), Mutation::AsSent});
        if (asSent == listed.end()) {
            ADD_FAILURE() << key(f) << " has no row as sent";
            continue;
        }
        for (Mutation m : DerivedMutants()) {
            if (!Carries(f.wire, m) || listed.count({key(f), m}) || IsDelivery(m) != delivery) continue;
            bool changed = false;
            Messages(f, m, changed);
            if ((m == Mutation::ControlAmongPatients || m == Mutation::PatientlessAmongPatients) && !changed) continue;
            Row derived = *asSent->second;
            derived.mutation = m;
            derived.why = "the cut or the repetition changes nothing the member gives: each answered result once";
            if (CutsAfterFirst(m)) derived.later = Later::None;
            if (Kills(m)) derived.why = "what was answered is durable at its answer: each answered result once";
            if (m == Mutation::KillAfterAnswer && f.wire == Wire::Mllp) {
                // The HL7 sender's next message after the restart is a message of its own.
                derived.later = Later::AsWellFormed;
                derived.why = "what was answered is durable at its answer; the next message read as its own";
            }
            if (m == Mutation::HonestTwin)
                derived.why = "two exchanges that each ended normally are two measurements: the results twice";
            if (m == Mutation::OwnDates || m == Mutation::ControlAmongPatients) {
                // Each message is read as if it had come alone, a control run ends only itself.
                derived.later = Later::AsWellFormed;
                derived.why = "each message of a block read on its own, under its own patient and date";
            }
            if (m == Mutation::PatientlessAmongPatients) {
                // Read alone, a message that names no patient has none: the frame's "0".
                derived.later = Later::Listed;
                derived.lines.clear();
                for (const std::string& l : f.secondLines) derived.lines.push_back("0" + l.substr(l.find(':')));
                derived.why = "a message without its patient read as if it had come alone: no patient";
            }
            Check(program, f, derived, road, true);
        }
        if (delivery) continue;
        for (Mutation m : DerivedRecordMutants()) {
            if (!Carries(f.wire, m) || listed.count({key(f), m})) continue;
            bool changed = false;
            Mutate(f, m, changed);
            if (!changed) continue;
            Row derived = *asSent->second;
            derived.mutation = m;
            if (SettledByRule(m)) {
                derived.why = "settled for every member: each message, line, frame or record read as its own";
            } else {
                derived.later = Later::Unchecked;
                derived.why = "the untouched first sample goes over once as sent, whatever the later gives";
            }
            Check(program, f, derived, road, true);
        }
    }
}

// The table's own checks: a row passes only where its mutant reached the member and what came
// back is whose and when it should be.
const Fixture kTwoPatients{"2320", Wire::Serial, {"H|\\^&"}, {"P|1||123", "O|1||x^0042||||20240531091500", "R|1|^^^TnI|0.012"},
                           {"P|2||456", "O|1||x^0043||||20240601101500", "R|1|^^^CRP|77.7"}, {"L|1"},
                           {"123:000042:20240531:091500:0.012"}, {"456:000043:20240601:101500:77.7"}};

HandedOver Giving(const std::vector<std::string>& lines)
{
    HandedOver out;
    out.lines = lines;
    std::sort(out.lines.begin(), out.lines.end());
    return out;
}

TEST(MemberTable, AMutantThatLeavesTheInputAsItWasFailsItsRow)
{
    // Two arrivals of one byte each: cut in two, they are the reception as it came.
    Fixture bytes = kTwoPatients;
    bytes.wire = Wire::Chunks;
    bytes.head.clear(), bytes.tail.clear();
    bytes.first = {"A"}, bytes.second = {"B"};
    const Row split{bytes.code, Mutation::SplitInTwo, Later::AsWellFormed, {}, 0, ""};
    static const Fixture* plain = &bytes;
    const std::string fault = Fault(bytes, split, [](const Fixture&, Mutation) {
        return Giving(Concat({&plain->firstLines, &plain->secondLines}));
    });
    EXPECT_NE(fault.find("changes nothing"), std::string::npos) << fault;
}

TEST(MemberTable, ALaterSampleUnderAnotherPatientOrLostFailsEveryDerivedRow)
{
    for (Mutation m : {Mutation::LaterWithoutDate, Mutation::LaterWithEmptyDate, Mutation::LaterWithoutOrder}) {
        SCOPED_TRACE(Name(m));
        const Row derived{kTwoPatients.code, m, Later::Unchecked, {}, 0, "derived"};
        const std::string fault = Fault(kTwoPatients, derived, [](const Fixture&, Mutation) {
            return Giving({"123:000042:20240531:091500:0.012", "123:000043:20240601:101500:77.7"});
        });
        EXPECT_NE(fault.find("first sample's patient"), std::string::npos) << fault;
        // Under its own patient it holds; without its date the value must still go over.
        const std::string own = Fault(kTwoPatients, derived, [](const Fixture&, Mutation) {
            return Giving({"123:000042:20240531:091500:0.012", "456:000043:::77.7"});
        });
        EXPECT_EQ(own, "");
        const std::string lost = Fault(kTwoPatients, derived, [](const Fixture&, Mutation) {
            return Giving({"123:000042:20240531:091500:0.012"});
        });
        EXPECT_NE(lost.find("did not go over"), std::string::npos) << lost;
    }
    // Without its patient record the later order reads as the first patient's, never as the first
    // sample's number, and never lost.
    const Row derived{kTwoPatients.code, Mutation::LaterWithoutPatient, Later::Unchecked, {}, 0, "derived"};
    EXPECT_EQ(Fault(kTwoPatients, derived, [](const Fixture&, Mutation) {
        return Giving({"123:000042:20240531:091500:0.012", "123:000043:20240601:101500:77.7"});
    }), "");
    EXPECT_NE(Fault(kTwoPatients, derived, [](const Fixture&, Mutation) {
        return Giving({"123:000042:20240531:091500:0.012", "123:000042:20240601:101500:77.7"});
    }).find("first sample's number"), std::string::npos);
    EXPECT_NE(Fault(kTwoPatients, derived, [](const Fixture&, Mutation) {
        return Giving({"123:000042:20240531:091500:0.012"});
    }).find("did not go over"), std::string::npos);
}

// The kill is a kill: what the program wrote stays, nothing after it runs (no destructor, no stop),
// and this process's memory is as it was.
TEST(MemberTable, AKilledRunLeavesWhatItWroteAndRunsNothingAfter)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz-kill-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    struct WritesAtItsEnd {
        std::filesystem::path at;
        ~WritesAtItsEnd() { qz::WriteFileAtomic(at, "stopped"); }
    };
    int touched = 0;
    EXPECT_TRUE(shell::seam::DiesAfter([&] {
        WritesAtItsEnd end{folder / "end"};
        qz::WriteFileAtomic(folder / "kept", "answered");
        touched = 1;
        ::kill(::getpid(), SIGKILL);
    }));
    std::error_code error;
    EXPECT_TRUE(std::filesystem::exists(folder / "kept", error));
    EXPECT_FALSE(std::filesystem::exists(folder / "end", error));
    EXPECT_EQ(touched, 0);
    // A run that ends by itself before its kill was due says so.
    EXPECT_FALSE(shell::seam::DiesAfter([] { ::_exit(shell::seam::kNotKilledAfterAnswer); }));
    std::filesystem::remove_all(folder, error);
}

// A block sender is killed or cut after the answer to the first sample's last block (a closing EOT
// behind it is not answered); after the kill it sends again what it was not told was kept.
TEST(MemberTable, ABlockSenderIsCutAfterItsFirstSamplesLastAnswer)
{
    Fixture blocks = kTwoPatients;
    blocks.wire = Wire::AckedBlocks;
    blocks.head = {"\x05"}, blocks.first = {"A1", "A2", "\x04"}, blocks.second = {"B1"}, blocks.tail = {"\x04"};
    blocks.gapMs = 1000;
    auto bytes = [](const std::vector<shell::seam::Chunk>& wire) {
        std::vector<std::string> out;
        for (const auto& k : wire) out.push_back(k.bytes);
        return out;
    };
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "resends whole" : "resends the rest");
        blocks.resendsWhole = whole;
        SerialRun run;
        SerialWire(blocks, Mutation::KillAfterAnswer, run);
        ASSERT_TRUE(run.kill);
        EXPECT_EQ(run.kill->afterMs, 100 + 2 * 1000);  // the answer to "A2", the EOT behind it unanswered
        const std::vector<std::string> again =
            whole ? std::vector<std::string>{"\x05", "A1", "A2", "\x04", "B1", "\x04"}
                  : std::vector<std::string>{"\x05", "B1", "\x04"};
        EXPECT_EQ(bytes(run.kill->afterRestart), again);
    }
    SerialRun stop;
    const auto wire = SerialWire(blocks, Mutation::StopAfterAnswer, stop);
    EXPECT_EQ(bytes(wire), (std::vector<std::string>{"\x05", "A1", "A2"}));
    EXPECT_GT(stop.stopAt, wire.back().atMs);
    EXPECT_LT(stop.stopAt, wire.back().atMs + blocks.gapMs);
}

TEST(MemberTable, EveryOstrel3MemberKeepsEachSamplesValuesUnderItsOwnPatient)
{
    CheckAll("Ostrel3", Ostrel3Fixtures(), Ostrel3Rows(), &RunOstrel3);
}

TEST(MemberTable, EveryOstrelMemberKeepsEachSamplesValuesUnderItsOwnPatient)
{
    CheckAll("Ostrel", OstrelFixtures(), OstrelRows(), &RunOstrel);
}

TEST(MemberTable, EveryOstrel2MemberKeepsEachSamplesValuesUnderItsOwnPatient)
{
    CheckAll("Ostrel2", Ostrel2Fixtures(), Ostrel2Rows(), &RunOstrel2);
}

TEST(MemberTable, EveryOstrelSMemberKeepsEachSamplesValuesUnderItsOwnPatient)
{
    CheckAll("OstrelS", OstrelSFixtures(), OstrelSRows(), &RunOstrelS);
}

// What each acknowledging member answered goes over once, through a stop, a drop, a pause, a
// new hello and a resend.
TEST(MemberTable, EveryOstrel3MemberKeepsWhatItAnsweredOnce)
{
    CheckAll("Ostrel3", Ostrel3Fixtures(), Ostrel3Rows(), &RunOstrel3, true);
}

TEST(MemberTable, EveryOstrelMemberKeepsWhatItAnsweredOnce)
{
    CheckAll("Ostrel", OstrelFixtures(), OstrelRows(), &RunOstrel, true);
}

TEST(MemberTable, EveryOstrel2MemberKeepsWhatItAnsweredOnce)
{
    CheckAll("Ostrel2", Ostrel2Fixtures(), Ostrel2Rows(), &RunOstrel2, true);
}

TEST(MemberTable, EveryOstrelSMemberKeepsWhatItAnsweredOnce)
{
    CheckAll("OstrelS", OstrelSFixtures(), OstrelSRows(), &RunOstrelS, true);
}

} // namespace
} // namespace qz::table
