// The glucose meter of code 0990: data frames of its SYN/STX protocol saved as block files, one
// result file per reading of the "BD" records.
#include "capture2/parsers/Capture2Parsers.h"

#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <cstdio>
#include <optional>

namespace qz::capture2 {
namespace {

using qz::parsers::ParseRun;

struct Reading {
    std::string ymd, hm, value, judgement, comment;
    std::optional<std::string> kanjyaId;  // none: the record has no PID field
};

std::string WithoutDel(std::string_view s) { return qz::ReplaceAll(qz::Trim(s), "\x7f", ""); }

} // namespace

std::filesystem::path Ostrel2BlockFile(const ParseRun& run, int n)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04d", n);
    // The blocks are named by the folder's name up to its slot: c980_3/c980_0001.txt.
    const std::filesystem::path folder = run.BlockFolder();
    const std::string name = folder.filename().string();
    return folder / (name.substr(0, name.find('_')) + "_" + number + ".txt");
}

void GlutestMintEdit(ParseRun& run)
{
    run.Ctx().entryKey = "0";
    run.Defaults();
    std::vector<Reading> readings;
    for (int n = 1; n < run.Input().blockCount; ++n) {
        const std::filesystem::path file = Ostrel2BlockFile(run, n);
        std::string bytes;
        if (!qz::ReadFileBytes(file, bytes)) continue;
        run.RawSaveFile(file, n, "txt");
        std::string type;
        // Every byte checked: a frame holding a byte that is not Shift_JIS is refused alone, never
        // read with the byte guessed.
        for (const std::string& frame : qz::parsers::BlockLines(bytes, run)) {
            const qz::parsers::Columns c(frame);
            if (c.At(2) != "D" || c.Len() < 9) continue;
            // The record: after the type, without the checksum and the end character.
            const std::string record = c.Mid(7, c.Len() - 9);
            const std::string kind = qz::Trim(c.Mid(5, 2));
            // Only the three record kinds of a reading transmission: anything else (a query or
            // status record) never adds its fields to the reading before it.
            if (kind != "BH" && kind != "BR" && kind != "BD") {
                run.KeepUnread(frame);
                type.clear();
                continue;
            }
            type = kind;
            if (kind == "BD") readings.emplace_back();
            if (type != "BD") continue;
            Reading& r = readings.back();
            for (const std::string& field : qz::Split(record, '|')) {
                const qz::parsers::Columns f(field);
                const std::string tag = f.Mid(1, 3);
                if (tag == "DAT") r.ymd = "20" + f.Mid(5, 6);
                else if (tag == "TIM") r.hm = f.Mid(5, 6);
                else if (tag == "PID") r.kanjyaId = WithoutDel(f.Mid(5, 16));
                else if (tag == "BGD") r.value = f.Mid(5, 4);
                else if (tag == "JDG") r.judgement = f.Mid(5, 1);
                else if (tag == "CMT") r.comment = WithoutDel(f.Mid(5, 16));
            }
        }
    }
    // One closing line for the transmission, naming the patient of the last reading written.
    run.CloseFilesQuietly();
    for (const Reading& r : readings) {
        run.OpenResultFile();
        // A reading without a PID field keeps an empty patient; an empty PID is patient "0".
        if (r.kanjyaId) run.SetPatientId(*r.kanjyaId);
        else run.line.KanjyaId.clear();
        run.line.KensaYmd = r.ymd;
        run.line.KensaHm = r.hm;
        run.line.KensaCd = "0990010";
        run.line.KensaName = "血糖";
        run.line.IjyoFlg = r.judgement == "1" ? "L" : r.judgement == "2" ? "H" : "";
        run.line.Tani = "mg/dL";
        run.line.KensaDt = qz::parsers::FullWidthSigns(
            qz::IsNumeric(r.value) ? qz::parsers::FormatKeepDecimals(r.value) : qz::Trim(r.value));
        run.WriteItem();
        if (!qz::Trim(r.comment).empty()) {
            run.line.KensaCd = "0990020";
            run.line.KensaName = "コメント";
            run.line.IjyoFlg.clear();
            run.line.Tani.clear();
            run.line.KensaDt = qz::parsers::FullWidthSigns(r.comment);
            run.WriteItem();
        }
    }
    run.HandOver(qz::parsers::EmptyFile::Delete);
    run.ClosingLine();
}

} // namespace qz::capture2
