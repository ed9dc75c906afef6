// OML: fixed records "1AJ" (patient), "1FJ" (examination) and one "1TJ" per item, then the
// control file RCVKNR.DAT that tells the receiver the data are complete.
#include <filesystem>

#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/SendTables.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace qz::send {

SendResultCode OMLEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"OMLEdit", "OML", 'O'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    // A longer ID cut to its field would name another patient at the receiver.
    if (auto c = f.RefuseLongId(h.kanjyaId, 10)) return c;
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);

    const Patient& patient = f.patient();
    const std::string sex = h.sex == "1" ? "M" : h.sex == "2" ? "F" : " ";
    const std::string ymd = PadField(h.kensaYmd, 8, " ");
    std::string count = std::to_string(f.items().size());
    while (count.size() < 3) count.insert(count.begin(), '0');
    const std::string head = "1AJ" + PadField(h.kanjyaId, 10, " ") + f.FitWord("患者カナ", patient.kana, 20) + f.FitWord("患者氏名", patient.name, 24) +
                             sex + std::string(10, ' ') + "\r\n" + "1FJ" + ymd + "0" + qz::PadLeft(ctx.keyNo, 6, "0") + "99" +
                             ymd + "1" + std::string(36, ' ') + count + count + std::string(50, ' ') + "\r\n";

    PipelineOptions opt = DefaultOptions(ctx, h.sex);
    opt.judge = JudgeKind::WithKind;
    opt.storedFlag = false;
    opt.storedBounds = false;
    std::string text;
    for (const ResultItem& item : f.items()) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        // The code and the value keep their fields: one cut short would be another result.
        std::string code8, value40;
        if (auto c = f.Fit(code8, "項目コード", p.code, 8, Align::Left)) return c;
        if (auto c = f.FitValue(value40, "項目 " + p.code + " 値", p.value, 40, Align::Left)) return c;
        if (text.empty()) text = head;
        std::string ref(16, ' '), kind = " ", female(16, ' ');
        // The master's unit goes trimmed; the item's own unit as stored.
        std::string unit = p.unit;
        if (p.row >= 0) {
            const TableRow& row = ctx.env.tables.kijyun[static_cast<size_t>(p.row)];
            if (!qz::Trim(Cell(row, kijyun::Unit)).empty()) unit = qz::Trim(unit);
            // The ranges are numbers: one wider than its field is refused, never cut to another.
            std::string bounds[4];
            const size_t columns[4] = {kijyun::MaleFrom, kijyun::MaleTo, kijyun::FemaleFrom, kijyun::FemaleTo};
            for (size_t i = 0; i < 4; ++i)
                if (auto c = f.Fit(bounds[i], "項目 " + p.code + " 基準値", Cell(row, columns[i]), 8, Align::Left))
                    return c;
            ref = bounds[0] + bounds[1];
            kind = PadField(Cell(row, kijyun::MaleKind), 1, " ");
            female = bounds[2] + bounds[3];
        }
        text += "1TJ" + code8 + "N" + (p.j.flag.empty() ? " " : p.j.flag) + value40 +
                std::string(13, ' ') + f.FitWord("項目 " + p.code + " 項目名", p.name, 24) + std::string(20, ' ') + ref + kind +
                f.FitWord("項目 " + p.code + " 単位", unit, 10) + "  " + female + "\r\n";
    }
    // The receiver must not see the control file while the data file changes; a refused record
    // leaves both as they were.
    const std::filesystem::path control = f.folder() / "RCVKNR.DAT";
    f.Remove(control);
    if (auto c = f.Write(*path, text, WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return f.Write(control, "R0001.DAT 00D0000000000.d1" + std::string(25, ' ') + "\r\n", WriteMode::Replace);
}

} // namespace qz::send
