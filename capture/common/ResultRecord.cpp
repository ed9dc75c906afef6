#include "capture/common/ResultRecord.h"

#include "base/foundation/ByteScan.h"

#include <array>

namespace qz::capture {

namespace {

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

// The bytes for which a field needs a closer look: the comma, and the control characters (the
// line breaks among them).
constexpr std::array<unsigned char, 256> kLook = [] {
    std::array<unsigned char, 256> look{};
    for (int c = 0; c < 0x20; ++c) look[c] = 1;
    look[0x7f] = 1;
    look[','] = 1;
    return look;
}();

} // namespace

ResultRecord NewResultRecord(const CaptureContext& ctx) {
    ResultRecord r;
    r.entryKey = ctx.entryKey;
    r.kensaKikiCd = ctx.mcd;
    r.kensaKikiName = ctx.settings.name;
    r.kaisya = "HVM";
    return r;
}

std::string KanjyaIdForm(std::string_view id) {
    std::string t = TrimBlanks(id);
    if (t.empty()) return "0";
    if (!AllDigits(t)) return t;
    // The number form of a digit string, done on the text: a 20-digit ID stays whole.
    const std::size_t first = t.find_first_not_of('0');
    return first == std::string::npos ? "0" : t.substr(first);
}

std::string KentaiNoForm(std::string_view no) {
    std::string t = TrimBlanks(no);
    if (t.empty()) return "000000";
    if (!AllDigits(t)) return t;
    const std::size_t first = t.find_first_not_of('0');
    t = first == std::string::npos ? "0" : t.substr(first);
    return t.size() >= 6 ? t : std::string(6 - t.size(), '0') + t;
}

std::string KensaYmdForm(std::string_view ymd) {
    if (ymd.size() == 6 && AllDigits(ymd)) return "20" + std::string(ymd);
    return std::string(ymd);
}

std::string ChooseKanjyaId(const CaptureContext& ctx, std::string_view instrumentId) {
    // The command line's ID is the main program's own and goes in as given (zeros kept, empty stays
    // empty); only the instrument's ID takes the number form.
    if (ctx.settings.idEntry == "2" || !ctx.patientId.empty()) return TrimBlanks(ctx.patientId);
    return KanjyaIdForm(instrumentId);
}

void AppendCleanField(std::string& out, std::string_view value) {
    // Most fields hold none of these: they are taken whole.
    std::size_t from = 0;
    for (std::size_t i; (i = bytescan::FindAnyOf3(value, from, ',', '\r', '\n')) < value.size(); from = i + 1) {
        out.append(value.substr(from, i - from));
        if (value[i] == ',') out += "，";
    }
    out.append(value.substr(from));
}

std::string CleanField(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    AppendCleanField(out, value);
    return out;
}

ResultRecord FormedRecord(const CaptureContext& ctx, const ResultRecord& r) {
    ResultRecord f = r;
    f.kanjyaId = ChooseKanjyaId(ctx, r.kanjyaId);
    f.kensaDt = ReplaceAll(ReplaceAll(r.kensaDt, "<", "＜"), ">", "＞");
    f.kensaYmd = KensaYmdForm(r.kensaYmd);
    if (r.kensaHm.empty() && !r.timeAsGiven) f.kensaHm = "000000";
    f.kentaiNo = KentaiNoForm(r.kentaiNo);
    return f;
}

bool AppendLineFields(std::string& line, std::span<const std::string* const> fields, const std::vector<std::string>& more) {
    const std::size_t had = line.size();
    // A comma goes after each field, and the last one is taken off again.
    const std::size_t count = fields.size() + more.size();
    std::size_t size = count;
    for (const std::string* f : fields) size += f->size();
    for (const std::string& f : more) size += f.size();
    // Nearly every line's fields are clean: they are put in as they stand, and cleaned field by
    // field only when one holds a comma or a control character (a line break among them).
    // Each byte is looked at as it is copied (a look over the line just written would wait for the
    // writes to land).
    line.resize(had + size);
    unsigned char look = 0;
    const auto put = [&look](char* to, const std::string& f) {
        const char* const from = f.data();
        const std::size_t n = f.size();
        unsigned char seen = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(from[i]);
            to[i] = static_cast<char>(c);
            seen |= kLook[c];
        }
        look |= seen;
        to[n] = ',';
        return to + n + 1;
    };
    char* at = line.data() + had;
    for (const std::string* f : fields) at = put(at, *f);
    for (const std::string& f : more) at = put(at, f);
    if (count > 0) line.pop_back();
    if (look == 0)
        return true;
    line.resize(had);
    for (std::size_t n = 0; n < fields.size(); ++n) {
        if (n > 0) line += ',';
        AppendCleanField(line, *fields[n]);
    }
    for (const std::string& f : more) {
        line += ',';
        AppendCleanField(line, f);
    }
    return false;
}

std::string JoinLineFields(std::span<const std::string* const> fields, const std::vector<std::string>& more) {
    std::string line;
    AppendLineFields(line, fields, more);
    return line;
}

std::string FormatResultRecord(CaptureContext& ctx, const ResultRecord& record) {
    const ResultRecord r = FormedRecord(ctx, record);
    ctx.curKanjyaId = r.kanjyaId;
    ctx.curEntryKey = r.entryKey;
    const std::string* fields[] = {
        &r.kensaYmd, &r.kensaHm, &r.entryKey, &r.kanjyaId, &r.kensaKikiCd, &r.kensaKikiName, &r.kentaiNo,
        &r.kensaCd, &r.kensaName, &r.ijyoFlg, &r.kijyunFrom, &r.kijyunTo, &r.option, &r.kensaDt,
        &r.tani, &r.kaisya, &r.gazouFile, &r.extra, &r.comment};
    return JoinLineFields(fields, r.more);
}

std::string ErrorLine(const CaptureContext& ctx, std::string_view message, std::string_view beforeName) {
    return "ERROR:" + CleanField(message) + "," + CleanField(ctx.mcd) + std::string(beforeName) +
           CleanField(ctx.settings.name);
}

} // namespace qz::capture
