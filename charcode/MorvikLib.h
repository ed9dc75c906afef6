#pragma once
// MorvikLib: detects the character code of bytes and converts between those bytes and text.
// Two classes with the same 21 members in the same order: MorvikClass works on byte arrays,
// MorvikClassV on variant values that hold them. Objects keep nothing but the route selector.
#include "charcode/CharTypes.h"

#include <cstdint>
#include <string>
#include <variant>

namespace morvik {

inline const Bytes kBomUtf16Le{0xFF, 0xFE};
inline const Bytes kBomUtf8{0xEF, 0xBB, 0xBF};

class MorvikClass {
public:
    // `sink` receives the one message of the code-page route (EUC-JP unsupported); may be null.
    explicit MorvikClass(MessageSink* sink = nullptr) : sink_(sink) {}

    // Route selector: 0 stream route (default), 1 code-page route; any other value is stored
    // as 0. A value outside the 16-bit range throws std::overflow_error and changes nothing.
    std::int32_t FuncRogic() const { return funcRogic_; }
    void FuncRogic(std::int32_t value);
    std::string GetCodeName(const Bytes& bytCode, bool blnBin = false) const;
    Text UNICODE_To_VbUnicode(const Bytes& bytCode) const;
    Bytes VbUnicode_To_UNICODE(const Text& strUni, bool BOMflag = false) const;
    Text SJIS_To_VbUnicode(const Bytes& bytCode) const;
    Bytes VbUnicode_To_SJIS(const Text& strUni) const;
    Text JIS_To_VbUnicode(const Bytes& bytCode) const;
    Bytes VbUnicode_To_JIS(const Text& strUni) const;
    Text EUC_To_VbUnicode(const Bytes& bytCode) const;
    Bytes VbUnicode_To_EUC(const Text& strUni) const;
    Text UTF7_To_VbUnicode(const Bytes& bytCode) const;
    Bytes VbUnicode_To_UTF7(const Text& strUni) const;
    Text UTF8_To_VbUnicode(const Bytes& bytCode) const;
    Bytes VbUnicode_To_UTF8(const Text& strUni, bool BOMflag = false) const;
    Bytes CutBOM(const Bytes& bytCode, const Bytes& BOM) const;
    Bytes AddBOM(const Bytes& bytCode, const Bytes& BOM) const;
    Text CheckReturn(const Text& strUni) const;
    Text ChangeReturnToLf(const Text& strUni) const;
    Text ChangeReturnToCr(const Text& strUni) const;
    Text ChangeReturnToCrLf(const Text& strUni) const;

private:
    bool CodePageRoute() const { return funcRogic_ == 1; }

    std::int16_t funcRogic_ = 0;
    MessageSink* sink_ = nullptr;
};

// A variant argument or result: a byte array, a text (taken as its UTF-16LE bytes), or nothing
// (taken as no bytes).
using Variant = std::variant<std::monostate, Bytes, Text>;

class MorvikClassV {
public:
    explicit MorvikClassV(MessageSink* sink = nullptr) : inner_(sink) {}

    std::int32_t FuncRogic() const { return inner_.FuncRogic(); }
    void FuncRogic(std::int32_t value) { inner_.FuncRogic(value); }
    std::string GetCodeName(const Variant& bytCode, bool blnBin = false) const;
    Text UNICODE_To_VbUnicode(const Variant& bytCode) const;
    Variant VbUnicode_To_UNICODE(const Text& strUni, bool BOMflag = false) const;
    Text SJIS_To_VbUnicode(const Variant& bytCode) const;
    Variant VbUnicode_To_SJIS(const Text& strUni) const;
    Text JIS_To_VbUnicode(const Variant& bytCode) const;
    Variant VbUnicode_To_JIS(const Text& strUni) const;
    Text EUC_To_VbUnicode(const Variant& bytCode) const;
    Variant VbUnicode_To_EUC(const Text& strUni) const;
    Text UTF7_To_VbUnicode(const Variant& bytCode) const;
    Variant VbUnicode_To_UTF7(const Text& strUni) const;
    Text UTF8_To_VbUnicode(const Variant& bytCode) const;
    Variant VbUnicode_To_UTF8(const Text& strUni, bool BOMflag = false) const;
    Variant CutBOM(const Variant& bytCode, const Variant& BOM) const;
    Variant AddBOM(const Variant& bytCode, const Variant& BOM) const;
    Text CheckReturn(const Text& strUni) const { return inner_.CheckReturn(strUni); }
    Text ChangeReturnToLf(const Text& strUni) const { return inner_.ChangeReturnToLf(strUni); }
    Text ChangeReturnToCr(const Text& strUni) const { return inner_.ChangeReturnToCr(strUni); }
    Text ChangeReturnToCrLf(const Text& strUni) const { return inner_.ChangeReturnToCrLf(strUni); }

private:
    MorvikClass inner_;
};

} // namespace morvik
