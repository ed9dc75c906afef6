// Acoustic-reflex records of the RION tympanometers (RS-33, RS-M1): every record becomes a section
// of the reflex side file; the result file carries one line pointing at it.
#include "capture/parsers/hearing/HearingParsers.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "base/foundation/NumberText.h"

#include <cstdlib>

namespace qz::parsers::hearing {

namespace {

using spirometer::NumberText;

struct ReflexModel {
    const char* header;        // first line of an ear block
    std::size_t dateCol, timeCol, earCol, pressureCol, volumeCol;
    std::size_t firstField;    // comma field of the first reflex item
    std::size_t secondBlock;   // record that opens the second ear's block
    char lastType;             // stimulus types "3" up to this one name a section
    bool swapPresentation;     // presentation code "1" written "2" and "2" written "1"
    std::size_t idCol;         // 0: the record carries no patient ID
    // A run of any length (the bidirectional link): an ear block opens at the first record of each
    // ear "R" or "L" instead of at fixed records, and data that is no number is shown as it came in
    // the /1000 column.
    bool blockPerEar = false;
    // Data that is no number refuses the reception (else its line keeps it without value).
    bool refuseNoNumber = false;
};

constexpr ReflexModel kRS33Reflex{"RS-33,RION", 8, 20, 24, 25, 41, 3, 3, '5', false, 0, false, true};
constexpr ReflexModel kRSM1Reflex{"RS-M1,RION", 18, 30, 34, 35, 71, 4, 4, '6', true, 5};
constexpr ReflexModel kRSM1RunReflex{"RS-M1,RION", 18, 30, 34, 35, 71, 4, 0, '6', true, 5, true};

constexpr const char* kSections[] = {"0500", "1000", "2000", "4000"};

double Num(const std::string& s) { return qz::CStrtod(Trim(s).c_str(), nullptr); }

// `firstNumber`: the number of the first record's raw copy; the others count on from it.
void ReflexEdit(ParseRun& run, const ReflexModel& m, int firstNumber = 0)
{
    const auto& records = run.Input().records;
    for (std::size_t i = 0; i < records.size(); ++i)
        run.RawSave(records[i], firstNumber + static_cast<int>(i));
    const std::string& first = run.Record(0);
    run.OpenResultFile();
    const Columns c0(first);
    if (first.empty()) {
        run.NoData();
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    if (c0.At(3) != "J" && c0.At(3) != "M") {
        run.WriteErrorLine("検査名が違います。 " + c0.At(3));
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    run.Defaults();
    run.line.KanjyaId = NormalPatientId(m.idCol ? c0.Mid(m.idCol, 10) : "");
    run.ApplyCommandLinePatient();
    run.line.KanjyaId = NormalPatientId(run.line.KanjyaId);

    spirometer::SideFile side(run, "R");
    double base = 0;
    char type = 0; // stimulus type of the last item written
    std::string date;
    bool earOpened[2] = {false, false};  // R, L
    auto opensBlock = [&](std::size_t i, const std::string& ear) {
        if (!m.blockPerEar)
            return i == 0 || i == m.secondBlock;
        if (ear != "R" && ear != "L")
            return false;
        bool& opened = earOpened[ear == "R" ? 0 : 1];
        if (opened)
            return false;
        opened = true;
        return true;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Columns c(records[i]);
        const std::string ear = c.At(m.earCol);
        if (opensBlock(i, ear)) {
            const std::string volume = c.Mid(m.volumeCol, 4);
            base = IsNumber(volume) ? RoundOff(Num(volume) / 1000, 4) : 0;
            date = c.Mid(m.dateCol, 6);
            side.Line(m.header);
            side.Line(ear == "R" ? "Reflex,R,【右耳】" : "Reflex,L,【左耳】");
            side.Line("ID," + run.line.KanjyaId);
            side.Line("YMD,20" + date);
            side.Line("時間変化," + c.Mid(m.timeCol, 4));
            side.Line("圧力," + c.Mid(m.pressureCol, 4) + ",daPa");
            side.Line("等価容積," + NumberText(base) + ",mL");
        }
        auto section = [&](char t) -> const char* {
            return t >= '3' && t <= m.lastType ? kSections[t - '3'] : nullptr;
        };
        const std::vector<std::string> fields = Split(records[i], ',');
        for (std::size_t f = m.firstField; f + 1 < fields.size(); ++f) {
            const Columns item(fields[f]);
            if (item.Len() != 7)
                continue;
            const std::string t = item.At(1);
            const char typeChar = t.size() == 1 ? t[0] : 0;
            if (f == m.firstField) {
                side.Line("連番,元データ,刺激音種類,刺激音レベル,提示及び同期／反対側,データ,/1000,差");
                if (const char* s = section(typeChar))
                    side.Line(std::string("QZB-") + s + "-" + ear + "-START");
            }
            std::string presentation = item.At(3);
            if (m.swapPresentation && (presentation == "1" || presentation == "2"))
                presentation = presentation == "1" ? "2" : "1";
            const std::string data = item.Mid(4, 4);
            if (m.refuseNoNumber && !IsNumber(data)) {
                run.Malformed(records[i], "数値でない反射データがあります: " + fields[f]);
                run.HandOver(EmptyFile::HandOver);
                return;
            }
            // Data that is no number keeps its line; its value and difference stay empty.
            std::string value = m.blockPerEar ? data : std::string(), difference;
            if (IsNumber(data)) {
                const double v = RoundOff(static_cast<float>(Num(data)) / 1000.0, 4);
                value = NumberText(v);
                difference = NumberText(RoundOff(static_cast<float>(v - base), 4));
            }
            char number[8];
            std::snprintf(number, sizeof number, "%04zu", f);
            side.Line(std::string(number) + "," + fields[f] + "," + t + "," + item.At(2) + "," + presentation + "," +
                      data + "," + value + "," + difference);
            type = typeChar;
        }
        if (const char* s = section(type))
            side.Line(std::string("QZB-") + s + "-" + ear + "-END");
    }
    if (!side.Write()) {
        run.KeepRaw(first);
        run.KeepUnfinished();
        return;
    }
    run.line.KensaYmd = "20" + RemoveAll(date, "_");
    run.line.GazouFile = side.PathText();
    run.WriteItem(run.CrpName());
    run.HandOver(EmptyFile::HandOver);
}

} // namespace

void RS33MEdit(ParseRun& run) { ReflexEdit(run, kRS33Reflex); }
void RSM1MEdit(ParseRun& run) { ReflexEdit(run, kRSM1Reflex); }
void RSM1MRunEdit(ParseRun& run, int firstEntry) { ReflexEdit(run, kRSM1RunReflex, firstEntry); }

} // namespace qz::parsers::hearing
