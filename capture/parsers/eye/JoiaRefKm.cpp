/*
 * Imports the XML files of refractometers, keratometers and tonometers. ImportEyeFiles drives the
 * cycle for each ready file: raw copy, read, write through a callback, hand-over, and removal of
 * the input. For the JOIA devices that callback first lets ReadJoia collect the tag lines in a
 * JoiaExam and then has WriteJoia turn it into a side file and result files. The reader carries
 * the current eye, entry and block from line to line, so the lines must come in file order. A
 * NotTheFormat thrown while reading travels up to ImportEyeFiles, which quarantines the file.
 */
#include "capture/parsers/eye/JoiaRefKm.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/TagLines.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace qz::parsers::eye {

// An empty text writes nothing, so a device switches off a detail line by leaving its text empty.
// An absent patient ID or entry key is logged as "0", which keeps the number of parts in the line
// constant.
void DetailLine(ParseRun& run, std::string_view text, const std::string& subject)
{
    if (text.empty() || run.Ctx().settings.logMeisai != "1")
        return;
    const CurrentLine& l = run.line;
    capture::CaptureLogWrite(run.Ctx(), "0",
                             std::string(text) + subject + "-" + run.Code() + "-" + (l.KanjyaId.empty() ? "0" : l.KanjyaId) +
                                 "-" + (l.EntryKey.empty() ? "0" : l.EntryKey) + ":" + run.Ctx().Now().LogText());
}

namespace {

// The detail lines of the result files an input gave, once its reading is done.
void OutputDetail(ParseRun& run, const EyeDetail& detail, const std::vector<ParseRun::PendingFile>& outputs)
{
    for (std::size_t n = 0; n < outputs.size(); ++n) {
        const ParseRun::PendingFile& output = outputs[n];
        const std::string work = output.workName.string();
        // Files after the first use the single openNext text when the device has one; otherwise
        // they get the same pair of opening lines as the first, with their own running number.
        if (n > 0 && !detail.openNext.empty()) {
            DetailLine(run, detail.openNext, work);
        } else {
            DetailLine(run, detail.openOut, work);
            DetailLine(run, detail.openedOut, work + "-" + std::to_string(n + 1));
        }
        // A file that holds nothing but an error line is logged as opened, with no write or close
        // lines.
        const bool errorLine = output.lines.size() == 1 && output.lines[0].rfind("ERROR:", 0) == 0;
        if (errorLine)
            continue;
        if (detail.sideFile && !output.lines.empty()) {
            // The side file's name is taken from the seventeenth field of the first result line; a
            // shorter line or an empty field logs nothing about it.
            const std::vector<std::string> fields = qz::Split(output.lines[0], ',');
            if (fields.size() > 16 && !fields[16].empty()) {
                DetailLine(run, "出力データopenG:", fields[16]);
                DetailLine(run, "出力データopenG(ato):", fields[16] + "-1");
                DetailLine(run, "出力データWrite(G):", fields[16]);
            }
        }
        if (detail.lineOut) {
            for (const std::string& line : output.lines)
                DetailLine(run, detail.lineOut(line), work);
        }
        DetailLine(run, detail.closeOut, work);
    }
}

// The item number of a result line: the last three characters of its item code; -1 without one.
int ItemNumber(const std::string& line)
{
    // The item code is the eighth field. Reading its last three characters makes the result
    // independent of the device code in front: a code ending in 260 gives 260.
    const std::vector<std::string> fields = qz::Split(line, ',');
    if (fields.size() < 8 || fields[7].size() < 3)
        return -1;
    const std::string item = fields[7].substr(fields[7].size() - 3);
    return IsDigits(item) ? std::stoi(item) : -1;
}

} // namespace

// Items 10, 20 and 40 are numbered 1, 2 and 3. Other items give an empty text, which DetailLine
// drops.
std::string TonometerLineText(const std::string& line)
{
    const int item = ItemNumber(line);
    const int number = item == 10 ? 1 : item == 20 ? 2 : item == 40 ? 3 : 0;
    return number ? "File Out(" + std::to_string(number) + ") -- File:" : std::string();
}

std::string JoiaLineText(const std::string& line)
{
    const int item = ItemNumber(line);
    // This range is the single measurements that Rows writes, ten codes to an item: 415 belongs to
    // the second item, since (415 - 400) / 10 + 1 is 2.
    if (item >= 400 && item <= 639)
        return "出力データWrite" + std::to_string((item - 400) / 10 + 1) + ":";
    if (item >= 260 && item <= 290)
        return "出力データWrite眼圧:";
    if (item == 300 || item == 310)
        return "出力データWrite角膜:";
    return item >= 10 && item <= 250 ? "出力データWrite:" : std::string();
}

// The callback returns true when its output is ready to go over and false when the input must stay
// for a later tick. It may throw NotTheFormat; other exceptions are not caught here.
void ImportEyeFiles(ParseRun& run, const std::function<bool(std::string&& bytes)>& write, const EyeDetail& detail)
{
    DetailLine(run, detail.start, {});
    ImportCycle cycle(run, "*.xml", ImportCycle::Walk::FolderOnly, ImportCycle::kCreate);
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        const std::string path = file.string();
        std::error_code ec;
        // A listed file may have left the folder by the time its turn comes. It is logged and
        // passed over before it uses up a raw-data number.
        if (!std::filesystem::exists(cycle.OnDisk(file), ec)) {
            run.LogLine("読込ファイルが存在していません。(Read) -- " + path + "--");
            continue;
        }
        DetailLine(run, detail.rawSave, path);
        run.RawSaveFile(file, ++number, "xml");
        DetailLine(run, detail.openIn, path);
        std::optional<std::string> bytes = cycle.Read(file);
        if (!bytes)
            continue; // it stays, to be read at a later tick
        DetailLine(run, detail.closeIn, path);
        // Marks where this file's entries will begin in the report, which also holds the
        // hand-overs of the files before it.
        const std::size_t before = run.Report().handedOver.size();
        try {
            if (!write(std::move(*bytes)))
                continue;
        } catch (const NotTheFormat& e) {
            cycle.Quarantine(file, e.what());
            continue;
        }
        // Taken as a copy before the hand-over, because the log lines further down still need each
        // file's name and lines afterwards.
        const std::vector<ParseRun::PendingFile> outputs = run.PendingFiles();
        OutputDetail(run, detail, outputs);
        if (!cycle.HandOverAndRemove(file, EmptyFile::Delete))
            continue;
        // Each output in the order started: an empty one was deleted, the others moved in turn.
        const auto& over = run.Report().handedOver;
        // Empty outputs have no entry in the report and must not advance this index. If the first
        // of two outputs is empty, it logs a deletion and the second takes the entry at before.
        std::size_t moved = before;
        for (const ParseRun::PendingFile& output : outputs) {
            const std::string work = output.workName.string();
            if (output.lines.empty())
                DetailLine(run, detail.deleteOut, work);
            else if (moved < over.size())
                DetailLine(run, detail.moved, work + "-" + over[moved++].string());
        }
        DetailLine(run, detail.deleteIn, path);
    }
}

void EndInIdModeTwo(ParseRun& run, bool readAFile)
{
    if (readAFile && run.Ctx().settings.idEntry == "2")
        run.Report().endProgram = true;
}

// Gives -1 for empty text, for anything but digits and for more than six digits, so the conversion
// cannot overflow. Callers test for a negative number.
int ListNumber(std::string no)
{
    no = qz::Trim(RemoveAll(no, "\""));
    if (no.empty() || no.size() > 6 || !IsDigits(no))
        return -1;
    return std::stoi(no);
}

void JoiaHead::Line(const TagLine& line)
{
    if (line.Has("<nsCommon:Patient>"))
        inPatient = true;
    // The first ID ends the patient block, not its closing tag, so an ID further down cannot
    // replace the patient's. Tag and ID may share a line, since the opening is tested first.
    if (inPatient) {
        if (auto v = line.Element("nsCommon:ID")) {
            patientId = *v;
            inPatient = false;
        }
    }
    if (auto v = line.Element("nsCommon:ModelName"))
        model = *v;
    if (auto v = line.Element("nsCommon:Date"))
        date = *v;
    // The time loses its colons here ("09:30:15" becomes "093015"), but the date stays as written:
    // WriteJoia gives it to the chart in that form and strips it only for the result line.
    if (auto v = line.Element("nsCommon:Time"))
        time = RemoveAll(*v, ":");
}

namespace {

// A list's entry as the device writes it: the text cut behind its list tag, or "0" / "9" for a
// median or average and the place after an average; nullopt when it is none or no number. Tables
// grow: an entry past what is written is kept and passes over.
std::optional<int> Slot(const std::optional<std::string>& entry)
{
    if (!entry)
        return std::nullopt;
    const int n = ListNumber(*entry);
    if (n < 0)
        return std::nullopt;
    return n;
}

// The file's lines searched for the device's tags, each line in the device's order: every rule
// is tried on every line, a later value replacing an earlier one. A value of a table goes to the
// current eye (none before the first eye tag: the value is dropped) under the current entry; an
// entry that names no place (none met yet, not a number) makes the file no file of the device.
class LineReader {
public:
    LineReader(JoiaExam& exam, const JoiaRules& rules) : exam_(exam), rules_(rules) {}

    void Line(const TagLine& line)
    {
        exam_.head.Line(line);
        // The type is the last one met, whereas refKm stays set once a REF or KM part was seen. A
        // file that ends with TM therefore still counts as holding refraction or keratometry.
        if (auto type = line.Fixed("Measure type=", 4)) {
            exam_.measureType = *type;
            if (*type == "REF" || *type == "KM")
                exam_.refKm = true;
        }
        // The eye comes before the tables, so a value on the same line as an eye tag already goes
        // to that eye.
        Eye(line);
        Refraction(line);
        Keratometry(line);
        Tonometry(line);
        if (rules_.pachyLists)
            Pachymetry(line);
    }

private:
    void Eye(const TagLine& line)
    {
        // The order matters: right and left alternate, and the parity of the index chooses the
        // eye. The first tag found on a line decides.
        static constexpr const char* kEyes[] = {"<nsREF:R>", "<nsREF:L>", "<nsKM:R>", "<nsKM:L>",
                                                "<nsTM:R>",  "<nsTM:L>",  "<PachyR>", "<PachyL>"};
        for (std::size_t n = 0; n < std::size(kEyes); ++n)
            if (line.Has(kEyes[n])) {
                eye_ = n % 2 == 0 ? &exam_.right : &exam_.left;
                return;
            }
    }

    // The place of a value of a table; nullopt (dropped) without a current eye.
    std::optional<int> Place(const std::string& value) const
    {
        // The eye is tested before the entry. A value ahead of the first eye tag is dropped even
        // if its entry is unusable, whereas with an eye set such an entry refuses the whole file.
        if (!eye_)
            return std::nullopt;
        const std::optional<int> slot = Slot(entry_);
        if (!slot)
            throw NotTheFormat("リスト番号が表にない測定値: " + entry_.value_or(std::string()) + " " + value);
        return slot;
    }

    // A list entry: the 3 characters behind the list tag, quotation marks removed; its number is
    // the count of the current eye's list.
    void List(const TagLine& line, std::string_view tag, int JoiaEye::*count)
    {
        // The count is the last list number met, not a tally: entries 1, 2 and 5 give 5. Text that
        // is no number still becomes the current entry, so that Place refuses a value filed under
        // it.
        if (auto no = line.Fixed(tag, 3)) {
            entry_ = *no;
            const int n = ListNumber(*no);
            if (eye_ && n >= 0)
                eye_->*count = n;
        }
    }

    void Refraction(const TagLine& line)
    {
        if (auto v = line.Value("<nsREF:VD unit=", "</nsREF:VD>", 5))
            exam_.vd = *v;
        List(line, "<nsREF:List No=", &JoiaEye::refCount);
        if (line.Has("<nsREF:Median>"))
            entry_ = "0";
        // The skip lengths fit the quoted unit plus the closing bracket that follow the start
        // text: 4 characters for D, 5 for mm and 6 for deg.
        const struct {
            const char* start;
            const char* close;
            std::size_t skip;
        } kCells[] = {{"<nsREF:Sphere unit=", "</nsREF:Sphere>", 4},
                      {"<nsREF:Cylinder unit=", "</nsREF:Cylinder>", 4},
                      {"<nsREF:Axis unit=", "</nsREF:Axis>", 6},
                      {"<nsREF:SE unit=", "</nsREF:SE>", 4}};
        for (std::size_t col = 0; col < 4; ++col) {
            const std::optional<std::string> v = line.Value(kCells[col].start, kCells[col].close, kCells[col].skip);
            if (!v)
                continue;
            const std::optional<int> at = Place(*v);
            if (!at)
                continue;
            // The qualified name is needed because this method hides the type of the same name.
            // The access also creates the ref entry when just an SE value was read, so ChartSide,
            // which looks for the highest number in kerato and ref, still counts that reading.
            eye::Refraction& r = eye_->ref[*at];
            (col == 0 ? r.sphere : col == 1 ? r.cylinder : col == 2 ? r.axis : eye_->se[*at]) = *v;
        }
        if (auto v = line.Value("<nsREF:Distance unit=", "</nsREF:Distance>", 5))
            exam_.pd = *v;
    }

    void Keratometry(const TagLine& line)
    {
        List(line, "<nsKM:List No=", &JoiaEye::keratoCount);
        if (line.Has("<nsKM:Median>"))
            entry_ = "0";
        // The part lasts over the following lines until another tag changes it. Opening tags are
        // tested first, so a line that closes one part and opens the next ends up in the new one.
        if (line.Has("<nsKM:Average>"))
            part_ = 'A';
        else if (line.Has("<nsKM:Cylinder>"))
            part_ = 'C';
        else if (line.Has("<nsKM:R2>"))
            part_ = '2';
        else if (line.Has("<nsKM:R1>"))
            part_ = '1';
        else if (line.Has("</nsKM:Average>") || line.Has("</nsKM:Cylinder>") || line.Has("</nsKM:R2>") ||
                 line.Has("</nsKM:R1>"))
            part_ = 0;
        const struct {
            const char* start;
            const char* close;
            std::size_t skip;
        } kCells[] = {{"<nsKM:Radius unit=", "</nsKM:Radius>", 5},
                      {"<nsKM:Power unit=", "</nsKM:Power>", 4},
                      {"<nsKM:Axis unit=", "</nsKM:Axis>", 6}};
        for (std::size_t col = 0; col < 3; ++col) {
            const std::optional<std::string> v = line.Value(kCells[col].start, kCells[col].close, kCells[col].skip);
            // The average's values, the cylinder's radius and values outside a part are not kept.
            if (!v || part_ == 0 || part_ == 'A' || (part_ == 'C' && col == 0))
                continue;
            // Values of parts that are not kept never get here, so an unusable entry number in
            // front of them does not refuse the file.
            const std::optional<int> at = Place(*v);
            if (!at)
                continue;
            Kerato& k = eye_->kerato[*at];
            std::string* const r1[] = {&k.r1Radius, &k.r1Power, &k.r1Axis};
            std::string* const r2[] = {&k.r2Radius, &k.r2Power, &k.r2Axis};
            // The null place stands for the cylinder's radius, which the condition above has
            // already skipped; loosening that condition would write through a null pointer.
            std::string* const cyl[] = {nullptr, &k.cylPower, &k.cylAxis};
            *(part_ == '1' ? r1 : part_ == '2' ? r2 : cyl)[col] = *v;
        }
    }

    void Tonometry(const TagLine& line)
    {
        // Both blocks use the same pressure tag, so the block last opened decides whether a value
        // goes into the table of readings or becomes the corrected pressure.
        if (line.Has("<nsTM:TM>"))
            block_ = 'G';
        else if (line.Has("<nsTM:CorrectedIOP>"))
            block_ = 'H';
        if (block_ == 'G') {
            if (auto no = line.Fixed("<nsTM:List No=", 3)) {
                entry_ = *no;
                exam_.tonometry = true;
            }
            if (line.Has("<nsTM:Average>"))
                entry_ = "0";
            // Behind the average the entry moves to 9, outside the entries 0 to 3 that Joined
            // prints, so a later stray pressure cannot overwrite the average.
            if (line.Has("</nsTM:Average>"))
                entry_ = "9";
            if (line.Has("<nsTM:IOP_mmHg unit=")) {
                if (auto v = Cleaned(line, "<nsTM:IOP_mmHg unit=mmHg>", "</nsTM:IOP_mmHg>"))
                    if (const std::optional<int> at = Place(*v))
                        eye_->iop[*at] = *v;
            }
        } else if (block_ == 'H') {
            if (line.Has("<nsTM:IOP_mmHg unit=")) {
                // The flag is set by the tag alone. With an unusable value the pressure items are
                // still written, with empty contents.
                exam_.tonometry = true;
                if (auto v = Cleaned(line, "<nsTM:IOP_mmHg unit=mmHg>", "</nsTM:IOP_mmHg>"); v && eye_)
                    eye_->correctedIop = *v;
            }
            // The MR-6000's corneal thickness beside the corrected pressure.
            if (rules_.cctInCorrected && line.Has("<nsTM:CCT unit=")) {
                exam_.pachymetry = true;
                // Filed as entry 0, the place of an average, so that Joined prints a lone 0.550 as
                // "0.550///".
                if (auto v = Cleaned(line, "<nsTM:CCT unit=mm>", "</nsTM:CCT>"); v && eye_)
                    eye_->pachy[0] = *v;
            }
        }
    }

    void Pachymetry(const TagLine& line)
    {
        if (auto no = line.Fixed("<PachyList No =", 3)) {
            entry_ = *no;
            exam_.pachymetry = true;
        }
        if (line.Has("<PachyAverage>"))
            entry_ = "0";
        if (line.Has("</PachyAverage>"))
            entry_ = "9";
        if (line.Has("<CCT_mm>")) {
            if (auto v = Cleaned(line, "<CCT_mm>", "</CCT_mm>"))
                if (const std::optional<int> at = Place(*v))
                    eye_->pachy[*at] = *v;
        }
    }

    // A value cut from the line without its quotation marks and TABs.
    static std::optional<std::string> Cleaned(const TagLine& line, std::string_view start, std::string_view close)
    {
        // Without the quotation marks the unit is part of the start text itself, so a value given
        // in another unit is not taken. The other rules go on searching the line as it was.
        const std::string cleaned = Unquoted(line.Text());
        return TagLine(cleaned).Value(start, close);
    }

    JoiaExam& exam_;
    const JoiaRules& rules_;
    // Points into exam_ and owns nothing; null until the first eye tag.
    JoiaEye* eye_ = nullptr;
    std::optional<std::string> entry_; // the current entry as cut; none before the first list
    char part_ = 0;                    // keratometry part: '1', '2', 'A', 'C' or none
    char block_ = 0;                   // tonometry block: 'G' pressures, 'H' corrected; none yet
};

} // namespace

namespace {

// The 24 per-eye items: name, unit, eye and the column of the keratometry (0-7) or refraction
// (8 sphere, 9 cylinder, 10 axis, 11 SE) reading.
struct EyeItem {
    const char* name;
    const char* unit;
    bool right;
    int column;
};

// The position of a row fixes its item codes: row k is written as 10 * (k + 1) and its single
// measurements from 400 + 10 * k on. REF_R_SPH, at k = 16, is item 170 and has 560 to 569. Moving
// or inserting a row renumbers those behind it.
constexpr std::array<EyeItem, 24> kEyeItems{{
    {"KRT_R_R1", "mm", true, 0},   {"KRT_R_D1", "D", true, 1},    {"KRT_R_A1", "deg", true, 2},
    {"KRT_R_R2", "mm", true, 3},   {"KRT_R_D2", "D", true, 4},    {"KRT_R_A2", "deg", true, 5},
    {"KRT_R_CYL", "D", true, 6},   {"KRT_R_AXIS", "deg", true, 7}, {"KRT_L_R1", "mm", false, 0},
    {"KRT_L_D1", "D", false, 1},   {"KRT_L_A1", "deg", false, 2}, {"KRT_L_R2", "mm", false, 3},
    {"KRT_L_D2", "D", false, 4},   {"KRT_L_A2", "deg", false, 5}, {"KRT_L_CYL", "D", false, 6},
    {"KRT_L_AXIS", "deg", false, 7}, {"REF_R_SPH", "D", true, 8},  {"REF_R_CYL", "D", true, 9},
    {"REF_R_AXIS", "deg", true, 10}, {"REF_R_SE", "D", true, 11}, {"REF_L_SPH", "D", false, 8},
    {"REF_L_CYL", "D", false, 9},  {"REF_L_AXIS", "deg", false, 10}, {"REF_L_SE", "D", false, 11},
}};

// Each item has ten codes for its single measurements; an eleventh reading would take the first
// code of the next item.
constexpr int kGroups = 10; // readings the side file and the single-measurement rows hold

template <typename T>
const T& At(const std::map<int, T>& table, int entry)
{
    // A missing entry reads as one shared empty value and is not added to the table, as the map's
    // own index operator would do. The result refers into the table, so the table must outlive it.
    static const T empty{};
    auto it = table.find(entry);
    return it == table.end() ? empty : it->second;
}

std::string Cell(const JoiaEye& eye, int column, int entry)
{
    if (column < 8) {
        const Kerato& k = At(eye.kerato, entry);
        const std::string* cells[] = {&k.r1Radius, &k.r1Power, &k.r1Axis, &k.r2Radius,
                                      &k.r2Power,  &k.r2Axis,  &k.cylPower, &k.cylAxis};
        return *cells[column];
    }
    const Refraction& r = At(eye.ref, entry);
    switch (column) {
    case 8: return r.sphere;
    case 9: return r.cylinder;
    case 10: return r.axis;
    default: return At(eye.se, entry);
    }
}

// Entries 0 to 3 joined by "/", empty ones included ("15.0/14/16/15", "///").
std::string Joined(const std::map<int, std::string>& table)
{
    return At(table, 0) + "/" + At(table, 1) + "/" + At(table, 2) + "/" + At(table, 3);
}

std::string Code3(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

void Item(ParseRun& run, int number, const std::string& name, const char* unit, const std::string& value,
          const std::string& kikiName)
{
    run.line.KensaCd = run.Code() + Code3(number);
    run.line.KensaName = name;
    run.line.Tani = unit;
    run.line.KensaDt = FullWidthSigns(value);
    run.WriteItem(kikiName);
}

EyeChartSide ChartSide(const JoiaEye& eye, int& leftOut)
{
    EyeChartSide side;
    side.kerato = At(eye.kerato, 0);
    side.ref = At(eye.ref, 0);
    side.se = At(eye.se, 0);
    // The map is sorted, so its last key is the highest reading. Both lists run to the higher of
    // the two, with empty places for gaps: keratometry up to 3 and refraction up to 5 give five
    // readings each, and equal positions mean the same reading.
    const int last = std::max(eye.kerato.empty() ? 0 : eye.kerato.rbegin()->first,
                              eye.ref.empty() ? 0 : eye.ref.rbegin()->first);
    for (int n = 1; n <= std::min(last, kGroups); ++n) {
        side.keratoReadings.push_back(At(eye.kerato, n));
        side.refReadings.push_back(At(eye.ref, n));
    }
    for (const auto& [entry, k] : eye.kerato)
        leftOut += entry > kGroups ? 1 : 0;
    for (const auto& [entry, r] : eye.ref)
        leftOut += entry > kGroups ? 1 : 0;
    return side;
}

// The single measurements of items first..last, each with the count of its own eye.
int Rows(ParseRun& run, const JoiaExam& exam, int first, int last)
{
    int leftOut = 0;
    for (int k = first; k <= last; ++k) {
        const EyeItem& item = kEyeItems[static_cast<std::size_t>(k)];
        const JoiaEye& eye = item.right ? exam.right : exam.left;
        const int count = item.column < 8 ? eye.keratoCount : eye.refCount;
        // Runs to the count, not over the entries present, so a gap in the list gives a row with
        // an empty value. A count of 12 writes ten rows and adds 2 to the number left out.
        for (int n = 1; n <= std::min(count, kGroups); ++n)
            Item(run, 400 + 10 * k + (n - 1), std::string(item.name) + "_" + std::to_string(n), item.unit,
                 Cell(eye, item.column, n), run.Name());
        leftOut += std::max(count - kGroups, 0);
    }
    return leftOut;
}

std::string CodePlusOne(const std::string& code)
{
    if (!IsDigits(code) || code.empty())
        return code;
    // At least four digits are kept: "2210" gives "2211" and "0009" gives "0010". A code that is
    // not all digits comes back unchanged.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", std::stoi(code) + 1);
    return buf;
}

} // namespace

// Returns false only when the side file could not be written. An unknown model or type still
// returns true, with a result file holding one error line, so the input goes over and is not tried
// again.
bool WriteJoia(ParseRun& run, const JoiaExam& exam, const JoiaRules& rules)
{
    run.Defaults();
    run.line.Kaisya = "HVE";
    run.line.KensaYmd = RemoveAll(RemoveAll(exam.head.date, "-"), "/");
    run.line.KensaHm = exam.head.time;
    EyePatient(run, exam.head.patientId ? &*exam.head.patientId : nullptr);
    if (!rules.modelAccepted(exam.head.model)) {
        run.OpenResultFile();
        run.WriteErrorLine("検査機器不明。kiki=" + exam.head.model);
        return true;
    }
    if (exam.measureType != "REF" && exam.measureType != "KM" && exam.measureType != "TM") {
        run.OpenResultFile();
        run.WriteErrorLine("検査種別タグエラー。Type=" + exam.measureType);
        return true;
    }
    int leftOut = 0;
    if (!rules.mainOnlyForRefKm || exam.refKm) {
        EyeChart chart;
        chart.date = exam.head.date;
        chart.right = ChartSide(exam.right, leftOut);
        chart.left = ChartSide(exam.left, leftOut);
        chart.pd = exam.pd;
        chart.vd = exam.vd;
        // Written before a result file is opened, so a failure here leaves no half-filled result
        // behind, and the items below can name the file.
        const std::optional<std::filesystem::path> side = WriteEyeSideFile(run, chart);
        if (!side)
            return false; // reported; the input waits for the next tick
        run.OpenResultFile();
        run.line.GazouFile = side->string();
        // Entry 0 is the median, or the average, of each table; the single readings follow below
        // when the settings ask for them.
        for (std::size_t k = 0; k < kEyeItems.size(); ++k) {
            const EyeItem& item = kEyeItems[k];
            Item(run, 10 * static_cast<int>(k + 1), item.name, item.unit,
                 Cell(item.right ? exam.right : exam.left, item.column, 0), run.Name());
        }
        Item(run, 250, "PD", "mm", exam.pd, run.Name());
        if (run.Ctx().settings.meisaiOut == "1") {
            leftOut += Rows(run, exam, 0, 15);
            leftOut += Rows(run, exam, 16, 23);
        }
    } else {
        run.OpenResultFile(); // no refraction or keratometry: an empty file, removed at hand-over
    }
    if (exam.tonometry || exam.pachymetry) {
        // Pressures and corneal thickness go into a second result file under the next device code.
        // The side file's path is cleared because it belongs to the refraction and keratometry
        // lines.
        run.OpenResultFile();
        run.line.GazouFile.clear();
        run.line.KensaKikiCd = CodePlusOne(run.Code());
        if (exam.tonometry) {
            Item(run, 260, "RT", "mmHg", Joined(exam.right.iop), run.CrpName());
            Item(run, 270, "LT", "mmHg", Joined(exam.left.iop), run.CrpName());
            Item(run, 280, "補正RT", "mmHg", exam.right.correctedIop, run.CrpName());
            Item(run, 290, "補正LT", "mmHg", exam.left.correctedIop, run.CrpName());
        }
        if (exam.pachymetry) {
            Item(run, 300, "PachyR", "mm", Joined(exam.right.pachy), run.CrpName());
            Item(run, 310, "PachyL", "mm", Joined(exam.left.pachy), run.CrpName());
        }
    }
    if (leftOut > 0)
        run.LogTexts("読取値が表を超えたため" + std::to_string(leftOut) + "件を出力しません -- " + run.Ctx().Tail(),
                     "読取値が表を超えたため" + std::to_string(leftOut) + "件を出力しません -- " + run.Ctx().Tail());
    return true;
}

// Collects the whole file before anything is written, so a NotTheFormat from the middle of it
// leaves no partial result.
JoiaExam ReadJoia(const std::string& bytes, const JoiaRules& rules)
{
    JoiaExam exam;
    LineReader reader(exam, rules);
    ForEachTagLine(DecodeTagText(bytes), [&](const TagLine& line) { reader.Line(line); });
    return exam;
}

namespace {

// Matches by the beginning of the model name, case included; a model of another family gets the
// error line in WriteJoia.
bool Family2210(const std::string& model)
{
    if (model.rfind("TONOREF", 0) == 0)
        return true;
    for (const char* prefix : {"ARK-", "TRK-", "TL-7", "OPD-", "Hand"})
        if (model.rfind(prefix, 0) == 0)
            return true;
    return false;
}

bool FamilyMR(const std::string& model) { return model.rfind("MR-", 0) == 0; }

void ImportJoia(ParseRun& run, const JoiaRules& rules)
{
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    // The reference captures are sound because ImportEyeFiles uses the callback during this call;
    // the rules, a temporary of the caller, last that long as well.
    ImportEyeFiles(run, [&](std::string&& bytes) { return WriteJoia(run, ReadJoia(bytes, rules), rules); },
                   *rules.detail);
}

} // namespace

// The braces fill JoiaRules by position, so a member added or moved there changes the meaning of
// this line and of the one for the MR-6000.
void KensaDataEdit2210(ParseRun& run) { ImportJoia(run, {Family2210, false, &kXmlDetail, true, false}); }

void MR6000Edit(ParseRun& run) { ImportJoia(run, {FamilyMR, true, &kNoDetail, false, true}); }

} // namespace qz::parsers::eye
