// Xprecia Stride INR meter (2280): CSV files its data software leaves in the link folder, a header
// line and then one measurement per line; each measurement goes over in a result file of its own.
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/coagulation/CoagulationParsers.h"
#include "base/foundation/Dates.h"

namespace qz::parsers::coagulation {

namespace {

// One measurement line, its quotes removed, cut at "," (at least the seven fields read).
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f = Split(RemoveAll(line, "\""), ',');
    f.resize(std::max<std::size_t>(f.size(), 7));
    return f;
}

std::string MeasuredYmd(const std::string& when) { return RemoveAll(RemoveAll(Trim(qz::Left(when, 10)), "/"), "-"); }
std::string MeasuredHm(const std::string& when) { return RemoveAll(Trim(qz::Right(when, 5)), ":"); }

// Why a measurement line cannot go over: its first field holds no date and time of measurement.
std::string Unreadable(const std::vector<std::string>& f)
{
    const std::string ymd = MeasuredYmd(f[0]), hm = MeasuredHm(f[0]);
    if ((IsYmdDate(ymd) || ymd == "00000000") && IsDigits(hm) && hm.size() <= 4)
        return {};
    return "測定日時が読めません: " + Trim(f[0]);
}

void WriteMeasurement(ParseRun& run, const std::vector<std::string>& f)
{
    run.OpenResultFile();
    run.line.KensaYmd = MeasuredYmd(f[0]);
    run.line.KensaHm = qz::PadLeft(MeasuredHm(f[0]), 4, "0") + "00";
    run.SetPatientId(f[2]);
    run.line.KensaCd = "2280010";
    run.line.KensaName = "INR";
    run.line.Tani.clear();
    run.line.IjyoFlg.clear();
    run.line.KijyunFrom.clear();
    run.line.KijyunTo.clear();
    run.line.Comment.clear();
    run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(Trim(f[6])));
    run.WriteItem();
}

// The measurement lines of a file (the header and the lines without a value passed over), each
// with why it cannot go over ("" when it can).
void Measurements(const std::string& text, std::vector<std::string>& lines, std::vector<std::string>& refused)
{
    const std::vector<std::string> all = capture::SplitTableLines(text);
    for (std::size_t n = 1; n < all.size(); ++n) {
        const std::vector<std::string> f = Fields(all[n]);
        if (Trim(f[6]).empty())
            continue;
        const std::string why = Unreadable(f);
        lines.push_back(all[n]);
        refused.push_back(why.empty() ? why : std::to_string(n + 1) + "行目: " + why);
    }
}

} // namespace

void XpreciaStrideEdit(ParseRun& run)
{
    if (const std::string& inData = run.Ctx().settings.inData; !inData.empty()) {
        std::error_code ec;
        std::filesystem::create_directory(inData, ec); // a missing parent is reported by the cycle
    }
    ImportCycle cycle(run, "*.csv", ImportCycle::Walk::FolderOnly);
    run.Defaults();
    run.line.KensaYmd.clear();
    run.CloseFilesQuietly();
    int number = 0; // the file's place in the poll's list, for its raw copy
    bool read = false;
    for (const std::filesystem::path& file : cycle.Ready()) {
        ++number;
        std::string text;
        if (!ReadLinkFile(cycle, file, text))
            continue;
        read = true;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%s%04d", run.Ctx().Now().Stamp().c_str(), number);
        char n[8];
        std::snprintf(n, sizeof n, "%04d", number);
        capture::DataSaveFile(run.Ctx(), cycle.OnDisk(file), 2280, stamp, n, "csv");
        // Each line is a measurement of its own: one without a date of measurement is refused
        // alone (kept raw, said in the log, an error file of its own) and the others go over; the
        // file goes only when each of its lines ended in one or the other.
        std::vector<std::string> lines, refused;
        Measurements(text, lines, refused);
        if (cycle.TakeEachAlone(file, lines, refused, [&](const std::string& line) { WriteMeasurement(run, Fields(line)); }))
            cycle.HandOverAndRemove(file);
    }
    // One line for the poll, also when its files held no measurement.
    if (read)
        run.ClosingLine();
}

} // namespace qz::parsers::coagulation
