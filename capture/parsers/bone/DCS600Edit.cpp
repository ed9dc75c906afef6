// Forearm densitometers DCS-600 (0540), DCS-600EXV (0750) and ALPHYSA (2330): one record per
// measurement with the forearm length and five values per measured site, and a labelled report
// beside the result lines. DCS-600 is cut by CP932 bytes; the two later models put texts of any
// width before their fixed part, which is found by scanning for its first digit.
#include "capture/common/BlockFile.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/bone/BoneParsers.h"
#include "capture/parsers/bone/MachineReport.h"
#include "base/foundation/Dates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace qz::parsers::bone {

namespace {

struct Site {
    std::string name, density, z, zPercent, t, tPercent;
};

struct Measurement {
    std::string sex, date, age, forearm, time;
    std::vector<Site> sites;
};

constexpr const char* kSites[] = {"R3", "R6", "R10"};

const std::string& KindValue(const Site& s, int kind)
{
    const std::string* v[] = {&s.density, &s.z, &s.zPercent, &s.t, &s.tPercent};
    return *v[kind];
}

// Row of a site the item table knows (0 R3, 1 R6, 2 R10), or -1.
int SiteRow(const std::string& site)
{
    for (int r = 0; r < 3; ++r)
        if (site == kSites[r])
            return r;
    return -1;
}

// The era date "H" "31" "/04/30" -> 2019/04/30; empty when the era or its year is unusable.
std::string EraDate(const std::string& letter, const std::string& year, const std::string& monthDay)
{
    std::string western;
    WarekiToSeireki(letter, Trim(year), western);
    return western.empty() ? std::string() : std::to_string(std::atoi(western.c_str())) + monthDay;
}

std::string SexIn(const std::string& text)
{
    if (text.find("男性") != std::string::npos)
        return "男性";
    if (text.find("女性") != std::string::npos)
        return "女性";
    return {};
}

void SetDateTime(ParseRun& run, const Measurement& m)
{
    run.line.KensaYmd = RemoveAll(m.date, "/");
    run.line.KensaHm = RemoveAll(m.time, ":");
}

// The report of the family: the same labels and units for the three models, whatever the site.
// False when it could not be written: the record is kept raw and nothing goes over.
bool WriteReport(ParseRun& run, std::string_view model, const Measurement& m, bool wholeAge)
{
    MachineReport report(run, model);
    run.line.GazouFile = report.PathText();
    report.Item("ID", run.line.KanjyaId);
    report.Item("性別", m.sex);
    report.Item("検査日", m.date);
    report.Item("年齢", wholeAge ? WholeNumber(m.age) : ShortNumber(m.age), "歳");
    report.Item("前腕の長さ", ShortNumber(m.forearm), "cm");
    for (const Site& s : m.sites)
        for (int kind = 0; kind < 5; ++kind)
            report.Item(kSitePrefix[kind] + s.name, SiteReportValue(kind, KindValue(s, kind)), kSiteUnit[kind]);
    return report.WriteOrKeep();
}

// ---- DCS-600 ----------------------------------------------------------------------------------

Measurement ReadDcs600(const std::string& rec)
{
    Measurement m;
    m.sex = SexIn(capture::AnsiMid(rec, 42, 6));
    m.age = Trim(capture::AnsiMid(rec, 48, 3));
    m.forearm = Trim(capture::AnsiMid(rec, 51, 7));
    const std::string era = capture::AnsiMid(rec, 58, 1);
    if (!era.empty() && era[0] >= '0' && era[0] <= '9')
        m.date = Trim(capture::AnsiMid(rec, 58, 10));
    else
        m.date = EraDate(era, capture::AnsiMid(rec, 59, 3), Trim(capture::AnsiMid(rec, 62, 6)));
    m.time = Trim(capture::AnsiMid(rec, 72, 8));
    const std::string count = Trim(capture::AnsiMid(rec, 203, 2));
    const int n = IsNumber(count) ? std::max(0, std::atoi(count.c_str())) : 0;
    for (int k = 0; k < n; ++k) {
        const int b = 203 + 28 * k;
        m.sites.push_back({Trim(capture::AnsiMid(rec, b + 2, 3)), Trim(capture::AnsiMid(rec, b + 5, 5)),
                           Trim(capture::AnsiMid(rec, b + 10, 6)), Trim(capture::AnsiMid(rec, b + 16, 3)),
                           Trim(capture::AnsiMid(rec, b + 19, 6)), Trim(capture::AnsiMid(rec, b + 25, 3))});
    }
    return m;
}

// ---- DCS-600EXV and ALPHYSA -------------------------------------------------------------------

bool AsciiDigit(const std::string& ch) { return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9'; }

// 1-based column of the first ASCII digit among columns from..to, or 0.
std::size_t FirstDigit(const Columns& c, std::size_t from, std::size_t to)
{
    for (std::size_t col = from; col <= to && col <= c.Len(); ++col)
        if (AsciiDigit(c.At(col)))
            return col;
    return 0;
}

// Reads a scanned record; nullopt with `why` when its fixed part or results cannot be found.
std::optional<Measurement> ReadScanned(const std::string& rec, const std::string& message, std::string& why)
{
    const Columns msg(message);
    const std::size_t start = FirstDigit(msg, 22, 61);
    if (start == 0) {
        why = "患者IDの後に固定部がありません";
        return std::nullopt;
    }
    const Columns fixed(msg.Mid(start, 500));
    Measurement m;
    m.sex = SexIn(rec);
    m.age = Trim(fixed.Mid(1, 3));
    m.forearm = Trim(fixed.Mid(4, 7));
    m.date = EraDate(fixed.Mid(11, 1), fixed.Mid(12, 3), fixed.Mid(15, 6));
    m.time = fixed.Mid(25, 8);
    const Columns area(fixed.From(33));
    const std::size_t first = FirstDigit(area, 1, area.Len());
    if (first == 0) {
        why = "レコードに結果がありません";
        return std::nullopt;
    }
    const Columns results(area.From(first));
    const std::string count = Trim(results.Mid(1, 2));
    const std::optional<int> whole = IsNumber(count) ? RoundToEven(Val(count)) : std::nullopt;
    if (!whole) {
        why = "部位数が数値ではありません: " + count;
        return std::nullopt;
    }
    const int n = *whole;
    for (int k = 0; k < n; ++k) {
        const std::size_t b = 1 + 29 * static_cast<std::size_t>(k);
        m.sites.push_back({Trim(results.Mid(b + 2, 3)), Trim(results.Mid(b + 6, 5)), Trim(results.Mid(b + 11, 6)),
                           Trim(results.Mid(b + 17, 3)), Trim(results.Mid(b + 20, 6)), Trim(results.Mid(b + 26, 3))});
    }
    return m;
}

void ScannedEdit(ParseRun& run, std::string_view model)
{
    const std::string& rec = run.Record();
    if (rec.empty()) {
        BeginReception(run);
        return;
    }
    run.RawSave(rec);
    run.Defaults();
    run.line.KensaYmd.clear();
    const std::string message = FromStx(rec);
    run.SetPatientId(Columns(message).Mid(2, 20));
    std::string why;
    const std::optional<Measurement> m = ReadScanned(rec, message, why);
    if (!m) {
        run.OpenResultFile();
        run.Malformed(rec, why);
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    SetDateTime(run, *m);
    // These models name their report before their result file.
    if (!WriteReport(run, model, *m, true))
        return;
    run.OpenResultFile();

    const auto value = [](const std::string& v) { return FullWidthSigns(ShortNumber(v)); };
    chemistry::WriteComputed(run, ItemCode(run.Code(), 10), "前腕の長さ", value(m->forearm), "cm");
    int fallback = std::atoi(run.Code().c_str()) * 1000 + 300;
    for (const Site& s : m->sites) {
        const int row = SiteRow(s.name);
        for (int kind = 0; kind < 5; ++kind) {
            std::string code, unit;
            if (row >= 0) {
                code = ItemCode(run.Code(), row * 100 + (kind + 2) * 10);
                unit = kSiteUnit[kind];
            } else {
                fallback += 10;
                char buf[16];
                std::snprintf(buf, sizeof buf, "%07d", fallback);
                code = buf;
            }
            chemistry::WriteComputed(run, code, kSitePrefix[kind] + s.name, value(KindValue(s, kind)), unit);
        }
    }
    run.HandOver(EmptyFile::HandOver);
}

} // namespace

void DCS600Edit(ParseRun& run)
{
    const std::string& rec = run.Record();
    if (!BeginReception(run))
        return; // no measurement, so no report either
    run.SetPatientId(Mid(rec, 2, 20));
    const Measurement m = ReadDcs600(rec);
    SetDateTime(run, m);
    if (!WriteReport(run, "DCS-600", m, false))
        return;

    static constexpr const char* kUnit[] = {"g/cm2", "S.D.", "%", "S.D.", "%"};
    chemistry::WriteComputed(run, ItemCode(run.Code(), 0), "前腕の長さ", FrameValue(ShortNumber(m.forearm)), "cm");
    for (const Site& s : m.sites) {
        const int row = SiteRow(s.name);
        for (int kind = 0; kind < 5; ++kind) {
            const std::string name = kSitePrefix[kind] + s.name;
            const std::string code = row >= 0 ? ItemCode(run.Code(), 10 * (1 + 3 * kind + row)) : name;
            chemistry::WriteComputed(run, code, name, FrameValue(KindValue(s, kind)), kUnit[kind]);
        }
    }
    run.HandOver(EmptyFile::HandOver);
}

void DCS600EXVEdit(ParseRun& run) { ScannedEdit(run, "DCS-600EXV"); }

void ALPHYSAEdit(ParseRun& run) { ScannedEdit(run, "ALPHYSA"); }

} // namespace qz::parsers::bone
