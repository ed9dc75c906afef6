// SP-310 spirometer (0310): a control block lists the reception's blocks; an examination header,
// four measurement tables of three blocks each and the VC, FVC and MVV curves follow it. The
// blocks are handled in the order of their numbers.
#include "capture/parsers/spirometer/SpirometerParsers.h"

#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "capture/parsers/spirometer/SpiroWords.h"

#include <array>
#include <cstdio>
#include <span>

namespace qz::parsers::spirometer {

namespace fs = std::filesystem;

namespace {

// HeaderBlock reads each unit and the race as a one-character code and looks its text up in these
// tables; the texts go to the report, not to the result lines.
constexpr CodeText kHeightUnits[] = {{1, "cm"}, {2, "ins"}};
constexpr CodeText kWeightUnits[] = {{1, "kg"}, {2, "lbs"}};
constexpr CodeText kTempUnits[] = {{1, "C"}, {2, "F"}};
constexpr CodeText kPressureUnits[] = {{1, "Torr"}};
constexpr CodeText kRace[] = {{1, "白人"}, {2, "黒人"}, {3, "ラテンアメリカ"}, {4, "東洋人"}, {5, "その他"}};
constexpr CodeTable kHeightUnitTable{kHeightUnits, "", ""};
constexpr CodeTable kWeightUnitTable{kWeightUnits, "", ""};
constexpr CodeTable kTempUnitTable{kTempUnits, "", ""};
constexpr CodeTable kPressureUnitTable{kPressureUnits, "", ""};
constexpr CodeTable kRaceTable{kRace, "", ""};

struct Row {
    std::string_view name, unit;
};
// Row order is the layout of the blocks: row k is read from the k-th six-character place, and
// kItems names rows by the same zero-based index. A row put in the middle would shift the values
// after it and the items that point at them.
constexpr Row kVcRows[] = {{"VC", "L"}, {"ERV", "L"}, {"IRV", "L"}, {"IC", "L"}, {"TV", "L"},
                           {"FRC", "L"}, {"RV", "L"}, {"TLC", "L"}, {"RV/TLC", "%"}};
constexpr Row kFvcRows[] = {{"FVC", "L"},        {"FEV0.5", "L"},      {"FEV1", "L"},        {"FEV2.0", "L"},
                            {"FEV3.0", "L"},     {"MEFR", "L/sec"},    {"MMEF", "L/sec"},    {"FEF75-85%", "%"},
                            {"EX Time", "sec"},  {"Vext", "L"},        {"FIVC", "L"},        {"FIV0.5", "L"},
                            {"FIV1.0", "L"},     {"FIV3.0", "L"},      {"FIF0.2-1.2", "%"},  {"FIF25-75%", "%"},
                            {"FIF75-85%", "%"},  {"FEV1%G", "%"},      {"FEV1%T", "%"}};
constexpr Row kFlowRows[] = {{"PEFR", "L/sec"},          {"V75", "L/sec"},          {"V50", "L/sec"},
                             {"V25", "L/sec"},           {"V10", "L/sec"},          {"PIF", "L/sec"},
                             {"IV75", "L/sec"},          {"IV50", "L/sec"},         {"IV25", "L/sec"},
                             {"MTC75-50(MTC1)", "1/s"},  {"MTC50-25(MTC2)", "1/s"}, {"MTC25-RV(MTC3)", "1/s"},
                             {"MTCR", ""},               {"MTCA", ""},              {"OI", ""}};
constexpr Row kMvvRows[] = {{"MVV", "L/vur"}, {"BSA", "m2"}, {"TV", "L"}, {"RR", "1/vur"}};

// One table arrives as three blocks numbered from `number` on: 200, 201 and 202 for the first
// group.
struct Group {
    int number;
    std::span<const Row> rows;
    std::size_t read;  // rows filled from the blocks
};
// Group 210 has 19 rows but reads 17: its last two, FEV1%G and FEV1%T, are worked out in
// TableGroup. `read` must not exceed the number of rows, as TableGroup sizes its columns by the
// rows.
constexpr Group kGroups[] = {{200, kVcRows, 9}, {210, kFvcRows, 17}, {220, kFlowRows, 15}, {230, kMvvRows, 4}};

// Result items: group, row, column (0 first value, 1 predicted value, 2 percent).
struct Sp310Item {
    int group;
    std::size_t row;
    int column;
    std::string_view name, code, unit;
};
// {210, 2, 2} is row 2 of kFvcRows, FEV1, in the percent column: the measured value as a
// percentage of the predicted one. Row 17 is the computed FEV1%G, so its first value is already a
// percentage.
constexpr Sp310Item kItems[] = {
    {200, 0, 0, "VC", "0310010", "L"},      {200, 0, 1, "Pred.VC", "0310020", "L"},
    {200, 0, 2, "%VC", "0310030", "%"},     {210, 0, 0, "FVC", "0310040", "L"},
    {210, 2, 0, "FEV1.0", "0310050", "L"},  {210, 2, 2, "FEV1.0%", "0310060", "%"},
    {210, 17, 0, "FEV1.0%G", "0310070", "%"},
};

// Curve blocks hold a count and at most two series of 1500 words.
constexpr std::size_t kMaxCurveBytes = 65536;
// Caps the points taken from the FVC block. With i up to 1499 the flow words start at 11 to 3009
// and the volume words at 3011; a larger count would run the flow into the volume series.
constexpr unsigned kFvcWords = 1500;

// State shared by the block handlers of one reception. `run` and `side` are references to objects
// SP310Edit holds, so it must not outlive that call.
struct Reception {
    ParseRun& run;
    fs::path folder;
    std::string stamp;
    SideFile& side;
    std::string vc;  // the VC of this reception's VC table, for FEV1%T
};

// Pads the number to four digits: 200 with "txt" gives "c310_0200.txt".
std::string BlockName(int number, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "c310_%04d.%s", number, extension);
    return name;
}

// The last line of a text block, its raw copy saved; nullopt when the block is missing.
std::optional<std::string> TextBlock(Reception& r, int number)
{
    const fs::path file = r.folder / BlockName(number, "txt");
    std::optional<std::string> line = LastLine(file);
    if (line) {
        char name[8];
        std::snprintf(name, sizeof name, "%04d", number);
        capture::DataSaveFile(r.run.Ctx(), file, 310, r.stamp, name, "txt");
    }
    return line;
}

// a as a percentage of b, to two decimals: 3 and 4 give 75. Empty when either is no number or b is
// zero, so that a missing predicted value leaves a blank instead of a division by zero.
std::string Ratio(const std::string& a, const std::string& b)
{
    if (!IsNumber(a) || !IsNumber(b) || Val(b) == 0)
        return {};
    return NumberText(RoundOff(Val(a) / Val(b) * 100, 2));
}

// Cuts the header line at fixed columns. It sets the patient, date and time that later result
// lines carry; block 100 comes before the tables because SP310Edit goes through the numbers in
// rising order.
void HeaderBlock(Reception& r)
{
    const std::optional<std::string> line = TextBlock(r, 100);
    if (!line)
        return;
    ParseRun& run = r.run;
    const Columns c(*line);
    const auto at = [&](std::size_t col, std::size_t width) { return Trim(c.Mid(col, width)); };
    // Year, month and day are cut separately and the characters between them skipped. The report
    // keeps the slashes; the result line takes the same date without them.
    const std::string date = c.Mid(4, 4) + "/" + FormatNumber(c.Mid(9, 2), "00") + "/" + FormatNumber(c.Mid(12, 2), "00");
    const std::string time = at(14, 10);
    run.SetPatientId(at(24, 12));
    run.line.KensaYmd = RemoveAll(date, "/");
    // The format pads to six digits, so a time of "9:05:30" becomes "090530".
    run.line.KensaHm = FormatNumber(RemoveAll(time, ":"), "000000");
    const auto code = [&](std::size_t col, const CodeTable& table) { return CodeTextOf(table, c.Mid(col, 1)); };
    SideFile& s = r.side;
    s.Fields({"MACHINE", "SP-310", ""});
    // Taken from the result line, not from the block, so that report and results name the same
    // patient. SetPatientId has to run before this.
    s.Fields({"IDNO.", run.line.KanjyaId, ""});
    s.Fields({"DATE", date, "YYYY-MM-DD"});
    s.Fields({"TIME", time, "HH:MM:SS"});
    s.Fields({"GENDER", code(51, kGenderCodes), ""});
    s.Fields({"AGE", at(36, 3), ""});
    s.Fields({"HEIGHT", at(39, 5), code(44, kHeightUnitTable)});
    s.Fields({"WEIGHT", at(45, 5), code(50, kWeightUnitTable)});
    s.Fields({"TEMP.", at(52, 4), code(56, kTempUnitTable)});
    s.Fields({"B.P.", at(57, 5), code(62, kPressureUnitTable)});
    s.Fields({"HUMIDITY", at(63, 4), "%"});
    s.Fields({"RACE", code(70, kRaceTable), ""});
}

// Reads the group's three blocks into columns, fills in the computed rows, then writes one report
// line per row and the result items that belong to it. A missing block leaves its column blank;
// the rows are written all the same.
void TableGroup(Reception& r, const Group& g)
{
    ParseRun& run = r.run;
    const std::size_t rows = g.rows.size();
    std::vector<std::string> first(rows), second(rows), pred(rows), percent(rows);
    std::vector<std::string>* columns[] = {&first, &second, &pred};
    for (int b = 0; b < 3; ++b) {
        const std::optional<std::string> line = TextBlock(r, g.number + b);
        if (!line)
            continue;
        const Columns c(*line);
        // Places of six characters from column 4: row 2 is cut at 4 + 12 = 16.
        for (std::size_t row = 0; row < g.read; ++row)
            (*columns[b])[row] = Trim(c.Mid(4 + 6 * row, 6));
        // Kept for group 210, whose FEV1%T divides by it. This relies on block 200 being handled
        // before 210.
        if (g.number == 200 && b == 0 && IsNumber(first[0]))
            r.vc = first[0];
        // Row 17 is FEV1 over this table's own FVC, row 18 is FEV1 over the VC kept from group
        // 200. With FEV1 3, FVC 4 and VC 5 they are 75 and 60.
        if (g.number == 210 && b == 0) {
            first[17] = Ratio(first[2], first[0]);
            if (IsNumber(first[2]))
                first[18] = Ratio(first[2], r.vc);
        }
        // The predicted FEV1%G comes from the predicted FEV1 and FVC. It must stand before the
        // loop below, which takes the row's percentage from it.
        if (g.number == 210 && b == 2)
            pred[17] = Ratio(pred[2], pred[0]);
    }
    for (std::size_t row = 0; row < rows; ++row) {
        percent[row] = Ratio(first[row], pred[row]);
        const Row& name = g.rows[row];
        // BSA has no percentage in the report: its line is one field shorter than the others.
        if (g.number == 230 && name.name == "BSA")
            r.side.Fields({name.name, first[row], pred[row], name.unit});
        else
            r.side.Fields({name.name, first[row], pred[row], percent[row], name.unit});
        // One row can give several items: VC gives its value, predicted value and percentage, FEV1
        // its value and percentage. Rows that kItems does not name go to the report alone.
        for (const Sp310Item& item : kItems) {
            if (item.group != g.number || item.row != row)
                continue;
            const std::string& value = item.column == 0 ? first[row] : item.column == 1 ? pred[row] : percent[row];
            run.line.KensaCd = item.code;
            run.line.KensaName = item.name;
            run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
            run.line.Tani = item.unit;
            run.WriteItem();
        }
    }
}

// Turns a binary block into a curve section of the report: 620 pairs volume with flow, while 600
// and 630 hold one byte per sample, plotted against time.
void CurveBlock(Reception& r, int number)
{
    ParseRun& run = r.run;
    const fs::path file = r.folder / BlockName(number, "dat");
    const WordBlock block = WordBlock::Load(file, kMaxCurveBytes);
    char name[8];
    std::snprintf(name, sizeof name, "%04d", number);
    // A block over kMaxCurveBytes is logged and gets no curve section; the remaining blocks still
    // go on.
    if (block.state() == WordBlock::State::TooLarge) {
        SkipWithLog(run, BlockName(number, "dat") + " サイズ超過", file, r.stamp, name, "dat");
        return;
    }
    if (block.Present())
        capture::DataSaveFile(run.Ctx(), file, 310, r.stamp, name, "dat");
    const unsigned n = block.At(3);
    // The count comes from the block itself and may claim more samples than there are bytes, so a
    // position past the end reads as 0. The cast to unsigned char keeps bytes from 128 up from
    // turning negative.
    const auto byte = [&](std::size_t p) -> unsigned {
        return p < block.ByteCount() ? static_cast<unsigned char>(block.Bytes()[p]) : 0u;
    };
    std::vector<CurvePoint> points;
    if (number == 620) {
        for (unsigned i = 0; i < n && i < kFvcWords; ++i) {
            // A raw volume of 400 gives 400 x 25 / 10000 = 1.00.
            const double volume = RoundOff(block.At(3011 + 2 * std::size_t{i}) * 25.0 / 10000, 2);
            // 2048 is the zero line: a raw 3048 gives 7.00 and 1048 gives -7.00. The subtraction
            // is done in double so that readings under 2048 come out negative.
            const double flow = RoundOff((static_cast<double>(block.At(11 + 2 * std::size_t{i})) - 2048) * 7 / 1000, 2);
            points.push_back({volume, flow});
        }
        r.side.Curve("QZB-FVC-START", points, "QZB-FVC-END");
        return;
    }
    const bool vc = number == 600;
    double t = 0;
    for (unsigned i = 0; i < n; ++i) {
        // A byte of 48 gives 48 / 32 = 1.50.
        points.push_back({t, RoundOff(byte(11 + i) / 32.0, 2), vc ? CurvePoint::kAsSummed : 2, 2});
        // The VC time grows by 0.2 a sample and is left as summed, matching kAsSummed above; the
        // MVV time grows by 0.02 and is rounded at each step, so the error of the sum does not
        // build up.
        t = vc ? t + 0.2 : RoundOff(t + 0.02, 2);
    }
    if (vc)
        r.side.Curve("QZB-VC-START", points, "QZB-VC-END");
    else
        r.side.Curve("QZB-MVV-START", points, "QZB-MVV-END");
}

// Only the first number of a group starts its table. A listed 201 or 202 does nothing here, since
// TableGroup fetches those blocks itself; any other number without a handler is passed over.
void DataBlock(Reception& r, int number)
{
    if (number == 100) {
        HeaderBlock(r);
        return;
    }
    for (const Group& g : kGroups)
        if (g.number == number) {
            TableGroup(r, g);
            return;
        }
    if (number == 600 || number == 620 || number == 630)
        CurveBlock(r, number);
}

// The block numbers of the control block: a count at characters 68 to 71, then places of eight
// characters with the number in the first three.
std::array<bool, 1000> ListedBlocks(const std::string& line)
{
    // A flag per number instead of a list: the caller gets the blocks in rising order, and a
    // number listed twice is handled once.
    std::array<bool, 1000> listed{};
    const Columns c(line);
    const std::string count = c.Mid(68, 4);
    if (!IsNumber(count))
        return listed;
    const double places = Val(count);
    // Place 1 starts at 72, place 2 at 80. The length test ends the loop when the count promises
    // more places than the line has.
    for (std::size_t k = 1; k <= places && 72 + 8 * (k - 1) <= c.Len(); ++k) {
        const std::string place = Trim(c.Mid(72 + 8 * (k - 1), 3));
        // A blank place ends the list, whereas one that is not all digits is just skipped.
        if (place.empty())
            break;
        if (!IsDigits(place))
            continue;
        // The place is at most three digits here, so the conversion cannot overflow.
        const int number = std::stoi(place);
        if (number >= 1 && number <= 999)
            listed[static_cast<std::size_t>(number)] = true;
    }
    return listed;
}

} // namespace

// Reads the control block, runs the listed blocks in rising order, writes the report and then
// hands the results over. Without a control block it returns before an examination is begun.
void SP310Edit(ParseRun& run)
{
    const fs::path folder = BlockFolder(run, "c310");
    if (RefusedUndecodedBlock(run, folder))
        return;
    const fs::path control = folder / "c310_0000.txt";
    const std::optional<std::string> controlLine = LastLine(control);
    if (!controlLine)
        return;
    // One stamp for the whole reception, so that the raw copies of its blocks belong together.
    const std::string stamp = run.Ctx().Now().Stamp();
    capture::DataSaveFile(run.Ctx(), control, 310, stamp, "0000", "txt");
    BeginExamination(run);
    SideFile side(run);
    // Set before any block is handled, because the result lines are written along the way and must
    // already name the report.
    run.line.GazouFile = side.PathText();
    Reception r{run, folder, stamp, side, {}};
    const std::array<bool, 1000> listed = ListedBlocks(*controlLine);
    // 999 would be the finishing step; the reception is finished once, below.
    for (int number = 1; number < 999; ++number)
        if (listed[static_cast<std::size_t>(number)])
            DataBlock(r, number);
    // The report is written before the hand-over, as the result lines point to it. If that fails,
    // the results are not handed over here.
    if (!side.WriteOrKeep())
        return;
    run.HandOver(EmptyFile::HandOver);
    // A listed 999 runs the finishing step once more: there is nothing left to move, and only the
    // completion line is said again.
    if (listed[999])
        run.ClosingLine();
}

} // namespace qz::parsers::spirometer
