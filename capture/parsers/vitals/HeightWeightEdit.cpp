// Automatic height and weight scales: the A&D AD-6228P (0610), whose record tags each value by
// the two letters that end the element before it, and the TANITA WB-510 (0620), positional.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bodycomp/TanitaRecord.h"
#include "capture/parsers/vitals/VitalsParsers.h"

#include <span>

namespace qz::parsers::vitals {

namespace {

constexpr const char* kStartTags[] = {"ST", "WT", "HT", "PT", "US", "OL", "ID", "BM"};
constexpr const char* kValueTags[] = {"WT", "HT", "ST", "PT", "BM"};
// The tags that read the element after them.
constexpr const char* kReadTags[] = {"ID", "WT", "ST", "HT", "BM"};

std::string LastTwo(const Columns& c) { return c.Len() >= 2 ? c.Mid(c.Len() - 1, 2) : c.Text(); }
std::string Head(const Columns& c, std::size_t drop) { return c.Len() > drop ? c.Mid(1, c.Len() - drop) : ""; }

bool OneOf(const std::string& s, std::span<const char* const> list)
{
    for (const char* t : list)
        if (s == t)
            return true;
    return false;
}

void Item(ParseRun& run, const char* code, const char* name, const std::string& value, const std::string& unit)
{
    CellOpts opts;
    opts.readFlag = false;
    EmitCell(run, ItemDef{code, name, unit.c_str()}, value, {}, opts);
}

} // namespace

void AD6228PEdit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.ApplyCommandLinePatient();
    run.OpenResultFile();
    const Columns c(record);
    if (record.empty()) {
        run.NoData();
    } else if (!OneOf(c.Mid(1, 2), kStartTags)) {
        run.WriteErrorLine("検査機器が違います。" + c.Mid(1, 2));
    } else if (const std::vector<std::string> elements = Split(record, ',');
               OneOf(LastTwo(Columns(elements.back())), kReadTags)) {
        // The record ends in a tag whose value never came: it was cut.
        run.Malformed(record, "値のないタグで終わっています: " + LastTwo(Columns(elements.back())));
    } else {
        for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
            const std::string tag = LastTwo(Columns(elements[i]));
            const Columns v(elements[i + 1]);
            const bool last = i + 2 == elements.size();
            const bool tagged = OneOf(Trim(LastTwo(v)), kValueTags);
            if (tag == "ID") {
                // The ID runs up to the next element's tag, or to the end of the record.
                if (tagged || last)
                    run.SetPatientId(tagged ? Head(v, 2) : v.Text());
            } else if (tag == "WT" || tag == "ST" || tag == "HT") {
                const bool weight = tag != "HT";
                // A value element that is neither tagged nor last is not read: no value of another
                // item is written under this one.
                if (!tagged && !last)
                    continue;
                const std::string value = Trim(Head(v, tagged ? 5 : 3));
                const std::string unit = Trim(tagged ? v.Mid(v.Len() >= 4 ? v.Len() - 3 : 1, 2) : LastTwo(v));
                Item(run, weight ? "0610010" : "0610020", weight ? "体重" : "身長", value, unit);
            } else if (tag == "BM") {
                Item(run, "0610030", "BMI", Trim(tagged ? Head(v, 2) : v.Text()), "");
            }
        }
    }
    run.HandOver(EmptyFile::HandOver);
}

void WB510Edit(ParseRun& run)
{
    static constexpr ItemDef kItems[] = {{"0620010", "身長", "cm"},
                                         {"0620020", "体重", "kg"},
                                         {"0620030", "BMI", ""},
                                         {"0620040", "標準体重", "kg"},
                                         {"0620050", "肥満度", "%"}};
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.Defaults();
    run.OpenResultFile();
    if (record.empty()) {
        run.NoData();
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    const bodycomp::TanitaRecord rec(record, {true, true, false});
    run.line.KensaYmd = "20" + RemoveAll(Trim(rec.Field(0)), "/");
    run.line.KensaHm = RemoveAll(Trim(rec.Field(1)) + "00", ":");
    run.SetPatientId(rec.Field(2));
    CellOpts opts;
    opts.readFlag = false;
    for (std::size_t i = 3; i < rec.Size() && i < 8; ++i)
        EmitCell(run, kItems[i - 3], rec.Field(i), {}, opts);
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::vitals
