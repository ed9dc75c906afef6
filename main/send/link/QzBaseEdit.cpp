// Link files of the linked patient-record product: QZ_BASEEDIT (results with a patient ID),
// QZ_BASEEDIT2 (results without one, into the installation's own folder) and QZ_BASEEDITMeisai
// (the items ticked in a result detail window, in the fixed column order).
#include <filesystem>
#include <set>

#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/link/LinkWriters.h"
#include "main/send/link/LocalPages.h"
#include "main/send/link/PartsGiven.h"
#include "main/send/link/QZBFileCopy.h"
#include "main/send/values/SendTables.h"
#include "main/send/values/VbText.h"
#include "base/foundation/Text.h"

namespace fs = std::filesystem;

namespace qz::send {

namespace {

enum class LinkKind { WithId, NoId, Detail };

using CodeSet = std::set<std::string, std::less<>>;

const CodeSet kHve = {"1045", "1640", "1645", "2211", "2530", "2631", "2641", "2671", "2710", "2751", "2890", "2921"};
const CodeSet kAttachSound = {"0010", "0070", "0240", "0390", "0630", "0950", "0955", "0960", "1250",
                              "1310", "1670", "1671", "1680", "1722", "2420", "2800", "3020", "9070"};
const CodeSet kAttachSide = {"1450", "1490"};
const CodeSet kAttachLaboOut = {"0150", "0230", "0260", "0310", "0400", "0540", "0690", "0720", "0750", "0890", "1020",
                                "1150", "1820", "1990", "2110", "2120", "2170", "2180", "2210", "2330", "2340", "2341",
                                "2390", "2630", "2640", "2670", "2700", "2720", "2740", "2750", "2920", "3060"};
const CodeSet kOutside = {"9017", "9018"};
const CodeSet kEyeSecond = {"2211", "2631", "2641", "2671", "2751", "2921"};
const CodeSet kEyePressure = {"0560", "0565", "0890", "1045", "1640", "1645", "2530", "2710", "2890"};
const CodeSet kEyeFolder = {"0630", "0890", "1820", "1990", "2210", "2340", "2341", "2630", "2640",
                            "2670", "2700", "2720", "2750", "2920", "3060"};

bool Has(const CodeSet& s, std::string_view k) { return s.find(k) != s.end(); }

// The second codes of the refraction devices use the slot of their first code.
std::string SlotCode(std::string_view k)
{
    if (Has(kEyeSecond, k) || k == "2701" || k == "2721") return std::string(k.substr(0, 3)) + "0";
    return std::string(k);
}

// The product's own folders below its base folder (key BaseFolder of section QZ_Base, the folder
// that holds public_html).
fs::path ProductFolder(const SendContext& ctx, const char* leaf)
{
    std::string base = qz::Trim(ctx.Setting("QZ_Base", "BaseFolder"));
    if (base.empty()) return {};
    return fs::path(base) / "public_html" / leaf;
}

void CleanValue(LinkKind kind, std::string_view k, std::string& v)
{
    if (k == "0120") {
        v = qz::Trim(qz::ReplaceAll(v, "HIGH ABNORMAL", ""));
        v = qz::Trim(qz::ReplaceAll(v, "ABNORMAL", ""));
        if (kind != LinkKind::WithId) v = qz::Trim(qz::ReplaceAll(v, "NORMAL", ""));
    } else if (k == "1410") {
        v = qz::Trim(qz::ReplaceAll(v, "&gt;", ""));
        v = qz::Trim(qz::ReplaceAll(v, "&lt;", ""));
        v = qz::Trim(qz::ReplaceAll(v, "*", ""));
    }
}

std::string JoinLine(const SendContext& ctx, bool outside, const std::string (&values)[15])
{
    std::string line;
    if (outside) {
        const SeqLayout& seq = ctx.env.tables.seq;
        std::vector<std::string> slots(101);
        for (size_t i = 0; i < 15; ++i) {
            int pos = seq.positions[i];
            if (pos >= 0 && pos <= 100) slots[static_cast<size_t>(pos)] = values[i];
        }
        int n = std::min(seq.lineCount, 100);
        for (int i = 1; i <= n; ++i) line += (i > 1 ? "," : "") + CsvField(slots[static_cast<size_t>(i)]);
    } else {
        for (size_t i = 0; i < 15; ++i) line += (i ? "," : "") + CsvField(values[i]);
    }
    return line + "\r\n";
}

SendResultCode LinkWrite(SendContext& ctx, LinkKind kind, const ItemFilter& filter = {})
{
    const bool withId = kind == LinkKind::WithId;
    // The detail link names its file and checks its ID as the link with an ID does, but keeps the
    // plain layout: no outside-lab or eye variants, no attachment, the slot of the code as stored.
    const bool detail = kind == LinkKind::Detail;
    WriterFrame f(ctx, {kind == LinkKind::NoId ? "QZ_BASEEDIT2" : "QZ_BASEEDIT", "QZ_Base", 'R'});
    const std::string k = ctx.kikiCd;
    const std::string slot = SlotSection(ctx, withId ? SlotCode(k) : k);
    auto slotGet = [&](const char* key) { return slot.empty() ? std::string() : ctx.Setting(slot, key); };

    std::string company = Has(kHve, k) ? "HVE" : "HVM";
    if (withId && !Has(kHve, k) && !f.User("KaisyaQZB").empty()) company = f.User("KaisyaQZB");
    if (!detail && (k == "9015" || k == "9016") && !slotGet("Kaisya").empty()) company = slotGet("Kaisya");

    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    std::string date = DateSlashed(h.kensaYmd);
    const std::string& id = h.kanjyaId;
    const Patient& patient = f.patient();
    std::string dial;
    if (detail) {
        // The same-day letter goes with the date; the dialysis column holds each item's OPTION.
        if (slotGet("OutMode") == "1") date += h.komoku03;
    } else {
        if (slotGet("OutMode") == "1" && !h.komoku03.empty()) dial = h.komoku03;
        if (!h.komoku05.empty()) dial = h.komoku05;
        if (!h.komoku08.empty()) dial = "(" + h.komoku08 + ")";
    }
    // The ID goes into the file and its name as stored, so the writers' number test decides: "1E5"
    // is a number here and is written as "1E5", never through its value.
    if ((withId || detail) && !qz::IsNumeric(id, kWriterNumbers)) return code::PatientIdNotNumeric;

    bool sound = false, attachOnly = false;
    if (!detail) {
        if ((withId || k != "0630") && Has(kAttachSound, k)) attachOnly = sound = true;
        else if (Has(kAttachSide, k) && !h.gazouFile.empty()) attachOnly = sound = true;
        else if (Has(kAttachLaboOut, k) && slotGet("LaboOut") == "1") attachOnly = true;
    }

    // A folder of blanks is no folder: the file goes to the product's own folder, and then the
    // product's import page is called, or the file would wait there unimported.
    const std::string pathLabo = qz::Trim(ctx.Setting("QZ_Base", "PathLabo"));
    auto serverUp = [&] { return LinkedServerUp(ctx); };
    auto play = [&] { PlaySlotSound(ctx, slot); };

    // A send made again by hand after its picture could not be copied gives the product neither
    // the link file nor the page call it had (a second file would be a second record there). A
    // detail send is the staff's own choice of items, each time given whole.
    const PartsGiven given(ctx, detail ? "" : withId ? "QZ_BASEEDIT" : "QZ_BASEEDIT2");
    if (!attachOnly) {
        if (!given.Has("file")) {
            if (auto c = f.LoadItems()) return c;
            const bool outside = !detail && Has(kOutside, k);
            fs::path folder;
            if (kind == LinkKind::NoId) folder = qz::Trim(f.User("ID_Folder"));
            else if (outside) folder = slotGet("OutIngaiPath");
            else folder = pathLabo.empty() ? ProductFolder(ctx, "QZ_Comm") : fs::path(pathLabo);
            if (folder.empty()) return f.Fail(code::NoFolderSetting);
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (!fs::is_directory(folder, ec)) return f.Fail(code::NoFolder);

            // The product reads the patient ID from the name: it goes in as stored, and a name that
            // would leave the folder is refused.
            std::string name = id + "~";
            if (withId || detail) {
                ++ctx.env.counters.exportFileCounter;
                char counter[16];
                std::snprintf(counter, sizeof counter, "%06d", ctx.env.counters.exportFileCounter);
                name += LocalTime(ctx.env, "%H%M%S") + counter;
                name += outside ? ".csv" : withId && Has(kEyeSecond, k) ? "~QZB.eye" : "~QZB.csv";
            } else {
                name += LocalTime(ctx.env, "%Y%m%d%H%M%S") + (outside ? ".csv" : "~QZB.csv");
            }
            auto path = PathInside(folder, name);
            if (!path) return f.FailBecause(code::NoFolder, "ファイル名が不正です " + name);

            PipelineOptions opt = DefaultOptions(ctx, patient.sex);
            opt.urineMarks = withId && f.User("NyouHantei") == "1";
            opt.storedFlagWithoutBounds = true;
            opt.formatMask = !detail;
            opt.formatMaskBeforeDecimals = !withId;
            const bool sendOther = withId && f.User("SendOther") == "1";
            const std::string sexText = patient.sex == "1" ? "男性" : patient.sex == "2" ? "女性" : "";
            std::string text;
            for (ResultItem it : Picked(f.items(), filter)) {
                it.value = StripCrLf(it.value);
                if (sendOther) {
                    for (const auto& row : ctx.env.tables.sendOther) {
                        if (Cell(row, 0) != it.code) continue;
                        if (CountEarlierSameDay(ctx.env.db, id, h.kensaYmd, ctx.keyNo, k, h.kensaHm, Cell(row, 0)) > 0) {
                            it.code = Cell(row, 2);
                            it.name = Cell(row, 3);
                        }
                        break;
                    }
                }
                if (k == "0670" && !ctx.env.tables.option0670.empty()) {
                    bool skip = false;
                    for (const auto& row : ctx.env.tables.option0670)
                        if (Cell(row, 0) == it.komoku07 && Cell(row, 1) == it.name) skip = true;
                    if (skip) continue;
                }
                CleanValue(kind, k, it.value);
                if (detail) {
                    dial = it.option;
                } else if (withId) {
                    if (it.option == "before" || it.option == "after") dial = it.option;
                    else if (!it.option.empty() && qz::Trim(dial).empty()) dial = it.option;
                } else if (qz::Trim(dial).empty() && !it.option.empty()) {
                    dial = it.option;
                }
                PipelineItem p = RunItem(ctx, opt, it);
                if (p.leftOut) continue;
                const std::string values[15] = {date,    id,      patient.kana, sexText, p.code,  p.name,  p.j.flag, p.j.low,
                                                p.j.high, dial,   p.value,      p.unit,  company, h.komoku04, h.kensaHm};
                text += JoinLine(ctx, outside, values);
            }
            if (auto c = f.Write(*path, text, WriteMode::Append)) return c;
            f.Archive(*path, "txt");
            given.Made("file");
        }

        if (pathLabo.empty() && !given.Has("page")) {
            if (!serverUp()) return f.Fail(code::WebServerDown);
            std::string page = "/~qzn/labo_new1.cgi?QZ_Comm";
            if (withId ? Has(kEyePressure, k) : Has(kHve, k)) page = "/~qzn/labo_new1.cgi?data_eye=QZ_Comm";
            if (withId && Has(kEyeSecond, k)) page = "/~qzn/labo_new1.cgi?data_eye=QZ_Comm=ext_eye";
            PageOutcome po = CallLinkedPage(ctx, page);
            if (po != PageOutcome::Done)
                return f.FailBecause(code::WebServerDown,
                                     (po == PageOutcome::TimedOut ? "ページの応答待ちが時間切れ " : "ページ呼び出し失敗 ") + page);
            given.Made("page");
        }
        play();
    }

    SendResultCode result = code::Ok;
    if (!detail && !h.gazouFile.empty() && given.Has("image")) {
        if (sound) play();
    } else if (!detail && !h.gazouFile.empty()) {
        if (!serverUp()) return f.Fail(code::WebServerDown);
        bool eye = Has(kEyeFolder, k) && (withId || k != "0630");
        fs::path eyeFolder = eye ? ProductFolder(ctx, "eye_inp") : fs::path();
        if (eye && eyeFolder.empty()) return f.Fail(code::NoFolderSetting);
        FileCopyOutcome out = QZBFileCopy(ctx, h.kensaYmd, id, h.gazouFile, eyeFolder.string(), "");
        if (!out.code && !out.destination.empty()) given.Made("image");
        if (out.code) result = f.FailBecause(out.code, out.problem);
        else if (!out.problem.empty()) LogLine(ctx.env, out.problem + " -- " + (withId ? "QZ_BASEEDIT " : "QZ_BASEEDIT2 "));
        if (sound) play();
    }
    return result;
}

} // namespace

SendResultCode QZ_BASEEDIT(SendContext& ctx) { return LinkWrite(ctx, LinkKind::WithId); }
SendResultCode QZ_BASEEDIT2(SendContext& ctx) { return LinkWrite(ctx, LinkKind::NoId); }
SendResultCode QZ_BASEEDITMeisai(SendContext& ctx, const ItemFilter& ticked)
{
    return LinkWrite(ctx, LinkKind::Detail, ticked);
}

void RegisterLinkWriters(WriterRegistry& r)
{
    r.Add("QZ_BASEEDIT", QZ_BASEEDIT);
    r.Add("QZ_BASEEDIT2", QZ_BASEEDIT2);
    r.Add("QZ_BASEEDIT2675", QZ_BASEEDIT2675);
}

} // namespace qz::send
