#include "main/send/link/QZBFileCopy.h"

#include <filesystem>
#include <map>
#include <vector>

#include "base/foundation/AtomicFile.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/link/LocalPages.h"
#include "main/send/values/VbText.h"
#include "base/foundation/Text.h"

namespace fs = std::filesystem;

namespace qz::send {

namespace {

// Fixed suffixes by instrument.
const std::map<std::string, std::string>& FixedSuffixes()
{
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        auto add = [&t](std::initializer_list<const char*> codes, const char* suffix) {
            for (const char* c : codes) t[c] = suffix;
        };
        add({"0150", "0230", "0260", "0310", "0720", "1150", "2250"}, "~肺Flow~QZB.csv");
        add({"0540", "0750", "2330", "2390"}, "~骨量ALK~QZB.csv");
        add({"0690", "2110", "2120"}, "~骨量NKC~QZB.csv");
        add({"2180"}, "~骨量9FX~QZB.csv");
        add({"0010", "0240", "0960", "1250", "2420"}, "~オージオQZ~QZB.csv");
        add({"0390", "0950", "0955", "1310"}, "~ﾃｨﾝﾊﾟﾉQZ~QZB.csv");
        add({"0630", "0890", "1820", "1990", "2210", "2340", "2341", "2630", "2640", "2670", "2700", "2720", "2750",
             "2920", "3060"},
            "~矯正視力~QZB.dat");
        add({"1722"}, "~肺機能検査~QZB.pdf");
        add({"2170"}, "~DPN~QZB.pdf");
        add({"9070"}, "~心電図(D)~QZB.ECG");
        add({"1340"}, "~尿流率QZ~QZB.jpg");
        return t;
    }();
    return table;
}

std::vector<std::string> Pieces(std::string_view name)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t dash = name.find('-', start);
        out.emplace_back(name.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    return out;
}

// The n-th character (1-based) of a UTF-8 text, empty when the text is shorter.
std::string NthChar(std::string_view s, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        if (++count == n) return std::string(s.substr(i, len));
        i += len;
    }
    return {};
}

std::string LastChars(std::string_view s, size_t n) { return std::string(s.size() <= n ? s : s.substr(s.size() - n)); }

} // namespace

std::string AttachmentDate(std::string_view examDate)
{
    std::string d = qz::ReplaceAll(examDate, "/", "_");
    if (d.size() == 8) d = d.substr(0, 4) + "_" + d.substr(4, 2) + "_" + d.substr(6, 2);
    return d;
}

AttachmentName AttachmentNameFor(std::string_view k, std::string_view file, std::string_view sourcePath,
                                 std::string_view ext)
{
    AttachmentName n;
    auto set = [&n](std::string suffix) {
        n.suffix = std::move(suffix);
        n.ok = true;
    };
    if (auto it = FixedSuffixes().find(std::string(k)); it != FixedSuffixes().end()) set(it->second);
    if (k == "1020" || k == "1490" || k == "2740") set("~骨密度~QZB." + LastChars(sourcePath, 3));
    if (k == "1450") set("~FMD~QZB." + LastChars(sourcePath, 3));
    if (k == "2675") set("~レフケラ~QZB." + std::string(ext));
    if (k == "2695" || k == "2725") set("~レンズ~QZB." + std::string(ext));
    if (k == "2775") set("~CPAP~QZB." + std::string(ext));

    const std::vector<std::string> piece = Pieces(file);
    if (k == "0070" || k == "1670" || k == "1671")
        set(NthChar(file, 6) == "R" ? "~ﾚﾌﾚｯｸｽQZ~QZB.csv" : "~ﾃｨﾝﾊﾟﾉQZ~QZB.csv");
    if (k == "1680") set(NthChar(file, 6) == "G" ? "~語音聴力QZ~QZB.csv" : "~オージオQZ~QZB.csv");
    if (k == "2440") {
        if (piece.size() < 3) return {};
        std::string stem = piece[1] == "R" ? "~前房蛋白R" : piece[1] == "L" ? "~前房蛋白L" : "~前房蛋白QZ";
        set(piece[2].empty() ? stem + "~QZB.csv" : stem + "--" + piece[2] + "~QZB.csv");
    }
    if (k == "2800") {
        if (piece.size() < 2) return {};
        set(piece[1] == "Z" ? "~モストグラフ~QZB.pdf" : "~モストグラフ--" + piece[1] + "~QZB.pdf");
    }
    if (k == "2925") {
        // The eye is the name's second piece; a name without one gets no destination.
        if (piece.size() < 2) return {};
        n.separator = piece[1] == "R" ? "R~" : piece[1] == "L" ? "L~" : "~";
        set("~レンズ~QZB." + std::string(ext));
    }
    if (k == "3020") {
        if (piece.size() < 2) return {};
        set(!piece[1].empty() ? "~" + piece[1] + "~QZB.jpg" : "~DF70~QZB.jpg");
    }
    return n;
}

bool LinkedServerUp(const SendContext& ctx)
{
    return ctx.Setting("User", "ApacheCheck") == "1" || (ctx.env.pages && ctx.env.pages->ServerRunning());
}

void PlaySlotSound(const SendContext& ctx, const std::string& slot)
{
    if (!slot.empty() && ctx.Setting(slot, "Wav") == "1" && ctx.env.playSound) ctx.env.playSound(ctx.Setting(slot, "WavFile"));
}

FileCopyOutcome QZBFileCopy(SendContext& ctx, std::string_view examDate, std::string_view patientId,
                            std::string_view sourcePath, std::string_view folder, std::string_view extension)
{
    FileCopyOutcome out;
    const LinkedProductFolders& linked = ctx.env.linked;
    std::string dest;
    std::string page;
    std::string gazou = ctx.Setting("QZ_Base", "PathGazou");
    if (!folder.empty()) {
        dest = folder;
        page = "/~qzn/kerato.cgi?filling";
    } else if (!qz::Trim(gazou).empty()) {
        dest = gazou;
    } else if (!qz::Trim(linked.attachFolder).empty()) {
        dest = linked.attachFolder;
    } else if (qz::Trim(linked.autoFolder).empty()) {
        dest = linked.baseFolder;
        page = "/~qzn/2000.cgi?qz_base=auto_file";
    } else {
        dest = linked.autoFolder;
        page = "/~qzn/2000.cgi?qz_auto=auto_file";
    }

    auto fail = [&out](std::string problem) {
        out.code = code::NoFolder;
        out.problem = std::move(problem);
        return out;
    };
    std::error_code ec;
    if (dest.empty()) return fail("添付ファイルの出力フォルダなし");
    if (!fs::is_directory(dest, ec)) {
        fs::create_directory(dest, ec);   // one level only, as the product expects its folders
        if (ec || !fs::is_directory(dest, ec)) return fail("添付ファイルの出力フォルダを作成できません " + dest);
    }

    std::string date = AttachmentDate(examDate);
    ++ctx.env.counters.exportFileCounter;
    std::string src(sourcePath);
    size_t slash = src.find_last_of("/\\");
    std::string fileName = slash == std::string::npos ? src : src.substr(slash + 1);
    AttachmentName an = AttachmentNameFor(ctx.kikiCd, fileName, src, extension);
    if (!an.ok) {
        // This instrument's files have no name in the product: nothing to hand over.
        out.problem = "添付ファイル名の規則なし " + ctx.kikiCd;
        return out;
    }
    char counter[16];
    std::snprintf(counter, sizeof counter, "%06d", ctx.env.counters.exportFileCounter);
    // The product finds a file by the patient ID in its name, so the ID goes in as stored; only a
    // name that would leave the folder is refused.
    std::string name = std::string(patientId) + "~" + LocalTime(ctx.env, "%H%M%S") + counter + an.separator + date +
                       an.suffix;
    auto target = PathInside(dest, name);
    if (!target) return fail("添付ファイル名が不正です " + name);
    std::string bytes;
    if (!qz::ReadFileBytes(src, bytes)) return fail("添付ファイルなし " + fileName);
    if (WriteWholeFile(ctx, *target, bytes) != 0) return fail("添付ファイルを複写できません " + name);
    out.destination = target->string();

    if (!page.empty()) {
        out.page = page;
        PageOutcome po = CallLinkedPage(ctx, page);
        if (po != PageOutcome::Done) {
            out.code = code::WebServerDown;
            out.problem = po == PageOutcome::TimedOut ? "ページの応答待ちが時間切れ " + page : "ページ呼び出し失敗 " + page;
        }
    }
    return out;
}

} // namespace qz::send
