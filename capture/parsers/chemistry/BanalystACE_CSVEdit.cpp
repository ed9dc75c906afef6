// Banalyst ACE result files (1030): one "RT*.csv" file per measurement in the link folder; an
// HbA1c in mmol/mol is written as NGSP and the site's second scale.
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/NumberText.h"

#include <cstdlib>

namespace qz::parsers::chemistry {

namespace {

std::string Digits(const std::string& part, int width)
{
    const std::string t = Trim(part);
    if (!IsDigits(t))
        return t;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, std::atoi(t.c_str()));
    return buf;
}

std::string Percent(double v) { return qz::FormatNumber(qz::RoundOff(v, 1), "##0.0"); }

// Reads one measurement file into its result file (opened here). A file cut short (a first line
// without its patient field or a date without its three parts, a fifth line whose item has no unit
// field) gives the reason it cannot be read and no result file.
std::optional<std::string> ReadFile(ParseRun& run, const std::string& text)
{
    std::vector<std::string> lines;
    {
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find_first_of("\r\n", pos);
            lines.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            if (end == std::string::npos)
                break;
            pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
    }
    if (lines.size() < 5) {
        run.OpenResultFile(); // no result in the file: its result file stays empty
        return std::nullopt;
    }
    const std::vector<std::string> head = Split(lines[0], ',');
    if (head.size() < 8)
        return "1行目の項目数不足 -- " + lines[0];
    const std::vector<std::string> date = Split(ReplaceAll(ReplaceAll(head[1], "-", "@"), "/", "@"), '@');
    if (date.size() < 3)
        return "測定日を読めません -- " + lines[0];
    const std::vector<std::string> item = Split(lines[4], ',');
    static const char* const kItems[][2] = {
        {"CRP", "1030010"}, {"HbA1c", "1030020"}, {"hsCRP", "1030030"}, {"Cyc-C", "1030040"}, {"Adeno", "1030050"}};
    const std::string name = Upper(Trim(item.empty() ? std::string() : item[0]));
    const char* const* row = nullptr;
    for (const auto& r : kItems)
        if (!row && name == Upper(r[0]))
            row = r;
    // The value is read for a known item only, and the unit unless the value is "***".
    if (row && (item.size() < 2 || (Trim(item[1]) != "***" && item.size() < 3)))
        return "5行目の項目数不足 -- " + lines[4];
    run.OpenResultFile();
    run.line.KensaYmd = date[0].size() == 2 ? "20" + Digits(date[0], 2) + Digits(date[1], 2) + Digits(date[2], 2)
                                            : Digits(date[0], 4) + Digits(date[1], 2) + Digits(date[2], 2);
    run.line.KensaHm = RemoveAll(Trim(head[3]) + "00", ":");
    run.SetPatientId(head[7]);

    if (!row || Trim(item[1]) == "***")
        return std::nullopt;
    std::string value = Trim(item[1]);
    run.line.KensaName = row[0];
    run.line.KensaCd = row[1];
    run.line.KijyunFrom.clear();
    run.line.KijyunTo.clear();
    run.line.IjyoFlg.clear();
    run.line.Comment.clear();
    run.line.Tani = Trim(item[2]);
    value = FormatKeepDecimals(value);
    if (Upper(value) == "LOW") {
        value = "<0";
        run.line.IjyoFlg = "L";
    } else if (Upper(value) == "HIGH") {
        value = ">20";
        run.line.IjyoFlg = "H";
    }
    const std::optional<double> mmol = Measured(value);
    const std::string& lot = run.Ctx().settings.lotPtn;
    // Only a measured number converts: an out-of-range mark stays as it is.
    if (run.line.KensaCd == "1030020" && Upper(run.line.Tani) == "MMOL/MOL" && mmol && (lot == "0" || lot == "1")) {
        const std::string ngsp = Percent(lot == "0" ? 0.0981 * *mmol + 1.95 : 0.0915 * *mmol + 2.15);
        const std::string second = Percent(lot == "0" ? 0.0963 * *mmol + 1.62
                                                      : 0.98 * qz::CStrtod(ngsp.c_str(), nullptr) - 0.245);
        run.line.Tani = "%";
        run.line.KensaCd = "1030060";
        run.line.KensaName = "HbA1c(NGSP)";
        run.line.KensaDt = FullWidthSigns(ngsp);
        run.WriteItem();
        run.line.KensaCd = row[1];
        run.line.KensaName = row[0];
        value = second;
    }
    run.line.KensaDt = FullWidthSigns(value);
    run.WriteItem();
    return std::nullopt;
}

} // namespace

void BanalystACE_CSVEdit(ParseRun& run)
{
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    run.Defaults();
    run.CloseFilesQuietly();
    int number = 0; // the file's place among the folder's CSV files, for its raw copy
    bool imported = false;
    for (const std::filesystem::path& file : cycle.Ready()) {
        ++number;
        if (file.filename().string().rfind("RT", 0) != 0)
            continue; // another program's file: left where it is
        // An unreadable file is never taken for an empty one: it stays for a later tick.
        const std::optional<std::string> bytes = cycle.Read(file);
        if (!bytes)
            continue;
        // Bytes that are not Shift_JIS text are no result: the file is set aside whole.
        const CheckedText text = DecodeCp932(*bytes);
        if (!text.ok()) {
            cycle.Quarantine(file, "文字コード不正: " + text.error);
            continue;
        }
        // One measurement per file: a file cut short is set aside whole with its reason.
        if (const std::optional<std::string> cut = ReadFile(run, text.text)) {
            cycle.Quarantine(file, *cut);
            continue;
        }
        run.RawSaveFile(file, number, "csv", ParseRun::RawNumber::InStampToo);
        // One set aside (of no bytes, of no result) gave no output.
        imported = cycle.HandOverAndRemove(file) || imported;
    }
    if (imported)
        run.ClosingLine(); // once for the call, naming what the last file left in the line
}

} // namespace qz::parsers::chemistry
