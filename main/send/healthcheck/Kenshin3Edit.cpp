// Kenshin3: one specific-health-check record (9060) as the national CDA document. The documents of
// one run of the send button go into one submission folder with the index document, the summary
// document and the schemas the documents name.
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>

#include <pugixml.hpp>

#include "base/database/Kanjya.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/healthcheck/CdaDocument.h"
#include "main/send/healthcheck/HealthCheckWriters.h"
#include "main/send/values/Conversion.h"
#include "main/send/values/SendTables.h"
#include "main/send/values/VbText.h"

namespace fs = std::filesystem;

namespace qz::send {

namespace {

constexpr int kFirstItem = 9060000;
constexpr int kItemRows = 61;   // 9060000 to 9060600 in steps of 10

// Stored answers and the codes or texts the document carries for them; an answer no row names
// gets the list's `other` (empty for most lists).
struct CodeRow {
    const char* stored;
    const char* written;
};
struct CodeList {
    const char* item;
    std::span<const CodeRow> rows;
    const char* other = "";
};
constexpr CodeRow kSamplingTime[] = {{"1", "3"}, {"2", "2"}};
constexpr CodeRow kUrine[] = {{"-", "1"}, {"+/-", "2"}, {"+", "3"}, {"++", "4"}, {"+++", "5"}};
constexpr CodeRow kMetabolic[] = {{"基準該当", "1"}, {"予備群該当", "2"}, {"非該当", "3"}, {"判定不能", "4"}};
constexpr CodeRow kGuidance[] = {{"積極的支援", "1"}, {"動機付け支援", "2"}, {"なし", "3"}, {"判定不能", "4"}};
constexpr CodeRow kJudgement[] = {{"1", "異常なし"}, {"2", "要経過観察"}, {"3", "要精査"}, {"4", "要治療"}};
// The four answers on medication and smoking have no list: their number is written as stored,
// the entry form's "0" (not answered) included.
constexpr CodeList kCodeLists[] = {
    {"9060000", kSamplingTime, "0"}, {"9060160", kUrine},    {"9060150", kUrine},
    {"9060590", kMetabolic},         {"9060600", kGuidance}, {"9060520", kJudgement},
};

// Findings answered "1" when their description is given, else "2".
constexpr std::pair<const char*, const char*> kFindings[] = {
    {"9060050", "9060060"}, {"9060070", "9060080"}, {"9060090", "9060100"}};

// Schemas copied into every submission folder, from the data folder's XSD.
constexpr const char* kSchemas[] = {"cc08_V08.xsd", "co08_V08.xsd", "hc08_V08.xsd", "ix08_V08.xsd", "su08_V08.xsd"};
constexpr const char* kCoreSchemas[] = {"datatypes_hcgv08.xsd", "datatypes-base_hcgv08.xsd",
                                        "narrativeBlock_hcgv08.xsd", "voc_hcgv08.xsd"};
constexpr const char* kSummary = "su08_V08.xml";
constexpr const char* kIndex = "ix08_V08.xml";

bool AllDigits(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Full years from birth to the examination day (both "YYYYMMDD" digits); 0 when either is no
// calendar date.
int AgeOn(const std::string& birth, const std::string& exam)
{
    for (const std::string* d : {&birth, &exam}) {
        using namespace std::chrono;
        const year_month_day ymd{year{std::stoi(d->substr(0, 4))}, month{static_cast<unsigned>(std::stoi(d->substr(4, 2)))},
                                 day{static_cast<unsigned>(std::stoi(d->substr(6, 2)))}};
        if (!ymd.ok()) return 0;
    }
    return (std::stoi(exam) - std::stoi(birth)) / 10000;
}

// Mean of two readings rounded half away from zero; "0" unless both are numbers and the second
// is not zero.
std::string Mean(const std::string& first, const std::string& second)
{
    if (!qz::IsNumeric(first) || !qz::IsNumeric(second) || qz::Val(second) == 0) return "0";
    return DoubleText(qz::RoundOff((qz::Val(first) + qz::Val(second)) / 2, 0));
}

// The values the document names: every item of the table by its code, prepared.
void PrepareItems(const SendContext& ctx, const std::vector<ResultItem>& items, XmlValues& v)
{
    std::array<std::string, kItemRows> table;
    for (const ResultItem& item : items) {
        if (item.code.size() != 7 || !AllDigits(item.code)) continue;
        const int code = std::stoi(item.code);
        if (code < kFirstItem || code >= kFirstItem + 10 * kItemRows || code % 10 != 0) continue;
        std::string value = qz::ReplaceAll(item.value, "\r\n", "");
        ApplyConversions(ctx.env.tables.henkan, item.code, value);
        table[static_cast<size_t>((code - kFirstItem) / 10)] = value;
    }
    for (int r = 0; r < kItemRows; ++r) v[std::to_string(kFirstItem + 10 * r)] = table[static_cast<size_t>(r)];

    for (const CodeList& list : kCodeLists) {
        std::string& value = v[list.item];
        std::string written = list.other;
        for (const CodeRow& row : list.rows)
            if (value == row.stored) {
                written = row.written;
                break;
            }
        value = written;
    }
    for (auto [finding, description] : kFindings) v[finding] = v[description].empty() ? "2" : "1";
    v["SystolicMean"] = Mean(v["9060190"], v["9060210"]);
    v["DiastolicMean"] = Mean(v["9060200"], v["9060220"]);
}

// The target namespace of the index schema in the submission folder; empty when unreadable.
std::string IndexNamespace(const fs::path& runFolder)
{
    pugi::xml_document doc;
    if (!doc.load_file((runFolder / "XSD" / "ix08_V08.xsd").c_str())) return {};
    return doc.document_element().attribute("targetNamespace").value();
}

// Makes the submission folder of a run: a new folder K_H_YYYYMMDD_n in the output folder (the
// next free n, so an earlier run of the day is never touched), its DATA folder, the summary
// document and the schemas. Returns an empty text on success, else what failed; a folder it made
// is removed again.
std::string MakeRunFolder(WriterFrame& f, const std::string& stem, SendCounters& run)
{
    const fs::path source = fs::path(f.User("AppPath")) / "XSD";
    std::vector<std::pair<fs::path, fs::path>> copies;   // source, place in the run folder
    copies.emplace_back(source / kSummary, kSummary);
    for (const char* s : kSchemas) copies.emplace_back(source / s, fs::path("XSD") / s);
    for (const char* s : kCoreSchemas) copies.emplace_back(source / s, fs::path("XSD") / "coreschemas" / s);
    std::error_code ec;
    for (const auto& [from, to] : copies)
        if (!fs::is_regular_file(from, ec)) return "スキーマの元ファイルなし " + from.string();

    fs::path folder;
    for (int n = 1;; ++n) {
        folder = f.folder() / (stem + "_" + std::to_string(n));
        if (fs::create_directory(folder, ec)) break;
        if (ec) return "提出フォルダを作成できません " + folder.string();
    }
    for (const char* sub : {"DATA", "XSD", "XSD/coreschemas"}) {
        if (!fs::create_directories(folder / sub, ec) && ec) break;
    }
    for (const auto& [from, to] : copies) {
        if (ec) break;
        fs::copy_file(from, folder / to, fs::copy_options::overwrite_existing, ec);
    }
    const bool copied = !ec;
    if (copied && IndexNamespace(folder).empty()) ec = std::make_error_code(std::errc::invalid_argument);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return copied ? "ix08_V08.xsdに名前空間なし " + (source / "ix08_V08.xsd").string()
                      : "提出フォルダを作成できません " + folder.string();
    }
    run.RunFolder = folder.string();
    run.DataFolder = (folder / "DATA").string();
    return {};
}

} // namespace

SendResultCode Kenshin3Edit(SendContext& ctx)
{
    WriterFrame f(ctx, {"Kenshin3Edit", "Kenshin3", 'A'});
    // Only the records of the specific-health-check form carry the items this document is made of.
    if (ctx.kikiCd != "9060") return f.Fail(code::NotServed);
    if (auto c = f.LoadHeader()) return c;
    const std::string examDate = qz::Trim(f.header().kensaYmd);
    const std::string status = f.header().status;
    std::array<std::string, 15> p{};
    try {
        p = qz::db::KanjyaGetAll(ctx.env.db, f.header().kanjyaId);
    } catch (const qz::sql::SqliteError&) {
        // Read as no patient row: the birth date check refuses the record.
    }
    const std::string& birth = p[3];
    auto fail = [&](SendResultCode c, const char* text) { return f.FailWith(c, text); };
    // What could not be made or written has a line of its own, then the code's line.
    auto notWritten = [&](const std::string& what) { return f.FailBecause(code::NoFolder, what); };
    if (birth.size() != 8 || !AllDigits(birth) || examDate.size() != 8 || !AllDigits(examDate))
        return fail(code::NoBirthDate, "生年月日データなし(S22)");
    const int age = AgeOn(birth, examDate);
    if (age < 40 || age > 74) return fail(90, "年齢対象外(40以上\uFF5E74未満)(S90)");
    const std::string& kind = p[14];
    if (kind.empty()) return fail(91, "被保険者・被扶養者の入力なし(S91)");
    if (kind == "2") return fail(92, "被扶養者は出力出来ません(S92)");
    if (status != "20" && status != "30") return fail(93, "検査済でないデータは出力出来ません(医師名未入力)(S93)");
    const std::string hokenNo = f.Setting("HokenNo");
    if (p[6] != hokenNo) return fail(94, "保険者番号が対象外です。(S94)");
    if (auto c = f.LoadItems()) return c;

    SendCounters& run = ctx.env.counters;
    const std::string kikanCd = f.Setting("KikanCD");
    const std::string today = LocalTime(ctx.env, "%Y%m%d");
    if (run.RunDocumentCount == 0 || run.DataFolder.empty()) {
        if (auto c = f.CheckFolder()) return c;
        // Both numbers name the submission folder and its documents: nothing else may reach the path.
        if (!AllDigits(kikanCd) || !AllDigits(hokenNo))
            return notWritten("機関コード・保険者番号が数字以外 KikanCD=" + kikanCd + " HokenNo=" + hokenNo);
        std::string failed = MakeRunFolder(f, kikanCd + "_" + hokenNo + "_" + today, run);
        if (!failed.empty()) return notWritten(failed);
    } else if (!AllDigits(kikanCd)) {
        return notWritten("機関コードが数字以外 KikanCD=" + kikanCd);
    }

    XmlValues v = {{"DocumentDate", today},      {"ExamDate", examDate},   {"InsurerNumber", p[6]},
                   {"InsuredSymbol", p[4]},      {"InsuredNumber", p[5]},  {"PostalCode", p[8]},
                   {"Address", p[9]},            {"PatientKana", p[1]},    {"SexCode", p[2]},
                   {"BirthDate", birth},         {"KikanCD", kikanCd},     {"SeikyuKikanName", f.Setting("SeikyuKikanName")},
                   {"SeikyuKikanTEL", f.Setting("SeikyuKikanTEL")},        {"SeikyuKikanYUBIN", f.Setting("SeikyuKikanYUBIN")},
                   {"SeikyuKikanADD", f.Setting("SeikyuKikanADD")}};
    PrepareItems(ctx, f.items(), v);

    char serial[8];
    std::snprintf(serial, sizeof serial, "%06d", static_cast<int>(run.RunDocumentCount));
    const fs::path document = fs::path(run.DataFolder) / ("h" + kikanCd + today + "01" + serial + ".xml");
    std::string error;
    if (!qz::WriteFileAtomic(document, CdaDocument(v), &error))
        return notWritten("ファイルを書込めません " + document.filename().string());

    // The index counts the documents in DATA: a document it cannot count is taken back.
    const fs::path index = fs::path(run.RunFolder) / kIndex;
    XmlValues iv = {{"Namespace", IndexNamespace(run.RunFolder)},
                    {"DocumentDate", today},
                    {"KikanCD", kikanCd},
                    {"HokenNo", f.Setting("HokenNo")},
                    {"RunTotalCount", std::to_string(run.RunTotalCount + 1)}};
    if (iv["Namespace"].empty() || !qz::WriteFileAtomic(index, IndexDocument(iv), &error)) {
        std::error_code ec;
        fs::remove(document, ec);
        return notWritten(std::string("ファイルを書込めません ") + kIndex);
    }
    ++run.RunDocumentCount;
    ++run.RunTotalCount;
    f.Archive(document, "txt");
    return code::Ok;
}

} // namespace qz::send
