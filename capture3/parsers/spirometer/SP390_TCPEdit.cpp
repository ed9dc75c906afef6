// The SP-390 spirometer over TCP (3130): the records of one transmission from the link's reception
// table, grouped by record code in arrival order. The subject record starts the examination (result
// file and report), comments, measurement tables and VC/FVC curves follow; the control-list record
// readers are the serial SP-370/SP-390Rhino's.
#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroList.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "capture/parsers/spirometer/SpiroWords.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "base/foundation/AtomicFile.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace qz::capture3 {

using namespace qz::parsers;
using namespace qz::parsers::spirometer;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxCurveBytes = 32767;
constexpr unsigned kMaxCurvePoints = 32767;

// The spirometer scales its curve points in signed 32-bit whole numbers: a curve whose scale times
// a sample lies beyond them is not one the instrument could have meant.
bool ScaledBeyond32Bits(const ListCurveKind& kind, const ListCurve& c)
{
    auto beyond = [](double product) { return product > 2147483647.0 || product < -2147483648.0; };
    // A word above 32896 stands for itself minus 65535.
    auto signedWord = [](unsigned w) { return w > 32896 ? static_cast<double>(w) - 65535.0 : static_cast<double>(w); };
    if (!kind.fvc) {
        const double scale = c.block.At(12);
        unsigned largest = 0;
        for (unsigned k = 0; k < c.count; ++k)
            largest = std::max<unsigned>(largest, c.block.At(48 + 2 * std::size_t{k}));
        for (unsigned k = 0; k < c.count; ++k)
            if (beyond(scale * (static_cast<double>(largest) - c.block.At(48 + 2 * std::size_t{k})))) return true;
        return false;
    }
    const double first = c.block.At(16), second = c.block.At(18);
    for (unsigned k = 0; k < c.count; ++k)
        if (beyond(first * signedWord(c.block.At(54 + 4 * std::size_t{k}))) ||
            beyond(second * signedWord(c.block.At(56 + 4 * std::size_t{k}))))
            return true;
    return false;
}

// One record: the rows of one code that came one after another.
struct Record {
    std::string code;
    std::vector<std::string> files;
    std::string text;
};

std::vector<Record> Group(const std::vector<ParseInput::Row>& rows)
{
    std::vector<Record> out;
    for (const ParseInput::Row& row : rows) {
        if (out.empty() || out.back().code != row.code)
            out.push_back({row.code, {}, {}});
        if (!Trim(row.file).empty())
            out.back().files.push_back(Trim(row.file));
        out.back().text += row.text;
    }
    return out;
}

// The records as text, one a line: code, ",", text (binary records name their block files).
std::string RowsText(const std::vector<Record>& records)
{
    std::string raw;
    for (const Record& r : records) {
        std::string files;
        for (const std::string& f : r.files) files += (files.empty() ? "" : "-") + f;
        raw += r.code + "," + (r.text.empty() ? files : r.text) + "\r\n";
    }
    return raw;
}

class Transmission {
public:
    Transmission(ParseRun& run, fs::path folder)
        : run_(run), folder_(std::move(folder)), stamp_(run.Ctx().Now().Stamp() + "0000"),
          code_(std::atoi(run.Code().c_str()))
    {
    }

    void Handle(const Record& r)
    {
        if (r.code == "0000") {
            capture::DataSaveFileTxt(run_.Ctx(), r.text, code_, stamp_, 0);
            return;
        }
        const ListCurveKind* curve = ListCurveKindOf(r.code);
        const std::string_view comment = CommentLabel(r.code, true);
        const bool table = r.code == "0201" || r.code == "0202" || r.code == "0203";
        if (r.code != "0101" && !curve && comment.empty() && !table)
            return;
        if (r.code == "0101" && r.text.empty()) {
            // The subject record was refused (kept raw with what hangs on it): the examination
            // before it goes over, nothing after it is read as this one.
            Finish();
            return;
        }
        if (r.code == "0101") {
            Subject(r);
            return;
        }
        if (!side_) {
            Skip(r, "患者情報前");
            return;
        }
        if (curve)
            Curve(r, *curve);
        else if (!comment.empty())
            Comment(r, comment);
        else
            Table(r);
    }

    // Hands the examination over: the report written, the result file moved.
    void Finish()
    {
        if (!side_)
            return;
        side_->Write();
        side_.reset();
        run_.HandOver(EmptyFile::HandOver);
    }

private:
    void RawText(const Record& r) { capture::DataSaveFileTxt(run_.Ctx(), r.text, code_, stamp_, std::atoi(r.code.c_str())); }

    void Skip(const Record& r, const std::string& what)
    {
        const fs::path raw = folder_ / (r.files.empty() ? "c3130_" + r.code + ".txt" : r.files.front());
        SkipWithLog(run_, "c3130_" + r.code + " " + what, raw, stamp_, r.code, "txt");
    }

    void Subject(const Record& r)
    {
        // A second subject record is a second examination: the first one goes over whole.
        Finish();
        RawText(r);
        BeginExamination(run_);
        side_ = std::make_unique<SideFile>(run_);
        run_.line.GazouFile = side_->PathText();
        subject_ = {};
        const KeywordOptions options{ListKeywords(true), false, true};
        KeywordRecords(run_, *side_, TabCommaFields(ReplaceAll(r.text, "\r\n", ",")), options, subject_,
                       [&](const std::string& what) { Skip(r, what); });
    }

    // The comment after the ten-character header, without the last four characters (line end, ETX
    // and check character); line breaks inside become blanks.
    void Comment(const Record& r, std::string_view label)
    {
        RawText(r);
        const std::size_t length = Len(r.text);
        if (length < 14) {
            Skip(r, "コメント不足");
            return;
        }
        const std::string text = ReplaceAll(ReplaceAll(r.text, "\r\n", " "), "\r", " ");
        side_->Fields({Mid(text, 11, length - 14), label});
    }

    void Table(const Record& r)
    {
        RawText(r);
        MeasurementRecords(run_, *side_, TabCommaFields(ReplaceAll(r.text, "\r\n", "")), subject_,
                           [&](const std::string& what) { Skip(r, what); });
    }

    void Curve(const Record& r, const ListCurveKind& kind)
    {
        std::string bytes;
        for (const std::string& name : r.files) {
            const fs::path file = folder_ / fs::path(name).filename();
            const WordBlock block = WordBlock::Load(file, kMaxCurveBytes);
            if (!block.Present())
                continue;
            capture::DataSaveFileDat(run_.Ctx(), file, code_, stamp_, r.code);
            bytes += block.Bytes();
        }
        const fs::path dump = folder_ / ("c3130_Hakei_" + r.code + ".txt");
        if (!WriteFileAtomic(dump, HexDumpText(bytes)))
            capture::ReportFailure(run_.Ctx(), "波形ファイル書込不可: " + dump.string());
        if (bytes.size() > kMaxCurveBytes) {
            Skip(r, "波形サイズ超過");
            return;
        }
        ListCurve curve{WordBlock::FromBytes(std::move(bytes))};
        curve.count = curve.block.At(10);
        if (curve.count > kMaxCurvePoints) {
            Skip(r, "波形点数超過");
            return;
        }
        if (ScaledBeyond32Bits(kind, curve)) {
            Skip(r, "波形値範囲超過");
            return;
        }
        side_->Curve(kind.start, ListCurvePoints(kind, curve), kind.end);
    }

    ParseRun& run_;
    fs::path folder_;
    std::string stamp_;
    int code_;
    std::unique_ptr<SideFile> side_;
    ListSubject subject_;
};

} // namespace

void SP390_TCPEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    const fs::path folder = BlockFolder(run, "c3130");
    std::error_code ec;
    const std::vector<Record> records = Group(run.Input().rows);
    if (!fs::exists(folder / "c3130_9999.txt", ec)) {
        run.LogLine("ERROR:制御ファイルデータなし(c3130_9999.txt)");
        // The program goes on with the next transmission; this one's text records stay on disk.
        run.KeepRaw(RowsText(records));
        return;
    }
    bool subject = false;
    for (const Record& r : records)
        subject = subject || r.code == "0101";
    Transmission t(run, folder);
    if (!subject) {
        // Without its subject record the results belong to no patient: kept, and reported.
        run.OpenResultFile();
        run.Malformed(RowsText(records), "c3130_0101 患者情報なし");
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    // The transmission closes with one line, naming the patient its end left; an examination
    // that a second subject record ended goes over before it without a line of its own.
    run.CloseFilesQuietly();
    for (const Record& r : records)
        t.Handle(r);
    t.Finish();
    run.ClosingLine();
}

} // namespace qz::capture3
