// DRS: one laboratory-result XML document per record, written under ".tmp" and renamed to ".xml"
// once complete, so the target never reads half a document.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace fs = std::filesystem;

namespace qz::send {

namespace {

// A name as family and given part: split at full-width spaces, else at blanks; the first two parts,
// or both empty when there are not two.
std::pair<std::string, std::string> NameParts(const std::string& name)
{
    std::string sep = name.find("　") != std::string::npos ? "　" : name.find(' ') != std::string::npos ? " " : "";
    if (sep.empty()) return {};
    const size_t first = name.find(sep);
    const size_t rest = first + sep.size();
    const size_t second = name.find(sep, rest);
    return {name.substr(0, first), name.substr(rest, second == std::string::npos ? std::string::npos : second - rest)};
}

} // namespace

SendResultCode DRSEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"DRSEdit", "DRS", 'A'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const Patient& patient = f.patient();
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    const std::string stem =
        GeneratedName(ctx.env).Clock("%Y%m%d_%H%M%S").Fixed("_").Outside(h.keyNo).Text();
    auto tmp = PathInside(f.folder(), stem + ".tmp");
    auto xml = PathInside(f.folder(), stem + ".xml");
    if (!tmp || !xml) return f.Fail(code::NoFolder);

    const auto [family, given] = NameParts(patient.name);
    const auto [familyKana, givenKana] = NameParts(patient.kana);
    const std::string hm = qz::Trim(h.kensaHm);
    std::string text = "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n<labrs>\r\n"
                       "<drsformatversion>1.00.00</drsformatversion>\r\n<labo>QZ_Varnet</labo>\r\n<pn>\r\n<pt>\r\n";
    text += XmlElement("bd", patient.birthYmd) + XmlElement("gd", patient.sex == "1" ? "M" : patient.sex == "2" ? "F" : "") +
            "<nm>\r\n" + XmlElement("f", family) + XmlElement("g", given) + XmlElement("fy", familyKana) +
            XmlElement("gy", givenKana) + "</nm>\r\n" + XmlElement("id", h.kanjyaId) + "</pt>\r\n<rs>\r\n<ts>\r\n" +
            XmlElement("rd", h.kensaYmd + (hm.empty() || hm == "000000" ? std::string("9999") : qz::Left(h.kensaHm, 4))) +
            XmlElement("tn", h.kentaiNo) + "</ts>\r\n";

    std::vector<ResultItem> items = f.items();
    for (ResultItem& item : items) item.name = qz::Trim(item.name);
    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    opt.storedFlag = false;
    text += ItemLines(ctx, opt, items, [&](const PipelineItem& p, const ResultItem&) {
        std::string value = qz::ReplaceAll(qz::ReplaceAll(XmlEscape(p.value), "＜", "&lt;"), "＞", "&gt;");
        std::string group = "<rl T=\"1\">\r\n" + XmlElement("ci", p.code) + "<r>" + value + "</r>\r\n";
        if (!p.j.low.empty() || !p.j.high.empty())
            group += "<st T=\"1\">\r\n" + XmlElement("vur", p.j.low) + XmlElement("max", p.j.high) +
                     XmlElement("u", qz::Trim(p.unit)) + "</st>\r\n";
        return group + "</rl>\r\n";
    });
    text += "</rs>\r\n</pn>\r\n</labrs>\r\n";

    if (auto c = f.Write(*tmp, text, WriteMode::Replace)) return c;
    f.Archive(*tmp, "txt");
    // An older document of the same name is never replaced; the new one stays under ".tmp".
    return f.MoveToFinal(*tmp, *xml);
}

} // namespace qz::send
