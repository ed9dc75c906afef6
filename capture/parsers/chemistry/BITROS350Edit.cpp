// Ortho VITROS 350/250 (1950): one record of "!" sub-records read by position, each
// sample (the results after one measurement record) in a result file of its own.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

const struct {
    const char *name, *suffix;
} kItems[] = {{"GLU", "010"},  {"ECO2", "020"}, {"Bc", "030"},   {"BUN", "040"},   {"ALC", "050"},  {"Mg", "060"},
              {"CREA", "070"}, {"SALI", "080"}, {"Fe", "090"},   {"Na+", "100"},   {"AMON", "110"}, {"TIBC", "120"},
              {"K+", "130"},   {"Li", "140"},   {"PROT", "150"}, {"Cl-", "160"},   {"ACP", "170"},  {"LAC", "180"},
              {"AMYL", "190"}, {"TP", "200"},   {"CHE", "210"},  {"LIPA", "220"},  {"ALB", "230"},  {"DGXN", "240"},
              {"Ca", "250"},   {"AST", "260"},  {"PHBR", "270"}, {"PHOS", "280"},  {"ALT", "290"},  {"PHYT", "300"},
              {"CHOL", "310"}, {"LDH", "320"},  {"CRP", "330"},  {"TRIG", "340"},  {"CK", "350"},   {"ACEP", "360"},
              {"HDLC", "370"}, {"ALKP", "380"}, {"CRBN", "390"}, {"URIC", "400"},  {"GGT", "410"},  {"UPRO", "420"},
              {"CKMB", "430"}, {"TBIL", "440"}, {"THEO", "450"}, {"Bu", "460"},    {"B/CR", "470"}, {"DBIL", "480"},
              {"VLDL", "490"}, {"AGPK", "500"}, {"DelB", "510"}, {"AGP", "530"},   {"%MB", "540"},  {"%SAT", "550"},
              {"A/G", "560"},  {"OSMO", "570"}, {"LDL", "580"},  {"NBIL", "590"},  {"GLOB", "600"}, {"ALTJ", "610"},
              {"ASTJ", "620"}, {"dHDL", "630"}, {"C/H", "650"},  {"ALT2", "660"},  {"AST2", "670"}};

const FlagRow kFlags[] = {{"1", "H", ""},
                          {"2", "L", ""},
                          {"3", "", "ダイナミック レンジ外"},
                          {"4", "H", "測定範囲以上"},
                          {"5", "L", "測定範囲以下"},
                          {"6", "", "結果計算失敗(NO RESULT)"},
                          {"7", "", "補足範囲(SR)外"},
                          {"A", "", "2SDI <精度管理値≦3SDI"},
                          {"B", "", "3DSI<精度管理値"},
                          {"C", "", "精度管理データベース無し"},
                          {"D", "", "QCレンジ以下(250のみ)"},
                          {"E", "", "QCレンジ以上(250のみ)"},
                          {"F", "", "ダイナミック レンジ以上"},
                          {"G", "", "ダイナミック レンジ以下"},
                          {"H", "", "補足範囲(SR)以上"},
                          {"I", "", "補足範囲(SR)以下"}};

struct Item {
    std::string name, value, unit, flag, patient, ymd, hm;
    int sample = 0; // its measurement record, counted
};

// The value of a result piece: a point followed by a blank is no decimal point; a leading point
// gets its zero in "f" pieces.
std::string PieceValue(std::string v, bool leadingZero)
{
    if (std::size_t dot = v.find('.'); dot != std::string::npos && dot + 1 < v.size() && v[dot + 1] == ' ')
        v = RemoveAll(v, ".");
    v = Trim(v);
    if (leadingZero && !v.empty() && v[0] == '.')
        v = Trim(ReplaceAll(v, ".", "0."));
    return v;
}

} // namespace

void BITROS350Edit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    const std::string& rec = run.Record(0);
    run.RawSave(rec, 1);
    run.Defaults();
    // Results before any patient record carry no patient: the command line's patient replaces
    // the one a patient record names.
    std::string patient, ymd, hm;
    int sample = 0;
    std::vector<Item> items;
    for (const std::string& piece : Split(rec, '!')) {
        if (piece.empty())
            continue;
        const Columns c(piece);
        const std::string type = c.At(4);
        if (type == "a") {
            ++sample; // each measurement record opens a sample
            run.SetPatientId(c.Mid(29, 15));
            patient = run.line.KanjyaId;
            ymd = "20" + Trim(c.Mid(23, 6));
            hm = Trim(c.Mid(17, 6));
        } else if (type == "c") {
            run.SetPatientId(c.Mid(5, 15));
            patient = run.line.KanjyaId;
        } else if (type == "f" || type == "g") {
            items.push_back({Trim(c.Mid(5, 4)), PieceValue(c.Mid(9, 8), type == "f"), Trim(c.Mid(17, 8)),
                             Trim(c.Mid(25, 1)), patient, ymd, hm, sample});
        }
    }
    run.OpenResultFile();
    for (const Item& it : items) {
        run.Sample(std::to_string(it.sample));
        std::string code = it.name;
        for (const auto& row : kItems)
            if (it.name == row.name) {
                code = run.Code() + row.suffix;
                break;
            }
        run.line.KanjyaId = it.patient;
        run.line.KensaYmd = it.ymd;
        run.line.KensaHm = it.hm;
        run.line.KentaiNo.clear();
        WriteResultItem(run, {it.name, code, it.value, it.unit, "", "", it.flag}, kFlags, std::size(kFlags));
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
