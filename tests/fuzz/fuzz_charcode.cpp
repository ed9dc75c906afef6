// The character-code library on arbitrary bytes: detection and every decoding route, each result
// encoded back; both selector routes.
#include "charcode/MorvikLib.h"

#include <cstddef>
#include <cstdint>

// The lowest bit of the first byte selects the route and the rest is the sample, so an input needs
// at least one byte; a single byte tests empty input. Results are not compared: a run fails only
// by crashing or by an exception that escapes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    morvik::MorvikClass m;
    m.FuncRogic(data[0] & 1);
    const morvik::Bytes bytes(data + 1, data + size);
    m.GetCodeName(bytes, false);
    m.GetCodeName(bytes, true);
    const morvik::Text texts[] = {m.UNICODE_To_VbUnicode(bytes), m.SJIS_To_VbUnicode(bytes), m.JIS_To_VbUnicode(bytes),
                                  m.EUC_To_VbUnicode(bytes), m.UTF7_To_VbUnicode(bytes), m.UTF8_To_VbUnicode(bytes)};
    // Five or more of the six texts usually come from the wrong decoder, which gives the encoders
    // unusual text to handle.
    for (const morvik::Text& t : texts) {
        m.VbUnicode_To_UNICODE(t, true);
        m.VbUnicode_To_SJIS(t);
        m.VbUnicode_To_JIS(t);
        m.VbUnicode_To_EUC(t);
        m.VbUnicode_To_UTF7(t);
        m.VbUnicode_To_UTF8(t, true);
        m.CheckReturn(t);
        m.ChangeReturnToLf(t);
        m.ChangeReturnToCr(t);
        m.ChangeReturnToCrLf(t);
    }
    m.CutBOM(bytes, morvik::kBomUtf8);
    m.AddBOM(bytes, morvik::kBomUtf16Le);
    return 0;
}
