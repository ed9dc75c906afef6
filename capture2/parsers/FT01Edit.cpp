// The TOMEY FT-01 tonometer of code 2620: the text it printed for one transmission, in the report
// layout or, when the slot's FT01Format is "1", in its line layout. Intraocular pressure, corrected
// pressure and corneal thickness of both eyes, one result line each.
#include "capture2/parsers/Capture2Parsers.h"

#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/Text.h"

namespace qz::capture2 {
namespace {

using qz::parsers::Columns;
using qz::parsers::ParseRun;

struct Item {
    const char* code;
    const char* name;
};

constexpr Item kItems[] = {{"2620010", "IOP-R"},   {"2620020", "IOP-L"}, {"2620030", "C.IOP-R"},
                           {"2620040", "C.IOP-L"}, {"2620050", "CCT-R"}, {"2620060", "CCT-L"}};

struct Row {
    std::string ymd, hm, kanjyaId, value, unit;
    const Item* item;
    int sample;  // the reading it belongs to, counted from the transmission's start
};

enum class Section { None, Iop, CIop, Cct };

struct Reading {
    std::string today; // the date of a reading without a date line
    std::string ymd, hm, kanjyaId, unit;
    std::vector<Row> rows;
    int sample = 0;
    void Add(std::size_t item, const std::string& value)
    {
        rows.push_back({ymd, hm, kanjyaId, qz::Trim(value), qz::Trim(unit), &kItems[item], sample});
    }
    // A date, patient or head line after values of the reading begins the next reading: two
    // readings of one patient on one day are two samples. The next reading starts without the
    // date, time and patient of the one before: one that prints no date or ID line of its own is
    // dated today and names no patient, as the first reading would.
    void Head()
    {
        if (rows.empty() || rows.back().sample != sample)
            return;
        ++sample;
        ymd = today;
        hm.clear();
        kanjyaId.clear();
    }
};

// The patient ID the tonometer printed, normalised, with the command-line rule.
std::string Patient(ParseRun& run, const std::string& printed)
{
    run.SetPatientId(printed);
    std::string id = run.line.KanjyaId;
    run.line.KanjyaId = "0";  // the log lines name a patient only once a line is written
    return id;
}

void ReportLine(ParseRun& run, const std::string& line, Section& section, Reading& r)
{
    const Columns c(line);
    if (line.find('/') != std::string::npos) {
        r.Head();
        const std::size_t p = Columns(line.substr(0, line.find('/'))).Len() + 1;
        if (p <= 4) {
            r.ymd = run.Ctx().Now().Ymd();
            r.hm = "000000";
        } else {
            r.ymd = qz::ReplaceAll(c.Mid(p - 4, 10), "/", "");
            r.hm = qz::ReplaceAll(c.Mid(p + 7, 5) + "00", ":", "");
        }
    } else if (line.find("No.") != std::string::npos || line.find("ID") != std::string::npos) {
        r.Head();
        const std::size_t colon = line.find(':');
        r.kanjyaId = Patient(run, colon == std::string::npos ? std::string() : Columns(line.substr(colon + 1)).Mid(1, 20));
    } else if (line.find("<STANDARD>") != std::string::npos || line.find("<BY TIME>") != std::string::npos ||
               line.find("<BY RELIAB") != std::string::npos) {
        // the measurement mode is not kept
    } else if (line.find("[IOP]") != std::string::npos || line.find("[C.IOP]") != std::string::npos ||
               line.find("[CCT]") != std::string::npos) {
        section = line.find("[IOP]") != std::string::npos     ? Section::Iop
                  : line.find("[C.IOP]") != std::string::npos ? Section::CIop
                                                              : Section::Cct;
        r.unit = qz::Trim(c.Mid(16, 4));
    } else if (c.Mid(4, 5) != "RIGHT") {
        const bool bracketed = line.find('[') != std::string::npos;
        // Single measurements are printed too; only the bracketed line of IOP and CCT is the result.
        std::size_t first = 0;
        if (section == Section::Iop && bracketed)
            first = 0;
        else if (section == Section::CIop)
            first = 2;
        else if (section == Section::Cct && bracketed)
            first = 4;
        else
            return;
        r.Add(first, c.Mid(4, 5));
        r.Add(first + 1, c.Mid(13, 5));
    }
}

void LineFormatLine(ParseRun& run, const std::string& line, Reading& r)
{
    const Columns c(line);
    auto at = [&](const char* what) {
        const std::size_t p = line.find(what);
        return p == std::string::npos ? std::size_t(0) : Columns(line.substr(0, p)).Len() + 1;
    };
    if (const std::size_t p = at("TOMEY")) {
        r.Head();
        r.kanjyaId = Patient(run, c.Mid(p + 12, 6));
        r.ymd = "20" + qz::ReplaceAll(c.Mid(p + 18, 8), ".", "");
        r.hm = qz::ReplaceAll(c.Mid(p + 27, 5) + "00", ":", "");
    } else if (at("@NT") || at("<STANDARD>") || at("<BY TIME>") || at("<BY RELIAB")) {
        // not kept
    } else if (const std::size_t p = at("TR")) {
        r.Add(0, c.Mid(p + 2, 2));
    } else if (const std::size_t p = at("TL")) {
        r.Add(1, c.Mid(p + 2, 2));
    }
}

} // namespace

void FT01Edit(ParseRun& run)
{
    run.Defaults();
    const bool lineFormat = run.Ctx().settings.ft01Format == "1";
    Reading r;
    r.today = r.ymd = run.Ctx().Now().Ymd();
    const auto& blocks = run.Input().records;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        run.RawSave(blocks[b], static_cast<int>(b));
        if (qz::parsers::CharLen(blocks[b]) < (lineFormat ? 3u : 5u))
            continue;
        Section section = Section::None;
        for (const std::string& line : qz::Split(blocks[b], '\r')) {
            if (lineFormat)
                LineFormatLine(run, line, r);
            else
                ReportLine(run, line, section, r);
        }
    }
    if (r.rows.empty()) {
        run.LogLine("出力データなし -- ");
        return;
    }
    run.OpenResultFile();
    // Each reading of a transmission goes over in a result file of its own, as the main program files
    // a result file under its first line's patient and sample.
    for (const Row& row : r.rows) {
        if (row.value.empty())
            continue;
        run.Sample(std::to_string(row.sample));
        run.line.KensaYmd = row.ymd;
        run.line.KensaHm = row.hm;
        run.line.KanjyaId = row.kanjyaId;
        run.line.KensaCd = qz::ReplaceAll(row.item->code, ",", ".");
        run.line.KensaName = qz::ReplaceAll(row.item->name, ",", ".");
        run.line.KensaDt = qz::parsers::FullWidthSigns(qz::parsers::FormatKeepDecimals(row.value));
        run.line.Tani = row.unit;
        run.WriteItem();
    }
    run.HandOver(qz::parsers::EmptyFile::Delete);
}

} // namespace qz::capture2
