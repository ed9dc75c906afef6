#include "main/send/frame/WriterFrame.h"


#include <algorithm>
#include <cerrno>
#include <ctime>
#include <initializer_list>
#include <system_error>
#include <vector>

#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Files.h"
#include "base/foundation/TextCodec.h"
#include "main/send/core/TargetPlan.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace fs = std::filesystem;

namespace qz::send {

std::string LocalTime(const SendEnvironment& env, const char* format)
{
    return qz::LocalTimeText(env.Now(), format);
}

void LogLine(const SendEnvironment& env, std::string_view message)
{
    if (!env.log) return;
    env.log("0", std::string(message) + ":" + LocalTime(env, "%Y-%m-%d %H:%M:%S"));
}

std::string SafeNamePart(std::string_view text)
{
    std::string out;
    for (std::string_view ch : qz::Chars(text)) {
        if (ch.size() == 1) {
            const unsigned char c = static_cast<unsigned char>(ch[0]);
            const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              c == '-' || c == '_';
            out += keep ? static_cast<char>(c) : '_';
            continue;
        }
        // A letter beyond ASCII (a Japanese code or name) is no separator and stays; a broken
        // sequence or a control character of that range does not.
        bool whole = static_cast<unsigned char>(ch[0]) >= 0xC2;
        for (size_t k = 1; k < ch.size(); ++k) whole = whole && (static_cast<unsigned char>(ch[k]) & 0xC0) == 0x80;
        const std::u32string cp = whole ? qz::ToU32(ch) : std::u32string();
        out += whole && cp.size() == 1 && cp[0] >= 0xA0 ? std::string(ch) : std::string("_");
    }
    return out;
}

std::string SlotSection(const SendContext& ctx, std::string_view code)
{
    for (int i = 1; i <= 10; ++i) {
        std::string sec = "MC" + std::to_string(i);
        if (ctx.Setting(sec, "Mcd") == code) return sec;
    }
    return {};
}

std::string ZeroFilledId(std::string_view id, size_t digits)
{
    // A line end stored with the ID is no part of it (it never reaches a file).
    const std::string text = FieldText(id);
    std::string plain = PlainNumber(text);
    if (plain.empty() || plain.find_first_not_of("0123456789") != std::string::npos) return text;
    return qz::PadLeft(plain, std::max(digits, plain.size()), "0");
}

std::optional<fs::path> PathInside(const fs::path& folder, std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    fs::path p = folder / fs::path(std::string(name));
    return p;
}

std::optional<Keta> Keta::From(std::string_view text, KetaValues values)
{
    if (text.empty() || text == "0") return Keta(6);
    if (values.storedWith99 && text == "99") return Keta(0);
    for (size_t n = 1; n <= values.most; ++n)
        if (text == std::to_string(n)) return Keta(n);
    return std::nullopt;
}

GeneratedName& GeneratedName::Fixed(std::string_view text)
{
    text_ += text;
    return *this;
}

GeneratedName& GeneratedName::Outside(std::string_view text)
{
    text_ += SafeNamePart(text);
    return *this;
}

GeneratedName& GeneratedName::Clock(const char* format)
{
    text_ += LocalTime(env_, format);
    return *this;
}

GeneratedName& GeneratedName::Digits(long long n, size_t digits)
{
    text_ += qz::PadLeft(std::to_string(n), std::max(digits, std::to_string(n).size()), "0");
    return *this;
}

WriterFrame::WriterFrame(SendContext& ctx, WriterSpec layout) : ctx_(ctx), layout_(layout) {}

SendResultCode WriterFrame::Fail(SendResultCode c)
{
    return FailWith(c, SendResultText(c));
}

SendResultCode WriterFrame::FailWith(SendResultCode c, std::string_view text)
{
    LogLine(ctx_.env, std::string(text) + " -- " + layout_.name + " ");
    return c;
}

SendResultCode WriterFrame::FailBecause(SendResultCode c, std::string_view cause)
{
    FailWith(c, cause);
    return Fail(c);
}

SendResultCode WriterFrame::LoadHeader()
{
    header_ = ReadHeader(ctx_.env.db, ctx_.keyNo);
    return header_ ? code::Ok : Fail(code::NoHeader);
}

SendResultCode WriterFrame::LoadItems()
{
    items_ = ReadItems(ctx_.env.db, ctx_.keyNo);
    return items_.empty() ? Fail(code::NoItems) : code::Ok;
}

SendResultCode WriterFrame::CheckFolder()
{
    std::string path = Setting("Path");
    if (path.empty()) return Fail(code::NoFolderSetting);
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return Fail(code::NoFolder);
    folder_ = path;
    return code::Ok;
}

SendResultCode WriterFrame::StandardChecks()
{
    if (auto c = LoadHeader()) return c;
    if (auto c = LoadItems()) return c;
    return CheckFolder();
}

SendResultCode WriterFrame::StandardChecks(KetaValues values, std::optional<Keta>& keta)
{
    if (auto c = LoadHeader()) return c;
    if (auto c = ReadKeta(values, keta)) return c;
    if (auto c = LoadItems()) return c;
    return CheckFolder();
}

const Patient& WriterFrame::patient()
{
    if (!patient_) patient_ = header_ ? ReadPatient(ctx_.env.db, header_->kanjyaId) : Patient{};
    return *patient_;
}

std::optional<fs::path> WriterFrame::FileInFolder(std::string_view fallbackName)
{
    std::string file = Setting("File");
    return PathInside(folder_, file.empty() ? fallbackName : std::string_view(file));
}

std::optional<fs::path> WriterFrame::OutputFile(const GeneratedName& generated, FileKey key)
{
    std::string file = key == FileKey::Honoured ? Setting("File") : std::string();
    return PathInside(folder_, file.empty() ? generated.Text() : file);
}

SendResultCode WriterFrame::ReadKeta(KetaValues values, std::optional<Keta>& keta)
{
    keta = Keta::From(Setting("Keta"), values);
    return keta ? code::Ok : Fail(code::DigitCountError);
}

SendResultCode WriterFrame::Write(const fs::path& path, std::string_view text, WriteMode mode, bool cp932)
{
    const std::string bytes = cp932 ? qz::ToCp932(text) : std::string(text);
    if (mode == WriteMode::Append) {
        // In place: the receiver may take the file at any moment, and what it took must never
        // come back to it, nor a line it has not taken go with a file made over it. In a pending
        // send the append is planned with its place first, so that the send made again after a
        // kill adds only what is not there.
        if (ctx_.plan) {
            const int rc = ctx_.plan->Append(path, bytes, ctx_.env.appendSeam);
            return rc == 0 ? code::Ok : FileFailure(path, rc);
        }
        qz::AppendOptions options;
        options.seam = ctx_.env.appendSeam;
        if (!qz::AppendToFile(path, bytes, nullptr, options)) return FileFailure(path, errno);
        return code::Ok;
    }
    const int rc = WriteWholeFile(ctx_, path, bytes);
    return rc == 0 ? code::Ok : FileFailure(path, rc);
}

int WriteWholeFile(SendContext& ctx, const fs::path& path, std::string_view bytes)
{
    if (ctx.plan) return ctx.plan->Replace(path, bytes);
    return qz::WriteFileAtomic(path, bytes) ? 0 : errno;
}

SendResultCode WriterFrame::FileFailure(const fs::path& path, int error)
{
    const std::string name = path.filename().string();
    // A document of that name still waits for the receiver: the folder is there.
    if (error == EEXIST) return FailBecause(code::NoFolder, std::string(kFileWaiting) + " " + name);
    if (error != ENAMETOOLONG) return FailBecause(code::NoFolder, "ファイルを書込めません " + name);
    // The folder is there: the name made from the record (a patient ID of thousands of characters)
    // is what the file system refuses. The log names its length and its start, not all of it.
    return FailWith(code::DigitCountError, SendResultText(code::DigitCountError) + " ファイル名が長すぎます(" +
                                               std::to_string(name.size()) + "バイト) " + qz::Left(name, 40));
}

SendResultCode WriterFrame::RefuseWide(std::string_view what, std::string_view text, size_t width)
{
    // Measured as the field will hold it (without control characters).
    if (qz::Cp932Width(FieldText(text)) <= width) return code::Ok;
    return FailWith(code::DigitCountError,
                    SendResultText(code::DigitCountError) + " " + std::string(what) + " " + std::string(text));
}

SendResultCode WriterFrame::Fit(std::string& out, std::string_view what, std::string_view text, size_t width,
                                Align align, char fill)
{
    if (auto c = RefuseWide(what, text, width)) return c;
    const std::string field = FieldText(text);
    const std::string pad(width - qz::Cp932Width(field), fill);
    out = align == Align::Left ? field + pad : pad + field;
    return code::Ok;
}

std::string WriterFrame::FitWord(std::string_view what, std::string_view text, size_t width, Align align, char fill)
{
    std::string field = FieldText(text);
    // The "-" behind each choice ticked on a form ("異常なし-") parts the choices and is no part
    // of the last one: a field that takes the words without it loses nothing, and says nothing.
    if (qz::Cp932Width(field) > width) {
        const std::size_t end = field.find_last_not_of('-');
        if (end != std::string::npos && qz::Cp932Width(std::string_view(field).substr(0, end + 1)) <= width)
            field.resize(end + 1);
    }
    if (qz::Cp932Width(field) > width) {
        field = qz::LeftSjis(field, width);
        LogLine(ctx_.env, std::string(what) + "を" + std::to_string(width) + "バイトで切りました " + std::string(text) +
                              " -- " + layout_.name + " ");
    }
    const std::string pad(width - qz::Cp932Width(field), fill);
    return align == Align::Left ? field + pad : pad + field;
}

namespace {
// One character of a number's digits, half- or full-width.
bool IsDigitChar(std::string_view ch)
{
    return (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9') || (ch.size() == 3 && ch >= "０" && ch <= "９");
}

// Whether the whole value reads as a number: blanks around it, a comparison sign ("<", ">=",
// "≦", "＜") and a sign before it, digits with thousands commas and one decimal point, an exponent
// ("1.2E+03"). A value with words in it ("1+", "2倍希釈", "陽性(3+)", "1.5以上") is a finding.
bool ReadsAsNumber(std::string_view utf8)
{
    std::vector<std::string_view> chars = qz::Chars(utf8);
    size_t i = 0, end = chars.size();
    auto blank = [](std::string_view ch) { return ch == " " || ch == "\t" || ch == "　"; };
    while (i < end && blank(chars[i])) ++i;
    while (end > i && blank(chars[end - 1])) --end;
    auto is = [&](std::initializer_list<std::string_view> set) {
        if (i >= end) return false;
        for (std::string_view s : set)
            if (chars[i] == s) return true;
        return false;
    };
    if (is({"<", ">", "＜", "＞"})) {
        ++i;
        if (is({"=", "＝"})) ++i;
    } else if (is({"≦", "≧", "≤", "≥"})) {
        ++i;
    }
    if (is({"+", "-", "＋", "－", "−"})) ++i;
    bool digits = false, point = false;
    for (; i < end; ++i) {
        if (IsDigitChar(chars[i])) digits = true;
        else if (digits && !point && is({",", "，"})) continue;
        else if (!point && is({".", "．"})) point = true;
        else break;
    }
    if (!digits) return false;
    if (i < end && is({"E", "e"})) {
        ++i;
        if (is({"+", "-"})) ++i;
        const size_t from = i;
        while (i < end && IsDigitChar(chars[i])) ++i;
        if (i == from) return false;
    }
    return i == end;
}
// Whether cutting `field` to the characters of `cut` drops digits of a number whose first digits
// stay (" over12345678" cut to " over1234567"): what is left names another value.
bool CutsANumber(std::string_view field, std::string_view cut)
{
    const std::vector<std::string_view> chars = qz::Chars(field);
    const size_t kept = qz::Chars(cut).size();
    if (kept == 0 || kept >= chars.size()) return false;
    auto point = [](std::string_view ch) { return ch == "." || ch == "．"; };
    const std::string_view last = chars[kept - 1], next = chars[kept];
    if (!IsDigitChar(last) && !point(last)) return false;
    if (IsDigitChar(next)) return true;
    const bool joins = point(next) || next == "," || next == "，";
    return joins && kept + 1 < chars.size() && IsDigitChar(chars[kept + 1]);
}
} // namespace

SendResultCode WriterFrame::FitValue(std::string& out, std::string_view what, std::string_view text, size_t width,
                                     Align align, char fill)
{
    // A number is never cut: cut, it is another value. Nor is a finding whose cut would leave one
    // ("1+" in one byte is "1", "1234567以上" in seven bytes is "1234567") or would shorten the
    // number it carries (" over12345678").
    const std::string field = FieldText(text);
    if (ReadsAsNumber(field)) return Fit(out, what, text, width, align, fill);
    if (qz::Cp932Width(field) > width) {
        const std::string cut = qz::LeftSjis(field, width);
        if (ReadsAsNumber(cut) || CutsANumber(field, cut)) return Fit(out, what, text, width, align, fill);
    }
    out = FitWord(what, text, width, align, fill);
    return code::Ok;
}

SendResultCode WriterFrame::Deliver(const fs::path& path, std::string_view text)
{
    if (auto c = Write(path, text, WriteMode::Append)) return c;
    Archive(path, "txt");
    return code::Ok;
}

SendResultCode WriterFrame::MoveToFinal(const fs::path& from, const fs::path& to)
{
    const int error = ctx_.plan ? ctx_.plan->Rename(from, to) : qz::RenameNoReplace(from, to);
    return error == 0 ? code::Ok : FileFailure(to, error);
}

bool WriterFrame::MoveKeeping(const fs::path& from, const fs::path& to)
{
    return (ctx_.plan ? ctx_.plan->MoveKeeping(from, to) : MoveKeepingNow(from, to)) == 0;
}

void WriterFrame::Remove(const fs::path& file)
{
    if (ctx_.plan) {
        ctx_.plan->Remove(file);
        return;
    }
    std::error_code ec;
    fs::remove(file, ec);
}

SendResultCode WriterFrame::DeliverRecords(const fs::path& path, std::string_view text)
{
    std::error_code ec;
    if (text.empty() && !fs::exists(path, ec)) {
        if (ctx_.env.log) ctx_.env.log("0", "Size=0のため出力なし -- " + LocalTime(ctx_.env, "%Y-%m-%d %H:%M:%S"));
        // The archive step still takes its number, though there is no file to copy: the one
        // running number goes on in later file names and copies as after a send that made a file.
        CountArchiveCopy();
        return code::Ok;
    }
    return Deliver(path, text);
}

bool WriterFrame::ArchiveCopies() const { return User("LogSave") == "1" && !User("AppPath").empty(); }

bool WriterFrame::CountArchiveCopy()
{
    if (!ArchiveCopies()) return false;
    ++ctx_.env.counters.sendFileSeq;
    return true;
}

void WriterFrame::Archive(const fs::path& written, std::string_view extension)
{
    // A send finished after a kill copies the file as it was planned; one that took its final
    // name before the kill was copied then.
    const fs::path file = ctx_.plan ? ctx_.plan->Planned(written) : written;
    std::error_code ec;
    if (ctx_.plan && ctx_.plan->Resumed() && !fs::exists(file, ec)) return;
    if (!ArchiveCopies()) return;
    // Every writer pauses a moment between closing its file and copying it.
    ctx_.env.Sleep(std::chrono::milliseconds(100));
    CountArchiveCopy();
    const std::string app = User("AppPath");
    std::string seq = std::to_string(ctx_.env.counters.sendFileSeq);
    while (seq.size() < 8) seq.insert(seq.begin(), '0');
    std::string inst = PlainNumber(ctx_.kikiCd);
    int number = inst.empty() || inst.find_first_not_of("0123456789") != std::string::npos || inst.size() > 9
                     ? 0
                     : std::stoi(inst);
    qz::ArchiveCopier copier(app, ctx_.env.clock);
    copier.SendFileLogCopy(file, number, LocalTime(ctx_.env, "%Y%m%d%H%M%S") + layout_.letter, seq, extension);
}

} // namespace qz::send
