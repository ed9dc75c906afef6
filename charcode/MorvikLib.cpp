/*
 * Turns bytes into text and back, cuts and adds byte order marks and unifies line ends.
 * MorvikClass holds the behaviour: apart from UTF-16, its converters ask the route selector at
 * each call and hand the work to the Ados or the Wcmb function for that code. MorvikClassV turns
 * its variant arguments into byte arrays and passes the call to an inner MorvikClass, so a change
 * to a conversion belongs in the first class.
 */
#include "charcode/MorvikLib.h"

#include "charcode/ConversionRoutes.h"
#include "charcode/IconvCodec.h"
#include "charcode/JudgeCode.h"

#include <limits>
#include <stdexcept>

namespace morvik {
namespace {

// The search resumes behind the inserted text. Without that, replacing CR by CR LF would find the
// same CR again and never end. `from` must not be empty, since an empty text is found at every
// position.
Text ReplaceAll(Text s, const Text& from, const Text& to)
{
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != Text::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

const Text kCr = u"\r";
const Text kLf = u"\n";
const Text kCrLf = u"\r\n";

} // namespace

void MorvikClass::FuncRogic(std::int32_t value)
{
    // Checked before the member is touched, so 40000 throws and leaves the route as it was, while
    // 2 or -1 passes and selects route 0.
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw std::overflow_error("FuncRogic: value out of range");
    funcRogic_ = (value == 0 || value == 1) ? static_cast<std::int16_t>(value) : 0;
}

std::string MorvikClass::GetCodeName(const Bytes& bytCode, bool blnBin) const { return JudgeCode(bytCode, blnBin); }

// FF FE 42 30 gives the one unit U+3042. The mark FE FF is not cut, and the bytes are read low
// byte first whatever the mark says.
Text MorvikClass::UNICODE_To_VbUnicode(const Bytes& bytCode) const
{
    // A last byte without its partner is no code unit and is left out.
    return detail::LeToText(CutBOM(bytCode, kBomUtf16Le));
}

Bytes MorvikClass::VbUnicode_To_UNICODE(const Text& strUni, bool BOMflag) const
{
    Bytes out = detail::TextToLe(strUni);
    return BOMflag ? AddBOM(out, kBomUtf16Le) : out;
}

Text MorvikClass::SJIS_To_VbUnicode(const Bytes& b) const
{
    return CodePageRoute() ? WcmbToUnicodeSjis(b) : AdosToUnicodeSjis(b);
}
Bytes MorvikClass::VbUnicode_To_SJIS(const Text& s) const
{
    return CodePageRoute() ? WcmbFromUnicodeSjis(s) : AdosFromUnicodeSjis(s);
}
Text MorvikClass::JIS_To_VbUnicode(const Bytes& b) const
{
    return CodePageRoute() ? WcmbToUnicodeJis(b) : AdosToUnicodeJis(b);
}
Bytes MorvikClass::VbUnicode_To_JIS(const Text& s) const
{
    return CodePageRoute() ? WcmbFromUnicodeJis(s) : AdosFromUnicodeJis(s);
}
Text MorvikClass::EUC_To_VbUnicode(const Bytes& b) const
{
    // EUC is the one code whose code-page functions take the sink, as that route has a message to
    // give; sink_ may be null here.
    return CodePageRoute() ? WcmbToUnicodeEuc(b, sink_) : AdosToUnicodeEuc(b);
}
Bytes MorvikClass::VbUnicode_To_EUC(const Text& s) const
{
    return CodePageRoute() ? WcmbFromUnicodeEuc(s, sink_) : AdosFromUnicodeEuc(s);
}
Text MorvikClass::UTF7_To_VbUnicode(const Bytes& b) const
{
    return CodePageRoute() ? WcmbToUnicodeUtf7(b) : AdosToUnicodeUtf7(b);
}
Bytes MorvikClass::VbUnicode_To_UTF7(const Text& s) const
{
    return CodePageRoute() ? WcmbFromUnicodeUtf7(s) : AdosFromUnicodeUtf7(s);
}
Text MorvikClass::UTF8_To_VbUnicode(const Bytes& bytCode) const
{
    // The mark is cut before the route is chosen, so neither route sees it as a leading character.
    const Bytes b = CutBOM(bytCode, kBomUtf8);
    return CodePageRoute() ? WcmbToUnicodeUtf8(b) : AdosToUnicodeUtf8(b);
}
Bytes MorvikClass::VbUnicode_To_UTF8(const Text& s, bool BOMflag) const
{
    Bytes out = CodePageRoute() ? WcmbFromUnicodeUtf8(s) : AdosFromUnicodeUtf8(s);
    // An empty text with the mark gives the mark alone: a valid UTF-8 file holding no text.
    return BOMflag ? AddBOM(out, kBomUtf8) : out;
}

Bytes MorvikClass::CutBOM(const Bytes& bytCode, const Bytes& BOM) const
{
    // The size test must come before std::equal, which would otherwise read past the end of a
    // short array. An empty or different mark leaves the bytes unchanged, and one mark is cut per
    // call.
    if (!BOM.empty() && bytCode.size() >= BOM.size() && std::equal(BOM.begin(), BOM.end(), bytCode.begin()))
        return Bytes(bytCode.begin() + static_cast<std::ptrdiff_t>(BOM.size()), bytCode.end());
    return bytCode;
}

// Does not look for a mark already there: adding twice puts two in front, and CutBOM then takes
// off one.
Bytes MorvikClass::AddBOM(const Bytes& bytCode, const Bytes& BOM) const
{
    Bytes out = BOM;
    out.insert(out.end(), bytCode.begin(), bytCode.end());
    return out;
}

// CR LF is looked for first because it contains both of the others. One pair anywhere decides, so
// "a\nb\r\nc" answers CR LF, as does a text without line ends.
Text MorvikClass::CheckReturn(const Text& s) const
{
    if (s.find(kCrLf) != Text::npos) return kCrLf;
    if (s.find(kLf) != Text::npos) return kLf;
    if (s.find(kCr) != Text::npos) return kCr;
    return kCrLf;
}

// The pair must go first: replacing CR first would turn "a\r\nb" into "a\n\nb", one line end too
// many.
Text MorvikClass::ChangeReturnToLf(const Text& s) const { return ReplaceAll(ReplaceAll(s, kCrLf, kLf), kCr, kLf); }
Text MorvikClass::ChangeReturnToCr(const Text& s) const { return ReplaceAll(ReplaceAll(s, kCrLf, kCr), kLf, kCr); }
// Every line end is brought down to a single CR before it is widened, so existing pairs are not
// doubled: "a\r\nb\nc" becomes "a\rb\rc" and then "a\r\nb\r\nc".
Text MorvikClass::ChangeReturnToCrLf(const Text& s) const
{
    return ReplaceAll(ReplaceAll(ReplaceAll(s, kCrLf, kCr), kLf, kCr), kCr, kCrLf);
}

namespace {

// The text "A" becomes 41 00. An empty variant becomes an empty array, for which GetCodeName
// answers "SJIS".
Bytes ToBytes(const Variant& v)
{
    if (const auto* b = std::get_if<Bytes>(&v)) return *b;
    if (const auto* t = std::get_if<Text>(&v)) return detail::TextToLe(*t);
    return {};
}

} // namespace

std::string MorvikClassV::GetCodeName(const Variant& b, bool blnBin) const { return inner_.GetCodeName(ToBytes(b), blnBin); }
Text MorvikClassV::UNICODE_To_VbUnicode(const Variant& b) const { return inner_.UNICODE_To_VbUnicode(ToBytes(b)); }
Variant MorvikClassV::VbUnicode_To_UNICODE(const Text& s, bool BOMflag) const { return inner_.VbUnicode_To_UNICODE(s, BOMflag); }
Text MorvikClassV::SJIS_To_VbUnicode(const Variant& b) const { return inner_.SJIS_To_VbUnicode(ToBytes(b)); }
Variant MorvikClassV::VbUnicode_To_SJIS(const Text& s) const { return inner_.VbUnicode_To_SJIS(s); }
Text MorvikClassV::JIS_To_VbUnicode(const Variant& b) const { return inner_.JIS_To_VbUnicode(ToBytes(b)); }
Variant MorvikClassV::VbUnicode_To_JIS(const Text& s) const { return inner_.VbUnicode_To_JIS(s); }
Text MorvikClassV::EUC_To_VbUnicode(const Variant& b) const { return inner_.EUC_To_VbUnicode(ToBytes(b)); }
Variant MorvikClassV::VbUnicode_To_EUC(const Text& s) const { return inner_.VbUnicode_To_EUC(s); }
Text MorvikClassV::UTF7_To_VbUnicode(const Variant& b) const { return inner_.UTF7_To_VbUnicode(ToBytes(b)); }
Variant MorvikClassV::VbUnicode_To_UTF7(const Text& s) const { return inner_.VbUnicode_To_UTF7(s); }
Text MorvikClassV::UTF8_To_VbUnicode(const Variant& b) const { return inner_.UTF8_To_VbUnicode(ToBytes(b)); }
Variant MorvikClassV::VbUnicode_To_UTF8(const Text& s, bool BOMflag) const { return inner_.VbUnicode_To_UTF8(s, BOMflag); }
// The mark may be given as text as well: U+FEFF becomes FF FE.
Variant MorvikClassV::CutBOM(const Variant& b, const Variant& bom) const { return inner_.CutBOM(ToBytes(b), ToBytes(bom)); }
Variant MorvikClassV::AddBOM(const Variant& b, const Variant& bom) const { return inner_.AddBOM(ToBytes(b), ToBytes(bom)); }

} // namespace morvik
