// BML: one XML assay file per result. Texts are XML-escaped, so every file parses.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Conversion.h"
#include "main/send/values/Judgement.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace qz::send {

SendResultCode BMLEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"BMLEdit", "BML", 'A'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    // The date and time are read once: the temporary and the final name share them.
    const std::string stem = LocalTime(ctx.env, "%Y%m%d_%H%M%S_") + SafeNamePart(ctx.keyNo);
    auto tmp = PathInside(f.folder(), stem + ".tmp");
    auto path = PathInside(f.folder(), stem + ".xml");
    if (!tmp || !path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();
    const std::string complete = h.kensaYmd.size() == 8 ? h.kensaYmd.substr(4) : "";
    const std::string sexCode = patient.sex == "1" ? "0" : patient.sex == "2" ? "1" : "2";

    std::string x = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<assaydata>\r\n<reportinfo>\r\n<centerid>2</centerid>\r\n";
    x += "<personid>" + XmlEscape(h.kanjyaId) + "</personid>\r\n";
    x += "<personname>" + XmlEscape(patient.kana) + "</personname>\r\n";
    x += "<hospitalid> </hospitalid>\r\n<labodate>" + XmlEscape(h.kensaYmd) + "</labodate>\r\n";
    x += "<laboid>" + XmlEscape(ctx.keyNo) + "</laboid>\r\n<wardname> </wardname>\r\n";
    x += "<orderdate>" + XmlEscape(h.kensaYmd) + "</orderdate>\r\n<income>1</income>\r\n";
    x += "<sex>" + sexCode + "</sex>\r\n<sectionid>0</sectionid>\r\n";

    const Table& master = ctx.env.tables.kijyun;
    for (const ResultItem& item : f.items()) {
        std::string code = item.code, name = qz::Trim(item.name), value = StripCrLf(item.value);
        Judgement j;
        if (item.ijyoFlg == "H" || item.ijyoFlg == "L") j.flag = item.ijyoFlg;
        ApplyConversions(ctx.env.tables.henkan, code, value);
        int r = KijyunFind(master, item.name, ctx.kikiCd);
        if (r >= 0) {
            const TableRow& row = master[static_cast<size_t>(r)];
            if (CellInt(Cell(row, kijyun::Output)) != 0) continue;
            // Outside-laboratory results take only the output switch from the master.
            if (ctx.kikiCd != "9010") {
                code = Cell(row, kijyun::Code);
                if (!Cell(row, kijyun::OutName).empty()) name = Cell(row, kijyun::OutName);
                long mult = CellInt(Cell(row, kijyun::Multiplier));
                if (mult > 0) BairituApply(static_cast<int>(mult), value);
                std::string kind = patient.sex == "1" ? Cell(row, kijyun::MaleKind)
                                   : patient.sex == "2" ? Cell(row, kijyun::FemaleKind) : std::string();
                std::string sex = patient.sex;
                if (kind == "-") KijyunHantei(row, sex, value, false, j);
                else if (!kind.empty()) KijyunHantei2(row, sex, value, kind, j);
            }
        }
        x += "<assayinfo>\r\n<assaycode>" + XmlEscape(code) + "</assaycode>\r\n<assayname>" + XmlEscape(name) +
             "</assayname>\r\n<assayvalue>" + XmlEscape(value) + "</assayvalue>\r\n";
        x += j.flag.empty() ? "<abnomalmark> </abnomalmark>\r\n" : "<abnomalmark>*</abnomalmark>\r\n";
        x += "<completedate>" + XmlEscape(complete) + "</completedate>\r\n</assayinfo>\r\n";
    }
    x += "</reportinfo>\r\n</assaydata>\r\n";
    // Written under the temporary name (a leftover of that name is replaced whole) and renamed, so
    // the receiver never reads half a file; a document already waiting under the final name is
    // the receiver's and is kept.
    if (auto c = f.Write(*tmp, x, WriteMode::Replace)) return c;
    f.Archive(*tmp, "txt");
    return f.MoveToFinal(*tmp, *path);
}

} // namespace qz::send
