// HemoCue WBC DIFF over TCP, POCT1-A (2550): the XML messages of one conversation read with an XML
// parser; every result block (SVC) of a patient observation message is one result file of WBC, the
// five absolute counts and their percentages of WBC. Hello, device status, control observations and
// end-of-topic messages are passed over.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "base/foundation/XmlTree.h"
#include "capture3/parsers/Capture3Parsers.h"

#include <pugixml.hpp>

#include <cstring>

namespace qz::capture3 {

using namespace qz::parsers;

namespace {

struct Item {
    const char* observation;
    const char* name;
    const char* code;
    const char* percentName;
    const char* percentCode;
};
const Item kItems[] = {
    {"Leukocytes", "WBC", "2550010", nullptr, nullptr},
    {"Neutrophils", "NEU", "2550020", "NEU%", "2550070"},
    {"Lymphocytes", "LYM", "2550030", "LYM%", "2550080"},
    {"Monocytes", "MON", "2550040", "MON%", "2550090"},
    {"Eosinophils", "EOS", "2550050", "EOS%", "2550100"},
    {"Basophils", "BAS", "2550060", "BAS%", "2550110"},
};
constexpr std::size_t kCount = std::size(kItems);

constexpr const char* kNoDate = "00000000";

const char* const kSkipped[] = {"HEL.R01", "DST.R01", "OBS.R02", "EOT.R01"};

std::string V(const pugi::xml_node& n, const char* attr = "V") { return Trim(n.attribute(attr).as_string()); }

void Observation(ParseRun& run, const pugi::xml_node& obs, std::string (&absolute)[kCount])
{
    run.line.KensaCd.clear();
    run.line.KensaName.clear();
    run.line.KensaDt.clear();
    run.line.Tani.clear();
    run.line.IjyoFlg.clear();
    run.line.Comment.clear();
    // The elements of the observation in document order: a later one sets over an earlier one
    // (a status "X" after a qualitative "A" leaves "rejected").
    WalkElements(obs, [&](const pugi::xml_node& n) {
        const std::string name = n.name();
        if (name == "TRANSLTN") {
            const std::string observation = V(n);
            run.line.KensaCd = run.line.KensaName = observation;
            for (const Item& i : kItems)
                if (observation == i.observation) {
                    run.line.KensaCd = i.code;
                    run.line.KensaName = i.name;
                    break;
                }
        } else if (name == "OBS.value") {
            run.line.KensaDt = V(n);
            run.line.Tani = V(n, "U");
            for (std::size_t i = 0; i < kCount; ++i)
                if (run.line.KensaName == kItems[i].name) absolute[i] = run.line.KensaDt;
        } else if (name == "OBS.status_cd") {
            if (V(n) == "X") run.line.Comment = "rejected";
        } else if (name == "OBS.interpretation_cd") {
            const std::string code = V(n);
            run.line.IjyoFlg = code == "<" ? "L" : code == ">" ? "H" : "";
            if (code == "A") run.line.Comment = "Abnormal(A)";
        } else if (name == "OBS.qualitative_value") {
            if (V(n) == "A") run.line.Comment = "Abnormal(A)";
        }
        return true;
    });
    run.line.KensaDt = FullWidthSigns(run.line.KensaDt);
    run.WriteItem();
}

void Block(ParseRun& run, const pugi::xml_node& svc)
{
    run.OpenResultFile();
    // A block without its observation time goes over dated "00000000", as results without a date
    // do, instead of an empty date that no import takes.
    run.line.KensaYmd = kNoDate;
    run.line.KensaHm.clear();
    run.line.KentaiNo = "000000";
    run.line.KanjyaId = "0";  // the patient-ID rule runs for a patient line only
    std::string absolute[kCount];
    // Header values and observations in document order.
    WalkElements(svc, [&](const pugi::xml_node& n) {
        const std::string name = n.name();
        if (name == "SVC.observation_dttm") {
            const std::string when = n.attribute("V").as_string();
            run.line.KensaYmd = RemoveAll(Mid(when, 1, 10), "-");
            if (run.line.KensaYmd.empty()) run.line.KensaYmd = kNoDate;
            run.line.KensaHm = RemoveAll(Mid(when, 12, 8), ":");
        } else if (name == "SVC.sequence_cd" || name == "SVC.sequence_nbr") {
            run.line.KentaiNo = SampleNo6(V(n));
        } else if (name == "PT.patient_id") {
            run.SetPatientId(V(n));
        } else if (name == "OBS") {
            Observation(run, n, absolute);
        } else {
            return true;
        }
        return false;
    });
    const std::optional<double> wbc = chemistry::Measured(absolute[0]);
    if (!wbc)
        return;
    if (*wbc == 0) {
        run.LogLine("WBC=0のため百分率なし -- ");
        return;
    }
    for (std::size_t i = 1; i < kCount; ++i) {
        const std::optional<double> v = chemistry::Measured(absolute[i]);
        if (!v)
            continue;
        run.line.KensaName = kItems[i].percentName;
        run.line.KensaCd = kItems[i].percentCode;
        run.line.KensaDt = chemistry::ComputedText(RoundUp(*v / *wbc * 100, 0), -1);
        run.line.Tani = "%";
        run.line.IjyoFlg.clear();
        run.line.Comment.clear();
        run.WriteItem();
    }
}

} // namespace

void HemoCueWBCDiffEdit(ParseRun& run)
{
    // The files go over once the whole reception is read: every closing line names the patient
    // and entry key the last line left.
    run.NameClosingLinesAtEnd();
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.line.More = std::vector<std::string>(7);
    // Each message of the conversation is a document of its own: one that is not well-formed is
    // refused (the conversation kept raw, the reason logged, an error file of its own) and costs
    // only itself.
    const std::vector<std::string>& pieces = run.Input().records;
    int blocks = 0;
    const auto walk = [&](const pugi::xml_node& root) {
        WalkElements(root, [&](const pugi::xml_node& n) {
            for (const char* k : kSkipped)
                if (std::strcmp(n.name(), k) == 0) return false;
            if (std::strcmp(n.name(), "SVC") != 0) return true;
            Block(run, n);
            ++blocks;
            return false;
        });
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        run.RawSaveWithRunStamp(pieces[i], static_cast<int>(i));
        pugi::xml_document doc;
        if (const std::string error = LoadXmlText(doc, pieces[i], pugi::parse_default | pugi::parse_fragment);
            !error.empty()) {
            run.Refused("XML不正: " + error);
            continue;
        }
        walk(doc);
    }
    if (blocks == 0) {
        run.LogLine("データなしのため出力なし -- ");
        return;
    }
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::capture3
