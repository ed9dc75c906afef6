#include "capture/common/ResultRecord.h"

#include <gtest/gtest.h>

#include "CaptureFixture.h"

namespace qz::capture {
namespace {

using test::CaptureFixture;

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t pos; (pos = line.find(',', start)) != std::string::npos; start = pos + 1)
        out.push_back(line.substr(start, pos - start));
    out.push_back(line.substr(start));
    return out;
}

TEST(ResultRecord, DefaultsAndFieldOrder) {
    CaptureFixture f;
    f.ctx.entryKey = "E77";
    ResultRecord r = NewResultRecord(f.ctx);
    r.kensaYmd = "20261215";
    r.kanjyaId = "00123";
    r.kensaCd = "0490010";
    r.kensaName = "WBC";
    r.kensaDt = "5.20";
    r.tani = "10^3/uL";
    EXPECT_EQ(FormatResultRecord(f.ctx, r),
              "20261215,000000,E77,123,0490,XN-350,000000,0490010,WBC,,,,,5.20,10^3/uL,HVM,,,");
    EXPECT_EQ(f.ctx.curKanjyaId, "123");
    EXPECT_EQ(f.ctx.curEntryKey, "E77");
}

// Instrument and operator texts must not be able to shift a field: every line keeps 19 fields.
TEST(ResultRecord, ValuesCannotShiftFields) {
    CaptureFixture f;
    f.ctx.settings.name = "Ana,lyser";
    ResultRecord r = NewResultRecord(f.ctx);
    r.kensaYmd = "20261215";
    r.kensaName = "CRP,\r\nX";
    r.kensaDt = "<0.3";
    r.comment = "測定範囲以下,\n再検";
    r.option = ">5,";
    const std::string line = FormatResultRecord(f.ctx, r);
    const auto fields = SplitFields(line);
    ASSERT_EQ(fields.size(), 19u) << line;
    EXPECT_EQ(fields[5], "Ana，lyser");
    EXPECT_EQ(fields[8], "CRP，X");
    EXPECT_EQ(fields[13], "＜0.3");
    EXPECT_EQ(fields[12], ">5，");  // only the value field turns "<" ">" full width
    EXPECT_EQ(fields[18], "測定範囲以下，再検");
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

// A writer of many lines puts each after what it holds; the answer tells whether any field needed
// a closer look (a comma to make safe, a line break to drop, or another control character, which
// stays for the caller to judge).
TEST(ResultRecord, LineFieldsPutAfterWhatTheLineHolds) {
    struct Case { std::string field; std::string written; bool asTheyStand; };
    const Case cases[] = {
        {"5.5", "5.5", true},
        {"外注検査", "外注検査", true},
        {"", "", true},
        {"1,2", "1，2", false},
        {"a\r\nb", "ab", false},
        {"a\tb", "a\tb", false},
        {std::string("a\0b", 3), std::string("a\0b", 3), false},
        {"a\x7f", "a\x7f", false},
        {std::string(40, 'x') + ",", std::string(40, 'x') + "，", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.field));
        const std::string first = "20261216", last = "LAB";
        const std::string* fields[] = {&first, &c.field, &last};
        const std::vector<std::string> more = {c.field};
        std::string line = "held";
        EXPECT_EQ(AppendLineFields(line, fields, more), c.asTheyStand);
        EXPECT_EQ(line, "held20261216," + c.written + ",LAB," + c.written);
        EXPECT_EQ(JoinLineFields(fields, more), line.substr(4));
    }
}

// A byte that needs the closer look is seen wherever it stands in a long field (the copy may take
// many bytes at once), and the bytes just beside the looked-for ones are not taken for them.
TEST(ResultRecord, AByteThatNeedsACloserLookIsSeenAtAnyPlaceOfALongField) {
    struct Case { char byte; bool asTheyStand; };
    const Case cases[] = {{',', false}, {'\0', false}, {'\x1f', false}, {'\t', false}, {'\x7f', false},
                          {' ', true},  {'+', true},   {'-', true},     {'~', true},  {'\x80', true}, {'\xff', true}};
    for (std::size_t place = 0; place < 19; ++place)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "place " << place << " byte " << int(c.byte));
            std::string field(19, 'x');
            field[place] = c.byte;
            const std::string* fields[] = {&field};
            std::string line;
            EXPECT_EQ(AppendLineFields(line, fields, {}), c.asTheyStand);
            if (c.asTheyStand) EXPECT_EQ(line, field);
        }
}

TEST(ResultRecord, IdentifierForms) {
    struct Case { const char* in; const char* id; const char* kentai; };
    const Case cases[] = {
        {"00123", "123", "000123"},
        {"", "0", "000000"},
        {"  42 ", "42", "000042"},
        {"0000", "0", "000000"},
        {"A-0012", "A-0012", "A-0012"},
        {"12345678901234567890", "12345678901234567890", "12345678901234567890"},
        {"00098765432109876543210", "98765432109876543210", "98765432109876543210"},
        {"1234567", "1234567", "1234567"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KanjyaIdForm(c.in), c.id) << c.in;
        EXPECT_EQ(KentaiNoForm(c.in), c.kentai) << c.in;
    }
    EXPECT_EQ(KensaYmdForm("261215"), "20261215");
    EXPECT_EQ(KensaYmdForm("20261215"), "20261215");
}

TEST(ResultRecord, CommandLinePatientIdRules) {
    CaptureFixture f;
    EXPECT_EQ(ChooseKanjyaId(f.ctx, "00123"), "123");
    f.ctx.patientId = "555";
    EXPECT_EQ(ChooseKanjyaId(f.ctx, "00123"), "555");  // a given ID wins
    f.ctx.patientId = "00555";
    EXPECT_EQ(ChooseKanjyaId(f.ctx, "7"), "00555");  // and goes in as the main program gave it
    f.ctx.patientId = "";
    f.ctx.settings.idEntry = "2";
    EXPECT_EQ(ChooseKanjyaId(f.ctx, "00123"), "");  // mode 2 takes the command line's, even empty
}

TEST(ResultRecord, OptionalFieldsAndErrorLine) {
    CaptureFixture f;
    ResultRecord r = NewResultRecord(f.ctx);
    r.kensaYmd = "20261215";
    r.more = {"", "", "", "", "", "", "03"};  // rack position in field 26
    const auto fields = SplitFields(FormatResultRecord(f.ctx, r));
    ASSERT_EQ(fields.size(), 26u);
    EXPECT_EQ(fields[25], "03");
    EXPECT_EQ(ErrorLine(f.ctx, "受信レコード長エラー:12バイト"), "ERROR:受信レコード長エラー:12バイト,0490,XN-350");
    EXPECT_EQ(ErrorLine(f.ctx, "a,b"), "ERROR:a，b,0490,XN-350");
}

} // namespace
} // namespace qz::capture
