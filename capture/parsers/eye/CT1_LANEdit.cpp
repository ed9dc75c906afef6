// Non-contact tonometers CT-1 and CT-1P over the LAN (1645): one JOIA XML file per measurement,
// written under the items of the serial CT-1 with the average and the first three readings of each
// eye, flagged against 9 to 21.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/EyeXml.h"
#include "capture/parsers/eye/JoiaHeader.h"

#include <array>
#include <map>

namespace qz::parsers::eye {

namespace {

struct Tonometry {
    JoiaHeader head;
    std::array<std::map<int, std::string>, 2> cells; // per eye: 0 the average, n reading n
};

// The file's values; a list number that is no number, or a pressure of an eye before any list or
// average names its reading, makes it no CT-1 file: it is refused whole.
Tonometry Read(const EyeXml& xml)
{
    Tonometry t;
    t.head.sampleNoAnywhere = true;
    std::string fault;
    int eye = -1, eyeDepth = 0, index = -1;
    xml.Walk([&](const EyeXml::Element& e) {
        if (eye >= 0 && e.depth <= eyeDepth)
            eye = -1;
        if (t.head.Take(e))
            return;
        const std::string_view name = e.name;
        if (name == "nsTM:R" || name == "nsTM:L") {
            eye = name == "nsTM:R" ? 0 : 1;
            eyeDepth = e.depth;
        } else if (name == "nsTM:List") {
            index = JoiaListNumber(e.Attr("No"));
            if (index < 0 && fault.empty())
                fault = "リスト番号が数値ではありません: " + e.Attr("No");
        } else if (name == "nsTM:Average") {
            index = 0;
        } else if (name == "nsTM:IOP_mmHg" && eye >= 0) {
            if (index >= 0)
                t.cells[static_cast<std::size_t>(eye)][index] = e.text;
            else if (fault.empty())
                fault = "リスト番号のない眼圧値: " + e.text;
        }
    });
    if (!fault.empty())
        throw NotTheFormat(fault);
    return t;
}

void WriteTonometry(ParseRun& run, const Tonometry& t)
{
    const JoiaHeader& h = t.head;
    if (h.model != "CT-1" && h.model != "CT-1P") {
        run.WriteErrorLine("検査機器不明。kiki=" + h.model);
        return;
    }
    const std::string type = RemoveAll(h.type, "\"");
    if (type != "TM") {
        run.WriteErrorLine("検査種別タグエラー。Type=" + type);
        return;
    }
    EyePatient(run, h.hasPatientId ? &h.patientId : nullptr);
    run.line.KentaiNo = h.sampleNo;
    run.line.KensaYmd = RemoveAll(RemoveAll(h.date, "-"), "/");
    const std::string time = RemoveAll(h.time, ":");
    run.line.KensaHm = time;
    const char* codes[] = {"1640010", "1640020"};
    const char* names[] = {"RT", "LT"};
    for (std::size_t e = 0; e < 2; ++e) {
        const auto cell = [&](int n) {
            const auto it = t.cells[e].find(n);
            return it == t.cells[e].end() ? std::string() : Trim(it->second);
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
    ImportEyeXml(run, [&](const EyeXml& xml) {
        const Tonometry t = Read(xml); // a refused file starts no result file
        StartEyeFile(run);
        WriteTonometry(run, t);
        return true;
    });
}

} // namespace qz::parsers::eye
