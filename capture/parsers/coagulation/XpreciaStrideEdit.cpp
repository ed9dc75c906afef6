// Xprecia Stride INR meter (2280): CSV files its data software leaves in the link folder, a header
// line and then one measurement per line; each measurement goes over in a result file of its own.
#include "capture/common/CaptureLog.h"
#include "capture/common/SettingsTable.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/bloodgas/ReceptionInput.h"
#include "capture/parsers/coagulation/CoagulationParsers.h"

namespace qz::parsers::coagulation {

namespace {

void ReadMeasurements(ParseRun& run, const std::string& text)
{
    const std::vector<std::string> lines = capture::SplitTableLines(text);
    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::vector<std::string> f = Split(RemoveAll(lines[n], "\""), ',');
        f.resize(std::max<std::size_t>(f.size(), 7));
        const std::string value = Trim(f[6]);
        if (value.empty())
            continue;
        run.OpenResultFile();
        run.line.KensaYmd = RemoveAll(RemoveAll(Trim(qz::Left(f[0], 10)), "/"), "-");
        const std::string hm = RemoveAll(Trim(qz::Right(f[0], 5)), ":");
        run.line.KensaHm = (IsDigits(hm) ? qz::PadLeft(hm, 4, "0") : hm) + "00";
        run.SetPatientId(f[2]);
        run.line.KensaCd = "2280010";
        run.line.KensaName = "INR";
        run.line.Tani.clear();
        run.line.IjyoFlg.clear();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.Comment.clear();
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(value));
        run.WriteItem();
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
        ReadMeasurements(run, text);
        read = true;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%s%04d", run.Ctx().Now().Stamp().c_str(), number);
        char n[8];
        std::snprintf(n, sizeof n, "%04d", number);
        capture::DataSaveFile(run.Ctx(), file, 2280, stamp, n, "csv");
        cycle.HandOverAndRemove(file);
    }
    // One line for the poll, also when its files held no measurement.
    if (read)
        run.ClosingLine();
}

} // namespace qz::parsers::coagulation
