// Sysmex CA-600 (2780): a header with date, time and patient ID, then nine-character parameter
// blocks (code, five digits without a point, flag) read through a table of 55 parameters.
#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/coagulation/CoagulationParsers.h"

#include <cstdio>

namespace qz::parsers::coagulation {

namespace {

struct Parameter {
    const char* code;
    const char* name;
    int decimals;
};

constexpr Parameter kParameters[] = {
    {"041", "PT", 1},       {"042", "PT%", 1},     {"043", "PT-R", 2},     {"044", "PT-INR", 2},
    {"051", "APTT", 1},     {"061", "Fbg", 1},     {"062", "Fbg-C", 2},    {"081", "TTO", 1},
    {"082", "TTO%", 2},     {"091", "Hpt", 1},     {"092", "Hpt%", 2},     {"121", "II", 1},
    {"122", "II%", 2},      {"151", "V", 1},       {"152", "V%", 2},       {"171", "VII", 1},
    {"172", "VII%", 2},     {"181", "VIII", 1},    {"182", "VIII%", 2},    {"191", "IX", 1},
    {"192", "IX%", 2},      {"201", "X", 1},       {"202", "X%", 2},       {"211", "XI", 1},
    {"212", "XI%", 2},      {"221", "XII", 1},     {"222", "XII%", 2},     {"301", "AT3", 1},
    {"302", "AT3%", 2},     {"311", "APL", 1},     {"312", "APL%", 2},     {"321", "Plg", 1},
    {"322", "Plg%", 2},     {"331", "BCPC", 1},    {"332", "PC%", 2},      {"501", "+Fbg", 1},
    {"502", "+Fbg-C", 2},   {"521", "-Fbg", 1},    {"522", "-Fbg-C", 2},   {"601", "SFDP", 1},
    {"602", "SFDP-C", 2},   {"611", "DD", 1},      {"612", "DD-C", 2},     {"621", "PFDP", 1},
    {"622", "FDP-C", 2},    {"631", "UFDP", 1},    {"632", "UFDP-C", 2},   {"701", "+DD", 1},
    {"702", "+DD-C", 2},    {"711", "+SFD", 1},    {"712", "+SFDP-C", 2},  {"721", "+PFD", 1},
    {"722", "FDP-C2", 2},   {"731", "+UFD", 1},    {"732", "+UFDP-C", 2},
};

} // namespace

void CA600Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns c(record);
    const std::string kind = c.At(10);
    if (kind != "U" && kind != "E") {
        // Not a result the analyser reports (or nothing at all): kept, and said so.
        if (!record.empty()) {
            run.KeepRaw(record);
            capture::ReportFailure(run.Ctx(), "レコード種別\"" + kind + "\"は結果ではないため読込まない");
        }
        return;
    }
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.OpenResultFile();
    if (c.At(3) != "1") {
        run.WriteErrorLine("テキスト区分エラー1。 " + c.At(3));
    } else if (c.At(2) != "D") {
        run.WriteErrorLine("テキスト区分エラー2。 " + c.At(2));
    } else {
        run.line.KensaYmd = "20" + c.Mid(11, 6);
        run.line.KensaHm = c.Mid(17, 4) + "00";
        run.SetPatientId(c.Mid(27, 15));
        for (std::size_t col = 54; col < c.Len(); col += 9) {
            const std::string code = Upper(c.Mid(col, 3));
            const std::string digits = c.Mid(col + 3, 5);
            const std::string flag = Trim(c.At(col + 8));
            const Parameter* row = nullptr;
            for (const Parameter& p : kParameters)
                if (code == p.code) {
                    row = &p;
                    break;
                }
            char itemCode[16];
            std::snprintf(itemCode, sizeof itemCode, "2780%03d", row ? static_cast<int>(row - kParameters + 1) * 10 : 0);
            run.line.KensaCd = row ? itemCode : code;
            run.line.KensaName = row ? row->name : code;
            run.line.IjyoFlg = flag == "+" || flag == ">" ? "H" : flag == "-" || flag == "<" ? "L" : "";
            run.line.KijyunFrom.clear();
            run.line.KijyunTo.clear();
            // A flag the table does not know is kept for the reader.
            run.line.Comment = run.line.IjyoFlg.empty() ? flag : "";
            const bool scaled = row && IsNumber(digits);
            const std::string value =
                scaled ? qz::FormatNumber(qz::Val(digits) / (row->decimals == 1 ? 10.0 : 100.0),
                                          row->decimals == 1 ? "#0.0" : "#0.00")
                       : Trim(digits);
            run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
            run.WriteItem();
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::coagulation
