/*
 * Gathers a health-check record from the database and decides, without opening a workbook, which
 * text belongs in which cell of the 9080 sheet. ReadKenshinSheet builds the table; Layout9080
 * picks one constant Layout entry, writes the header texts and then routes each item by its code
 * to a cell. A few codes need more than a lookup and are handled before the cell map is asked. The
 * remaining functions derive file names and find the chest image, using the same name cleaning for
 * both so that IDs and dates cannot change the folder.
 */
#include "main/reports/KenshinSheet.h"

#include "base/database/Kanjya.h"
#include "main/database/KensaRows.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace fs = std::filesystem;

namespace qz::reports {
namespace {

// False for an empty string, so an empty patient ID is not padded to eight zeros in
// WorkingCopyName.
bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cell maps: "code cell" pairs, one table per layout.
using CellMap = std::vector<std::pair<std::string_view, std::string_view>>;

// Codes are compared as whole strings, so the eight-character 90801020 does not clash with
// 9080102x-style prefixes. 9080020 and 9080030 have no entry here because Layout9080 joins them
// into T7; 9080610 and 9080660 are in none of the four maps because they have branches of their
// own.
const CellMap kLayout1 = {
    {"9080010", "E7"}, {"9080040", "E8"}, {"9080050", "T8"}, {"9080060", "F11"}, {"9080670", "I11"},
    {"9080110", "P11"}, {"9080710", "S11"}, {"9080140", "X11"}, {"9080150", "AC11"}, {"9080730", "AE11"},
    {"9080070", "F12"}, {"9080680", "I12"}, {"9080160", "X12"}, {"9080170", "AC12"}, {"9080080", "F13"},
    {"9080700", "I13"}, {"9080120", "P13"}, {"9080720", "S13"}, {"9080190", "X15"}, {"9080770", "Z15"},
    {"9080200", "AD15"}, {"9080780", "AF15"}, {"9080210", "X16"}, {"9080790", "Z16"}, {"9080220", "AD16"},
    {"9080800", "AF16"}, {"9080300", "N17"}, {"9080860", "Q17"}, {"9080310", "N19"}, {"9080870", "Q19"},
    {"9080240", "Y19"}, {"9080810", "AF19"}, {"9080270", "Y20"}, {"9080840", "AF20"}, {"9080320", "N21"},
    {"9080880", "Q21"}, {"9080260", "Y21"}, {"9080830", "AF21"}, {"9080340", "N23"}, {"9080900", "Q23"},
    {"9080580", "Y24"}, {"9080590", "Y25"}, {"9080430", "N27"}, {"9080930", "Q27"}, {"9080440", "N29"},
    {"9080940", "Q29"}, {"9080470", "N30"}, {"9080970", "Q30"}, {"9080360", "N34"}, {"90801020", "Q34"},
    {"9080520", "N37"}, {"90801010", "Q37"}, {"9080510", "N38"}, {"90801000", "Q38"}, {"9080490", "N39"},
    {"9080980", "Q39"}, {"9080620", "Y39"}, {"9080630", "U42"}, {"9080640", "Y51"}, {"9080650", "Y53"},
};

// Here 9080020 and 9080030 have cells of their own, E8 and S7, so this layout must keep
// joinsSymptoms false or these two entries would not be reached.
const CellMap kLayout2 = {
    {"9080010", "E7"}, {"9080020", "E8"}, {"9080030", "S7"}, {"9080050", "S8"}, {"9080060", "F11"},
    {"9080070", "F12"}, {"9080080", "F13"}, {"9080090", "F14"}, {"9080110", "P11"}, {"9080120", "P13"},
    {"9080140", "W11"}, {"9080150", "AB11"}, {"9080160", "W12"}, {"9080170", "AB12"}, {"9080190", "W15"},
    {"9080200", "AC15"}, {"9080210", "W16"}, {"9080220", "AC16"}, {"9080240", "W19"}, {"9080270", "W20"},
    {"9080310", "N18"}, {"9080320", "N20"}, {"9080360", "N31"}, {"9080370", "N30"}, {"9080430", "N24"},
    {"9080440", "N25"}, {"9080470", "N26"}, {"9080490", "N36"}, {"9080510", "N35"}, {"9080520", "N34"},
    {"9080580", "W23"}, {"9080590", "W24"}, {"9080620", "W39"}, {"9080630", "T42"}, {"9080640", "X51"},
    {"9080670", "I11"}, {"9080680", "I12"}, {"9080690", "I14"}, {"9080700", "I13"}, {"9080710", "R11"},
    {"9080720", "R13"}, {"9080730", "AD11"}, {"9080770", "Y15"}, {"9080780", "AE15"}, {"9080790", "Y16"},
    {"9080800", "AE16"}, {"9080810", "AE19"}, {"9080840", "AE20"}, {"9080870", "Q18"}, {"9080880", "Q20"},
    {"9080930", "Q24"}, {"9080940", "Q25"}, {"9080970", "Q26"}, {"9080980", "Q36"}, {"90801000", "Q35"},
    {"90801010", "Q34"}, {"90801020", "Q31"}, {"90801030", "Q30"},
};

const CellMap kLayout3 = {
    {"9080010", "E5"}, {"9080020", "E6"}, {"9080030", "S5"}, {"9080050", "S6"}, {"9080060", "F9"},
    {"9080070", "F10"}, {"9080080", "F11"}, {"9080090", "F12"}, {"9080110", "P9"}, {"9080120", "P11"},
    {"9080140", "X9"}, {"9080150", "AC9"}, {"9080160", "X10"}, {"9080170", "AC10"}, {"9080190", "X13"},
    {"9080200", "AD13"}, {"9080210", "X14"}, {"9080220", "AD14"}, {"9080240", "X17"}, {"9080250", "X18"},
    {"9080260", "X19"}, {"9080270", "X20"}, {"9080280", "X21"}, {"9080300", "N15"}, {"9080310", "N17"},
    {"9080320", "N19"}, {"9080330", "N21"}, {"9080340", "N23"}, {"9080360", "N43"}, {"9080370", "N44"},
    {"9080390", "N27"}, {"9080420", "N28"}, {"9080430", "N29"}, {"9080440", "N30"}, {"9080450", "N31"},
    {"9080460", "N32"}, {"9080470", "N33"}, {"9080490", "N37"}, {"9080500", "N38"}, {"9080510", "N39"},
    {"9080520", "N40"}, {"9080540", "N47"}, {"9080550", "N49"}, {"9080560", "N50"}, {"9080580", "X24"},
    {"9080590", "X25"}, {"9080620", "X38"}, {"9080630", "B55"}, {"9080640", "Y60"}, {"9080670", "I9"},
    {"9080680", "I10"}, {"9080700", "I11"}, {"9080690", "I12"}, {"9080710", "S9"}, {"9080720", "S11"},
    {"9080730", "AE9"}, {"9080770", "Z13"}, {"9080780", "AF13"}, {"9080790", "Z14"}, {"9080800", "AF14"},
    {"9080810", "AF17"}, {"9080820", "AF18"}, {"9080830", "AF19"}, {"9080840", "AF20"}, {"9080850", "AF21"},
    {"9080860", "Q15"}, {"9080870", "Q17"}, {"9080880", "Q19"}, {"9080890", "Q21"}, {"9080900", "Q23"},
    {"9080910", "Q27"}, {"9080920", "Q28"}, {"9080930", "Q29"}, {"9080940", "Q30"}, {"9080950", "Q31"},
    {"9080960", "Q32"}, {"9080970", "Q33"}, {"9080980", "Q37"}, {"9080990", "Q38"}, {"90801000", "Q39"},
    {"90801010", "Q40"}, {"90801020", "Q43"}, {"90801030", "Q44"}, {"90801040", "Q47"}, {"90801050", "Q49"},
    {"90801060", "Q50"},
};

// The smallest map: it has nothing from 9080300 to 9080570 and nothing above 9080850. A record's
// item with such a code, 9080310 for example, is left out of this sheet without an error.
const CellMap kLayout4 = {
    {"9080010", "E7"}, {"9080020", "E8"}, {"9080030", "S7"}, {"9080050", "S8"}, {"9080060", "G11"},
    {"9080070", "G12"}, {"9080080", "G13"}, {"9080090", "G14"}, {"9080110", "V11"}, {"9080120", "V13"},
    {"9080140", "E17"}, {"9080150", "K17"}, {"9080160", "E18"}, {"9080170", "K18"}, {"9080190", "S17"},
    {"9080200", "Z17"}, {"9080210", "S18"}, {"9080220", "Z18"}, {"9080240", "U21"}, {"9080250", "U22"},
    {"9080260", "U24"}, {"9080270", "U25"}, {"9080280", "U26"}, {"9080580", "U29"}, {"9080590", "U31"},
    {"9080620", "E30"}, {"9080640", "U40"}, {"9080670", "N11"}, {"9080680", "N12"}, {"9080690", "N14"},
    {"9080700", "N13"}, {"9080710", "AC11"}, {"9080720", "AC13"}, {"9080730", "N17"}, {"9080770", "V17"},
    {"9080780", "AC17"}, {"9080790", "V18"}, {"9080800", "AC18"}, {"9080810", "AC21"}, {"9080820", "AC22"},
    {"9080830", "AC24"}, {"9080840", "AC25"}, {"9080850", "AC26"},
};

// What differs between the layouts besides the item cells.
struct Layout {
    // Also becomes the tail of the working copy's name.
    const char* templateName;
    const CellMap* items;
    // Header cells: date, name, ID ("" none), sex, birth date and age, address.
    std::array<const char*, 6> header;
    // Top-level anchor cell of the chest image, handed on as imageCell.
    const char* image;
    std::array<const char*, 5> hearing;   // method label, then the four ear/frequency labels
    // Cell for the date in item 9080610.
    const char* xrayDate;
    bool keepsRightLeft;   // a method other than "1"/"2" still labels right and left
    bool joinsSymptoms;    // 9080020 is kept and joined before 9080030 in T7
};

// The position is the layout number minus 1, so entries must stay in this order. The empty third
// header cell of EXL03 means that this sheet shows no patient ID.
const Layout kLayouts[] = {
    {"EXL01.xlsx", &kLayout1, {"X4", "D3", "Y5", "Q3", "X3", "D4"}, "W30", {"W14", "U15", "AA15", "U16", "AA16"}, "U28", false, true},
    {"EXL02.xlsx", &kLayout2, {"V4", "D3", "Y5", "Q3", "V3", "D4"}, "V29", {"V14", "T15", "Z15", "T16", "Z16"}, "T27", false, false},
    {"EXL03.xlsx", &kLayout3, {"W3", "D2", "", "Q2", "W2", "D3"}, "X29", {"W12", "U13", "AA13", "U14", "AA14"}, "U27", false, false},
    {"EXL04.xlsx", &kLayout4, {"V4", "D3", "Y5", "Q3", "V3", "D4"}, "D23", {"S16", "P17", "W17", "P18", "W18"}, "B21", true, false},
};

// Gives the labels in the order of Layout::hearing. For layout 1 and method "1", W14 gets the
// method, U15 and AA15 the right ear, U16 and AA16 the left. Empty strings are written too, so
// cells without a label are blanked. An unknown method blanks all five, or, with keepsRightLeft,
// leaves just 右 and 左.
std::array<std::string, 5> HearingLabels(const std::string& method, bool keepsRightLeft)
{
    if (method == "1") return {"オージオ", "右　1000Ｈｚ", "右　4000Ｈｚ", "左　1000Ｈｚ", "左　4000Ｈｚ"};
    if (method == "2") return {"音叉", "右", "左", "", ""};
    if (keepsRightLeft) return {"", "右", "左", "", ""};
    return {};
}

bool EightDigitNumber(std::string_view s) { return s.size() == 8 && IsNumeric(s); }

// A file-name part that stays inside its folder: ASCII other than letters, digits, "-" and "_"
// (separators, dots, controls) becomes "_".
std::string SafeNamePart(std::string_view s)
{
    std::string out;
    // Read as unsigned char so that the bytes of multi-byte characters compare as 0x80 and above
    // and are kept; as signed values they would be negative and turn into "_". "12/3.4" becomes
    // "12_3_4".
    for (unsigned char c : s) {
        const bool keep = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          c == '-' || c == '_';
        out += keep ? static_cast<char>(c) : '_';
    }
    return out;
}

// Tried in this order, and listed in the same order in the text of ChestImageMissing.
constexpr const char* kImageExtensions[] = {".jpg", ".JPG", ".Jpg", ".jpeg", ".JPEG"};

std::optional<fs::path> FileAnyCase(const fs::path& folder, const std::string& stem)
{
    std::error_code ec;
    for (const char* ext : kImageExtensions) {
        fs::path p = folder / (stem + ext);
        // With the error code passed in, a missing or unreadable folder counts as no match instead
        // of throwing.
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

} // namespace

// Only the header is required. If reading the patient or the items throws, the table still comes
// back with those parts empty, and the sheet is laid out from what was read.
std::optional<KenshinSheetTable> ReadKenshinSheet(qz::sql::Database& db, std::string_view keyNo, KenshinForm form)
{
    std::optional<qz::db::KensaHeadRow> head;
    try {
        head = qz::db::KensaHeadRead(db, keyNo);
    } catch (const std::exception&) {
    }
    // A failed header read ends here as well, so the caller cannot tell it from a key without a
    // record.
    if (!head) return std::nullopt;
    KenshinSheetTable t;
    t.ymd = head->kensaYmd;
    t.kanjyaId = Trim(head->kanjyaId);
    if (!t.kanjyaId.empty()) {
        try {
            // Name, kana, sex, birth date, KOMOKU03..08, KOMOKU10..14.
            const std::array<std::string, 15> all = qz::db::KanjyaGetAll(db, t.kanjyaId);
            t.name = all[0];
            t.kana = all[1];
            t.sex = all[2];
            t.birth = all[3];
            // KOMOKU09 is not in the array: indexes 4 to 9 hold KOMOKU03 to KOMOKU08 and index 10
            // holds KOMOKU10.
            t.extra = form == KenshinForm::F9060 ? all[10] : all[9];
        } catch (const std::exception&) {
        }
    }
    try {
        for (const auto& b : qz::db::KensaBodyRead(db, keyNo)) t.items.emplace_back(b.code, b.value);
    } catch (const std::exception&) {
    }
    return t;
}

// Subtracts the dates as plain numbers. Month and day stay below 10000, so a birthday still to
// come borrows from the year: 20240414 - 19800415 = 439999 gives 43, one day later 440000 gives
// 44.
long AgeOn(std::string_view birth, std::string_view day)
{
    const long diff = std::atol(std::string(day).c_str()) - std::atol(std::string(birth).c_str());
    // Integer division cuts toward zero, so negative differences are rounded away from it by hand:
    // -1 gives -(10000 / 10000) = -1, not 0.
    return diff >= 0 ? diff / 10000 : -((-diff + 9999) / 10000);
}

std::string EraDateText(std::string_view ymd)
{
    std::string era, year;
    SeirekiToWareki(ymd, era, year);
    // Mid counts from 1: in 20190501 the month starts at 5 and the day at 7.
    return era + " " + year + " 年 " + Mid(ymd, 5, 2) + " 月 " + Mid(ymd, 7, 2) + " 日";
}

// The header cells go in first, then the items in record order. Entries are appended, never
// replaced, so a code that occurs twice leaves two entries for its cell and the later one wins
// when the sheet is filled.
std::optional<Sheet9080Fill> Layout9080(const KenshinSheetTable& t, int layout, std::string_view today,
                                        std::string& error)
{
    if (layout < 1 || layout > 4) {
        error = "健康診断個人票の様式 " + std::to_string(layout) + " はありません。";
        return std::nullopt;
    }
    // Tests characters only: "2024/5/1" has eight and is refused, while a date of another length
    // goes on to EraDateText.
    if (t.ymd.size() == 8 && !AllDigits(t.ymd)) {
        error = "検査日が日付ではありません: " + t.ymd;
        return std::nullopt;
    }
    const Layout& l = kLayouts[layout - 1];
    Sheet9080Fill fill;
    fill.templateName = l.templateName;
    fill.imageCell = l.image;
    auto put = [&fill](const char* cell, std::string text) { fill.cells.push_back({cell, std::move(text)}); };

    put(l.header[0], EraDateText(t.ymd));
    put(l.header[1], t.name + " (" + t.kana + ")");
    // An empty cell address marks a layout without this field.
    if (*l.header[2]) put(l.header[2], "(ID: " + t.kanjyaId + " )");
    // For another sex code no entry is made, so the cell keeps what the template holds.
    if (t.sex == "1" || t.sex == "2") put(l.header[3], t.sex == "1" ? "男性" : "女性");
    if (EightDigitNumber(t.birth)) {
        // DateCalc serves as a date test here and its result is not used. A birth date that is not
        // eight digits skips the cell, but eight digits that form no date stop the whole sheet.
        if (!DateCalc(t.birth, 0, 1)) {
            error = "生年月日が日付ではありません: " + t.birth;
            return std::nullopt;
        }
        // The sheet shows the age on the day it is printed.
        const long age = AgeOn(t.birth, today);
        put(l.header[4], EraDateText(t.birth) + " ( " + std::to_string(age) + " 歳)");
    }
    put(l.header[5], t.extra);

    std::string kept;   // objective symptoms, joined before the subjective ones
    for (const auto& [code, value] : t.items) {
        if (l.joinsSymptoms && code == "9080020") {
            // Nothing is written yet: T7 is filled when 9080030 arrives, so 9080020 has to come
            // before it in the items. "A" followed by "B" gives "A B".
            kept = value;
            continue;
        }
        if (l.joinsSymptoms && code == "9080030") {
            put("T7", kept.empty() ? value : kept + " " + value);
            continue;
        }
        if (code == "9080660") {
            const auto labels = HearingLabels(value, l.keepsRightLeft);
            for (int i = 0; i < 5; ++i) put(l.hearing[i], labels[i]);
            continue;
        }
        if (code == "9080610") {
            // Any other value leaves the cell untouched instead of failing the sheet.
            if (EightDigitNumber(value)) put(l.xrayDate, EraDateText(value));
            continue;
        }
        auto it = std::find_if(l.items->begin(), l.items->end(), [&code = code](const auto& e) { return e.first == code; });
        // data() is passed on as a C string, which works because the map's views cover whole
        // literals; a view of part of a string would run past its end. Codes without an entry are
        // dropped.
        if (it != l.items->end()) put(it->second.data(), value);
    }
    return fill;
}

std::string WorkingCopyName(std::string_view stamp, std::string_view kanjyaId, std::string_view templateName)
{
    std::string id(kanjyaId);
    // ID 1234 gives "20240501093000-00001234-EXL01.xlsx". Longer numbers and IDs with other
    // characters are not padded. The template name skips SafeNamePart since its dot must survive.
    if (AllDigits(id) && id.size() < 8) id = std::string(8 - id.size(), '0') + id;
    return std::string(stamp) + "-" + SafeNamePart(id) + "-" + std::string(templateName);
}

std::string ChestImageStem(std::string_view kanjyaId, std::string_view ymd)
{
    // Unlike in WorkingCopyName the ID is not padded: 1234 examined on 20240501 is looked up as
    // "1234-20240501".
    return SafeNamePart(Trim(kanjyaId)) + "-" + SafeNamePart(Trim(ymd));
}

std::optional<fs::path> ChestImage(const fs::path& gazou, std::string_view kanjyaId, std::string_view ymd)
{
    // The record's own image is tried with every extension before the shared one is considered.
    if (auto own = FileAnyCase(gazou, ChestImageStem(kanjyaId, ymd))) return own;
    return FileAnyCase(gazou, "gazou");
}

std::string ChestImageMissing(const fs::path& gazou, std::string_view kanjyaId, std::string_view ymd)
{
    std::string extensions;
    for (const char* ext : kImageExtensions) extensions += (extensions.empty() ? "" : " ") + std::string(ext);
    // Builds the stem with the function ChestImage uses, so the message shows the names really
    // searched for.
    return "胸部画像がありません: " + (gazou / ChestImageStem(kanjyaId, ymd)).string() + ", " +
           (gazou / "gazou").string() + " (" + extensions + ")";
}

} // namespace qz::reports
