#include "capture/parsers/ImportCycle.h"
#include "base/foundation/Files.h"
#include "capture/parsers/vitals/LinkFolderText.h"

#include "capture/common/CaptureContext.h"
#include "capture/common/CaptureLog.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

namespace qz::parsers {

namespace fs = std::filesystem;

namespace {

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

std::optional<std::string> ReadText(const fs::path& file, TextCode code)
{
    std::string bytes;
    if (!ReadFileBytes(file, bytes))
        return std::nullopt;
    switch (code) {
    case TextCode::Cp932:
        return FromCp932(bytes);
    case TextCode::Utf8:
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
            bytes.erase(0, 3);
        return bytes;
    case TextCode::Utf16: {
        const char* order = "UTF-16LE";
        if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
            order = "UTF-16BE";
            bytes.erase(0, 2);
        } else if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
            bytes.erase(0, 2);
        }
        return ConvertText(bytes, order, "UTF-8");
    }
    }
    return std::nullopt;
}

std::vector<std::string> TextLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        lines.emplace_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos)
            break;
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::optional<std::vector<std::string>> FileLines(const fs::path& file, TextCode code)
{
    const std::optional<std::string> text = ReadText(file, code);
    if (!text)
        return std::nullopt;
    return TextLines(*text);
}

std::vector<std::string> TagPieces(std::string_view text)
{
    // The exchange PCs write CR LF: a CR left on a piece would cling to the value it ends.
    std::vector<std::string> pieces =
        Split(ReplaceAll(ReplaceAll(ReplaceAll(text, "\r\n", ","), "\n", ","), "\"", ""), ',');
    if (!pieces.empty())
        pieces.pop_back();
    return pieces;
}

std::optional<fs::path> FileNamed(const fs::path& folder, const std::string& stem, std::string_view extension)
{
    const std::string wanted = stem + "." + std::string(extension);
    std::error_code ec;
    if (IsPlainFile(folder / wanted))
        return folder / wanted;
    const std::string lower = LowerAscii(wanted);
    for (const fs::directory_entry& e : WalkFolder(folder, ec))
        if (WalkEntryOf(e) == WalkEntry::File && LowerAscii(e.path().filename().string()) == lower)
            return e.path();  // the first in name order
    return std::nullopt;
}

std::string Between(std::string_view text, std::string_view open, std::string_view close)
{
    const std::size_t at = text.find(open);
    if (at == std::string_view::npos)
        return {};
    const std::size_t from = at + open.size();
    const std::size_t to = close.empty() ? std::string_view::npos : text.find(close, from);
    return Trim(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
}

bool CopyAttachment(ParseRun& run, const fs::path& from, const fs::path& to, const std::string& nameError)
{
    std::error_code ec;
    if (nameError.empty() && !to.empty())
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (nameError.empty() && !to.empty() && !ec) {
        // The input read again makes its copy again: this one goes should its results not go over.
        run.UndoIfDropped([to] {
            std::error_code ignored;
            fs::remove(to, ignored);
        });
        return true;
    }
    ImportError(run, "cannot copy " + from.string() + ": " +
                                          (!nameError.empty() ? nameError : ec ? ec.message() : "no name"));
    return false;
}

void RemoveInput(ParseRun& run, const fs::path& input)
{
    std::error_code ec;
    fs::remove(input, ec);
    if (ec)
        ImportError(run, "cannot remove " + input.string() + ": " + ec.message());
}

namespace {

std::string ShortTail(ParseRun& run) { return run.Code() + ":" + run.Ctx().Now().LogText(); }

} // namespace

void ShortLogLine(ParseRun& run, const std::string& text)
{
    const std::string line = text + ShortTail(run);
    run.LogTexts(line, line);
}

void RegisteredLog(ParseRun& run)
{
    const std::string tail = ShortTail(run);
    run.LogTexts("登録完了(QZ_Base) -- " + tail, "QZ_Comm 登録完了(QZ_Base) -- " + tail);
}

} // namespace qz::parsers
