// Fukuda Denshi spot reader BNP (0290): a printed report of measurements, each opened by "ID:",
// one result file per measurement.
#include "capture/common/BlockFile.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <cstdlib>

namespace qz::parsers::chemistry {

namespace {

// `width` characters after the label and one more character; empty without the label.
std::string After(const std::string& piece, const std::string& label, std::size_t width)
{
    const std::size_t at = piece.find(label);
    return at == std::string::npos ? std::string() : Mid(piece.substr(at), label.size() + 2, width);
}

std::string Padded(const std::string& text, int width)
{
    const std::string t = Trim(text);
    if (!IsDigits(t))
        return t;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, std::atoi(t.c_str()));
    return buf;
}

} // namespace

void SpotReaderEdit(ParseRun& run)
{
    std::string text;
    for (int n = 1; n <= run.Input().blockCount; ++n) {
        const std::vector<std::string> lines = ReadBlockLines(run.BlockFile(n), run);
        if (!lines.empty())
            text += lines.back(); // a gap in the numbers is an empty record: nothing to add
    }
    run.RawSave(text);
    run.Defaults();
    if (text.empty() || text.find("ID:") == std::string::npos) {
        const std::string tail = run.Code() + "-0-0:" + run.Ctx().Now().LogText();
        run.LogTexts("受信データなし。-- " + tail, "受信データなし。 -- " + tail);
        return;
    }
    // Every piece's file closes with its own line, each naming what the last piece left.
    run.NameClosingLinesAtEnd();
    std::size_t at = text.find("ID:");
    while (at != std::string::npos) {
        const std::size_t next = text.find("ID:", at + 3);
        const std::string piece = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next;
        run.OpenResultFile();
        run.SetPatientId(After(piece, "ID:", 20));
        std::vector<std::string> date = Split(Trim(ReplaceAll(After(piece, "DATE:", 11), " ", ",")), ',');
        date.resize(std::max<std::size_t>(date.size(), 3));
        run.line.KensaYmd = Padded(date[2], 4) + capture::MonthToNumber(date[1]) + Padded(date[0], 2);
        run.line.KensaHm = Trim(RemoveAll(After(piece, "TIME:", 5), ":") + "00");
        const std::string value = Trim(RemoveAll(RemoveAll(After(piece, "RESULT:", 20), "BNP"), "pg/mL"));
        run.line.KensaCd = "0290010";
        run.line.KensaName = "BNP";
        run.line.Tani = "pg/mL";
        if (!value.empty()) {
            run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
            run.WriteItem();
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
