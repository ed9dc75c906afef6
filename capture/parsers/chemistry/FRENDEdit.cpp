// NanoEntek FREND reader (2220): "|" result lines in the block files of a reception, test codes
// sent in hexadecimal, each sample (one patient's results under one sample number) in a result file
// of its own.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <cctype>
#include <optional>

namespace qz::parsers::chemistry {

namespace {

const struct {
    const char *decimal, *name, *code;
} kTests[] = {{"0", "Inactive", "2220010"},   {"12", "Troponin", "2220020"}, {"13", "CK-MB", "2220030"},
              {"14", "Myo", "2220040"},       {"15", "Cardiac", "2220050"},  {"16", "hsCRP", "2220060"},
              {"17", "D-Dimer", "2220070"},   {"18", "NT-proBNP", "2220080"}, {"19", "BNP", "2220090"},
              {"20", "FABP", "2220100"},      {"30", "PSA", "2220110"},      {"32", "AFP", "2220120"},
              {"34", "CEA", "2220130"},       {"1", "QC", "2220140"},        {"40", "TSH", "2220150"},
              {"41", "FreeT4", "2220160"},    {"42", "Total T3", "2220170"}, {"43", "Free T3", "2220180"},
              {"44", "Total T4", "2220190"},  {"45", "Thyroid Duo", "2220200"}, {"50", "Vitamin D", "2220210"},
              {"60", "PCT", "2220220"}};

struct Item {
    std::string patient, sample, test, value, unit, limit, ymd, hm;
};

// The decimal text of a hexadecimal test code; nullopt when the field is not hexadecimal.
std::optional<std::string> DecimalOfHex(const std::string& hex)
{
    if (hex.empty() || hex.size() > 8)
        return std::nullopt;
    unsigned long n = 0;
    for (char ch : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return std::nullopt;
        n = n * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(ch))
                                                    ? ch - '0'
                                                    : std::toupper(static_cast<unsigned char>(ch)) - 'A' + 10);
    }
    return std::to_string(n);
}

} // namespace

void FRENDEdit(ParseRun& run)
{
    run.Defaults();
    std::vector<Item> items;
    for (const Block& block : ReadBlocks(run, 0, run.Input().blockCount, "txt")) {
        for (const std::string& text : block.lines) {
            const std::string type = Mid(text, 2, 1);
            if (type == "P")
                continue;
            if (type != " " || Mid(text, 4, 5) != "FREND")
                break;
            const std::vector<std::string> f = Split(text, '|');
            auto field = [&](std::size_t i) { return i <= f.size() ? Trim(f[i - 1]) : std::string(); };
            std::string test;
            if (!field(7).empty()) {
                const auto decimal = DecimalOfHex(field(7));
                if (!decimal) {
                    // Read as 0 it would pass for another test: the line is refused alone.
                    run.Refused("検査コード異常(" + field(7) + ") -- " + text);
                    continue;
                }
                test = *decimal;
            }
            items.push_back({field(2), field(4), test, field(8), field(9), field(10), field(12), field(13)});
        }
    }
    if (items.empty()) {
        run.LogLine("測定データ以外のため出力なし -- ");
        return;
    }
    run.CloseFilesQuietly();
    run.OpenResultFile();
    for (const Item& it : items) {
        // A sample is the results of one patient under one sample number.
        run.Sample(it.patient + '\n' + it.sample);
        run.SetPatientId(it.patient);
        run.line.KensaName = it.test;
        run.line.KensaCd = it.test;
        for (const auto& t : kTests)
            if (it.test == t.decimal) {
                run.line.KensaName = t.name;
                run.line.KensaCd = t.code;
                break;
            }
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(it.value == "0" ? "<" + it.limit : it.value));
        run.line.Tani = it.unit;
        run.line.KensaYmd = it.ymd;
        run.line.KensaHm = it.hm;
        run.line.KentaiNo = SampleNo6(it.sample);
        run.WriteItem();
    }
    run.HandOver(EmptyFile::HandOver);
    run.ClosingLine(); // once for the reception, naming the last row's patient
}

} // namespace qz::parsers::chemistry
