#include "main/send/fileout/AstroDocument.h"

#include <optional>

#include "base/foundation/Text.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Conversion.h"
#include "main/send/values/Judgement.h"
#include "main/send/values/SendTables.h"
#include "main/send/values/VbText.h"

namespace qz::send {

namespace {

constexpr const char* kOutsideLab = "9010";

std::string RangeCode(std::string_view kind)
{
    if (kind == "U") return "1";
    if (kind == "E") return "2";
    if (kind == "L") return "3";
    return "0";
}

// Outside-laboratory values carry their limit sign ("＜=0.5"): it becomes the limit code and is
// taken off the value.
void TakeLimitSign(AstroItem& a)
{
    const std::string& v = a.value;
    if (v.find("＜=") != std::string::npos) a.resultCode = "2";
    else if (v.find("＜") != std::string::npos) a.resultCode = "3";
    else if (v.find("＞=") != std::string::npos) a.resultCode = "1";
    else a.resultCode = "0";
    for (const char* sign : {"＞=", "＞", "＜=", "＜"}) a.value = qz::ReplaceAll(a.value, sign, "");
}

// The texts of one item; nullopt when the reference row's output switch leaves it out.
std::optional<AstroItem> ItemOf(const SendContext& ctx, const AstroLayout& layout, const std::string& sex,
                                const ResultItem& item)
{
    const SendTables& t = ctx.env.tables;
    const bool outsideLab = ctx.kikiCd == kOutsideLab;
    AstroItem a;
    a.number = item.code;
    a.name = qz::Trim(item.name);
    a.value = StripCrLf(item.value);
    a.unit = qz::Trim(item.tani);
    Judgement j;
    if (item.ijyoFlg == "H" || item.ijyoFlg == "L") j.flag = item.ijyoFlg;
    std::string kind;
    if (outsideLab) {
        kind = qz::Trim(item.komoku02);
        a.maleLow = qz::Trim(item.komoku03);
        a.maleHigh = qz::Trim(item.komoku04);
        a.femaleLow = qz::Trim(item.komoku05);
        a.femaleHigh = qz::Trim(item.komoku06);
    }
    ApplyConversions(t.henkan, item.code, a.value);

    const int found = KijyunFind(t.kijyun, item.name, ctx.kikiCd);
    if (found >= 0) {
        const TableRow& row = t.kijyun[static_cast<size_t>(found)];
        if (CellInt(Cell(row, kijyun::Output)) != 0) return std::nullopt;
        if (!outsideLab) {
            a.number = Cell(row, layout.second ? kijyun::Code : kijyun::SpecialCode);
            if (!Cell(row, kijyun::OutName).empty()) a.name = Cell(row, kijyun::OutName);
            const long mult = CellInt(Cell(row, kijyun::Multiplier));
            if (mult > 0) BairituApply(static_cast<int>(mult), a.value);
            a.unit = Cell(row, kijyun::Unit);
            kind = sex == "1" ? Cell(row, kijyun::MaleKind) : sex == "2" ? Cell(row, kijyun::FemaleKind) : "";
            if (kind == "-" || (kind.empty() && layout.second)) {
                KijyunHantei(row, sex, a.value, ctx.Setting("User", "KijyunInit") == "1", j);
            } else if (!kind.empty()) {
                std::string judgedSex = sex;
                KijyunHantei2(row, judgedSex, a.value, kind, j);
            }
            a.maleLow = Cell(row, kijyun::MaleFrom);
            a.maleHigh = Cell(row, kijyun::MaleTo);
            a.femaleLow = Cell(row, kijyun::FemaleFrom);
            a.femaleHigh = Cell(row, kijyun::FemaleTo);
        }
    }
    a.flag = j.flag;
    a.rangeCode = RangeCode(kind);
    if (outsideLab) TakeLimitSign(a);
    if (ctx.Setting("User", "TaniSend") == "1") a.unit.clear();
    return a;
}

std::string Reception(const SendContext& ctx, const ResultHeader& h, const std::string& other)
{
    if (ctx.kikiCd == "9000") return h.kensaYmd + h.kentaiNo;
    if (ctx.kikiCd == kOutsideLab) return std::string(kOutsideLab) + h.kensaYmd + h.kanjyaId;
    return other;
}

} // namespace

std::string AstroOptional(const char* tag, const std::string& text)
{
    return text.empty() ? "<" + std::string(tag) + " />\r\n" : XmlElement(tag, text);
}

SendResultCode AstroSend(SendContext& ctx, const AstroLayout& layout)
{
    WriterFrame f(ctx, {layout.writer, "ASTRO", 'A'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    const Patient& patient = f.patient();
    auto tmp = PathInside(f.folder(), layout.stem(ctx.env, h) + ".tmp");
    if (!tmp) return f.Fail(code::NoFolder);

    std::string text = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<root>\r\n";
    text += layout.head({h, patient, Reception(ctx, h, layout.receptionOther)});
    int id = 0;
    for (const ResultItem& item : f.items())
        if (auto a = ItemOf(ctx, layout, patient.sex, item)) text += layout.block(*a, ++id);
    text += layout.tail;

    // A leftover temporary file of the same name is replaced whole.
    if (auto c = f.Write(*tmp, text, WriteMode::Replace)) return c;
    f.Archive(*tmp, "txt");
    auto xml = PathInside(f.folder(), layout.stem(ctx.env, h) + ".xml");
    if (!xml) return f.Fail(code::NoFolder);
    return f.MoveToFinal(*tmp, *xml);
}

} // namespace qz::send
