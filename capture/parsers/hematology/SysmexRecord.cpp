#include "capture/parsers/hematology/SysmexRecord.h"

#include <cstdio>

namespace qz::parsers::hematology {

namespace {

void FlagCode(ParseRun& run, SysmexKind kind, const std::string& code)
{
    if (kind == SysmexKind::KX21 || code.empty())
        return;
    if (code == "1") {
        run.line.IjyoFlg = "H";
    } else if (code == "2") {
        run.line.IjyoFlg = "L";
    } else if (kind == SysmexKind::Poch100i) {
        run.line.Comment = code;
    } else if (code == "3") {
        run.line.Comment = "直線性保証範囲外";
    } else if (code == "4" && kind == SysmexKind::XP300) {
        run.line.Comment = "信頼性が低い";
    }
}

// Returns the text of the distinction error, or empty when the record is of this analyser.
std::string DistinctionError(SysmexKind kind, const Columns& rec)
{
    if (kind == SysmexKind::Poch100i) {
        if (rec.At(3) != "1")
            return "テキスト区分エラー1。 " + rec.At(3);
        if (rec.At(2) != "D")
            return "テキスト区分エラー2。 " + rec.At(2);
        return {};
    }
    if (rec.Mid(2, 3) == "D1U")
        return {};
    return kind == SysmexKind::K4500 ? "検査機器が違います。Str= " + rec.Mid(2, 3) : "検査機器が違います。";
}

} // namespace

void SysmexEdit(ParseRun& run, const SysmexModel& model)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns rec(record);
    const SysmexKind kind = model.kind;
    const bool shortHeader = kind == SysmexKind::KX21 || kind == SysmexKind::K4500;
    if ((kind == SysmexKind::Poch100i && (rec.At(3) == "2" || rec.At(3) == "3")) ||
        ((kind == SysmexKind::Poch100i || kind == SysmexKind::K4500) && rec.Mid(2, 3) == "D1C"))
        return; // records the analyser sends besides results
    run.line.KensaYmd = shortHeader ? "20" + rec.Mid(5, 6) : rec.Mid(45, 8);
    run.Defaults();
    if (kind == SysmexKind::KX21) {
        run.line.KentaiNo = rec.Mid(18, 6);
        run.SetPatientIdAsCut(rec.Mid(12, 12));
    } else if (kind != SysmexKind::Poch100i) {
        run.SetPatientId(rec.Mid(shortHeader ? 12 : 54, shortHeader ? 12 : 15));
    }
    run.OpenResultFile();
    std::string error;
    if (rec.Len() == 0) {
        run.NoData();
    } else if (!(error = DistinctionError(kind, rec)).empty()) {
        run.WriteErrorLine(error);
    } else {
        if (kind == SysmexKind::Poch100i)
            run.SetPatientId(rec.Mid(54, 15));
        std::size_t first = shortHeader ? 31 : 76;
        for (std::size_t i = 0; i < model.items.size(); ++i) {
            std::size_t c = first + 5 * i;
            bool gated = kind == SysmexKind::XP300 || kind == SysmexKind::K4500;
            if (gated && rec.Len() < c + 4)
                continue;
            const SysmexItem& row = model.items[i];
            char code[16];
            std::snprintf(code, sizeof code, "%s%03zu", model.codePrefix, (i + 1) * 10);
            ItemDef item{code, row.name, row.unit};
            if (kind == SysmexKind::K4500 && i == 14) {
                if (rec.At(30) == "S")
                    item = {"1830150", "RDW-SD", "fL"};
                else if (rec.At(30) == "C")
                    item = {"1830155", "RDW-CV", "%"};
            }
            std::string value = rec.Mid(c, 4);
            if (IsNumber(value)) {
                if (row.scale > 0)
                    value = ScaleDown(value, row.scale);
                else if (row.scale < 0)
                    value = FormatNumber(ScaleDown(value, 1), "#0.0");
            }
            value = BeginItem(run, item, value);
            FlagCode(run, kind, Trim(rec.At(c + 4)));
            run.line.KensaDt = FullWidthSigns(value);
            run.WriteItem();
        }
    }
    run.HandOver(kind == SysmexKind::K4500 ? EmptyFile::Delete : EmptyFile::HandOver);
}

} // namespace qz::parsers::hematology
