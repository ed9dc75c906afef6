// Eiken US-2200 (1840) and US-1000 (2040): one comma-separated record per frame, fourteen test
// fields of a read mark, an abnormal mark and two results. Every frame is a result file of its own;
// an instrument error ends the reception with its text.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/urine/UrineParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::urine {

namespace {

// Test fields 8 to 21: the first and the second result, codes behind the instrument code.
constexpr StripItem kFirst[] = {
    {"URO(定性)", "010"}, {"BLD(定性)", "020"}, {"BIL(定性)", "030"}, {"KET(定性)", "040"}, {"GLU(定性)", "050"},
    {"PRO(定性)", "060"}, {"pH(定性)", "070"},  {"NIT(定性)", "080"}, {"LEU(定性)", "090"}, {"S.G(定性)", "100"},
    {"CRE", "110"},       {"ALB", "120"},       {"P/C(定性)", "130"}, {"A/C(定性)", "140"},
};
constexpr StripItem kSecond[] = {
    {"URO", "150"}, {"BLD", "160"}, {"BIL", "170"},   {"KET", "180"},   {"GLU", "190"}, {"PRO", "200"}, {"pH", "210"},
    {"NIT", "220"}, {"LEU", "230"}, {"S.G", "240"},   {"CRE-N", "250"}, {"ALB-N", "260"}, {"P/C", "270"}, {"A/C", "280"},
};

constexpr TextRow kErrors1840[] = {
    {"1010", "光量不足(ライトレベルが低すぎる)"},
    {"1020", "光量不足(ベースの部分が少ない)"},
    {"1030", "試験紙設定不良(試験紙先端が見つからない)"},
    {"1040", "試験紙設定不良(試験紙が見つからない)"},
    {"2010", "試験紙設定不良(試験紙を手前に設置している)"},
    {"2020", "試験紙設定不良(試験紙の位置が適正でない)"},
    {"2030", "試験紙設定不良(試験紙がホルダーに乗り上げている)"},
    {"2040", "試験紙設定不良(試験紙を裏向きに設置してある)"},
    {"3010", "パッド認識不良(パッドが見つからない)"},
    {"3020", "パッド認識不良(パッド間ピッチが狭すぎる)"},
    {"3030", "パッド認識不良(パッド間ピッチが広すぎる)"},
    {"4010", "試験紙剤型認識不良(剤型識別コードが見つからない)"},
    {"4020", "試験紙剤型エラー(パッド数が多すぎる)"},
    {"4030", "試験紙剤型エラー(パッド数が少なすぎる)"},
    {"4040", "試験紙剤型エラー(ラインマーク不一致)"},
    {"5010", "内部標準異常(内部標準の位置が適正でない)"},
    {"5020", "内部標準異常(内部標準に異物が乗っている)"},
};
constexpr TextRow kErrors2040[] = {
    {"101", "光量不足(ライトレベルが低すぎる)"},
    {"102", "光量不足(ベースの部分が少ない)"},
    {"103", "試験紙先端が見つからない"},
    {"201", "試験紙を手前に設置している"},
    {"205", "ベースを参照できない"},
    {"301", "パッドが見つからない"},
    {"302", "パッド間ピッチが狭すぎる"},
    {"303", "試験紙先端の空きが大きすぎる"},
    {"304", "パッド間ピッチが広すぎる"},
    {"400", "ラインマークがない"},
    {"401", "ラインマークが1本"},
    {"402", "ラインマークが2本"},
    {"500", "指定剤型と異なる(パッド数が少ない)"},
    {"501", "指定剤型と異なる(パッド数が1枚多い)"},
    {"502", "指定剤型と異なる(パッド数が2枚以上多い)"},
    {"900", "測光部が倒れていた"},
};

const chemistry::FlagRow kMarks[] = {{"*", "H", ""}, {"?", "H", "異常発色(疑)"}, {"!", "H", "異常発色(強度)"}};

// The models differ in the width of their error codes.
struct Model {
    std::size_t errorWidth;
    std::span<const TextRow> errors;
};

enum class Next { Line, Block, End };

void Result(ParseRun& run, const StripItem& item, const std::string& mark, std::string value)
{
    if (value.empty())
        return;
    chemistry::FlagFromTable(run, mark, kMarks);
    WriteStrip(run, run.Code() + item.code, item.name, "", FullWidthSigns(value));
}

Next Record(ParseRun& run, const std::string& line, const Model& model)
{
    const CsvFields f(line);
    for (std::size_t n = 0; n < f.Count(); ++n) {
        const std::string& field = f[n];
        if (n == 0) {
            const std::string id = Trim(RemoveAll(Trim(field), "\x02"));
            // Sample IDs with letters are not patient IDs on this analyser.
            run.SetPatientId(id.empty() || IsNumber(id) ? id : "0");
        } else if (n == 3) {
            if (!field.empty() && field[0] == 'C')
                return Next::Block;
            run.line.KentaiNo = Mid(field, 2, 8);
        } else if (n == 4) {
            const std::string code = Trim(field);
            if (code == "0" || code.size() != model.errorWidth || code == std::string(model.errorWidth, '0'))
                continue;
            const TextRow* row = FindText(code, model.errors);
            run.line.Comment = row ? row->to : "";
            run.WriteErrorLine(run.line.Comment);
            return Next::End;
        } else if (n == 6) {
            run.line.KensaYmd = RemoveAll(Trim(field), "/");
        } else if (n == 7) {
            run.line.KensaHm = RemoveAll(Trim(field), ":");
        } else if (n >= 8 && n <= 21 && !field.empty() && field[0] == '0') {
            const std::string mark = Trim(Mid(field, 2, 1));
            Result(run, kFirst[n - 8], mark, Trim(Mid(field, 3, 6)));
            Result(run, kSecond[n - 8], mark, QuantText(Mid(field, 9, 6)));
        }
    }
    return Next::Line;
}

} // namespace

void US2200Edit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    const Model model = run.Code() == "2040" ? Model{3, kErrors2040} : Model{4, kErrors1840};
    run.Defaults();
    run.line.KensaHm.clear();
    for (const chemistry::Block& block : chemistry::ReadBlocks(run, 0, run.Input().blockCount - 1, "csv")) {
        run.OpenResultFile();
        Next next = Next::Line;
        for (const std::string& line : block.lines) {
            next = Record(run, line, model);
            if (next != Next::Line)
                break;
        }
        if (next == Next::End)
            break;
    }
    run.HandOver();
}

} // namespace qz::parsers::urine
