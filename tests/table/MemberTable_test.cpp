// Every row of the member table: the mutant of the member's own reception through its road, and
// what was handed over held against the invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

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

// What the row finds wrong in what its road handed over; empty when it holds.
std::string Fault(const Fixture& f, const Row& row, HandedOver (*road)(const Fixture&, Mutation))
{
    if (!Carries(f.wire, row.mutation)) return "the member's road cannot carry this mutant";
    bool changed = false;
    if (row.mutation == Mutation::ControlAmongPatients || row.mutation == Mutation::PatientlessAmongPatients ||
        row.mutation == Mutation::OwnDates)
        Messages(f, row.mutation, changed);
    else
        Mutate(f, row.mutation, changed);
    if (!changed) return "the fixture holds nothing this mutant takes away";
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
    std::sort(wanted.begin(), wanted.end());
    const HandedOver got = road(f, row.mutation);
    std::string fault;
    auto list = [](const std::vector<std::string>& lines) {
        std::string t;
        for (const std::string& l : lines) t += "  " + l + "\n";
        return t;
    };
    if (row.later == Later::Unchecked) {
        // Each of the first sample's lines once, whatever else the later sample gave.
        for (const std::string& l : wanted)
            if (std::ranges::count(got.lines, l) != std::ranges::count(wanted, l)) {
                fault += "the first sample's line " + l + " went over " +
                         std::to_string(std::ranges::count(got.lines, l)) + " times; handed over:\n" + list(got.lines);
                break;
            }
        return fault.empty() ? fault : fault + got.log;
    }
    if (got.lines != wanted) fault += "handed over:\n" + list(got.lines) + "wanted:\n" + list(wanted);
    if (got.errors != row.errors)
        fault += "error files: " + std::to_string(got.errors) + ", wanted " + std::to_string(row.errors) + "\n";
    return fault.empty() ? fault : fault + got.log;
}

void Check(const char* program, const Fixture& f, const Row& row, HandedOver (*road)(const Fixture&, Mutation))
{
    SCOPED_TRACE(row.code + ": " + Name(row.mutation) + " (" + row.why + ")");
    const std::string fault = Fault(f, row, road);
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
            Check(program, f, derived, road);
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
            Check(program, f, derived, road);
        }
    }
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
