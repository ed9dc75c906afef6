#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

void FukudaDateTime(ParseRun& run, const Columns& record)
{
    run.line.KensaYmd = "20" + RemoveAll(record.Mid(23, 8), "/");
    run.line.KensaHm = record.Mid(32, 2) + record.Mid(35, 2) + record.Mid(39, 2);
}

bool FukudaTypeOk(ParseRun& run, const Columns& record, std::initializer_list<const char*> types, bool quote)
{
    std::string type = record.Mid(9, 6);
    for (const char* t : types) {
        if (type == t)
            return true;
    }
    run.WriteErrorLine(quote ? "検査機器が違います。 " + type : "検査機器が違います。");
    return false;
}

void FukudaItems(ParseRun& run, const Columns& record, const FukudaModel& model)
{
    for (std::size_t i = 0; i < model.items.size(); ++i) {
        std::size_t c = static_cast<std::size_t>(model.first + model.width * static_cast<int>(i));
        bool crp = model.crpMarker > 0 && i + 1 == model.items.size();
        if (crp && record.At(static_cast<std::size_t>(model.crpMarker)) != "K")
            continue;
        std::string cut = record.Mid(c, 5);
        if (model.skipMarked) {
            std::string t = Trim(cut);
            char last = t.empty() ? '\0' : t.back();
            if (t.rfind("-.-", 0) == 0 || std::string_view("OoPpEe").find(last) != std::string_view::npos)
                continue;
        }
        std::string value = BeginItem(run, model.items[i], cut);
        if (model.readFlags) {
            std::string flag1 = Upper(Trim(model.twoFlags ? record.Mid(c + 5, 1) : record.Mid(c + 5, 2)));
            std::string flag2 = model.twoFlags ? Upper(Trim(record.Mid(c + 6, 2))) : std::string();
            model.flags(run, value, flag1, flag2);
        }
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
}

void FrameFlagNoBang(ParseRun& run, std::string&, const std::string& flag, const std::string&)
{
    if (flag != "!")
        FrameFlag(run, flag);
}

void AlarmFlags(ParseRun& run, std::string& value, const std::string& flag, bool append)
{
    struct Alarm {
        const char* flag;
        const char* ijyo;
        const char* comment;
    };
    static constexpr Alarm kAlarms[] = {
        {"O", "H", "測定範囲上限"}, {"U", "L", "測定範囲下限"},
        {"Z", "", "ブランクアラート"}, {"T", "", "温度アラート"},
    };
    if (flag == "H" || flag == "L") {
        run.line.IjyoFlg = flag;
        return;
    }
    for (const Alarm& a : kAlarms) {
        if (flag == a.flag) {
            run.line.IjyoFlg = a.ijyo;
            run.line.Comment = a.comment;
            if (append)
                value += flag;
            return;
        }
    }
}

namespace {

constexpr ItemDef kTableA[] = {
    {"1760010", "WBC", "10^3/ul"}, {"1760020", "RBC", "10^6/ul"}, {"1760030", "HGB", "g/dl"},
    {"1760040", "HCT", "%"},       {"1760050", "MCV", "um^3"},    {"1760060", "MCH", "pg"},
    {"1760070", "MCHC", "g/dL"},   {"1760080", "RDW", "%"},       {"1760090", "PLT", "10^3/ul"},
    {"1760100", "MPV", "um^3"},    {"1760110", "PCT", "%"},       {"1760120", "PDW", "%"},
    {"1760130", "LYM%", "%"},      {"1760140", "MON%", "%"},      {"1760150", "GRA%", "%"},
    {"1760160", "LYM#", "10^3/ul"}, {"1760170", "MON#", "10^3/ul"}, {"1760180", "GRA#", "10^3/ul"},
    {"1760190", "CRP", "mg/dL"},
};

void AddComment(ParseRun& run, const std::string& text)
{
    run.line.Comment = run.line.Comment.empty() ? text : run.line.Comment + "-" + text;
}

void TwoFlags(ParseRun& run, std::string& value, const std::string& flag1, const std::string& flag2, bool append)
{
    struct Flag2 {
        const char* flag;
        const char* ijyo;
        const char* comment;
    };
    static constexpr Flag2 kFlags[] = {
        {"O", "H", "測定範囲上限"}, {"U", "L", "測定範囲下限"}, {"Z", "", "ブランクアラート"},
        {"E", "", "CRP試薬切れ"},   {"F", "", "CRP測定異常"},   {"X", "", "CRP試薬使用期限切れ"},
        {"C", "", "CRP試薬未補正状態"}, {"T", "", "温度アラート"},
    };
    if (flag1 == "S" || flag1 == "R") {
        AddComment(run, "再現性フラグ");
        if (append)
            value += flag1;
    }
    if (flag2 == "H" || flag2 == "L") {
        run.line.IjyoFlg = flag2;
        return;
    }
    for (const Flag2& f : kFlags) {
        if (flag2 == f.flag) {
            run.line.IjyoFlg = f.ijyo;
            AddComment(run, f.comment);
            if (append)
                value += flag2;
            return;
        }
    }
}

// Header fields cut before the defaults, which keep them.
void OpenWithHeader(ParseRun& run, const Columns& rec)
{
    FukudaDateTime(run, rec);
    run.DefaultsKeepHeader();
    run.OpenResultFile();
}

} // namespace

void FukudaResultEdit(ParseRun& run, const FukudaModel& model, std::initializer_list<const char*> types,
                      std::size_t shortLimit, bool trimmedPatient)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns rec(record);
    run.line.KentaiNo = rec.Mid(66, 4);
    if (trimmedPatient)
        run.SetPatientId(rec.Mid(44, 20));
    else
        run.SetPatientIdAsCut(rec.Mid(44, 20));
    OpenWithHeader(run, rec);
    if (rec.Len() == 0)
        run.NoData();
    else if (rec.Len() <= shortLimit)
        run.WriteErrorLine("受信エラー。LEN<=20");
    else if (FukudaTypeOk(run, rec, types, true))
        FukudaItems(run, rec, model);
    run.HandOver();
}

void FukudaSampleEdit(ParseRun& run, const FukudaModel& model, EmptyFile empty)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns rec(record);
    run.line.KentaiNo = rec.Mid(44, 16);
    run.line.KanjyaId = "0";
    run.ApplyCommandLinePatient();
    OpenWithHeader(run, rec);
    if (rec.Len() == 0)
        run.NoData();
    else if (FukudaTypeOk(run, rec, {"RESULT"}, false))
        FukudaItems(run, rec, model);
    run.HandOver(empty);
}

void FukudaSampleEdit(ParseRun& run, std::span<const ItemDef> items, int crpMarker)
{
    FukudaModel model;
    model.items = items;
    model.first = 106;
    model.crpMarker = crpMarker;
    model.flags = FrameFlagNoBang;
    model.skipMarked = true;
    FukudaSampleEdit(run, model, EmptyFile::HandOver);
}

FukudaModel Lc767Model(int first, int width, FukudaFlagRule flags)
{
    FukudaModel model;
    model.items = kTableA;
    model.first = first;
    model.width = width;
    model.twoFlags = true;
    model.crpMarker = 270;
    model.flags = flags;
    return model;
}

void Lc767Edit(ParseRun& run, const FukudaModel& model, std::size_t sampleCol, std::size_t patientWidth)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns rec(record);
    run.line.KentaiNo = rec.Mid(sampleCol, 4);
    run.SetPatientIdAsCut(rec.Mid(44, patientWidth));
    OpenWithHeader(run, rec);
    if (rec.Len() == 0)
        run.NoData();
    else if (FukudaTypeOk(run, rec, {"RESULT"}, true))
        FukudaItems(run, rec, model);
    run.HandOver(EmptyFile::Delete);
}

void Lc767Flags(ParseRun& run, std::string& value, const std::string& flag1, const std::string& flag2)
{
    TwoFlags(run, value, flag1, flag2, true);
    if (value == "-----O")
        value = "20mg/dLオーバー";
    else if (value == "-----E")
        value = "試薬切れ";
}

void Lc767FlagsKeepValue(ParseRun& run, std::string& value, const std::string& flag1, const std::string& flag2)
{
    TwoFlags(run, value, flag1, flag2, false);
}

} // namespace qz::parsers::hematology
