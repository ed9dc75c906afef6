// Every row of the member table: the mutant of the member's own reception through its road, and
// what was handed over held against the invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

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
    }
    return "?";
}

// The date of a "patient:date:value" summary replaced by `date`.
std::string Dated(const std::string& line, const std::string& date)
{
    const std::size_t a = line.find(':'), b = line.find(':', a + 1);
    return line.substr(0, a + 1) + date + line.substr(b);
}

std::string DateOf(const std::string& line)
{
    const std::size_t a = line.find(':'), b = line.find(':', a + 1);
    return line.substr(a + 1, b - a - 1);
}

void Check(const Fixture& f, const Row& row, HandedOver (*road)(const Fixture&, Mutation))
{
    SCOPED_TRACE(row.code + ": " + Name(row.mutation) + " (" + row.why + ")");
    bool changed = false;
    Mutate(f, row.mutation, changed);
    ASSERT_TRUE(changed) << "the fixture holds nothing this mutant takes away";
    std::vector<std::string> wanted = f.firstLines;
    switch (row.later) {
    case Later::AsWellFormed:
        wanted.insert(wanted.end(), f.secondLines.begin(), f.secondLines.end());
        break;
    case Later::FirstsDate:
        for (const std::string& l : f.secondLines) wanted.push_back(Dated(l, DateOf(f.firstLines.front())));
        break;
    case Later::Listed:
        wanted.insert(wanted.end(), row.lines.begin(), row.lines.end());
        break;
    }
    std::sort(wanted.begin(), wanted.end());
    const HandedOver got = road(f, row.mutation);
    EXPECT_EQ(got.lines, wanted) << got.log;
    EXPECT_EQ(got.errors, row.errors) << got.log;
}

void CheckAll(const std::vector<Fixture>& fixtures, const std::vector<Row>& rows,
              HandedOver (*road)(const Fixture&, Mutation))
{
    std::map<std::string, const Fixture*> byCode;
    for (const Fixture& f : fixtures) byCode[f.code] = &f;
    for (const Row& row : rows) {
        const auto it = byCode.find(row.code);
        ASSERT_NE(it, byCode.end()) << row.code;
        Check(*it->second, row, road);
    }
}

TEST(MemberTable, EveryOstrel3MemberKeepsEachSamplesValuesUnderItsOwnPatient)
{
    CheckAll(Ostrel3Fixtures(), Ostrel3Rows(), &RunOstrel3);
}

TEST(MemberTable, EveryOstrelMemberKeepsEachSamplesValuesUnderItsOwnPatient)
{
    CheckAll(OstrelFixtures(), OstrelRows(), &RunOstrel);
}

TEST(MemberTable, EveryOstrel2MemberKeepsEachSamplesValuesUnderItsOwnPatient)
{
    CheckAll(Ostrel2Fixtures(), Ostrel2Rows(), &RunOstrel2);
}

TEST(MemberTable, EveryOstrelSMemberKeepsEachSamplesValuesUnderItsOwnPatient)
{
    CheckAll(OstrelSFixtures(), OstrelSRows(), &RunOstrelS);
}

} // namespace
} // namespace qz::table
