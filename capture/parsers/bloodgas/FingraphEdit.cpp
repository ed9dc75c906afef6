// Fingraph electrolyte meter (1570): CSV files in the link folder that the meter keeps and grows.
// Each measurement line is taken once: the first four fields of every line taken are kept in the
// history file QZ_OPTION1570.DAT, and a line goes into it only once its result file is handed over.
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/BloodGasParsers.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "base/foundation/TextCodec.h"

#include <cctype>
#include <cstdio>

namespace qz::parsers::bloodgas {

namespace {

struct Item {
    const char* code;
    const char* name;
    std::size_t field; // value; unit and flag follow
};
constexpr Item kItems[] = {{"1570010", "Na", 6}, {"1570020", "K", 9}};

std::string Value(const std::string& field) { return RemoveAll(Trim(field), "\""); }

// "9:05" and "09:05" are the same time.
std::string Time(const std::string& hm)
{
    std::string t = RemoveAll(hm, ":");
    if (t.size() == 3 && IsDigits(t))
        t.insert(0, 1, '0');
    return t + "00";
}

void TakeLine(ParseRun& run, const std::vector<std::string>& f)
{
    run.OpenResultFile();
    run.line.KensaYmd = RemoveAll(RemoveAll(Value(f[0]), "-"), "/");
    run.line.KensaHm = Time(Value(f[1]));
    const std::string sample = Value(f[2]);
    run.line.KentaiNo = IsNumber(sample) ? SampleNo6(sample) : sample;
    run.SetPatientId(Value(f[3]));
    for (const Item& item : kItems) {
        if (f.size() < item.field)
            break;
        const std::string value = Value(f[item.field - 1]);
        if (value.empty())
            continue;
        run.line.KensaCd = item.code;
        run.line.KensaName = item.name;
        run.line.Tani = f.size() > item.field ? Value(f[item.field]) : std::string();
        run.line.IjyoFlg =
            f.size() > item.field + 1 ? RemoveAll(RemoveAll(Value(f[item.field + 1]), "["), "]") : std::string();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
        run.WriteItem();
    }
}

// The first four fields of a line, each trimmed, quotes kept, as the history keeps them: read from
// the line's bytes, so that a line holding a byte that is not Shift_JIS beyond them is known too
// ("," is never part of a two-byte character). nullopt when one of them is no Shift_JIS text.
std::optional<capture::OptionHistory1570::Key> KeyOf(const std::string& raw)
{
    std::vector<std::string> f = Split(raw, ',');
    f.resize(std::max<std::size_t>(f.size(), 4));
    capture::OptionHistory1570::Key key;
    for (std::size_t k = 0; k < key.size(); ++k) {
        CheckedText text = DecodeCp932(f[k]);
        if (!text.ok())
            return std::nullopt;
        key[k] = Trim(text.text);
    }
    return key;
}

} // namespace

void FingraphEdit(ParseRun& run)
{
    // A link folder that is not there ends the poll without a word.
    // The meter's file stays and grows: one of no bytes is a file not yet written to, not set aside,
    // and it is never moved from its name, which the meter appends to.
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly, ImportCycle::kSilent,
                      ImportCycle::EmptyInput::Growing);
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    capture::OptionHistory1570& history = run.Ctx().Tables().history1570;
    // A hand-over that a kill or a failure left over was finished above: its line is in the file.
    history.Refresh();
    capture::LogRefusedLines(run.Ctx(), history.Table());
    int n = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        ++n;
        // The meter's file stays where it is and grows: it is read line by line, each line checked
        // on its own, never set aside whole.
        const std::optional<std::string> bytes = cycle.Read(file);
        if (!bytes)
            continue;
        const std::string stamp = run.Ctx().Now().Stamp();
        char number[16];
        std::snprintf(number, sizeof number, "%04d", n);
        // The file is read only once it is stable: a last line without its line end is a whole line.
        const std::vector<std::string> lines = capture::SplitTableLines(*bytes);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& raw = lines[i];
            if (i == 0 && (raw.empty() || !std::isdigit(static_cast<unsigned char>(raw[0]))))
                continue; // the header
            const std::optional<capture::OptionHistory1570::Key> key = KeyOf(raw);
            if (key ? history.Contains(*key) : !history.FirstRefusal(raw))
                continue;
            capture::DataSaveFile(run.Ctx(), cycle.OnDisk(file), 1570, stamp, number, "csv");
            if (Split(raw, ',').front().find('/') == std::string::npos)
                continue; // no measurement (yet): looked at again at the next poll
            // A line without a key of text cannot be recorded: it is refused once while the program runs.
            const std::optional<capture::OptionHistory1570::Planned> record =
                key ? history.PlanAppend(*key) : std::optional(capture::OptionHistory1570::Planned{});
            if (!record) {
                capture::ReportFailure(run.Ctx(), "ファイルを確認できないため次回に延期 " + history.File().string());
                break;
            }
            CheckedText text = DecodeCp932(raw);
            if (text.ok()) {
                std::vector<std::string> f = Split(text.text, ',');
                f.resize(std::max<std::size_t>(f.size(), 4));
                TakeLine(run, f);
                // Registered once its results are bound to go over, before their closing lines.
                cycle.SayWhenHandedOver([&] { RegisteredLog(run); });
            } else {
                // Refused alone: kept raw with an error line; the lines beside it go over.
                run.OpenResultFile();
                run.MalformedBytes(raw, std::to_string(i + 1) + "行目 文字コード不正: " + text.error);
            }
            // The line is recorded as taken once its results lie in the hand-over folder, in the
            // one hand-over note, so that a kill at any point neither loses the line nor hands it
            // over twice. A hand-over not finished is finished at a later tick, before the file is
            // read again.
            if (!cycle.HandOverAndRecord(file, {history.File(), record->bytes, record->at}, EmptyFile::Delete))
                break;
            if (key)
                history.Took(*key);
        }
    }
}

} // namespace qz::parsers::bloodgas
