// Fujifilm DRI-CHEM dry-chemistry analysers: FDC3500/FDC7000i/FDC4000 (0180, 0760, 1050) and
// NX500/NX700 (1590). One fixed-column record per sample with 36-character items; the
// atherogenic index, LDL cholesterol and eGFR are added.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

// What sets the two instrument lines apart, so that one routine can serve both. The pointers own
// nothing; they refer to the constant tables below.
struct Family {
    bool nx; // NX500: alarm flags, no quality-control kind, signs without "="
    const char* const* names;
    std::size_t count;
    const char* prefix;   // item codes: prefix + three digits
    const char* egfrName; // name of the eGFR line
};

// The place in the list decides the item code, so the order is fixed and a new name may only go at
// the end. The empty entries at places 34 and 35 keep CRP-P at 36; the computed lines use 340 and
// 350.
const char* const kFdcNames[] = {"AMYL-P", "TCHO-P", "TG-P",   "UA-P",   "CRE-P",  "BUN-P",  "TP-P",  "TBIL-P",
                                 "GGT-P",  "GOT-P",  "GPT-P",  "ALP-P",  "LDH-P",  "ALB-P",  "Na-P",  "K-P",
                                 "Cl-P",   "AMYL-U", "CPK-P",  "LAP-P",  "CKMB-P", "CHE-P",  "GLU-P", "GLU-U",
                                 "UA-U",   "HDLC-P", "DBIL-P", "Ca-P",   "Ca-U",   "IP-P",   "Mg-P",  "NH3-P",
                                 "CRP",    "",       "",       "CRP-P",  "GLU-W"};
// Same as the list above up to place 36; place 37 is AST-P here but GLU-W there, so the two cannot
// be merged.
const char* const kNxNames[] = {"AMYL-P", "TCHO-P", "TG-P",   "UA-P",   "CRE-P",  "BUN-P",  "TP-P",  "TBIL-P",
                                "GGT-P",  "GOT-P",  "GPT-P",  "ALP-P",  "LDH-P",  "ALB-P",  "Na-P",  "K-P",
                                "Cl-P",   "AMYL-U", "CPK-P",  "LAP-P",  "CKMB-P", "CHE-P",  "GLU-P", "GLU-U",
                                "UA-U",   "HDLC-P", "DBIL-P", "Ca-P",   "Ca-U",   "IP-P",   "Mg-P",  "NH3-P",
                                "CRP",    "",       "",       "CRP-P",  "AST-P",  "ALT-P"};

const Family kFdc{false, kFdcNames, std::size(kFdcNames), "0180", "eGFR(計算)"};
const Family kNx{true, kNxNames, std::size(kNxNames), "1590", "eGFR"};

// The first alarm set, in the instrument's order of importance.
std::string AlarmComment(const Columns& c, std::size_t base)
{
    struct Alarm {
        std::size_t offset;
        const char* flag;
        const char* text;
    };
    // Offsets count from the item's first column. With both "#" and "&" set, only the
    // expired-slide text is reported, because the search stops at the first match.
    static const Alarm kAlarms[] = {{26, "@", "測定範囲外"},
                                    {27, "#", "スライドの有効期限切れ"},
                                    {28, "$", "温調異常(サーミスタ断線)"},
                                    {28, "+", "温調異常(インキュ温度が設定値以上)"},
                                    {28, "-", "温調異常(インキュ温度が設定値以下)"},
                                    {29, "*", "測光異常(白板変動)"},
                                    {29, "?", "測光異常(白板値範囲外)"},
                                    {31, "&", "異常高値"},
                                    {33, "E", "測定異常(演算エラー、電解質測定異常)"},
                                    {34, "\\", "検体未点着"}};
    for (const Alarm& a : kAlarms)
        if (c.At(base + a.offset) == a.flag)
            return a.text;
    return {};
}

void DryChemistry(ParseRun& run, const Family& f)
{
    const std::string& record = run.Record(0);
    // Saved ahead of every check, so control and rejected records are kept raw too.
    run.RawSave(record);
    Columns c(record);
    // Must come before the result file is opened. An NX control record is not caught here: its
    // six-character kind reads "CONTRO" and ends as an error line below.
    if (!f.nx && Trim(c.Mid(2, 7)) == "CONTROL")
        return; // quality control: no result file
    run.Defaults();
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    if (const std::string kind = Trim(c.Mid(2, 6)); kind != "NORMAL") {
        run.WriteErrorLine("測定種別エラー。str=" + kind);
        run.HandOver();
        return;
    }
    run.line.KensaYmd = RemoveAll(c.Mid(9, 10), "-");
    // The record gives hours and minutes only: "09:41" becomes "094100".
    run.line.KensaHm = RemoveAll(c.Mid(19, 5), ":") + "00";
    run.line.KentaiNo = SampleNo6(Trim(c.Mid(24, 13)));
    run.SetPatientId(Trim(c.Mid(37, 13)));

    const std::size_t len = c.Len();
    // 51 columns precede the items, so 123 columns give (123 - 51) / 36 = 2. Rounding lets a last
    // item cut short still count once more than half of it is there: 70 columns give one item, 69
    // none.
    const std::size_t items = len < 52 ? 0 : static_cast<std::size_t>(qz::RoundToEven((len - 51) / 36.0).value_or(0));
    // Filled during the loop and used after it, since the items may come in any order. If a test
    // is repeated, its last result counts, even one that leaves the value empty.
    std::optional<double> tcho, hdl, tg, cre;
    for (std::size_t i = 0; i < items; ++i) {
        const std::size_t base = 52 + 36 * i;
        const std::string name = Trim(c.Mid(base, 7));
        std::string sign = Trim(c.At(base + 7));
        const std::string sent = Trim(c.Mid(base + 8, 9));
        std::string value = sent;
        run.line.KensaName = name;
        run.line.KensaCd = CodeFromList(name, f.names, f.count, f.prefix, 10);
        run.line.Tani = Trim(c.Mid(base + 17, 6));
        // The line is reused for each item; without clearing, a flag or comment would carry over
        // to the next test.
        run.line.IjyoFlg.clear();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Comment.clear();
        if (f.nx) {
            sign = RemoveAll(sign, "=");
            const std::string hl = c.At(base + 25);
            if (hl == "H" || hl == "L")
                run.line.IjyoFlg = hl;
            run.line.Comment = AlarmComment(c, base);
            value = sign + FormatKeepDecimals(value);
        } else {
            // This line has no H/L column of its own, so the flag follows from the sign: ">" gives
            // H, "<" gives L.
            if (sign == ">" || sign == "<") {
                run.line.IjyoFlg = sign == ">" ? "H" : "L";
                value = sign + value;
            }
            value = FormatKeepDecimals(value);
        }
        // A value outside the measuring range carries its sign and enters no computation; with "="
        // or any other sign the value as sent, without its sign, is computed with.
        const std::optional<double> measured = sign == ">" || sign == "<" ? std::nullopt : Measured(sent);
        if (name == "TCHO-P")
            tcho = measured;
        else if (name == "HDLC-P")
            hdl = measured;
        else if (name == "TG-P")
            tg = measured;
        else if (name == "CRE-P")
            cre = measured;
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    const std::string p = f.prefix;
    // Total 200 and HDL 50 give (200 - 50) / 50 = 3.0. The test on HDL prevents a division by
    // zero.
    if (tcho && hdl && *hdl > 0)
        WriteComputed(run, p + "340", "動脈硬化指数", ComputedText((*tcho - *hdl) / *hdl, 1));
    // The Friedewald estimate: 200 - 50 - 100 / 5 = 130. It can fall below zero (100 - 60 - 250 /
    // 5 = -10), hence the sign conversion that the other two computed lines do without.
    if (tcho && hdl && tg)
        WriteComputed(run, p + "350", "LDL-CHO", FullWidthSigns(ComputedText(*tcho - *hdl - *tg / 5, 1)));
    if (cre) {
        // No line is written when no eGFR can be had for the patient.
        if (std::optional<double> egfr = PatientEgfr(run, *cre))
            WriteComputed(run, p + "055", f.egfrName, ComputedText(*egfr, 1));
    }
    run.HandOver();
}

} // namespace

void FDC3500Edit(ParseRun& run) { DryChemistry(run, kFdc); }
void NX500Edit(ParseRun& run) { DryChemistry(run, kNx); }

} // namespace qz::parsers::chemistry
