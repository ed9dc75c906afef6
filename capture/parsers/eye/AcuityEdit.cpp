// The NIDEK visual acuity testers NV-350 (2540) and NV-300 (3050): one transmission of fields
// separated by ETB, each field a key and its value. The two differ only in their key tables, which
// are rows below.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeText.h"
#include "base/foundation/Text.h"

#include <span>

namespace qz::parsers::eye {

namespace {

enum class Use {
    Ignore,    // read, nothing done
    Patient,   // the patient of the lines that follow
    Sample,    // the sample number of the lines that follow
    When,      // date and time of the lines that follow
    Acuity,    // "12" -> "1.2"
    AcuityAll, // the same on the field without its first character (the key letter may repeat)
    AsSent     // the value as sent
};

struct KeyRow {
    std::string_view key;
    std::string_view item; // item number, three digits
    std::string_view name;
    std::string_view unit;
    Use use;
};

constexpr KeyRow kNv350[] = {
    {"AA", "", "", "", Use::Ignore},
    {"AB", "", "", "", Use::Patient},
    {"AC", "", "", "", Use::When},
    {"AD", "040", "裸眼・遠用(右眼)", "", Use::Acuity},
    {"AE", "050", "裸眼・遠用(左眼)", "", Use::Acuity},
    {"AF", "060", "裸眼・遠用(両眼)", "", Use::Acuity},
    {"AG", "070", "裸眼・近用(右眼)", "", Use::Acuity},
    {"AH", "080", "裸眼・近用(左眼)", "", Use::Acuity},
    {"AI", "090", "裸眼・近用(両眼)", "", Use::Acuity},
    {"AJ", "100", "矯正・遠用(右眼)", "", Use::Acuity},
    {"AK", "110", "矯正・遠用(左眼)", "", Use::Acuity},
    {"AL", "120", "矯正・遠用(両眼)", "", Use::Acuity},
    {"AM", "130", "矯正・近用(右眼)", "", Use::Acuity},
    {"AN", "140", "矯正・近用(左眼)", "", Use::Acuity},
    {"AO", "150", "矯正・近用(両眼)", "", Use::Acuity},
    {"AP", "160", "遠用(右眼)", "", Use::Acuity},
    {"AQ", "170", "遠用(左眼)", "", Use::Acuity},
    {"AR", "180", "遠用(両眼)", "", Use::Acuity},
    {"AS", "190", "近用(右眼)", "", Use::Acuity},
    {"AT", "200", "近用(左眼)", "", Use::Acuity},
    {"AU", "210", "近用(両眼)", "", Use::Acuity},
    {"AV", "220", "評価区分(裸・遠・右)", "", Use::AsSent},
    {"AW", "230", "評価区分(裸・遠・左)", "", Use::AsSent},
    {"AX", "240", "評価区分(裸・遠・両)", "", Use::AsSent},
    {"AY", "250", "評価区分(矯・遠・右)", "", Use::AsSent},
    {"AZ", "260", "評価区分(矯・遠・左)", "", Use::AsSent},
    {"BA", "270", "評価区分(矯・遠・両)", "", Use::AsSent},
    {"BB", "280", "評価区分(遠・右)", "", Use::AsSent},
    {"BC", "290", "評価区分(遠・左)", "", Use::AsSent},
    {"BD", "300", "評価区分(遠・両)", "", Use::AsSent},
    {"BE", "310", "判定基準", "判定", Use::AsSent},
    {"BF", "320", "近用距離", "cm", Use::AsSent},
};

constexpr KeyRow kNv300[] = {
    {"A", "", "", "", Use::Ignore},
    {"B", "", "", "", Use::Sample},
    {"C", "", "", "", Use::When},
    {"D", "010", "遠用(右眼)", "", Use::Acuity},
    {"E", "020", "遠用(左眼)", "", Use::Acuity},
    {"F", "030", "遠用(両眼)", "", Use::AcuityAll},
    {"G", "040", "近用(右眼)", "", Use::Acuity},
    {"H", "050", "評価区分", "", Use::AsSent},
    {"I", "060", "眼鏡有無(遠用)", "", Use::AsSent},
    {"J", "070", "眼鏡有無(近用)", "", Use::AsSent},
    {"K", "080", "近用(右眼)", "", Use::Acuity},
    {"L", "090", "近用(左眼)", "", Use::Acuity},
};

struct Device {
    std::span<const KeyRow> keys;
    std::size_t dateChars;  // characters of the field that hold key and date
    bool noValueFF;          // an evaluation or glasses field of "FF" stands for no value: no line
};

// Two digits as sent become "d.d" ("12" -> "1.2", "08" -> "0.8"); anything else is kept.
std::string AcuityValue(std::string_view sent)
{
    if (sent.size() == 2 && IsDigits(sent))
        return std::string{sent[0], '.', sent[1]};
    return std::string(sent);
}

// "yyyy/mm/dd hh:mm" behind the key: the date from the first characters, the time from the last
// five when they are a clock time (a field without one keeps the time as it was).
void AcuityWhen(ParseRun& run, const std::string& field, std::string_view key, std::size_t dateChars)
{
    const Columns c(field);
    run.line.KensaYmd = RemoveAll(RemoveAll(c.Mid(1, dateChars), key), "/");
    if (c.Len() < 5)
        return;
    const std::string last = c.From(c.Len() - 4);
    if (last[2] == ':' && IsDigits(last.substr(0, 2)) && IsDigits(last.substr(3, 2)))
        run.line.KensaHm = last.substr(0, 2) + last.substr(3, 2) + "00";
}

void AcuityTransmission(ParseRun& run, const Device& device)
{
    const std::string& text = run.Record();
    run.RawSave(text);
    run.Defaults();
    run.line.KensaYmd = "00000000";
    // The operator's patient holds for every line, also without a data number (the NV-300 sends
    // none): a reception is never left without the patient the slot was started for.
    EyePatient(run, nullptr);
    run.OpenResultFile();
    if (text.empty()) {
        run.NoData();
        run.HandOver();
        return;
    }
    for (const std::string& raw : qz::Split(RemoveAll(text, "\""), '\x17')) {
        const std::string field = qz::Trim(raw);
        for (const KeyRow& row : device.keys) {
            if (field.size() < row.key.size() || field.compare(0, row.key.size(), row.key) != 0)
                continue;
            const std::string value = row.use == Use::AcuityAll ? Columns(field).From(2) : RemoveAll(field, row.key);
            switch (row.use) {
            case Use::Ignore:
                break;
            case Use::Patient:
                run.SetPatientIdAsCut(value);
                break;
            case Use::Sample:
                run.line.KentaiNo = Mask0(value, 6);
                break;
            case Use::When:
                AcuityWhen(run, field, row.key, device.dateChars);
                break;
            case Use::Acuity:
            case Use::AcuityAll:
            case Use::AsSent: {
                std::string dt = row.use == Use::AsSent ? value : AcuityValue(value);
                // "FF" stands for no value in the evaluation and glasses fields only; an acuity
                // of "FF" is written as sent.
                if (device.noValueFF && row.use == Use::AsSent && dt == "FF")
                    break;
                if (IsNumber(dt))
                    dt = FormatKeepDecimals(dt);
                run.line.KensaCd = run.Code() + std::string(row.item);
                run.line.KensaName = row.name;
                run.line.Tani = row.unit;
                run.line.KensaDt = FullWidthSigns(dt);
                run.WriteItem();
                break;
            }
            }
            break;
        }
    }
    run.HandOver();
}

} // namespace

void NV350Edit(ParseRun& run)
{
    AcuityTransmission(run, {kNv350, 12, false});
}

void NV300Edit(ParseRun& run)
{
    AcuityTransmission(run, {kNv300, 11, true});
}

} // namespace qz::parsers::eye
