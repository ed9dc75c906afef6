#include "base/database/Kanjya.h"
#include "base/foundation/TextCodec.h"
#include "tests/main/patients/PatientFixture.h"

#include <gtest/gtest.h>

namespace {

using qz::test::PatientTest;
using Rows = std::vector<std::string>;
const std::string N = "|<null>|<null>|<null>|<null>";

constexpr const char* kColumns = "KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU03, KOMOKU04, KOMOKU05, KOMOKU09";

// A record line: an empty field 0, two unread fields, then `from3` onward, joined by `sep`.
std::string Record(const Rows& from3, const std::string& sep = "\t")
{
    std::string line = sep + sep;
    for (const std::string& f : from3) line += sep + f;
    return line;
}

class Medicom : public PatientTest {
protected:
    // A UTF-16LE file of `lines` (with a byte-order mark unless `bom` is false).
    void putUtf16(const std::string& name, const Rows& lines, bool bom = true)
    {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        putBytes(name, (bom ? std::string("\xFF\xFE") : "") + *qz::ConvertText(text, "UTF-8", "UTF-16LE"));
    }
    Rows import(const Rows& lines, bool fresh = true)
    {
        if (fresh) db.exec("DELETE FROM T_KANJYA");
        putUtf16("m.csv", lines);
        tick("6", "m.csv");
        EXPECT_FALSE(present("m.csv"));
        return patients(kColumns);
    }
};

TEST_F(Medicom, Records)
{
    const Rows full = {"00123", "山田　太郎", "男", "S55.3.15", "", "", "", "", "", "A12", "A13", "A14", "A15", "x", "y", "z", "ignored"};
    const std::string row = "123|山田太郎| |1|19800315|A13|A14|A12|A15";
    EXPECT_EQ(import({Record(full)}), Rows{row});
    EXPECT_EQ(import({Record(full, ",")}), Rows{row});

    struct Case { Rows lines; Rows expected; };
    const Case cases[] = {
        {{Record({"1", "a", "女", "H1.1.8"}), Record({"2", "b", "男性", "R2.5.1"}), Record({"3", "c", "M", "H01.01.08"})},
         {"1|a| |2|19890108" + N, "2|b| ||20200501" + N, "3|c| ||19890108" + N}},
        // The month and day with at least two digits, as numbers: a blank before one, a zero too many.
        {{Record({"1", "a", "女", "S55. 3.15"}), Record({"2", "b", "女", "S55.03.015"})},
         {"1|a| |2|19800315" + N, "2|b| |2|19800315" + N}},
        // No usable era: no birth date.
        {{Record({"1", "a", "男", "1980.03.15"}), Record({"2", "b", "男", "s55.3.15"}), Record({"3", "c", "男", "H元.1.8"}),
          Record({"4", "d", "男", "S55"})},
         {"1|a| |1|<null>" + N, "2|b| |1|<null>" + N, "3|c| |1|<null>" + N, "4|d| |1|<null>" + N}},
        // Lines with text in field 0, blank lines and IDs that are no number make no patient.
        {{"header\tx\ty\t9\tn", "", Record({"A123", "n"}), Record({"5", " 名 "})}, {"5|名| ||<null>" + N}},
        // Of neighbouring lines with the same ID only the last; apart, each in turn.
        {{Record({"500", "一"}), Record({"500", "二"}), Record({"500", "三"})}, {"500|三| ||<null>" + N}},
        {{Record({"500", "一"}), Record({"600", "六"}), Record({"0500", "五"})}, {"500|五| ||<null>" + N, "600|六| ||<null>" + N}},
    };
    for (const Case& c : cases) EXPECT_EQ(import(c.lines), c.expected) << c.lines.front();
}

// The file has no kana name: a new patient gets one blank there, as the record system's own
// import writes it; a kana name already stored is kept.
TEST_F(Medicom, AnExistingPatientKeepsKanaSexAndBirthDate)
{
    qz::db::KanjyaSave(db, "7", "旧", "キュウ", "2", "19700101", "");
    EXPECT_EQ(import({Record({"7", "新", "男性", "S55"})}, false), Rows{"7|新|キュウ|2|19700101" + N});
    // A file without a byte-order mark reads the same.
    putUtf16("n.csv", {Record({"8", "八", "男"})}, false);
    tick("6", "n.csv");
    EXPECT_EQ(patients("KANJYAID, SHIMEI, SEX").back(), "8|八|1");
}

TEST_F(Medicom, FolderRoadReadsCsvOnly)
{
    putUtf16("a.csv", {Record({"1", "一"})});
    putUtf16("b.txt", {Record({"2", "二"})});
    EXPECT_EQ(tick("6").imported, 1);
    EXPECT_TRUE(present("b.txt"));
    EXPECT_EQ(patients("KANJYAID"), Rows{"1"});
    // Text that is not UTF-16 is set aside.
    putBytes("odd.csv", std::string("\x00\xDC", 2));
    EXPECT_EQ(tick("6").setAside, 1);
}

} // namespace
