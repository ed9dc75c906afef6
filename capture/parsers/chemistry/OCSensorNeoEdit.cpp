// Eiken OC-Sensor neo fecal occult blood analyser (2060): fixed-column sample lines in the block
// files of a reception, each sample in a result file of its own.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

const FlagRow kErrors[] = {
    {"10", "", "検体バーコード読み取りエラー"},
    {"20", "", "検体バーコード重複エラー( 日内でチェック)"},
    {"01", "", "検体量不足・サンプル無し"},
    {"02", "", "試薬無しエラー"},
    {"03", "", "ＲＢＣ (プロゾーン)"},
    {"04", "", "ＰＲＣ (プロゾーン)"},
    {"05", "", "ＯＲ (オーバーレンジ)"},
    {"06", "", "ＵＲ (アンダ－レンジ)"},
    {"07", "", "ＳＡＭＰ分注エラー(ＳＡＭＰノズルジャミング等)"},
    {"08", "", "試薬分注エラー(試薬ノズルジャミング等)"},
    {"09", "", "ミキサーエラー(ミキサージャミング等)"},
    {"0A", "", "試薬ブランクエラー(Ａ１チェック)"},
    {"0B", "", "検量線無し"},
    {"90", "", "未架設エラー"},
    {"11", "", "エラー10＋01の複合エラー"},
    {"12", "", "エラー10＋02の複合エラー"},
    {"13", "", "エラー10＋03の複合エラー"},
    {"14", "", "エラー10＋04の複合エラー"},
    {"15", "", "エラー10＋05の複合エラー"},
    {"16", "", "エラー10＋06の複合エラー"},
    {"17", "", "エラー10＋07の複合エラー"},
    {"18", "", "エラー10＋08の複合エラー"},
    {"19", "", "エラー10＋09の複合エラー"},
    {"1A", "", "エラー10＋0Aの複合エラー"},
    {"1B", "", "エラー10＋0Bの複合エラー"},
};

} // namespace

void OCSensorNeoEdit(ParseRun& run)
{
    run.Defaults();
    for (const Block& block : ReadBlocks(run, 1, run.Input().blockCount - 1, "csv")) {
        for (const std::string& text : block.lines) {
            if (CharLen(text) < 30)
                continue;
            const Columns c(text);
            const std::string value = Trim(c.Mid(57, 9)), judgement = Trim(c.Mid(66, 2));
            const std::string code = Trim(c.Mid(69, 2));
            run.Defaults();
            run.line.KensaYmd = RemoveAll(Trim(c.Mid(6, 10)), "/");
            run.line.KensaHm = RemoveAll(Trim(c.Mid(16, 5)) + "00", ":");
            run.line.KentaiNo = Trim(c.Mid(27, 4));
            const std::string id = RemoveAll(Trim(c.Mid(32, 15)), "\x02");
            run.SetPatientId(IsNumber(id) ? id : std::string());
            FlagFromTable(run, code, kErrors);
            const std::string comment = run.line.Comment;
            if (value.empty() && judgement.empty()) {
                // A sample the analyser could not measure: no result, but its error is told.
                if (!code.empty())
                    run.LogLine("測定エラー " + code + (comment.empty() ? "" : " " + comment) + " -- ");
                continue;
            }
            run.OpenResultFile();
            const std::pair<ItemDef, const std::string*> rows[] = {{{"2060010", "便潜血", ""}, &value},
                                                                   {{"2060020", "便潜血(判定)", ""}, &judgement}};
            for (const auto& [item, sent] : rows) {
                if (sent->empty())
                    continue;
                BeginItem(run, item, {});
                run.line.Comment = comment;
                run.line.KensaDt = FullWidthSigns(*sent);
                run.WriteItem();
            }
        }
    }
    // The files go over after the last block: every closing line names the last line read.
    run.NameClosingLinesAtEnd();
    run.HandOver();
}

} // namespace qz::parsers::chemistry
