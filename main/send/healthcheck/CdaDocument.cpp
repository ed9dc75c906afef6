/*
 * Builds two XML texts in memory, the document of one record and the index of a submission folder,
 * from constant tables of lines and a map of named values. CdaDocument lays down the header table,
 * runs each row of the two entry tables through AddObservation, then adds an optional section with
 * a repeated glucose entry and the blood-count group. Elements are opened in one table and closed
 * in another, so only the order of the adds keeps the XML well formed. Each call fills its own
 * XmlLines, so calls share no changing state.
 */
#include "main/send/healthcheck/CdaDocument.h"

#include <span>
#include <string_view>

namespace qz::send {

namespace {

// Leaves five elements open at its end: the document, the outer component, structuredBody, the
// inner component and its section. kSectionEnd and kClosing close them, so a change of nesting
// here needs the matching change there. The XML declaration has to stay the first row at indent 0,
// because XML allows nothing ahead of it. DocumentDate fills both the issue date and the author
// time, and the KikanCD and SeikyuKikan values fill both the author and the performer.
constexpr XmlLine kHeader[] = {
    {0, R"(<?xml version="1.0" encoding="UTF-8"?>)"},
    {0, R"(<ClinicalDocument xmlns="urn:hl7-org:v3" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="urn:hl7-org:v3 ../XSD/hc08_V08.xsd" > )"},
    {2, "<!--"},
    {0, "********************************************************"},
    {2, "ヘッダ情報記述部"},
    {0, "********************************************************"},
    {0, "-->"},
    {2, "<!--CDAのデフォルト-->"},
    {2, R"(<typeId root="2.16.840.1.113883.1.3" extension="POCD_HD000040" />)"},
    {2, R"(<id nullFlavor="NI" />)"},
    {2, "<!--報告区分コード-->"},
    {2, R"(<code code="10" codeSystem="1.2.392.200119.6.1001" />)"},
    {2, "<!--文書発行日（西暦）-->"},
    {2, R"(<effectiveTime value="{DocumentDate}" />)"},
    {2, R"(<confidentialityCode code="N" />)"},
    {2, "<!--受診者情報-->"},
    {2, "<recordTarget>"},
    {4, "<patientRole>"},
    {6, "<!--保険者番号-->"},
    {6, R"(<id extension="{InsurerNumber}" root="1.2.392.200119.6.101" />)"},
    {6, "<!--被保険者証等記号-->"},
    {6, R"(<id extension="{InsuredSymbol}" root="1.2.392.200119.6.204" />)"},
    {6, "<!--被保険者証等番号-->"},
    {6, R"(<id extension="{InsuredNumber}" root="1.2.392.200119.6.205" />)"},
    {6, "<!--受診者の住所と郵便番号-->"},
    {6, "<addr>"},
    {8, "<postalCode>{PostalCode}</postalCode>{Address}"},
    {6, "</addr>"},
    {6, "<patient>"},
    {8, "<name>{PatientKana}</name>"},
    {8, "<!--性別コード-->"},
    {8, R"(<administrativeGenderCode code="{SexCode}" codeSystem="1.2.392.200119.6.1104" />)"},
    {8, "<!--受診者生年月日（西暦）-->"},
    {8, R"(<birthTime value="{BirthDate}" />)"},
    {6, "</patient>"},
    {4, "</patientRole>"},
    {2, "</recordTarget>"},
    {2, "<!--ファイル作成機関情報-->"},
    {2, "<author>"},
    {4, "<!--ファイル作成日（西暦）-->"},
    {4, R"(<time value="{DocumentDate}" />)"},
    {4, "<assignedAuthor>"},
    {6, R"(<id nullFlavor="NI" />)"},
    {6, "<!--作成機関情報-->"},
    {6, "<representedOrganization>"},
    {8, "<!--ファイル作成健診機関番号-->"},
    {8, R"(<id extension="{KikanCD}" root="1.2.392.200119.6.102" />)"},
    {8, "<!--ファイル作成組織名-->"},
    {8, "<name>{SeikyuKikanName}</name>"},
    {8, R"(<telecom value="tel:{SeikyuKikanTEL}"/>)"},
    {8, "<addr>"},
    {10, "<postalCode>{SeikyuKikanYUBIN}</postalCode>{SeikyuKikanADD}"},
    {8, "</addr>"},
    {6, "</representedOrganization>"},
    {4, "</assignedAuthor>"},
    {2, "</author>"},
    {2, "<custodian>"},
    {4, "<assignedCustodian>"},
    {6, "<representedCustodianOrganization>"},
    {8, R"(<id nullFlavor="NI" />)"},
    {6, "</representedCustodianOrganization>"},
    {4, "</assignedCustodian>"},
    {2, "</custodian>"},
    {2, "<!--健診実施情報-->"},
    {2, "<documentationOf>"},
    {4, "<serviceEvent>"},
    {6, "<!--健診プログラム種別コード-->"},
    {6, R"(<code code="010" codeSystem="1.2.392.200119.6.1002" />)"},
    {6, "<!--実施日-->"},
    // The day of the examination, whenever the document is written.
    {6, R"(<effectiveTime value="{ExamDate}" />)"},
    {6, R"(<performer typeCode="PRF">)"},
    {8, "<assignedEntity>"},
    {10, "<!--予約-->"},
    {10, R"(<id nullFlavor="NI" />)"},
    {10, "<!--実施組織情報-->"},
    {10, "<representedOrganization>"},
    {12, "<!--健診機関番号-->"},
    {12, R"(<id extension="{KikanCD}" root="1.2.392.200119.6.102" />)"},
    {12, "<!--健診実施組織名-->"},
    {12, "<name>{SeikyuKikanName}</name>"},
    {12, R"(<telecom value="tel:{SeikyuKikanTEL}" />)"},
    {12, "<addr>"},
    {14, "<postalCode>{SeikyuKikanYUBIN}</postalCode>{SeikyuKikanADD}"},
    {12, "</addr>"},
    {10, "</representedOrganization>"},
    {8, "</assignedEntity>"},
    {6, "</performer>"},
    {4, "</serviceEvent>"},
    {2, "</documentationOf>"},
    {2, "<!--"},
    {0, "********************************************************"},
    {2, "検査結果記述部"},
    {0, "********************************************************"},
    {0, "-->"},
    {2, "<component>"},
    {4, "<structuredBody>"},
    {6, "<!--"},
    {0, "********************"},
    {4, "特定健診検査結果"},
    {0, "********************"},
    {0, "-->"},
    {6, "<!--検査・問診結果セクション-->"},
    {6, "<component>"},
    {8, "<section>"},
    {10, R"(<code code="01010" codeSystem="1.2.392.200119.6.1010" />)"},
    {10, "<text />"},
};

// The line forms of an observation: its code with and without a display name, and its value as a
// quantity, a code or a text. {code} {name} {value} {unit} stand for the entry's parts; a coded
// value's code system stands in {unit}.
struct EntryStyle {
    // Chosen when the entry has a name.
    const char* code;
    // Chosen when the entry's name is nullptr. A style that leaves this empty may serve only
    // entries with a name, since the observation would otherwise get an empty line in place of its
    // code.
    const char* codeWithoutName;
    // The value forms for Kind::PQ, Kind::CD and Kind::ST in turn. An empty form marks a kind that
    // no entry of the style uses; fill it before giving the style such an entry.
    const char* pq;
    const char* cd;
    const char* st;
};

// The styles differ mainly in spacing. Blanks around an equals sign mean nothing to an XML parser,
// but the blank after {value} in this text form is content: an empty finding comes out as one
// space here and as nothing in kLab.
constexpr EntryStyle kBody = {
    R"(<code code="{code}" displayName="{name}" />)", R"(<code code="{code}" />)",
    R"(<value xsi:type="PQ" value = "{value}" unit="{unit}" />)",
    R"(<value xsi:type="CD" code="{value}" codeSystem="{unit}" />)", R"(<value xsi:type="ST">{value} </value>)"};
// Used by the height entry alone, which is a named quantity, so the other three forms stay empty.
// A height of "170.5" gives value ="170.5" unit="cm".
constexpr EntryStyle kHeight = {R"(<code code="{code}" displayName="{name}"/>)", "",
                                R"(<value xsi:type="PQ" value ="{value}" unit="{unit}" />)", "", ""};
// Has no form without a name, so each row of kLabEntries must carry one.
constexpr EntryStyle kLab = {
    R"(<code code="{code}" displayName="{name}" />)", "", R"(<value xsi:type="PQ" value = "{value}" unit="{unit}" />)",
    R"(<value xsi:type="CD" code = "{value}" codeSystem="{unit}"/>)", R"(<value xsi:type="ST">{value}</value>)"};
// Read directly by AddAnaemiaBattery, without an Entry, and only for its code and quantity forms.
constexpr EntryStyle kComponent = {R"(<code code="{code}" displayName="{name}"/>)", "",
                                   R"(<value xsi:type="PQ" value = "{value}" unit="{unit}" />)", "", ""};

// Selects the value form in AddObservation and with it the meaning of Entry::unit.
enum class Kind { PQ, CD, ST };

// Shared by the two urine entries; the line lands between their value and their method code.
constexpr XmlLine kUrineMethod[] = {{14, "<!--1:試験紙法（機械読み取り）-->"}};
// {9060540} is looked up among the document's values, not among the parts of the entry, so the
// name comes from another item than the finding it stands under (9060520). The indents are
// absolute and match the children of an observation, which start at 14.
constexpr XmlLine kDoctor[] = {
    {14, "<author>"},
    {16, R"(<time nullFlavor="NI" />)"},
    {16, "<assignedAuthor>"},
    {18, R"(<id nullFlavor="NI"/>)"},
    {18, "<assignedPerson>"},
    {20, "<name>{9060540}</name>"},
    {18, "</assignedPerson>"},
    {16, "</assignedAuthor>"},
    {14, "</author>"},
};

// One observation as data. The comment and the method code are joined into their lines as plain
// text, not through a placeholder, so they must already be valid there; a comment, for instance,
// may not contain two hyphens in a row.
struct Entry {
    const EntryStyle* style;
    const char* comment;
    const char* code;
    const char* name;     // nullptr: no display name
    Kind kind;
    // A key into the document's values: an item code such as "9060010", or a computed name such as
    // "SystolicMean". A misspelt key raises no error and simply gives an empty value.
    const char* value;    // name of the value
    const char* unit;     // unit of a quantity, code system of a code, nullptr for a text
    const char* method;   // method code, nullptr for none
    // Filled from the whole value map; rows that leave it out add no lines.
    std::span<const XmlLine> extra = {};   // lines between the value and the method code
};

// The first constant is a unit for quantities. The other three are code systems, which go into the
// same Entry field for coded values.
constexpr const char* kMmHg = "mm[Hg]";
constexpr const char* kAnswers = "1.2.392.200119.6.2001";
constexpr const char* kUrine = "1.2.392.200119.6.2102";
constexpr const char* kMedication = "1.2.392.200119.6.2003";

// Rows are written in this order. Each history or symptom code is followed by its free-text
// finding, and these six rows have no display name, so they take codeWithoutName. The two mean
// pressures are read by name because they are not items of the record.
const Entry kBodyEntries[] = {
    {&kHeight, "身長", "9N001000000000001", "身長", Kind::PQ, "9060010", "cm", nullptr},
    {&kBody, "体重", "9N006000000000001", "体重", Kind::PQ, "9060020", "kg", nullptr},
    {&kBody, "BMI", "9N011000000000001", "ＢＭＩ", Kind::PQ, "9060030", "kg/m2", nullptr},
    {&kBody, "腹囲(実測)", "9N016160100000001", "腹囲（実測）", Kind::PQ, "9060040", "cm", "9N01610000"},
    {&kBody, "既往歴", "9N056000000000011", nullptr, Kind::CD, "9060050", kAnswers, nullptr},
    {&kBody, "既往歴内容", "9N056160400000049", nullptr, Kind::ST, "9060060", nullptr, nullptr},
    {&kBody, "自覚症状", "9N061000000000011", nullptr, Kind::CD, "9060070", kAnswers, nullptr},
    {&kBody, "自覚症状所見", "9N061160800000049", nullptr, Kind::ST, "9060080", nullptr, nullptr},
    {&kBody, "他覚症状", "9N066000000000011", nullptr, Kind::CD, "9060090", kAnswers, nullptr},
    {&kBody, "他覚症状所見", "9N066160800000049", nullptr, Kind::ST, "9060100", nullptr, nullptr},
    {&kBody, "収縮期血圧(1回目)", "9A751000000000001", "収縮期血圧（１回目）", Kind::PQ, "9060190", kMmHg, "9A75100000"},
    {&kBody, "収縮期血圧(2回目)", "9A752000000000001", "収縮期血圧（２回目）", Kind::PQ, "9060210", kMmHg, "9A75200000"},
    {&kBody, "収縮期血圧(その他)", "9A755000000000001", "収縮期血圧（その他）", Kind::PQ, "SystolicMean", kMmHg, "9A75500009"},
    {&kBody, "拡張期血圧(1回目)", "9A761000000000001", "拡張期血圧（１回目）", Kind::PQ, "9060200", kMmHg, "9A76100000"},
    {&kBody, "拡張期血圧(2回目)", "9A762000000000001", "拡張期血圧（２回目）", Kind::PQ, "9060220", kMmHg, "9A76200000"},
    {&kBody, "拡張期血圧(その他)", "9A765000000000001", "拡張期血圧（その他）", Kind::PQ, "DiastolicMean", kMmHg, "9A76500009"},
};

// Held apart because it is written twice, once within kLabEntries and once in the optional
// section. An edit here changes both places alike.
const Entry kFastingGlucose = {&kLab, "空腹時血糖", "3D010000001927201", "空腹時血糖", Kind::PQ, "9060380", "mg/dL", "3D01030000"};

// kFastingGlucose is copied in when this table is initialised, so it has to be defined above it.
const Entry kLabEntries[] = {
    {&kLab, "採血時間(食後)", "9N141000000000011", "採血時間(食後)", Kind::CD, "9060000", "1.2.392.200119.6.2202", nullptr},
    {&kLab, "中性脂肪（トリグリセリド）", "3F015000002327101", "中性脂肪（トリグリセリド）", Kind::PQ, "9060350", "mg/dL", "3F01510000"},
    {&kLab, "HDLコレステロール", "3F070000002327101", "HDLコレステロール", Kind::PQ, "9060360", "mg/dL", "3F07010000"},
    {&kLab, "LDLコレステロール", "3F077000002327101", "LDLコレステロール", Kind::PQ, "9060370", "mg/dL", "3F07710000"},
    {&kLab, "GOT(AST)", "3B035000002327201", "GOT(AST)", Kind::PQ, "9060290", "U/L", "3B03510000"},
    {&kLab, "GPT(ALT)", "3B045000002327201", "GPT(ALT)", Kind::PQ, "9060300", "U/L", "3B04510000"},
    {&kLab, "γ-GT(γ-GTP)", "3B090000002327101", "γ-GT(γ-GTP)", Kind::PQ, "9060310", "U/L", "3B09010000"},
    kFastingGlucose,
    {&kLab, "HbA1c", "3D046000001920402", "HbA1c", Kind::PQ, "9060390", "%", "3D04520000"},
    {&kLab, "尿糖", "1A020000000191111", "尿糖", Kind::CD, "9060160", kUrine, "1A02010000", kUrineMethod},
    {&kLab, "尿蛋白", "1A010000000191111", "尿蛋白", Kind::CD, "9060150", kUrine, "1A01010000", kUrineMethod},
    {&kLab, "メタボリックシンドローム判定", "9N501000000000011", "メタボリックシンドローム判定", Kind::CD, "9060590", "1.2.392.200119.6.1008", nullptr},
    {&kLab, "保健指導レベル", "9N506000000000011", "保健指導レベル", Kind::CD, "9060600", "1.2.392.200119.6.3001", nullptr},
    {&kLab, "医師の診断(判定)・健康診断を実施した医師の氏名", "9N511000000000049", "医師の診断(判定)", Kind::ST, "9060520", nullptr, nullptr, kDoctor},
    {&kLab, "服薬1(血圧)", "9N701000000000011", "服薬1(血圧)", Kind::CD, "9060550", kMedication, nullptr},
    {&kLab, "服薬2(血糖)", "9N706000000000011", "服薬2(血糖)", Kind::CD, "9060560", kMedication, nullptr},
    {&kLab, "服薬3(脂質)", "9N711000000000011", "服薬3(脂質)", Kind::CD, "9060570", kMedication, nullptr},
    {&kLab, "喫煙", "9N736000000000011", "喫煙", Kind::CD, "9060580", kMedication, nullptr},
};

// Closes a section and the component around it; used after the examination section and again after
// the optional one.
constexpr XmlLine kSectionEnd[] = {{8, "</section>"}, {6, "</component>"}};
// Opens the same two elements that kSectionEnd closes, so it may follow only once the previous
// section is closed.
constexpr XmlLine kOptionalStart[] = {
    {6, "<!--任意追加項目-->"},
    {6, "<component>"},
    {8, "<section>"},
    {10, R"(<code code="01990" codeSystem="1.2.392.200119.6.1010" displayName="任意追加項目" />)"},
    {10, "<title>任意追加項目</title>"},
    {10, "<text />"},
};
// Closes the outermost three elements that kHeader opened, innermost first.
constexpr XmlLine kClosing[] = {{4, "</structuredBody>"}, {2, "</component>"}, {0, "</ClinicalDocument>"}};

// The anaemia battery: one observation grouping its measured components.
struct Component {
    const char* name;
    const char* code;
    // The item code under which the result is looked up, not the result itself.
    const char* value;
    const char* unit;
};
// The order here is the order of the components in the document.
constexpr Component kAnaemia[] = {
    {"ヘマトクリット値", "2A040000001930102", "9060260", "%"},
    {"血色素量(ヘモグロビン値)", "2A030000001930101", "9060250", "g/dL"},
    {"赤血球数", "2A020000001930101", "9060240", "万/mm3"},
};

// Looks a value up without failing: a missing name gives the shared empty string. That string is
// static so that the returned reference stays valid after the call; a found value stays valid only
// as long as the map entry does.
const std::string& Value(const XmlValues& values, const char* name)
{
    static const std::string empty;
    auto it = values.find(name);
    return it == values.end() ? empty : it->second;
}

// Fills the style's templates from a small map of this entry's parts. For weight with "62.5" under
// 9060020, the value line reads value = "62.5" unit="kg"; without that item it reads value = ""
// with the unit still there.
void AddObservation(XmlLines& out, const Entry& e, const XmlValues& values)
{
    // The receiving registry reads a fixed layout: every entry stands in every document, an
    // empty value as an empty attribute or text.
    const std::string& value = Value(values, e.value);
    // The null pointers become empty texts first, because a std::string must not be built from
    // nullptr.
    const XmlValues parts = {{"code", e.code},   {"name", e.name ? e.name : ""}, {"value", value},
                             {"unit", e.unit ? e.unit : ""}};
    out.Add(10, "<entry>");
    out.Add(12, std::string("<!--") + e.comment + "-->");
    out.Add(12, R"(<observation classCode="OBS" moodCode="EVN">)");
    out.Add(14, e.name ? e.style->code : e.style->codeWithoutName, parts);
    // Anything that is neither PQ nor CD is written as text, so a new Kind needs its own branch
    // here.
    out.Add(14, e.kind == Kind::PQ ? e.style->pq : e.kind == Kind::CD ? e.style->cd : e.style->st, parts);
    // Takes the full map rather than the parts, since extra lines name items of the record.
    out.Add(e.extra, values);
    if (e.method) out.Add(14, std::string(R"(<methodCode code=")") + e.method + R"(" />)");
    out.Add(12, "</observation>");
    out.Add(10, "</entry>");
}

// The outer observation has neither a code of its own nor a value; it only holds the three
// components. Each is nested one relationship deeper, so its code and value stand at indent 18
// instead of 14. The group is written even when all three results are missing.
void AddAnaemiaBattery(XmlLines& out, const XmlValues& values)
{
    out.Add(10, "<entry>");
    out.Add(12, "<!--貧血検査バッテリ-->");
    out.Add(12, R"(<observation classCode="OBS" moodCode="EVN">)");
    out.Add(14, R"(<code nullFlavor="NA" />)");
    for (const Component& c : kAnaemia) {
        const std::string& value = Value(values, c.value);
        const XmlValues parts = {{"code", c.code}, {"name", c.name}, {"value", value}, {"unit", c.unit}};
        out.Add(14, R"(<entryRelationship typeCode="COMP">)");
        out.Add(16, std::string("<!--") + c.name + "-->");
        out.Add(16, R"(<observation classCode="OBS" moodCode="EVN">)");
        out.Add(18, kComponent.code, parts);
        out.Add(18, kComponent.pq, parts);
        out.Add(16, "</observation>");
        out.Add(14, "</entryRelationship>");
    }
    out.Add(12, "</observation>");
    out.Add(10, "</entry>");
}

// {Namespace} appears twice, as the default namespace and in the schema location, and both must
// agree for a validator to find the schema; one value fills both.
constexpr XmlLine kIndex[] = {
    {0, R"(<?xml version="1.0" encoding="utf-8"?>)"},
    {0, R"(<index xmlns="{Namespace}" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="{Namespace} ./XSD/ix08_V08.xsd">)"},
    {2, R"(<interactionType code="6" />)"},
    {2, R"(<creationTime value="{DocumentDate}" />)"},
    {2, "<sender>"},
    {4, R"(<id root="1.2.392.200119.6.102" extension="{KikanCD}" />)"},
    {2, "</sender>"},
    {2, "<receiver>"},
    {2, R"(<id root="1.2.392.200119.6.101" extension="{HokenNo}" />)"},
    {2, "</receiver>"},
    {2, R"(<serviceEventType code="1" />)"},
    {2, R"(<totalRecordCount value="{RunTotalCount}" />)"},
    {0, "</index>"},
};

} // namespace

// The order of these calls is the structure of the document: the first kSectionEnd must come
// before kOptionalStart, and the second before kClosing. The closing and opening tables are added
// without values because they hold no placeholders.
std::string CdaDocument(const XmlValues& values)
{
    XmlLines out;
    out.Add(kHeader, values);
    for (const Entry& e : kBodyEntries) AddObservation(out, e, values);
    for (const Entry& e : kLabEntries) AddObservation(out, e, values);
    out.Add(kSectionEnd);
    out.Add(kOptionalStart);
    AddObservation(out, kFastingGlucose, values);
    AddAnaemiaBattery(out, values);
    out.Add(kSectionEnd);
    out.Add(kClosing);
    return out.Bytes();
}

// The table is a complete document in itself, so one add is enough.
std::string IndexDocument(const XmlValues& values)
{
    XmlLines out;
    out.Add(kIndex, values);
    return out.Bytes();
}

} // namespace qz::send
