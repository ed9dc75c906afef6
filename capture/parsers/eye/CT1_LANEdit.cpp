// Non-contact tonometers CT-1 and CT-1P over the LAN (1645): one JOIA XML file per measurement,
// written under the items of the serial CT-1 with the average and the first three readings of each
// eye, flagged against 9 to 21. The file is searched line by line for its tags.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/JoiaTonoLines.h"

#include <array>
#include <map>

namespace qz::parsers::eye {

namespace {

void WriteTonometry(ParseRun& run, const JoiaTonometry& t)
{
    if (t.model != "CT-1" && t.model != "CT-1P") {
        run.WriteErrorLine("検査機器不明。kiki=" + t.model);
        return;
    }
    if (t.type != "TM") {
        run.WriteErrorLine("検査種別タグエラー。Type=" + t.type);
        return;
    }
    EyePatient(run, t.patient ? &*t.patient : nullptr);
    run.line.KentaiNo = t.sample;
    run.line.KensaYmd = t.date;
    const std::string& time = t.time;
    run.line.KensaHm = time;
    const char* codes[] = {"1640010", "1640020"};
    const char* names[] = {"RT", "LT"};
    for (std::size_t e = 0; e < 2; ++e) {
        const std::map<int, std::string>& cells = e == 0 ? t.right : t.left;
        const auto cell = [&](int n) {
            const auto it = cells.find(n);
            return it == cells.end() ? std::string() : Trim(it->second);
        };
        if (cell(0).empty() && cell(1).empty() && cell(2).empty() && cell(3).empty())
            continue;
        run.line.KensaCd = codes[e];
        run.line.KensaName = names[e];
        run.line.Tani = "mmHg";
        run.line.KensaDt = FullWidthSigns(cell(0) + "/" + cell(1) + "/" + cell(2) + "/" + cell(3));
        run.line.Comment.clear();
        EyeIopFlag(run, cell(0));
        run.WriteItem();
    }
    chemistry::WriteComputed(run, "1640040", "コメント", FullWidthSigns(Left(time, 2) + ":" + Mid(time, 3, 2)), "");
}

} // namespace

void CT1_LANEdit(ParseRun& run)
{
    // The run's files go over after its last input file: every closing line names the patient and
    // entry key the last file left.
    run.NameClosingLinesAtEnd();
    ImportEyeFiles(run, [&](std::string&& bytes) {
        // A list number that is no place of the table, or a pressure before any list or average,
        // makes it no CT-1 file: it is set aside whole, before a result file is started.
        const JoiaTonometry t = ReadJoiaTonometry(bytes, JoiaEntries::Refuse);
        StartEyeFile(run);
        WriteTonometry(run, t);
        return true;
    });
}

} // namespace qz::parsers::eye
