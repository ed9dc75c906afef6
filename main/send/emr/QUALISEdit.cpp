// QUALIS: HL7 2.3.1 ORU^R01 messages, one per result (QUALISEdit) or one per patient and day
// (QUALISEdit2). Every text taken from the record is HL7-escaped.
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace qz::send {

namespace {

std::string Eleven(std::string_view s)
{
    std::string plain = PlainNumber(s);
    if (plain.empty() || plain.find_first_not_of("0123456789") != std::string::npos) return std::string(qz::Trim(s));
    while (plain.size() < 11) plain.insert(plain.begin(), '0');
    return plain;
}

struct Message {
    std::string text;
    bool obr = false;
};

void Head(Message& m, const SendContext& ctx, const std::string& sendTime, const ResultHeader& h, const Patient& p)
{
    const std::string center = Hl7Escape(ctx.Setting("QUALIS", "CenterNM"));
    const std::string sex = p.sex == "1" ? "M" : p.sex == "2" ? "F" : "O";
    m.text += "MSH|^~\\&|QZC_HL7_RST|" + center + "|HL7301|" + Hl7Escape(ctx.Setting("User", "HospName")) + "|" +
              sendTime + "||ORU^R01||P^I|2.3.1|||||JP|~ISO IR87|Ja|ISO 2022-1994\r\n";
    m.text += "PID|||" + Hl7Escape(qz::Trim(h.kanjyaId)) + "||" + Hl7Escape(p.kana) + "^^^^^^L^P||^^|" + sex + "|\r\n";
    m.text += "PV1||O|\r\n";
    m.text += "ORC|NW|" + Hl7Escape(h.komoku04) + "||||||||||^\r\n";
}

// The items of one header; `ctx` carries the header's own instrument code for the look-ups.
void Items(Message& m, const SendContext& ctx, const ResultHeader& h, const std::vector<ResultItem>& items,
           const std::string& sex, const std::string& obrKey)
{
    const std::string center = Hl7Escape(ctx.Setting("QUALIS", "CenterNM"));
    PipelineOptions opt = DefaultOptions(ctx, sex);
    opt.judge = JudgeKind::WithKind;
    opt.itemUnit = false;
    opt.storedFlag = false;
    opt.storedBounds = false;
    const std::string ymd = Hl7Escape(h.kensaYmd);
    for (const ResultItem& item : items) {
        if (StripCrLf(item.value).empty()) continue;
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        if (!m.obr) {
            m.text += "OBR||" + Hl7Escape(h.komoku04) + "|" + ymd + obrKey + "||||" + ymd +
                      "|||||||||^               ||||||||" + center + "|F|||||||^\r\n";
            m.obr = true;
        }
        std::string range;
        if (!p.j.low.empty() || !p.j.high.empty()) range = Hl7Escape(p.j.low) + "～" + Hl7Escape(p.j.high);
        const std::string code = Hl7Escape(p.code);
        const std::string unit = Hl7Escape(p.unit);
        m.text += "OBX||ST|^^JC10^" + code + "^" + Hl7Escape(p.name) + "^" + center + "|AC^" +
                  Hl7Escape(qz::Left(p.code, 5)) + "|" + Hl7Escape(p.value) + "|" + unit + "^" + unit + "^" + center +
                  "|" + range + "|" + p.j.flag + "|||F|||" + ymd + "|" + center + "|^\r\n";
    }
}

SendResultCode Finish(WriterFrame& f, SendContext& ctx, const Message& m)
{
    auto path = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".txt");
    if (!path) return f.Fail(code::NoFolder);
    if (auto c = f.Write(*path, m.text, WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace

SendResultCode QUALISEdit(SendContext& ctx)
{
    const std::string sendTime = LocalTime(ctx.env, "%Y%m%d%H%M%S");
    WriterFrame f(ctx, {"QUALISEdit", "QUALIS", 'Q'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    const Patient p = ReadPatient(ctx.env.db, qz::Trim(h.kanjyaId));
    Message m;
    Head(m, ctx, sendTime, h, p);
    Items(m, ctx, h, f.items(), p.sex == "1" ? "M" : p.sex == "2" ? "F" : "O", Eleven(ctx.keyNo));
    return Finish(f, ctx, m);
}

SendResultCode QUALISEdit2(SendContext& ctx)
{
    const std::string sendTime = LocalTime(ctx.env, "%Y%m%d%H%M%S");
    WriterFrame f(ctx, {"QUALISEdit2", "QUALIS", 'Q'});
    // The patient's headers are found by the ID as stored with this record (not its number form),
    // and deleted headers stay out.
    auto own = ReadHeader(ctx.env.db, ctx.keyNo);
    std::vector<std::string> keys;
    if (own) keys = ReadPatientDayKeys(ctx.env.db, own->kanjyaId, ctx.dateText);
    std::vector<std::pair<ResultHeader, std::vector<ResultItem>>> rows;
    for (const auto& k : keys) {
        auto h = ReadHeader(ctx.env.db, k);
        auto items = ReadItems(ctx.env.db, k);
        if (h && !items.empty()) rows.emplace_back(std::move(*h), std::move(items));
    }
    if (rows.empty()) return f.Fail(code::NoItems);
    if (auto c = f.CheckFolder()) return c;
    const ResultHeader& first = rows.front().first;
    const Patient p = ReadPatient(ctx.env.db, qz::Trim(first.kanjyaId));
    const std::string sex = p.sex == "1" ? "M" : p.sex == "2" ? "F" : "O";
    Message m;
    Head(m, ctx, sendTime, first, p);
    for (const auto& [h, items] : rows) {
        SendContext rowCtx = ctx;   // each header is judged with its own instrument's rows
        rowCtx.kikiCd = h.kikiCd.value_or("");
        Items(m, rowCtx, first, items, sex, Eleven(qz::Trim(first.kanjyaId)));
    }
    // The archive copy is named after the instrument of the last header (this send's own copy of
    // the instrument code: the writers after this one keep the record's).
    ctx.kikiCd = rows.back().first.kikiCd.value_or("");
    return Finish(f, ctx, m);
}

} // namespace qz::send
