/*
 * Reads the linked product's init.dat and turns the Windows paths in its third line into local
 * folders. LinkedProductFind refreshes a local copy when size or time differ, decodes the bytes,
 * lets InitDatParse pick the fields and sends three paths through PathMap. Once the product's file
 * is seen, found and dataFolder stay set even if a later step fails; the mapped folders are then
 * empty.
 */
#include "main/patients/linked/LinkedProduct.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "base/foundation/TextLines.h"
#include "main/patients/linked/ProductFiles.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace qz::patients {
namespace {

// Lower case, "/" for "\", no trailing separator: the form prefixes are compared in.
std::string Normalise(std::string_view p)
{
    // AsciiLower and the separator change keep the byte length, which Map relies on when it uses a
    // prefix's length as an offset into the unlowered path.
    std::string s = qz::AsciiLower(qz::Trim(p));
    std::replace(s.begin(), s.end(), '\\', '/');
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

} // namespace

// Takes "prefix=local" entries parted by ";": "D:\QZ\=/mnt/qz" is kept as "d:/qz" and "/mnt/qz".
// Only the first "=" splits, so the local folder may contain one. An entry lacking "=" or either
// side is dropped without a log line.
PathMap::PathMap(std::string_view setting)
{
    for (const std::string& entry : qz::Split(setting, ';')) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string prefix = Normalise(entry.substr(0, eq));
        std::string local = qz::Trim(entry.substr(eq + 1));
        if (prefix.empty() || local.empty()) continue;
        entries_.emplace_back(std::move(prefix), std::move(local));
    }
}

std::string PathMap::Map(std::string_view windowsPath, const LinkedLog& log)
{
    const std::string path = Normalise(windowsPath);
    if (path.empty()) return {};
    // The original spelling of the rest (case kept), with "/" separators.
    std::string original = qz::Trim(windowsPath);
    std::replace(original.begin(), original.end(), '\\', '/');
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& e : entries_) {
        const std::string& pre = e.first;
        // A prefix must end at a separator: "d:/qz" covers "d:/qz/a" but not "d:/qz2".
        const bool covers = path == pre || (path.size() > pre.size() && path.compare(0, pre.size(), pre) == 0 &&
                                            (path[pre.size()] == '/' || pre.back() == '/'));
        // The longest covering prefix wins, whatever the order of the setting; of equal ones the
        // first stays.
        if (covers && (!best || pre.size() > best->first.size())) best = &e;
    }
    if (!best) {
        if (logged_.insert(path).second && log) log("QZ_Baseのフォルダに対応するフォルダがありません(PathMap) " + std::string(windowsPath));
        return {};
    }
    // With prefix "d:/qz", "D:\QZ\Data\A" leaves "/Data/A", then "Data/A". The leading "/" has to
    // go, because joining an absolute path with fs::path would discard the local folder.
    std::string rest = original.size() > best->first.size() ? original.substr(best->first.size()) : std::string();
    while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty()) return best->second;
    return (fs::path(best->second) / rest).string();
}

InitDatValues InitDatParse(std::string_view line3)
{
    const std::vector<std::string> f = qz::Split(qz::ReplaceAll(line3, "|", ","), ',');
    // A filled field 16 marks the long layout. Without it the later fields stand two places lower,
    // so the drive is read from 23 instead of 25; fields 1, 5 and 6 come before the shift.
    const bool longLayout = !Field(f, 16).empty();
    const size_t shift = longLayout ? 0 : 2;
    InitDatValues v;
    v.netFlag = Field(f, 1);
    v.server = Field(f, 5);
    v.share = Field(f, 6);
    const std::string drive = Field(f, 25 - shift);
    const std::string path = Field(f, 26 - shift);
    // Drive "D" and path "QZ\Data" give "D:\QZ\Data"; with a blank drive the path is taken as
    // written.
    v.filePath = qz::Trim(drive).empty() ? path : drive + ":\\" + path;
    v.autoPath = Field(f, 268 - shift);
    v.extraPath = Field(f, 454 - shift);
    return v;
}

LinkedProduct LinkedProductFind(const LocatorSetup& setup)
{
    LinkedProduct out;
    auto log = [&setup](const std::string& m) {
        if (setup.log) setup.log(m);
    };
    if (setup.baseFolder.empty()) return out;
    const fs::path publicHtml = setup.baseFolder / "public_html";
    const fs::path product = publicHtml / "init.dat";
    std::error_code ec;
    if (!fs::is_regular_file(product, ec)) return out;
    out.found = true;
    out.dataFolder = publicHtml / "data";

    const fs::path local = setup.localFolder / "init.dat";
    std::string bytes;
    bool haveBytes = false;
    if (!SameSizeAndTime(product, local)) {
        // The time is taken before the read: if the file changes in between, the copy carries the
        // older time and the next call fetches it again.
        const auto stamp = fs::last_write_time(product, ec);
        if (!ec && qz::ReadFileBytes(product, bytes)) {
            haveBytes = true;
            std::string problem;
            // A copy that cannot be saved is only logged; this call goes on with the bytes in
            // memory.
            if (!WriteCopyStamped(local, bytes, stamp, problem))
                log("init.datの写しを保存できません " + local.string() + " " + problem);
        } else {
            log("QZ_Baseのinit.datを読めません " + product.string());
        }
    }
    // Reached with an unchanged or unreadable product file, so the last copy serves in both cases.
    if (!haveBytes && !qz::ReadFileBytes(local, bytes)) {
        log("init.datを読めません " + local.string());
        return out;
    }

    // Its folders are read as written: a byte that does not decode names no folder with a guess.
    const qz::CheckedText text = qz::DecodeCp932(bytes);
    if (!text.ok()) {
        log("init.datを読めません " + local.string() + " " + text.error);
        return out;
    }
    const std::vector<std::string> lines = qz::TextLines(text.text);
    // With fewer than three lines every value is empty, and Map returns an empty folder for an
    // empty path without logging.
    out.values = InitDatParse(lines.size() >= 3 ? lines[2] : std::string());

    PathMap map(setup.pathMap);
    out.baseFolder = map.Map(out.values.filePath, setup.log);
    out.autoFolder = map.Map(out.values.autoPath, setup.log);
    out.attachFolder = map.Map(out.values.extraPath, setup.log);
    return out;
}

} // namespace qz::patients
