// Immuno Reader results through a data system (2980): a ".csv" data file and a ".ctrl" control file
// of the same name per measurement; the data file is read once its control file is there. Every
// non-empty line is one measurement with up to two tests and one result file.
#include "capture/common/CaptureLog.h"
#include "base/foundation/Files.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

namespace qz::parsers::rapidtest {

namespace {

constexpr const char* kTests[] = {"FLUA", "FLUB", "ADENO", "MYCO", "RSV", "STREPA"};
constexpr urine::TextRow kJudgements[] = {{"0", "未判定"}, {"1", "陰性"}, {"2", "陽性"}, {"3", "判定不能"}};

// The data file beside a control file: its name with ".csv" in any case; empty when there is none.
std::filesystem::path DataFileOf(const std::filesystem::path& control)
{
    const std::string wanted = AsciiLower(control.stem().string() + ".csv");
    std::error_code ec;
    for (const std::filesystem::directory_entry& e : WalkFolder(control.parent_path(), ec))
        if (AsciiLower(e.path().filename().string()) == wanted && WalkEntryOf(e) == WalkEntry::File)
            return e.path();
    return {};
}

void WriteTest(ParseRun& run, const std::string& name, const std::string& result)
{
    run.line.KensaCd = name;
    run.line.KensaName = name;
    for (std::size_t row = 0; row < std::size(kTests); ++row)
        if (Upper(name) == kTests[row]) {
            run.line.KensaCd = run.Code() + FormatNumber(std::to_string((row + 1) * 10), "000");
            run.line.KensaName = kTests[row];
            break;
        }
    const std::string value = Trim(urine::MapText(result, kJudgements));
    run.line.KensaDt = FullWidthSigns(IsNumber(value) ? FormatKeepDecimals(value) : value);
    run.WriteItem();
}

// One measurement line; every line stands on its own (tests and results of the line before are
// not carried over).
void Measurement(ParseRun& run, const std::string& text)
{
    const urine::CsvFields f(text);
    run.OpenResultFile();
    if (f.Has(1))
        run.line.KensaYmd = RemoveAll(RemoveAll(Trim(f[1]), "/"), "-");
    if (f.Has(2))
        run.line.KensaHm = RemoveAll(Trim(f[2]), ":");
    if (f.Has(4))
        run.SetPatientId(RemoveAll(Trim(f[4]), "_"));
    if (f.Has(12) && Trim(f[12]) != "000") {
        run.WriteErrorLine("判定エラー。" + Trim(f[12]));
        return;
    }
    auto testName = [&](std::size_t n) { return RemoveAll(RemoveAll(Trim(f[n]), "_"), " "); };
    if (!testName(14).empty())
        WriteTest(run, testName(14), Trim(f[13]));
    if (!testName(16).empty())
        WriteTest(run, testName(16), Trim(f[15]));
}

} // namespace

void ImmunoReader_LANEdit(ParseRun& run)
{
    // A link folder that is not there is looked for again at the next tick, without a word.
    ImportCycle cycle(run, "*.ctrl", ImportCycle::Walk::FolderOnly, ImportCycle::kSilent,
                      ImportCycle::EmptyInput::Marker);
    int number = 0;
    for (const std::filesystem::path& control : cycle.Ready()) {
        ++number;
        const std::filesystem::path data = DataFileOf(control);
        if (data.empty())
            continue; // the control file waits for its data file
        std::vector<std::string> lines;
        if (!TakeInput(run, cycle, data, number, "csv", lines, true))
            continue;
        run.Defaults();
        run.line.KensaYmd.clear();
        run.line.KensaHm.clear();
        run.line.Kaisya = "HVE";
        // A line that gave no test (one cut short, a line of another file) is kept raw and said, not
        // gone with its data file without a word.
        UntakenRecords untaken(run);
        for (std::size_t n = 0; n < lines.size(); ++n)
            if (!lines[n].empty())
                untaken.Read(n + 1, lines[n], [&] { Measurement(run, lines[n]); });
        untaken.Keep("行");
        // The data file goes once its results are handed over, its control file after it, by the
        // hand-over's own step (a restart finishes it).
        cycle.RemoveWith(control);
        cycle.HandOverAndRemove(data, EmptyFile::Delete);
    }
}

} // namespace qz::parsers::rapidtest
