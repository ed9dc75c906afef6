// Techno Medica handheld analysers: GASTAT-mini (0830, item layout by sensor card), GASTAT-navi
// (1110, fields widened by a sign, flag block) and STAX-3 (2560, status codes). Dates and times
// always come from the instrument; values keep the decimals of their field as cut.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"

#include <array>

namespace qz::parsers::bloodgas {

namespace {

// The value of a field as cut, blanks included, through the frame's number format.
CellOpts FieldAsCut()
{
    CellOpts opts;
    opts.trimValue = false;
    opts.readFlag = false;
    return opts;
}

struct Span {
    std::size_t col, width; // width 0: the card has no such item
};

struct MiniItem {
    ItemDef item;
    std::array<Span, 5> cards;
};

constexpr MiniItem kMiniItems[] = {
    {{"0830010", "pH", ""}, {{{34, 5}, {34, 5}, {34, 5}, {34, 5}, {34, 5}}}},
    {{"0830020", "PCO2", ""}, {{{39, 5}, {39, 5}, {39, 5}, {0, 0}, {0, 0}}}},
    {{"0830030", "PO2", ""}, {{{44, 5}, {44, 5}, {44, 5}, {0, 0}, {0, 0}}}},
    {{"0830040", "HCT", ""}, {{{0, 0}, {49, 5}, {49, 5}, {0, 0}, {39, 5}}}},
    {{"0830050", "NA", ""}, {{{0, 0}, {54, 5}, {54, 5}, {39, 5}, {44, 5}}}},
    {{"0830060", "K", ""}, {{{0, 0}, {59, 5}, {59, 5}, {44, 5}, {49, 5}}}},
    {{"0830070", "BUN", ""}, {{{0, 0}, {0, 0}, {0, 0}, {49, 5}, {0, 0}}}},
    {{"0830080", "GLC", ""}, {{{0, 0}, {0, 0}, {64, 5}, {54, 5}, {54, 5}}}},
    {{"0830090", "Ca", ""}, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {59, 5}}}},
    {{"0830100", "HB", ""}, {{{0, 0}, {71, 4}, {76, 4}, {0, 0}, {68, 4}}}},
    {{"0830110", "補正Ca", ""}, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {72, 5}}}},
    {{"0830120", "HCO3", ""}, {{{60, 4}, {75, 4}, {80, 4}, {0, 0}, {0, 0}}}},
    {{"0830130", "O2SAT", ""}, {{{64, 5}, {79, 5}, {84, 5}, {0, 0}, {0, 0}}}},
    {{"0830140", "BE", ""}, {{{69, 5}, {84, 5}, {89, 5}, {0, 0}, {0, 0}}}},
    {{"0830150", "TCO2", ""}, {{{74, 4}, {89, 4}, {94, 4}, {0, 0}, {0, 0}}}},
    {{"0830160", "O2CT", ""}, {{{78, 4}, {93, 4}, {98, 4}, {0, 0}, {0, 0}}}},
    {{"0830170", "BB", ""}, {{{82, 4}, {97, 4}, {102, 4}, {0, 0}, {0, 0}}}},
    {{"0830180", "SBE", ""}, {{{86, 5}, {101, 5}, {106, 5}, {0, 0}, {0, 0}}}},
    {{"0830190", "SBC", ""}, {{{91, 4}, {106, 4}, {111, 4}, {0, 0}, {0, 0}}}},
    {{"0830200", "AaDO2", ""}, {{{99, 5}, {114, 5}, {119, 5}, {0, 0}, {0, 0}}}},
    {{"0830210", "RI", ""}, {{{104, 4}, {119, 4}, {124, 4}, {0, 0}, {0, 0}}}},
};

struct NaviItem {
    ItemDef item;
    std::size_t width, signedWidth;
};

constexpr NaviItem kNaviItems[] = {
    {{"1110010", "pH", ""}, 5, 6},          {{"1110020", "PCO2", "Torr"}, 5, 6},
    {{"1110030", "PO2", "Torr"}, 5, 6},     {{"1110040", "Na", "mmol/L"}, 5, 6},
    {{"1110050", "K", "mmol/L"}, 4, 5},     {{"1110060", "Ca", ""}, 5, 6},
    {{"1110070", "HCT2", "%"}, 4, 5},       {{"1110080", "BP", "Torr"}, 3, 3},
    {{"1110090", "体温", "℃"}, 4, 4},       {{"1110100", "HB", "g/dL"}, 4, 4},
    {{"1110110", "HCO3", "mmol/L"}, 4, 4},  {{"1110120", "O2SAT", "%"}, 4, 4},
    {{"1110130", "BE", "mmol/L"}, 5, 5},    {{"1110140", "TCO2", "mmol/L"}, 4, 4},
    {{"1110150", "O2CT", "vol/L"}, 4, 4},   {{"1110160", "BB", "mmol/L"}, 4, 4},
    {{"1110170", "SBE", "mmol/L"}, 5, 5},   {{"1110180", "SBC", "mmol/L"}, 4, 4},
    {{"1110190", "FIO2", "%"}, 4, 4},       {{"1110200", "AaDO2", "Torr"}, 5, 5},
    {{"1110210", "RI", ""}, 4, 4},
};
constexpr std::size_t kNaviFlagged = 7;

// The card's error line when the sensor card is none the instrument has.
void CardError(ParseRun& run) { run.WriteErrorLine("センサーカードタイプエラー。"); }

} // namespace

void GASTATMiniEdit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    Columns c(record);
    run.line.KensaYmd = "20" + Trim(c.Mid(15, 6));
    run.line.KensaHm = Trim(c.Mid(21, 4)) + "00";
    run.line.KentaiNo = Trim(c.Mid(10, 5));
    run.SetPatientIdAsCut(c.Mid(25, 8));
    run.DefaultsKeepHeader();
    const std::string card = c.At(33);
    if (card.size() != 1 || card[0] < '1' || card[0] > '5') {
        CardError(run);
    } else {
        const std::size_t k = static_cast<std::size_t>(card[0] - '1');
        for (const MiniItem& item : kMiniItems) {
            const Span span = item.cards[k];
            if (span.width == 0)
                continue;
            const std::string field = c.Mid(span.col, span.width);
            if (field.find('*') == std::string::npos)
                EmitCell(run, item.item, field, {}, FieldAsCut());
        }
    }
    run.HandOver();
}

void GASTATNaviEdit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.OpenResultFile();
    Columns c(record);
    const std::string card = c.At(31);
    if (record.empty()) {
        run.NoData();
    } else if (card != "A" && card != "B" && card != "C") {
        CardError(run);
    } else {
        run.line.KentaiNo = Trim(c.Mid(9, 4));
        run.line.KensaYmd = "20" + Trim(c.Mid(13, 6));
        run.line.KensaHm = Trim(c.Mid(19, 4)) + "00";
        run.SetPatientId(c.Mid(23, 8));
        run.DefaultsKeepHeader();
        Span spans[std::size(kNaviItems)];
        std::size_t col = 32;
        for (std::size_t i = 0; i < std::size(kNaviItems); ++i) {
            const std::string first = c.At(col);
            const bool sign = first == "-" || first == "+";
            spans[i] = {col, sign ? kNaviItems[i].signedWidth : kNaviItems[i].width};
            col += spans[i].width;
        }
        for (std::size_t i = 0; i < std::size(kNaviItems); ++i) {
            const std::string field = c.Mid(spans[i].col, spans[i].width);
            if (field.find('*') != std::string::npos || Trim(field).empty())
                continue;
            std::string flag, comment;
            if (i < kNaviFlagged) {
                // The instrument's own pairing: "<" marks the upper limit, ">" the lower.
                const std::string f = Trim(c.Mid(col + 5 * i, 5));
                if (f == "H" || f == "L")
                    flag = f;
                else if (f == "<")
                    flag = "H", comment = "測定範囲上限";
                else if (f == ">")
                    flag = "L", comment = "測定範囲下限";
            }
            std::string value = FullWidthSigns(BeginItem(run, kNaviItems[i].item, field));
            run.line.IjyoFlg = flag;
            run.line.Comment = comment;
            run.line.KensaDt = value;
            run.WriteItem();
        }
    }
    run.HandOver();
}

void STAX3Edit(ParseRun& run)
{
    static const ItemDef kItems[] = {{"2560010", "Na", ""},
                                     {"2560020", "K", ""},
                                     {"2560030", "Cl", ""},
                                     {"2560040", "Hct", ""},
                                     {"2560050", "Hb", ""}};
    static const Span kValues[] = {{30, 5}, {35, 6}, {41, 5}, {46, 4}, {50, 4}};
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns c(record);
    run.Defaults();
    run.line.KensaYmd = "20" + c.Mid(6, 6);
    run.line.KensaHm = c.Mid(12, 4) + "00";
    run.line.KentaiNo = c.Mid(2, 4);
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    run.SetPatientId(c.Mid(16, 11));
    for (std::size_t i = 0; i < std::size(kItems); ++i) {
        const std::string value = FullWidthSigns(BeginItem(run, kItems[i], c.Mid(kValues[i].col, kValues[i].width)));
        if (i < 4) {
            const std::string status = Trim(c.At(54 + i));
            if (status == "4" || status == "6")
                run.line.IjyoFlg = "H";
            else if (status == "5" || status == "7")
                run.line.IjyoFlg = "L";
            else if (status == "1")
                run.line.Comment = "気泡検知測定";
            else if (status == "2")
                run.line.Comment = "サンプル不足測定";
            else if (status == "3")
                run.line.Comment = "測定不安定";
            else if (status != "0")
                run.line.Comment = status;
        }
        run.line.KensaDt = value;
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::bloodgas
