// Kenshin2: one health-check record of the entry form (9050) as the national result CSV, one file
// per examination, every result under its national item code.
#include <filesystem>
#include <string_view>

#include "base/database/Kanjya.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/healthcheck/HealthCheckWriters.h"
#include "main/send/healthcheck/Kenshin2Record.h"

namespace fs = std::filesystem;

namespace qz::send {

namespace {

constexpr const char* kQualitative = "qualitative";

// Item code -> item value and its form: a number mask, "" as received, or the qualitative code.
struct ItemSlot {
    const char* code;
    int item;
    const char* form;
};
constexpr ItemSlot kSlots[] = {
    {"9Z5300000990920", 1, "#00.0"},      {"9Z5310000990920", 2, "#00.0"},      {"9Z5330000990920", 3, "#00.0"},
    {"9Z5320000990920", 4, "#00.0"},      {"9Z5340000990920", 6, "#0.00"},      {"9Z9900000000004", 7, "#0.00"},
    {"9Z5350000990920", 8, "#0.00"},      {"9Z9900000000005", 9, "#0.00"},      {"9Z5360000990920", 10, ""},
    {"9Z9900000000002", 11, ""},          {"9Z5370000990920", 12, ""},          {"9Z9900000000003", 13, ""},
    {"9Z5380000990920", 14, "#00.0"},     {"9Z5390000990920", 15, "#00.0"},     {"3F0500000022901", 16, "#####0.00"},
    {"3F0150000022901", 17, "#####0.00"}, {"3F0701302022901", 18, "#####0.00"}, {"3F0770000023919", 19, "#####0.00"},
    {"3B0350000022901", 20, "#####0.00"}, {"3B0450000022901", 21, "#####0.00"}, {"3B0900000022901", 22, "#####0.00"},
    {"3B0700000022901", 23, "#####0.00"}, {"3D0100000022262", 24, "#####0.00"}, {"3D0100000022901", 24, "#####0.00"},
    {"1A0200000001901", 25, kQualitative}, {"3C0200000022901", 26, "#####0.00"}, {"1A0100000001901", 27, kQualitative},
    {"1A1000000001901", 28, kQualitative}, {"3C0150000001901", 29, "#####0.00"}, {"3C0150000022901", 29, "#####0.00"},
    {"2A0400000019301", 30, "#####0.00"}, {"2A0300000019301", 31, "#####0.00"}, {"2A0200000019301", 32, "#####0.00"},
    {"2A0100000019301", 33, "#####0.00"}, {"9Z9900000000007", 34, "#00.0"},     {"9M0410000920920", 34, "#####0.00"},
    {"9050010", 35, ""}, {"9050020", 36, ""}, {"9050030", 37, ""}, {"9050040", 38, ""},
    {"9050050", 39, ""}, {"9050060", 40, ""}, {"9050070", 41, ""}, {"9050080", 42, ""},
};

// Qualitative results and their grade digit (exact texts).
struct Grade {
    const char* value;
    char grade;
};
constexpr Grade kGrades[] = {
    {"", '0'},     {"-", '1'},    {"+-", '2'},   {"-+", '2'},   {"+", '3'},     {"1+", '3'},   {"+1", '3'},
    {"++", '4'},   {"2+", '4'},   {"+2", '4'},   {"+++", '5'},  {"3+", '5'},    {"+3", '5'},   {"++++", '5'},
    {"4+", '5'},   {"+4", '5'},   {"+++++", '5'}, {"5+", '5'},  {"+5", '5'},
};

// Era names and their codes.
struct Era {
    const char* name;
    const char* code;
};
constexpr Era kEras[] = {{"明治", "1"}, {"大正", "2"}, {"昭和", "3"}, {"平成", "4"}, {"令和", "5"}};

void EraOf(const std::string& date, std::string& code, std::string& year)
{
    code.clear();
    year.clear();
    std::string name;
    qz::SeirekiToWareki(date, name, year);
    for (const Era& e : kEras)
        if (name == e.name) code = e.code;
    if (code.empty()) year.clear();
}

const ItemSlot* SlotOf(std::string_view code)
{
    for (const ItemSlot& s : kSlots)
        if (code == s.code) return &s;
    return nullptr;
}

// "00000", the grade and "00"; nothing for a result the grade table does not know.
std::optional<std::string> QualitativeCode(const std::string& value)
{
    for (const Grade& g : kGrades)
        if (value == g.value) return std::string("00000") + g.grade + "00";
    return std::nullopt;
}

// The file name of a send: the clock to the second, then the patient ID. A file of that name is
// never replaced: a later send in the same second takes the next free second.
std::optional<fs::path> FreeFileName(const SendContext& ctx, const fs::path& folder, const std::string& idPart)
{
    auto t = ctx.env.Now();
    for (int i = 0; i < 86400; ++i, t += std::chrono::seconds(1)) {
        auto p = PathInside(folder, qz::TimeStamp(t) + "-" + idPart + ".csv");
        if (!p) return std::nullopt;
        std::error_code ec;
        if (!fs::exists(*p, ec) && !ec) return p;
    }
    return std::nullopt;
}

} // namespace

SendResultCode Kenshin2Edit(SendContext& ctx)
{
    WriterFrame f(ctx, {"Kenshin2Edit", "Kenshin2", 'R'});
    if (ctx.kikiCd != "9050") return f.Fail(code::NotServed);
    if (auto c = f.LoadHeader()) return c;

    Kenshin2Values v;
    v.kikanCd = f.Setting("KikanCD");
    v.seikyuKikanName = f.Setting("SeikyuKikanName");
    v.seikyuName = f.Setting("SeikyuName");
    v.kenshinKbn = f.Setting("KenshinKbn");
    v.kensaKbn = f.Setting("KensaKbn");
    v.sibuCd = f.Setting("SibuCD");
    v.examDate = f.header().kensaYmd;
    if (!v.examDate.empty()) EraOf(v.examDate, v.examEraCode, v.examEraYear);

    const std::string& id = f.header().kanjyaId;
    if (!qz::Trim(id).empty()) {
        std::array<std::string, 15> p{};
        try {
            p = qz::db::KanjyaGetAll(ctx.env.db, id);
        } catch (const qz::sql::SqliteError&) {
            // Read as no patient row: the values stay empty, as for an unknown patient.
        }
        v.kana = p[1];
        v.sex = p[2];
        v.birthDate = p[3];
        if (!v.birthDate.empty()) EraOf(v.birthDate, v.birthEraCode, v.birthEraYear);
        v.officeSymbol = p[4].empty() ? "00000000" : p[4];
        v.insuredNumber = p[5].empty() ? "000000" : p[5];
    }

    if (auto c = f.LoadItems()) return c;
    PipelineOptions opt = DefaultOptions(ctx, "");
    opt.judge = JudgeKind::None;
    for (const ResultItem& item : f.items()) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        const ItemSlot* slot = SlotOf(p.code);
        if (!slot) continue;
        std::string& value = v.items[static_cast<size_t>(slot->item)];
        if (std::string_view(slot->form) == kQualitative) {
            auto code = QualitativeCode(p.value);
            // A result outside the grades is left empty rather than given another result's grade.
            if (!code)
                LogLine(ctx.env, "定性値が区分にありません(" + p.code + " " + p.value + ") -- Kenshin2Edit ");
            value = code.value_or("");
        } else {
            value = *slot->form ? qz::FormatNumber(p.value, slot->form) : p.value;
        }
    }

    if (auto c = f.CheckFolder()) return c;
    const std::string idPart = SafeNamePart(ZeroFilledId(qz::Trim(id), 8));
    auto path = FreeFileName(ctx, f.folder(), idPart);
    if (!path) return f.Fail(code::NoFolder);
    const std::string text = Kenshin2InstitutionLine(v) + "\r\n" + Kenshin2ExamineeLine(v) + "\r\n";
    if (auto c = f.Write(*path, text, WriteMode::Replace)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
