// Techno Medica bench analysers: GASTAT-1800 (1770, one record per reception, character columns)
// and GASTAT-700 (2870, one record per received line, values at Shift_JIS byte columns, a result
// file per record). Items without a value are left out; the measured items carry a status.
#include "capture/common/BlockFile.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"

#include <cstdio>

namespace qz::parsers::bloodgas {

namespace {

struct GasItem {
    const char* name;
    std::size_t col, width;
    const char* unit;
};

constexpr GasItem k1800Items[] = {
    {"pH", 271, 5, ""},          {"pCO2", 276, 5, "Torr"},      {"pO2", 281, 5, "Torr"},
    {"Na", 286, 5, "mmol/L"},    {"K", 291, 5, "mmol/L"},       {"Cl", 296, 5, "mmol/L"},
    {"Ca", 301, 5, "mmol/L"},    {"Glc", 306, 5, "mmol/L"},     {"Lac", 311, 5, "mmol/L"},
    {"Hb", 316, 5, "g/dL"},      {"SO2", 321, 5, "%"},          {"O2Hb", 326, 5, "%"},
    {"COHb", 331, 5, "%"},       {"MetHb", 336, 5, "%"},        {"HHb", 341, 5, "%"},
    {"tHb", 346, 5, "g/dL"},     {"BP", 351, 5, "Torr"},        {"Temp", 356, 4, "℃"},
    {"FiO2", 360, 5, "%"},       {"AG", 365, 5, "mmol/L"},      {"AG(K)", 370, 5, "mmol/L"},
    {"HCO3-act", 375, 4, "mmol/L"}, {"HCO3-std", 379, 4, "mmol/L"}, {"BE(ecf)", 393, 5, "mmol/L"},
    {"BE(B)", 398, 5, "mmol/L"}, {"BB", 403, 4, "mmol/L"},      {"ctCO2(P)", 412, 4, "mmol/L"},
    {"ctCO2(B)", 416, 5, "mmol/L"}, {"Hct", 426, 4, "%"},       {"sO2(est)", 455, 5, "%"},
    {"BO2", 470, 5, "VOL%"},     {"p50", 475, 5, "Torr"},       {"p50(T)", 480, 5, "Torr"},
    {"P50(st)", 485, 5, "Torr"}, {"pO2/FiO2", 495, 5, ""},      {"Ca7.4", 500, 5, "mmol/L"},
    {"pO2(A.T)", 505, 5, "Torr"}, {"pO2(A)", 510, 5, "Torr"},   {"pO2(A-a)", 515, 5, "Torr"},
    {"pO2(A-a)(T)", 520, 5, "Torr"}, {"pO2(a/A)", 525, 4, "Torr"}, {"pO2(a/A)(T)", 529, 5, "Torr"},
    {"RI", 534, 4, ""},          {"RI(T)", 538, 5, ""},         {"ctO2(a)", 543, 4, "VOL%"},
    {"ctO2(B)", 547, 5, "VOL%"}, {"ctO2(v)", 552, 5, "VOL%"},   {"ctO2(a-v)", 557, 5, "VOL%"},
    {"ctO2([a-v]/a)", 562, 5, "VOL%"},
};

constexpr GasItem k700Items[] = {
    {"pH", 276, 5, ""},          {"pCO2", 281, 5, "Torr"},      {"pO2", 286, 5, "Torr"},
    {"Na", 291, 5, "mmol/L"},    {"K", 296, 5, "mmol/L"},       {"Cl", 301, 5, "mmol/L"},
    {"Ca", 306, 5, "mmol/L"},    {"Glc", 311, 5, "mmol/L"},     {"Lac", 316, 5, "mmol/L"},
    {"Hb", 321, 5, "g/dL"},      {"SO2", 326, 5, "%"},          {"O2Hb", 331, 5, "%"},
    {"COHb", 336, 5, "%"},       {"MetHb", 341, 5, "%"},        {"HHb", 346, 5, "%"},
    {"Bil", 351, 5, "mg/dL"},    {"tHb", 356, 5, "g/dL"},       {"BP", 361, 5, "Torr"},
    {"Temp", 366, 4, "℃"},       {"FiO2", 370, 5, "%"},         {"AG", 464, 5, "mmol/L"},
    {"AG(K)", 469, 5, "mmol/L"}, {"HCO3-act", 474, 4, "mmol/L"}, {"HCO3-std", 478, 4, "mmol/L"},
    {"BE(ecf)", 492, 5, "mmol/L"}, {"BE(B)", 497, 5, "mmol/L"}, {"BB", 502, 4, "mmol/L"},
    {"ctCO2(P)", 511, 4, "mmol/L"}, {"ctCO2(B)", 515, 5, "mmol/L"}, {"Hct", 525, 4, "%"},
    {"pH(T)", 529, 5, ""},       {"pCO2(T)", 544, 5, "Torr"},   {"pO2(T)", 549, 5, "Torr"},
    {"sO2(est)", 554, 5, "%"},   {"BO2", 569, 5, "VOL%"},       {"p50", 574, 5, "Torr"},
    {"p50(T)", 579, 5, "Torr"},  {"P50(st)", 584, 5, "Torr"},   {"pO2/FiO2", 594, 5, ""},
    {"Ca7.4", 599, 5, "mmol/L"}, {"pO2(A.T)", 604, 5, "Torr"},  {"pO2(A)", 609, 5, "Torr"},
    {"pO2(A-a)", 614, 5, "Torr"}, {"pO2(A-a)(T)", 619, 5, "Torr"}, {"pO2(a/A)", 624, 4, "Torr"},
    {"pO2(a/A)(T)", 628, 5, "Torr"}, {"RI", 633, 4, ""},        {"RI(T)", 637, 5, ""},
    {"ctO2(a)", 642, 4, "VOL%"}, {"ctO2(B)", 646, 5, "VOL%"},   {"ctO2(v)", 651, 5, "VOL%"},
    {"ctO2(a-v)", 656, 5, "VOL%"}, {"ctO2([a-v]/a)", 661, 5, "VOL%"}, {"AaDO2", 666, 5, ""},
    {"VO2", 671, 5, ""},         {"DO2", 676, 5, ""},           {"Qt", 681, 5, ""},
    {"Qsp/Qt", 686, 5, ""},      {"Qsp/Qt(est)", 691, 5, ""},
};

struct Model {
    const char* code;
    const GasItem* items;
    std::size_t count;
    std::size_t statusBefore; // the status of item n stands at column statusBefore + n
    std::size_t statusItems;  // items 1..statusItems carry a status
    bool flagOutOfSpec;       // statuses 4 and 5 also set H / L
    bool byteColumns;         // values and statuses at Shift_JIS byte columns
    bool sampleAsSent;        // the sample number stays as the header left it (no six-digit form per line)
};

void Status(ParseRun& run, const std::string& status, bool flagOutOfSpec)
{
    if (status == "1") {
        run.line.Comment = "気泡検知測定";
    } else if (status == "2") {
        run.line.Comment = "サンプル不足測定";
    } else if (status == "3") {
        run.line.Comment = "測定不安定";
    } else if (status == "4") {
        run.line.Comment = "仕様範囲上限以上";
        run.line.IjyoFlg = flagOutOfSpec ? "H" : "";
    } else if (status == "5") {
        run.line.Comment = "仕様範囲下限以下";
        run.line.IjyoFlg = flagOutOfSpec ? "L" : "";
    } else if (status == "6") {
        run.line.IjyoFlg = "H";
    } else if (status == "7") {
        run.line.IjyoFlg = "L";
    }
}

// The item lines of one result record.
void GasItems(ParseRun& run, const std::string& record, const Model& m)
{
    const Columns c(record);
    auto cut = [&](std::size_t col, std::size_t width) {
        return m.byteColumns ? capture::AnsiMid(record, static_cast<int>(col), static_cast<int>(width))
                             : c.Mid(col, width);
    };
    for (std::size_t i = 0; i < m.count; ++i) {
        const GasItem& g = m.items[i];
        const std::string value = Trim(cut(g.col, g.width));
        if (value.empty())
            continue;
        char code[16];
        std::snprintf(code, sizeof code, "%s%03zu", m.code, (i + 1) * 10);
        const std::string sample = run.line.KentaiNo;
        const std::string shown = FullWidthSigns(BeginItem(run, ItemDef{code, g.name, g.unit}, value));
        if (m.sampleAsSent)
            run.line.KentaiNo = sample;
        if (i < m.statusItems)
            Status(run, Trim(cut(m.statusBefore + i + 1, 1)), m.flagOutOfSpec);
        run.line.KensaDt = shown;
        run.WriteItem();
    }
}

constexpr Model k1800{"1770", k1800Items, std::size(k1800Items), 616, 16, false, false, true};
constexpr Model k700{"2870", k700Items, std::size(k700Items), 715, 17, true, true, true};

} // namespace

void GASTAT1800Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    const Columns c(record);
    run.line.KensaYmd = RemoveAll(Trim(c.Mid(2, 10)), "/");
    run.line.KensaHm = RemoveAll(Trim(c.Mid(12, 5)) + "00", ":");
    run.line.KentaiNo = Trim(c.Mid(17, 10));
    run.SetPatientId(c.Mid(47, 20));
    run.DefaultsKeepHeader();
    GasItems(run, record, k1800);
    run.HandOver();
}

void GASTAT700Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    const auto& frames = run.Input().records;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SaveFrame(run, frames[k], static_cast<int>(k));
        const std::string& record = frames[k];
        if (CharLen(record) < 10)
            continue;
        run.OpenResultFile();
        const Columns c(record);
        run.line.KensaYmd = RemoveAll(Trim(c.Mid(2, 10)), "/");
        run.line.KensaHm = RemoveAll(Trim(c.Mid(12, 8)), ":");
        const std::string sample = Trim(c.Mid(20, 10));
        run.line.KentaiNo = ShortSampleNo6(sample);
        run.SetPatientId(c.Mid(52, 20));
        run.DefaultsKeepHeader();
        GasItems(run, record, k700);
    }
    run.HandOver();
}

} // namespace qz::parsers::bloodgas
