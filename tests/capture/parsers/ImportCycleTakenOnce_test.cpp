// A file of a link folder is taken whole, once, by one reader, importer by importer through its own
// import cycle: an input replaced under its name after its read, two slots reading one folder, a file
// created empty and filled later, an attachment still being written, and one attachment listed by two
// inputs. Files are written with CR LF line ends; time passes only by the harness's clock.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/ReadyFiles.h"
#include "capture/parsers/eye/EyeParsers.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>

namespace qz::parsers::test {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>; // name, bytes

std::string CrLf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\r\n";
    return s;
}

fs::path LinkFolder(Harness& h)
{
    const fs::path in = fs::path(h.ctx.baseFolder) / "InData";
    fs::create_directories(in);
    h.ctx.settings.inData = in.string();
    return in;
}

// Lines as the instrument writes them: Shift_JIS, CR LF.
std::string ToCp932Lines(const std::vector<std::string>& lines) { return ToCp932(CrLf(lines)); }

void Put(const fs::path& file, const std::string& bytes) { ASSERT_TRUE(WriteFileAtomic(file, bytes)); }

// Adds bytes to a file in place, as an instrument that keeps its file open writes it.
void Append(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

// Another file put under the name by rename, as an instrument that rewrites one fixed name does.
void RenameOver(const fs::path& file, const std::string& bytes)
{
    const fs::path next = file.parent_path().parent_path() / ("next-" + file.filename().string());
    Put(next, bytes);
    fs::rename(next, file);
}

bool Said(const Harness& h, const std::string& text)
{
    return std::any_of(h.pane.begin(), h.pane.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// What went over of a marker: result lines whose value (field 14) is it, and side files (reports,
// images) holding exactly it.
struct Seen {
    std::vector<std::string> lines; // every line handed over, tick after tick
    void Collect(const Harness& h)
    {
        for (const auto& file : h.Files())
            lines.insert(lines.end(), file.begin(), file.end());
    }
    int Count(const Harness& h, const std::string& marker) const
    {
        int n = 0;
        for (const std::string& l : lines) {
            const std::vector<std::string> f = Split(l, ',');
            n += f.size() > 13 && f[13] == marker;
        }
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(h.ctx.jyusinDataPath2, ec)) {
            std::string bytes;
            n += ReadFileBytes(e.path(), bytes) && bytes == marker;
        }
        return n;
    }
};

// An importer's examination: its files, and the marker that shows it went over (a value of its
// result lines, or the bytes of its attachment).
struct Exam {
    Files files;
    std::string marker;
};

struct Importer {
    const char* code;
    Exam a, b; // two examinations under the same file names
    void (*prepare)(Harness&) = nullptr;
    ParserRoutine routine = nullptr; // null: the code's importer
};

const std::string kIdexx = R"(<?xml version="1.0" encoding="UTF-8"?>
<message message_id="1">
 <result requisition_number="7" instrument="ProCyte_Dx">
  <run_dt>12/15/2026 12:45:10 PM</run_dt>
  <patient patient_id="00123" patient_species="CANINE"/>
  <assay_result assay_name="RBC">
   <result_value_uom_cd>M/uL</result_value_uom_cd>
   <result_value>@</result_value>
  </assay_result>
 </result>
</message>
)";

std::string Idexx(const std::string& value)
{
    std::string text = ReplaceAll(kIdexx, "\n", "\r\n");
    return ReplaceAll(text, "@", value);
}

void OutPtn0(Harness& h) { h.ctx.settings.outPtn = "0"; }

// An image with the marks a JPEG begins and ends with, so that a copy cut before its end is seen.
std::string Jpeg(const std::string& body) { return "\xFF\xD8\xFF\xE0" + body + "\xFF\xD9"; }

// Importers of every family the import cycle serves: result lines, a report or image as the input
// itself, an input with the report or image it names.
const Importer kImporters[] = {
    {"9012", {{{"a.csv", ToCp932Lines({"20240305,51,ｶﾅ,1,K1,AST,,1,9,0,15,mg/dL,"})}}, "15"},
     {{{"a.csv", ToCp932Lines({"20240305,52,ｶﾅ,1,K1,AST,,1,9,0,16,mg/dL,"})}}, "16"}},
    {"1630", {{{"a.csv", ToCp932Lines({"20240305,31,x,y,K1,N,,,,z,5"})}}, "5"},
     {{{"a.csv", ToCp932Lines({"20240305,32,x,y,K1,N,,,,z,6"})}}, "6"}},
    {"9000", {{{"a.csv", ToCp932Lines({"h", "20240305,1,x,11,,,,,,,,,TP,7.0"})}}, "7.0"},
     {{{"a.csv", ToCp932Lines({"h", "20240305,2,x,12,,,,,,,,,TP,7.1"})}}, "7.1"}},
    {"2310", {{{"a.csv", ToCp932Lines({"2026/12/15,000123,x,x,x,Glu,x,x,x,x,98,x,x,9:05:07"})}}, "98"},
     {{{"a.csv", ToCp932Lines({"2026/12/15,5,x,x,x,Glu,x,x,x,x,99,x,x,10:00:00"})}}, "99"}},
    {"1450", {{{"a.csv", ToCp932Lines({"header", "7,x,x,x,2026/12/15 09:30:45,3.80,4.02,x,0.1,x,x,5.20"})}}, "3.80"},
     {{{"a.csv", ToCp932Lines({"header", "8,x,x,x,2026/12/15 09:40:45,3.90,4.02,x,0.1,x,x,5.20"})}}, "3.90"}},
    {"3160", {{{"a.csv", ToCp932Lines({"ID,TestDate/Time,Weight", "7,20240503080910,70.0"})}}, "70.0"},
     {{{"a.csv", ToCp932Lines({"ID,TestDate/Time,Weight", "8,20240503081010,71.0"})}}, "71.0"}},
    {"1410", {{{"r.xml", Idexx("5.2")}}, "5.2"}, {{{"r.xml", Idexx("6.4")}}, "6.4"}},
    {"2800", {{{"0000000401.pdf", "%PDF-401\n%%EOF\n"}}, "%PDF-401\n%%EOF\n"}, {{{"0000000401.pdf", "%PDF-402\n%%EOF\n"}}, "%PDF-402\n%%EOF\n"}},
    {"1722", {{{"A000000001202405021200.pdf", "%PDF-1\n%%EOF\n"}}, "%PDF-1\n%%EOF\n"}, {{{"A000000001202405021200.pdf", "%PDF-2\n%%EOF\n"}}, "%PDF-2\n%%EOF\n"}},
    {"2920", {{{"501_20261216_093000_x_x_R.jpg", Jpeg("501")}}, Jpeg("501")},
     {{{"501_20261216_093000_x_x_R.jpg", Jpeg("502")}}, Jpeg("502")}, nullptr, eye::HandyRefKImageEdit},
    {"1490", {{{"00123_20120508103015.JPG", "JPEG-123"}}, "JPEG-123"}, {{{"00123_20120508103015.JPG", "JPEG-124"}}, "JPEG-124"},
     OutPtn0},
    {"9070", {{{"FX_01_20261216_093000_ID00123.ECG", "ECG-123"}}, "ECG-123"},
     {{{"FX_01_20261216_093000_ID00123.ECG", "ECG-124"}}, "ECG-124"}},
    {"1020", {{{"a.xml", CrLf({"<ID>1003</ID>", "<Height>150</Height>", "<ImageFileName>r.pdf</ImageFileName>"})}, {"r.pdf", "%PDF-1003\n%%EOF\n"}}, "%PDF-1003\n%%EOF\n"},
     {{{"a.xml", CrLf({"<ID>1004</ID>", "<Height>151</Height>", "<ImageFileName>s.pdf</ImageFileName>"})}, {"s.pdf", "%PDF-1004\n%%EOF\n"}}, "%PDF-1004\n%%EOF\n"},
     OutPtn0},
    {"2675", {{{"a.csv", ToCp932(CrLf({"[PT_ID],7", "[FILE],i.jpg,1,Image"}))}, {"i.jpg", "JPEG-7"}}, "JPEG-7"},
     {{{"a.csv", ToCp932(CrLf({"[PT_ID],8", "[FILE],j.jpg,1,Image"}))}, {"j.jpg", "JPEG-8"}}, "JPEG-8"}, OutPtn0},
    {"3020", {{{"a.txt", ToCp932(CrLf({"777", "20240115", "x", "x", "T"}))}, {"a.jpg", Jpeg("777")}}, Jpeg("777")},
     {{{"a.txt", ToCp932(CrLf({"778", "20240115", "x", "x", "T"}))}, {"a.jpg", Jpeg("778")}}, Jpeg("778")}},
};

// The importers whose input lists its images by name, beside those above: the image is what goes over.
std::vector<Importer> ImageListers()
{
    return {{"2690", {{{"a.csv", ToCp932(CrLf({"[PT_ID],9", "[FILE],k.jpg,1,R"}))}, {"k.jpg", Jpeg("OF-9")}}, Jpeg("OF-9")}, {}},
            {"1340", {{{"m1.csv", CrLf({"PID,00123", "UVOL,250"})}, {"m1.JPG", Jpeg("UVOL")}}, Jpeg("UVOL")}, {}}};
}

// Both lists together.
std::vector<Importer> EveryImporter()
{
    std::vector<Importer> rows(std::begin(kImporters), std::end(kImporters));
    for (const Importer& row : ImageListers())
        rows.push_back(row);
    return rows;
}

// The importers whose examination names a report or image beside its input.
bool HasAttachment(const Importer& row) { return row.a.files.size() > 1; }

Harness& Prepared(Harness& h, const Importer& row)
{
    if (row.prepare)
        row.prepare(h);
    return h;
}

// An instrument that rewrites one fixed file name: the next examination, renamed onto the input's
// name after its read and before its removal, is not deleted unread. The first goes over, the second is
// left where it is, said, and goes over at a later tick; each once.
TEST(TakenOnce, AnInputReplacedAfterItsReadWaitsForTheNextTick)
{
    for (const Importer& row : kImporters) {
        SCOPED_TRACE(row.code);
        Harness h(row.code);
        const fs::path in = LinkFolder(Prepared(h, row));
        for (const auto& [name, bytes] : row.a.files)
            Put(in / name, bytes);
        bool replaced = false;
        h.ctx.Process().importStepForTests = [&](const std::string& step, const fs::path& input) {
            if (step != "handed-over" || replaced || input.filename() != row.a.files.front().first)
                return;
            replaced = true;
            for (std::size_t n = 1; n < row.b.files.size(); ++n)
                Put(in / row.b.files[n].first, row.b.files[n].second);
            RenameOver(input, row.b.files.front().second);
        };
        Seen seen;
        h.Tick(row.routine);
        h.Tick(row.routine);
        seen.Collect(h);
        ASSERT_TRUE(replaced);
        EXPECT_EQ(seen.Count(h, row.a.marker), 1);
        EXPECT_EQ(seen.Count(h, row.b.marker), 0);
        EXPECT_TRUE(fs::exists(in / row.b.files.front().first)) << "the examination put there meanwhile is kept";
        // The input left its name when it was claimed: the file put there is a new one, not a
        // replacement of what was read.
        EXPECT_FALSE(Said(h, "読込後に置き換えられたため次回に取り込みます"));
        for (int tick = 0; tick < 3; ++tick) {
            h.Tick(row.routine);
            seen.Collect(h);
        }
        EXPECT_EQ(seen.Count(h, row.a.marker), 1);
        EXPECT_EQ(seen.Count(h, row.b.marker), 1);
        EXPECT_FALSE(fs::exists(in / row.b.files.front().first));
    }
}

// Two slots of one code read one link folder (a copied slot, two installations on one share): the
// second reads while the first is between its hand-over and the input's removal. Each examination
// goes over once, by one of them.
TEST(TakenOnce, TwoReadersOfOneFolderHandEachFileOverOnce)
{
    for (const Importer& row : kImporters) {
        SCOPED_TRACE(row.code);
        Harness first(row.code), second(row.code);
        const fs::path in = LinkFolder(Prepared(first, row));
        Prepared(second, row).ctx.settings.inData = in.string();
        second.ctx.slot = "2";
        for (const auto& [name, bytes] : row.a.files)
            Put(in / name, bytes);
        Seen seenFirst, seenSecond;
        first.Tick(row.routine);
        second.Tick(row.routine);
        int inside = 0;
        first.ctx.Process().importStepForTests = [&](const std::string& step, const fs::path&) {
            if (step != "handed-over")
                return;
            ++inside;
            second.Tick(row.routine);
            seenSecond.Collect(second);
        };
        first.Tick(row.routine);
        seenFirst.Collect(first);
        first.ctx.Process().importStepForTests = nullptr;
        for (int tick = 0; tick < 2; ++tick) {
            second.Tick(row.routine);
            seenSecond.Collect(second);
        }
        EXPECT_GE(inside, 1);
        EXPECT_EQ(seenFirst.Count(first, row.a.marker) + seenSecond.Count(second, row.a.marker), 1);
        EXPECT_TRUE(fs::is_empty(in));
    }
}

// An instrument that creates its file first and fills it a few seconds later: the file of no bytes
// waits (it is neither handed over empty nor set aside) and goes over whole once filled. A file
// that stays empty goes aside after the while, said "Size=0".
TEST(TakenOnce, AFileCreatedEmptyAndFilledLaterGoesOverWhole)
{
    const std::vector<Importer> rows = EveryImporter();
    for (const Importer& row : rows) {
        SCOPED_TRACE(row.code);
        Harness h(row.code);
        const fs::path in = LinkFolder(Prepared(h, row));
        // The examination's last file is the one created empty: the input itself, or the report or
        // image it names.
        const auto& [late, bytes] = row.a.files.back();
        for (const auto& file : row.a.files)
            Put(in / file.first, &file == &row.a.files.back() ? std::string() : file.second);
        Seen seen;
        for (int tick = 0; tick < 3; ++tick) {
            h.Tick(row.routine);
            seen.Collect(h);
            h.Later(3);
        }
        EXPECT_TRUE(seen.lines.empty());
        EXPECT_FALSE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine"));
        EXPECT_FALSE(Said(h, "Size=0"));
        Append(in / late, bytes);
        for (int tick = 0; tick < 3; ++tick) {
            h.Tick(row.routine);
            seen.Collect(h);
        }
        EXPECT_EQ(seen.Count(h, row.a.marker), 1);
        EXPECT_FALSE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine"));
        EXPECT_TRUE(fs::is_empty(in));
    }
    // The importers that take a file as it is (a report, an image): one that stays empty is no
    // examination, and nothing of it goes over as the patient's report.
    for (const Importer& row : kImporters) {
        if (row.a.files.size() != 1 || row.a.marker.find_first_of("0123456789.") == 0)
            continue;
        SCOPED_TRACE(std::string(row.code) + " stays empty");
        Harness h(row.code);
        const fs::path in = LinkFolder(Prepared(h, row));
        const std::string name = row.a.files.front().first;
        Put(in / name, "");
        Seen seen;
        h.Tick(row.routine);
        h.Later(10);
        for (int tick = 0; tick < 2; ++tick) {
            h.Tick(row.routine);
            seen.Collect(h);
        }
        EXPECT_TRUE(seen.lines.empty());
        EXPECT_TRUE(!fs::exists(h.ctx.jyusinDataPath2) || fs::is_empty(h.ctx.jyusinDataPath2));
        EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / (std::string(row.code) + "_1") / name));
        EXPECT_TRUE(Said(h, "Size=0のため出力なし"));
    }
}

// An image its CSV lists that stays empty past the while is no examination: it goes aside, and the
// CSV's line goes over naming no image (as 1020's report field stays empty), said so.
TEST(TakenOnce, AnImageLeftEmptyIsNamedByNoLine)
{
    Harness h("2690");
    const fs::path in = LinkFolder(h);
    Put(in / "a.csv", ToCp932(CrLf({"[PT_ID],9", "[ST_DT],12/31/2023", "[ST_TM],12:10:00 PM", "[PD],62", "[FILE],k.jpg,1,R"})));
    Put(in / "k.jpg", "");
    Seen seen;
    for (int tick = 0; tick < 4; ++tick) {
        h.Tick();
        seen.Collect(h);
        h.Later(5);
    }
    EXPECT_TRUE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine" / "2690_1" / "k.jpg"));
    EXPECT_TRUE(Said(h, "添付ファイルがないため添付なしで取り込みます: k.jpg"));
    ASSERT_FALSE(seen.lines.empty());
    for (const std::string& line : seen.lines) {
        const std::vector<std::string> f = Split(line, ',');
        ASSERT_GT(f.size(), 13u);
        EXPECT_EQ(f[13].find("~QZB"), std::string::npos) << line; // no image named
    }
    EXPECT_TRUE(!fs::exists(h.ctx.jyusinDataPath2) || fs::is_empty(h.ctx.jyusinDataPath2));
    EXPECT_TRUE(fs::is_empty(in));
}

// More inputs wait for images still being written than a tick holds: a whole input sorted after
// them still goes over at the next tick, not once they are done.
TEST(TakenOnce, AWholeInputNeverWaitsBehindInputsWaitingForTheirImages)
{
    Harness h("2690");
    const fs::path in = LinkFolder(h);
    constexpr int kWaiting = 300;
    auto name = [](int n) { return "a" + std::to_string(1000 + n); };
    for (int n = 0; n < kWaiting; ++n) {
        Put(in / (name(n) + ".csv"), ToCp932(CrLf({"[PT_ID]," + std::to_string(n + 1), "[FILE]," + name(n) + ".jpg,1,R"})));
        Put(in / (name(n) + ".jpg"), "J");
    }
    Put(in / "zz.csv", ToCp932(CrLf({"[PT_ID],9999", "[FILE],zz.jpg,1,R"})));
    Put(in / "zz.jpg", "JPEG-OF-ZZ");
    Seen seen;
    for (int tick = 0; tick < 3; ++tick) {
        h.Tick();
        seen.Collect(h);
        for (int n = 0; n < kWaiting; ++n)
            Append(in / (name(n) + ".jpg"), "x"); // every image still grows
    }
    EXPECT_EQ(seen.Count(h, "JPEG-OF-ZZ"), 1);
    EXPECT_FALSE(fs::exists(in / "zz.csv"));
    for (const std::string& line : seen.lines) // none of the others went over
        EXPECT_EQ(Split(line, ',')[3], "9999") << line;
}

// The report or image an input names is still being written when the input is whole: nothing goes
// over until it is whole too, and then it goes over whole, once.
TEST(TakenOnce, AnAttachmentStillBeingWrittenGoesOverWhole)
{
    std::vector<Importer> rows;
    for (const Importer& row : kImporters)
        if (HasAttachment(row))
            rows.push_back(row);
    for (const Importer& row : ImageListers())
        rows.push_back(row);
    for (const Importer& row : rows) {
        SCOPED_TRACE(row.code);
        Harness h(row.code);
        const fs::path in = LinkFolder(Prepared(h, row));
        const auto& [growing, bytes] = row.a.files.back();
        for (const auto& file : row.a.files)
            Put(in / file.first, &file == &row.a.files.back() ? bytes.substr(0, 4) : file.second);
        Seen seen;
        h.Tick(row.routine);
        for (std::size_t at = 4; at < bytes.size(); ++at) {
            Append(in / growing, bytes.substr(at, 1)); // a byte between two ticks
            h.Tick(row.routine);
            seen.Collect(h);
            EXPECT_TRUE(seen.lines.empty()) << "went over while its attachment grew";
        }
        for (int tick = 0; tick < 2; ++tick) {
            h.Tick(row.routine);
            seen.Collect(h);
        }
        EXPECT_EQ(seen.Count(h, row.a.marker), 1);
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(h.ctx.jyusinDataPath2, ec)) {
            std::string copied;
            ASSERT_TRUE(ReadFileBytes(e.path(), copied));
            EXPECT_EQ(copied, bytes) << "a copy in part stayed beside the results";
        }
        EXPECT_TRUE(fs::is_empty(in));
    }
}

// A file goes over only once its writer is done, on every importer: a copy that pauses 3 s half-way
// (within the slot's quiet time of 5 s), a file its local writer still holds open, a document
// without its format's end. Each goes over whole and once when done, never a part of it. A whole
// input whose last line has no line end gives that line like the others.
TEST(TakenOnce, AFileGoesOverOnlyOnceItsWriterIsDone)
{
    const std::vector<Importer> rows = EveryImporter();
    enum Case { Paused, HeldOpen, Unended };
    std::map<Case, std::vector<std::string>> members;
    for (Case kind : {Paused, HeldOpen, Unended})
        for (const Importer& row : rows) {
            const auto& [last, bytes] = row.a.files.back();
            std::string first = bytes.substr(0, bytes.size() / 2);
            if (kind == Unended) {
                // Only a file of a format that has an end: cut just before it.
                const fs::path probe = fs::temp_directory_path() / ("qz-end-" + std::to_string(::getpid()));
                Put(probe, bytes);
                const bool hasEnd = FormatEndOf(probe) == FormatEnd::There;
                std::size_t cut = bytes.size();
                while (hasEnd && cut > 0 && FormatEndOf(probe) != FormatEnd::Missing)
                    Put(probe, bytes.substr(0, --cut));
                fs::remove(probe);
                if (!hasEnd)
                    continue;
                first = bytes.substr(0, cut);
            }
            SCOPED_TRACE(std::string(row.code) + (kind == Paused ? " paused" : kind == HeldOpen ? " held" : " unended"));
            members[kind].push_back(row.code);
            Harness h(row.code);
            h.ctx.settings.quietSeconds = 5;
            const fs::path in = LinkFolder(Prepared(h, row));
            for (const auto& file : row.a.files)
                Put(in / file.first, &file == &row.a.files.back() ? first : file.second);
            int writer = kind == HeldOpen ? ::open((in / last).c_str(), O_WRONLY | O_APPEND) : -1;
            Seen seen;
            // The pause: 3 s of ticks a second apart; held open or unended: far longer than the quiet time.
            for (int tick = 0; tick < (kind == Paused ? 4 : 6); ++tick) {
                h.Tick(row.routine);
                seen.Collect(h);
                h.Later(kind == Paused ? 1 : 9);
            }
            EXPECT_TRUE(seen.lines.empty()) << "went over before its writer was done";
            EXPECT_TRUE(!fs::exists(h.ctx.jyusinDataPath2) || fs::is_empty(h.ctx.jyusinDataPath2));
            if (writer >= 0) {
                ASSERT_EQ(::write(writer, bytes.data() + first.size(), bytes.size() - first.size()),
                          static_cast<ssize_t>(bytes.size() - first.size()));
                ::close(writer);
            } else
                Append(in / last, bytes.substr(first.size()));
            for (int tick = 0; tick < 12; ++tick) {
                h.Tick(row.routine);
                seen.Collect(h);
                h.Later(1);
            }
            EXPECT_EQ(seen.Count(h, row.a.marker), 1);
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(h.ctx.jyusinDataPath2, ec)) {
                std::string copied;
                ASSERT_TRUE(ReadFileBytes(e.path(), copied));
                EXPECT_EQ(copied, bytes) << "a copy in part went over";
            }
            EXPECT_TRUE(fs::is_empty(in));
            EXPECT_FALSE(fs::exists(fs::path(h.ctx.baseFolder) / "Quarantine"));
        }
    // Every importer for the pause and the writer; the importers of a format with an end for the cut.
    EXPECT_EQ(members[Paused].size(), rows.size());
    EXPECT_EQ(members[HeldOpen].size(), rows.size());
    EXPECT_EQ(members[Unended],
              (std::vector<std::string>{"1410", "2800", "1722", "2920", "1020", "3020", "2690", "1340"}));

    // A whole input of lines whose last line has no end: the line goes over.
    int lineRows = 0;
    for (const Importer& row : rows) {
        const auto& [input, bytes] = row.a.files.front();
        if (row.a.files.size() != 1 || bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n" ||
            fs::path(input).extension() == ".xml")
            continue;
        SCOPED_TRACE(std::string(row.code) + " last line unended");
        ++lineRows;
        Harness h(row.code);
        const fs::path in = LinkFolder(Prepared(h, row));
        Put(in / input, bytes.substr(0, bytes.size() - 2));
        Seen seen;
        for (int tick = 0; tick < 3; ++tick) {
            h.Tick(row.routine);
            seen.Collect(h);
        }
        EXPECT_EQ(seen.Count(h, row.a.marker), 1);
        EXPECT_TRUE(fs::is_empty(in));
    }
    EXPECT_EQ(lineRows, 6); // 9012, 1630, 9000, 2310, 1450, 3160
}

// Whether `marker` lies in a file below `folder` (set aside, or left where it was): kept, not lost.
bool KeptBelow(const fs::path& folder, const std::string& marker)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string bytes;
        if (it->is_regular_file() && ReadFileBytes(it->path(), bytes) && bytes.find(marker) != std::string::npos)
            return true;
    }
    return false;
}

// A copy over a share that stalls longer than the quiet time (7 s against 5 s) is taken at the
// stall: its writer, on another machine, is invisible here. It then writes the rest into the file
// it kept open (which the reader has claimed), or reopens the name and appends. Nothing is lost:
// the input is let go only once it stayed as it was read, and what came after is read on its own
// and said; a part that lacks its patient line goes aside with its reason, never under a default
// patient. Cases: a line file stalled at a line end; a file whose part lacks its patient line; an
// incrementally saved PDF paused right after its first %%EOF (its first revision goes over, the
// update after it, which is no PDF, goes aside after its longest wait, never as a second report).
TEST(TakenOnce, ACopyStalledPastTheQuietTimeLosesNothing)
{
    struct Row {
        const char* code;
        const char* name;
        std::string first, rest;
        std::vector<std::string> over; // go over once (values of result lines, or side files' bytes)
        std::vector<std::string> kept; // go over, or lie where they can be seen
        Files with;
        void (*prepare)(Harness&) = nullptr;
    };
    const std::string revision = "%PDF-1.4\n1 0 obj\n<< >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    const std::string update = "2 0 obj\n<< >>\nendobj\ntrailer\n<< >>\n%%EOF\n"; // 41 bytes
    const Row rows[] = {
        {"9012", "a.csv", ToCp932Lines({"20240305,51,ｶﾅ,1,K1,AST,,1,9,0,15,mg/dL,"}),
         ToCp932Lines({"20240305,52,ｶﾅ,1,K1,AST,,1,9,0,16,mg/dL,"}), {"15", "16"}, {}, {}},
        {"1630", "a.csv", ToCp932Lines({"20240305,31,x,y,K1,N,,,,z,5"}), ToCp932Lines({"20240305,32,x,y,K1,N,,,,z,6"}),
         {"5", "6"}, {}, {}},
        {"9000", "a.csv", ToCp932Lines({"h", "20240305,1,x,11,,,,,,,,,TP,7.0"}),
         ToCp932Lines({"20240305,307,x,12,,,,,,,,,TP,7.1"}), {"7.0", "7.1"}, {}, {}},
        {"2675", "a.csv", ToCp932("[PT_ID],7"), ToCp932(CrLf({"", "[FILE],i.jpg,1,Image"})), {},
         {"[PT_ID],7", "[FILE],i.jpg", "JPEG-7"}, {{"i.jpg", "JPEG-7"}}, OutPtn0},
        {"1020", "a.xml", CrLf({"<ID>1003</ID>"}), CrLf({"<Height>150</Height>", "<ImageFileName>r.pdf</ImageFileName>"}),
         {}, {"<ID>1003</ID>", "<Height>150</Height>", "%PDF-1003"}, {{"r.pdf", "%PDF-1003\n%%EOF\n"}}, OutPtn0},
        {"2800", "0000000401.pdf", revision, update, {revision}, {update}, {}},
        {"1722", "A000000001202405021200.pdf", revision, update, {revision}, {update}, {}},
    };
    ASSERT_EQ(update.size(), 41u);
    enum Case { Kept, Reopened };
    std::map<Case, std::vector<std::string>> members;
    for (Case kind : {Kept, Reopened})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.code) + (kind == Kept ? " handle kept" : " reopened"));
            members[kind].push_back(row.code);
            Harness h(row.code);
            if (row.prepare)
                row.prepare(h);
            h.ctx.settings.quietSeconds = 5;
            const fs::path in = LinkFolder(h);
            for (const auto& [file, bytes] : row.with)
                Put(in / file, bytes);
            Put(in / row.name, row.first);
            const std::uint64_t inode = FileMarkOf(in / row.name)->inode;
            Seen seen;
            // The stall: 7 s of ticks a second apart.
            for (int tick = 0; tick < 7; ++tick) {
                h.Tick();
                seen.Collect(h);
                h.Later(1);
            }
            if (kind == Kept) {
                // The writer's handle follows its file wherever a reader moved it; a file removed
                // takes the bytes with it.
                std::error_code ec;
                for (auto it = fs::recursive_directory_iterator(h.ctx.baseFolder, ec);
                     !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                    const std::optional<FileMark> mark = FileMarkOf(it->path());
                    if (!mark || mark->inode != inode)
                        continue;
                    const int fd = ::open(it->path().c_str(), O_WRONLY | O_APPEND);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(::write(fd, row.rest.data(), row.rest.size()), static_cast<ssize_t>(row.rest.size()));
                    ::close(fd);
                    break;
                }
            } else
                Append(in / row.name, row.rest);
            // Past the longest wait of a file that can show no end.
            for (int tick = 0; tick < 80; ++tick) {
                h.Tick();
                seen.Collect(h);
                h.Later(1);
            }
            for (const std::string& marker : row.over)
                EXPECT_EQ(seen.Count(h, marker), 1) << marker;
            for (const std::string& marker : row.kept)
                EXPECT_TRUE(seen.Count(h, marker) == 1 || KeptBelow(h.ctx.baseFolder, marker)) << marker << " lost";
            for (const std::string& line : seen.lines) {
                const std::vector<std::string> f = Split(line, ',');
                ASSERT_GT(f.size(), 3u);
                EXPECT_NE(f[3], "0") << "under a default patient: " << line;
            }
            std::size_t sideFiles = 0;
            std::error_code ec;
            for (auto it = fs::directory_iterator(h.ctx.jyusinDataPath2, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
                ++sideFiles;
            EXPECT_LE(sideFiles, row.over.size()) << "a part went over as a report of its own";
            if (!row.kept.empty())
                EXPECT_TRUE(Said(h, "退避しました")) << "a part went aside without a word";
            if (kind == Kept && !row.over.empty() && row.kept.empty())
                EXPECT_TRUE(Said(h, "別の入力として取り込みます")) << "what came after was not said";
            for (const fs::path& left : std::vector<fs::path>(fs::directory_iterator(in), fs::directory_iterator())) {
                const std::string name = left.filename().string();
                EXPECT_TRUE(name != row.name && name.front() != '.') << "still there: " << name;
            }
        }
    EXPECT_EQ(members[Kept], (std::vector<std::string>{"9012", "1630", "9000", "2675", "1020", "2800", "1722"}));
    EXPECT_EQ(members[Reopened], members[Kept]);
}

// A report named ".pdf" that is no PDF has no end to wait for: the input that names it waits the
// longest wait, then goes over with its results but without it, and the report goes aside with its
// reason, never over as the patient's report.
TEST(TakenOnce, AReportThatIsNoPdfGoesAsideAndItsInputKeepsItsResults)
{
    Harness h("1020");
    OutPtn0(h);
    h.ctx.settings.quietSeconds = 5;
    const fs::path in = LinkFolder(h);
    Put(in / "r.pdf", "not a report\r\n");
    Put(in / "a.xml", CrLf({"<ID>1003</ID>", "<Height>150</Height>", "<ImageFileName>r.pdf</ImageFileName>"}));
    Seen seen;
    for (int tick = 0; tick < 80; ++tick) {
        h.Tick();
        seen.Collect(h);
        h.Later(1);
    }
    EXPECT_EQ(seen.Count(h, "150"), 1);
    for (const std::string& line : seen.lines)
        EXPECT_EQ(line.find("~QZB.pdf"), std::string::npos) << "names a report: " << line;
    EXPECT_TRUE(!fs::exists(h.ctx.jyusinDataPath2) || fs::is_empty(h.ctx.jyusinDataPath2)) << "went over as a report";
    EXPECT_TRUE(Said(h, "(PDFではありません)"));
    EXPECT_TRUE(KeptBelow(fs::path(h.ctx.baseFolder) / "Quarantine", "not a report"));
    EXPECT_TRUE(fs::is_empty(in));
}

// The writer that kept its handle writes its file over from the start (a new examination, longer
// than the first) after the reader took it at a stall: the held file is then another whole, read
// again whole, and nothing of the new examination is lost.
TEST(TakenOnce, AHeldInputWrittenOverInPlaceIsReadAgainWhole)
{
    Harness h("9012");
    h.ctx.settings.quietSeconds = 5;
    const fs::path in = LinkFolder(h);
    Put(in / "a.csv", ToCp932Lines({"20240305,51,ｶﾅ,1,K1,AST,,1,9,0,15,mg/dL,"}));
    const std::uint64_t inode = FileMarkOf(in / "a.csv")->inode;
    Seen seen;
    for (int tick = 0; tick < 7; ++tick) {
        h.Tick();
        seen.Collect(h);
        h.Later(1);
    }
    ASSERT_EQ(seen.Count(h, "15"), 1);
    const std::string next = ToCp932Lines({"20240306,61,ｶﾅ,1,K1,AST,,1,9,0,25,mg/dL,",
                                           "20240306,62,ｶﾅ,1,K1,AST,,1,9,0,26,mg/dL,"});
    bool written = false;
    std::error_code ec;
    for (auto it = fs::directory_iterator(in, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::optional<FileMark> mark = FileMarkOf(it->path());
        if (!mark || mark->inode != inode)
            continue;
        const int fd = ::open(it->path().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        written = ::pwrite(fd, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size());
        ::close(fd);
    }
    ASSERT_TRUE(written) << "the input was not held after its read";
    for (int tick = 0; tick < 30; ++tick) {
        h.Tick();
        seen.Collect(h);
        h.Later(1);
    }
    EXPECT_EQ(seen.Count(h, "15"), 1);
    EXPECT_EQ(seen.Count(h, "25"), 1);
    EXPECT_EQ(seen.Count(h, "26"), 1);
    EXPECT_TRUE(fs::is_empty(in));
}

// A sync tool touches the time of an examination's last file (the input, or the report or image it
// names) every second without changing it: the examination goes over once that file's bytes stayed
// as they are for the longest wait, never before, and never not at all.
TEST(TakenOnce, AFileWhoseTimeAloneIsTouchedGoesOverAtTheEndOfTheLongestWait)
{
    const std::vector<Importer> rows = EveryImporter();
    for (const Importer& row : rows) {
        SCOPED_TRACE(row.code);
        Harness h(row.code);
        h.ctx.settings.quietSeconds = 5;
        const fs::path in = LinkFolder(Prepared(h, row));
        for (const auto& [name, bytes] : row.a.files)
            Put(in / name, bytes);
        const fs::path touched = in / row.a.files.back().first;
        const auto base = fs::last_write_time(touched);
        Seen seen;
        std::error_code ec;
        for (int second = 0; second < 75; ++second) {
            fs::last_write_time(touched, base + std::chrono::seconds(second + 1), ec);
            h.Tick(row.routine);
            seen.Collect(h);
            if (second < 55)
                EXPECT_EQ(seen.Count(h, row.a.marker), 0) << "went over while its time moved, at " << second;
            h.Later(1);
        }
        EXPECT_EQ(seen.Count(h, row.a.marker), 1);
        EXPECT_TRUE(fs::is_empty(in));
    }
}

// Two inputs name one report or image: the first takes it, as it always did, but never without a
// word, and the other goes over with its results and a line saying its file is not there.
TEST(TakenOnce, AnAttachmentListedByTwoInputsIsSaid)
{
    struct Row {
        const char* code;
        Files files;
        const char *alsoNamed, *missing;
        std::vector<std::string> values; // of both inputs' result lines
    } rows[] = {
        {"2690",
         {{"g307.csv", ToCp932(CrLf({"[PT_ID],307", "[FILE],h308.jpg,1,R"}))},
          {"h308.csv", ToCp932(CrLf({"[PT_ID],308", "[FILE],h308.jpg,1,R"}))}, {"h308.jpg", "IMAGE-OF-308"}},
         "添付ファイルは他の入力にも記載されています: h308.jpg (h308.csv)",
         "添付ファイルがないため添付なしで取り込みます: h308.jpg", {}},
        {"2675",
         {{"g307.csv", ToCp932(CrLf({"[PT_ID],307", "[FILE],h308.jpg,1,R"}))},
          {"h308.csv", ToCp932(CrLf({"[PT_ID],308", "[FILE],h308.jpg,1,R"}))}, {"h308.jpg", "IMAGE-OF-308"}},
         "添付ファイルは他の入力にも記載されています: h308.jpg (h308.csv)",
         "添付ファイルがないため添付なしで取り込みます: h308.jpg", {}},
        {"1020",
         {{"a.xml", CrLf({"<ID>1005</ID>", "<Height>150</Height>", "<ImageFileName>shared.pdf</ImageFileName>"})},
          {"b.xml", CrLf({"<ID>1006</ID>", "<Height>160</Height>", "<ImageFileName>shared.pdf</ImageFileName>"})},
          {"shared.pdf", "%PDF-SHARED\n%%EOF\n"}},
         "レポートファイルは他の入力にも記載されています: shared.pdf (b.xml)",
         "レポートファイルがないためレポートなしで取り込みます: shared.pdf", {"150", "160"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        Harness h(row.code);
        h.ctx.settings.outPtn = "0";
        const fs::path in = LinkFolder(h);
        for (const auto& [name, bytes] : row.files)
            Put(in / name, bytes);
        Seen seen;
        for (int tick = 0; tick < 3; ++tick) {
            h.Tick();
            seen.Collect(h);
        }
        EXPECT_TRUE(Said(h, row.alsoNamed));
        EXPECT_TRUE(Said(h, row.missing));
        EXPECT_EQ(seen.Count(h, row.files.back().second), 1);
        for (const std::string& value : row.values)
            EXPECT_EQ(seen.Count(h, value), 1) << value;
        EXPECT_TRUE(fs::is_empty(in));
    }
}

// A failure that stays as it is, importer by importer, is said once, not at every tick; once put
// right, the file is taken. An input that could be neither taken nor set aside is tried again after
// a while, as what kept it may have been put right meanwhile.
TEST(TakenOnce, AFailureIsSaidOnceAndTheFileTakenOncePutRight)
{
    const struct {
        const char* code;
        std::string name, bytes, said;
        ParserRoutine routine = nullptr;
    } rows[] = {
        {"2800", "0000000401.pdf", "%PDF-401\n%%EOF\n", "添付ファイル作成不可(0000000401.pdf)"},
        {"1722", "A000000001202405021200.pdf", "%PDF-1\n%%EOF\n", "添付ファイル作成不可(A000000001202405021200.pdf)"},
        {"2920", "501_20261216_093000_x_x_R.jpg", "JPEG-501", "画像の保存先を作れません", eye::HandyRefKImageEdit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        Harness h(row.code);
        const fs::path in = LinkFolder(h);
        Put(in / row.name, row.bytes);
        // The side folder cannot be made: a file lies under its name.
        Put(h.ctx.jyusinDataPath2, "in the way");
        for (int tick = 0; tick < 6; ++tick)
            h.Tick(row.routine);
        EXPECT_EQ(std::count_if(h.pane.begin(), h.pane.end(),
                                [&](const std::string& l) { return l.find(row.said) != std::string::npos; }),
                  1);
        fs::remove(h.ctx.jyusinDataPath2);
        Seen seen;
        h.Tick(row.routine);
        seen.Collect(h);
        EXPECT_EQ(seen.Count(h, row.bytes), 1);
    }

    // No result, and Quarantine cannot take it: said once, then set aside once Quarantine can,
    // tried again after a while, or at once when the file itself was changed (its mode put right).
    for (const bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "the file's mode changed" : "a while later");
        Harness h("9012");
        const fs::path in = LinkFolder(h);
        Put(in / "head.csv", "Date,ID,ｶﾅ,No,Code,Name\r\n");
        const fs::path quarantine = fs::path(h.ctx.baseFolder) / "Quarantine";
        Put(quarantine, "in the way");
        for (int tick = 0; tick < 6; ++tick) {
            h.Tick();
            h.Later(5);
        }
        EXPECT_EQ(std::count_if(h.pane.begin(), h.pane.end(),
                                [](const std::string& l) { return l.find("取込できず退避もできません") != std::string::npos; }),
                  1);
        fs::remove(quarantine);
        if (touched)
            fs::permissions(in / "head.csv", fs::perms::owner_read | fs::perms::owner_write);
        else
            h.Later(60);
        h.Tick();
        EXPECT_FALSE(fs::exists(in / "head.csv"));
        EXPECT_TRUE(fs::exists(quarantine / "9012_1" / "head.csv"));
    }
}

} // namespace
} // namespace qz::parsers::test
