// TANITA multi-frequency analysers: MC-180/MC-190 (0970) and MC-980A/MC-780A (1510, 1750), keyed
// records with the model, patient, date and time at fixed header fields.
#include "capture/parsers/bodycomp/BodyCompParsers.h"
#include "capture/parsers/bodycomp/TanitaRecord.h"
#include "capture/parsers/ValueRules.h"

#include <span>

namespace qz::parsers::bodycomp {

namespace {

constexpr TanitaRules kQuotesOff{true, true, false};

struct Header {
    std::size_t model, id, date, time;
    bool century; // "20" put before the date
};

bool IsModel(const std::string& field, std::initializer_list<const char*> models)
{
    const std::string model = Trim(field);
    for (const char* m : models)
        if (model == m)
            return true;
    return false;
}

// The header of a record whose model field is one of `models`; false (and the refusal written)
// for another model.
bool ReadHeader(ParseRun& run, const TanitaRecord& rec, const Header& h, std::initializer_list<const char*> models)
{
    const std::string model = Trim(rec.Field(h.model));
    if (!IsModel(model, models)) {
        run.WriteErrorLine("検査機器不明　-" + model);
        return false;
    }
    run.SetPatientId(rec.Field(h.id));
    run.line.KensaYmd = (h.century ? "20" : "") + RemoveAll(rec.Field(h.date), "/");
    run.line.KensaHm = RemoveAll(rec.Field(h.time) + "00", ":");
    return true;
}

// A body type the record sends as text that is no number; empty when every "Bt" value is a
// number or left empty (an empty one gives no line).
std::string BodyTypeNotNumber(const TanitaRecord& rec)
{
    for (std::size_t i = 0; i < rec.Size(); ++i)
        if (rec.Field(i) == "Bt")
            if (const std::optional<std::string> value = rec.ValueAfter(i); value && !value->empty() && !IsNumber(*value))
                return *value;
    return {};
}

void Begin(ParseRun& run, const std::string& record)
{
    run.RawSave(record);
    run.Defaults();
    run.line.KensaYmd.clear();
    run.OpenResultFile();
}

} // namespace

// A key of `items` in the record's last field has no value behind it (the record was cut).
std::string LastKeyFault(const TanitaRecord& rec, std::span<const TanitaItem> items)
{
    if (rec.Size() == 0)
        return {};
    if (const std::string& last = rec.Field(rec.Size() - 1); last.size() == 2 && FindKey(items, last))
        return "最後の項目 " + last + " に値がありません";
    return {};
}

// A record of the accepted model that cannot be read whole: too short for its header, a body type
// that is no number, or a key in its last field with no value behind it (the record was cut).
// Empty when it can be read.
std::string Mc190Fault(const TanitaRecord& rec, std::initializer_list<const char*> models)
{
    if (rec.Size() < 10)
        return "項目数不足: " + std::to_string(rec.Size());  // not even the model field came
    if (!IsModel(rec.Field(9), models))
        return {}; // another model: its own error line
    if (rec.Size() < 18)
        return "項目数不足: " + std::to_string(rec.Size());
    if (const std::string bt = BodyTypeNotNumber(rec); !bt.empty())
        return "体型が数値ではありません: " + bt;
    return LastKeyFault(rec, Mc190Items());
}

void MC190Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    Begin(run, record);
    const TanitaRecord rec(record, kQuotesOff);
    const std::initializer_list<const char*> models{"MC-180", "MC-190"};
    if (record.empty())
        run.NoData();
    else if (const std::string fault = Mc190Fault(rec, models); !fault.empty())
        run.Malformed(record, fault);
    else if (ReadHeader(run, rec, {9, 11, 15, 17, true}, models))
        ScanTanitaKeys(run, rec, Mc190Items());
    run.HandOver(EmptyFile::HandOver);
}

void MC980AEdit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    Begin(run, record);
    const TanitaRecord rec(record, kQuotesOff);
    const std::initializer_list<const char*> models{"MC-980", "MC-780"};
    if (record.empty()) {
        run.NoData();
    } else if (CharLen(record) >= 150) {
        // A full record: empty values give no line; measured zeros and negative values do. One
        // too short for its header, or whose body type is no number, is not the analyser's record.
        // Another model's record keeps its own error line.
        const bool otherModel = rec.Size() >= 10 && !IsModel(rec.Field(9), models);
        if (!otherModel && rec.Size() < 18)
            run.Malformed(record, "全項目レコードの項目数不足: " + std::to_string(rec.Size()));
        else if (const std::string bt = BodyTypeNotNumber(rec); !otherModel && !bt.empty())
            run.Malformed(record, "体型が数値ではありません: " + bt);
        else if (const std::string cut = otherModel ? "" : LastKeyFault(rec, Mc980Items()); !cut.empty())
            run.Malformed(record, cut);
        else if (ReadHeader(run, rec, {9, 11, 15, 17, false}, models))
            ScanTanitaKeys(run, rec, Mc980Items(), true);
    } else {
        // A weighing: tare and weight only.
        static const std::vector<TanitaItem> weighing = [] {
            std::vector<TanitaItem> items;
            for (const char* key : {"Pt", "Wk"})
                items.push_back(*FindKey(Mc980Items(), key));
            return items;
        }();
        const bool ourModel = rec.Size() >= 6 && IsModel(rec.Field(5), models);
        if (rec.Size() < 6 || (ourModel && rec.Size() < 12))
            run.Malformed(record, "計量レコードの項目数不足: " + std::to_string(rec.Size()));
        else if (const std::string cut = ourModel ? LastKeyFault(rec, weighing) : ""; !cut.empty())
            run.Malformed(record, cut);
        else if (ReadHeader(run, rec, {5, 7, 9, 11, false}, models))
            ScanTanitaKeys(run, rec, weighing);
    }
    run.HandOver(EmptyFile::HandOver);
}

} // namespace qz::parsers::bodycomp
