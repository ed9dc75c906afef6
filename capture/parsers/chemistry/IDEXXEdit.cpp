// IDEXX pet laboratory station (1410): result XML files left in the link folder, one result file
// each; the instrument named in a result chooses the item table of its tests.
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include "base/foundation/TextCodec.h"
#include "base/foundation/XmlTree.h"

#include <pugixml.hpp>

#include <cstdlib>

namespace qz::parsers::chemistry {

namespace {

struct InstrumentTable {
    const char* instrument;
    int firstCode;
    std::vector<const char*> tests;
};

const std::vector<InstrumentTable>& Tables()
{
    static const std::vector<InstrumentTable> tables = {
        {"PROCYTEDX", 1410000, {"RBC", "HCT", "HGB", "MCV", "MCH", "MCHC", "RDW", "%RETIC", "RETIC", "WBC", "%NEU",
                                "%LYM", "%MONO", "%EOS", "%BASO", "NEU", "LYM", "MONO", "EOS", "BASO", "PLT", "MPV",
                                "PDW", "PCT", "BAND", "nRBC"}},
        {"LASERCYTE", 1410051, {"RBC", "HCT", "HGB", "MCV", "MCH", "MCHC", "RDW", "%RETIC", "RETIC", "WBC", "%NEU",
                                "%LYM", "%MONO", "%EOS", "%BASO", "NEU", "LYM", "MONO", "EOS", "BASO", "PLT", "MPV",
                                "PDW", "PCT"}},
        {"VETAUTOREAD", 1410101, {"HCT", "HGB", "MCHC", "%RETIC", "WBC", "NEU", "EOS", "GRANS", "%GRANS", "L/M",
                                  "%L/M", "PLT", "NRBC", "FIBR"}},
        {"CATALYSTDX", 1410151, {"GLU",  "BUN",  "UREA", "CREA", "BUN/CREA", "PHOS",  "URIC", "CA",   "MG",   "TP",
                                 "ALB",  "GLOB", "ALB/GLOB", "ALT", "AST2",  "ALKP",  "GGT",  "TBIL", "CHOL", "NH3",
                                 "TRIG", "AMYL", "LIPA", "CK",   "LDH",      "Na",    "K",    "Na/K", "Cl",   "TCO2",
                                 "AnGap", "OSM calc", "UPRO", "UCRE", "UPC", "LAC",   "PHBR", "AST",  "Osm Calc"}},
        {"VETTEST", 1410201, {"GLU", "BUN", "UREA", "CREA", "PHOS", "URIC", "CA",   "MG",   "TP",   "ALB",
                              "GLOB", "ALT", "AST", "ALKP", "GGT",  "TBIL", "CHOL", "NH3",  "TRIG", "AMYL",
                              "LIPA", "CK",  "LDH", "UPRO", "UCRE", "UPC",  "HCO3", "LAC",  "ETHG"}},
        {"VETSTAT", 1410251, {"MCHC",      "GLU",       "pH(art)",   "pH(cap)",   "pH(ven)",   "HCO3(art)", "HCO3(cap)",
                              "HCO3(ven)", "PCO2(art)", "PCO2(cap)", "PCO2(ven)", "AnGap",     "BE",        "BEecf",
                              "BEact",     "BB",        "tCO2(art)", "tCO2(cap)", "tCO2(ven)", "cH+",       "st.pH",
                              "stHCO3",    "PO2(art)",  "PO2(cap)",  "PO2(ven)",  "tHb",       "SO2",       "AaDO2",
                              "O2Ct",      "Na",        "K",         "Cl",        "Ca++",      "nCa++",     "Baro"}},
        {"VETLYTE", 1410301, {"Na2", "K", "Cl"}},
        {"SNAPSHOTDX", 1410351, {"TT4", "T4", "CORT     baseline cortisol", "CORT     4 hour post low dose dex",
                                 "CORT     8 hour post low dose dex", "CORT     4 hour post high dex",
                                 "CORT     8 hour post high", "CORT     acth stim (cush selected)",
                                 "CORT     acth stim (addi selected)", "CORT     therapeutic monitoring",
                                 "CORT     ther. monitor high range", "CORT     single test", "BILE     Other",
                                 "BILE     Preprandial", "BILE     Postprandial", "A. ph.", "AP_spp", "E. canis",
                                 "EC-EE", "FeLV", "FIV", "Giardia", "HW", "IgG", "CanL", "Lyme", "Parvo", "cPL",
                                 "fPL"}},
        {"VETTESTSNAPREADER", 1410401, {"T4", "CORT     baseline cortisol", "CORT     4 hour post low dose dex",
                                        "CORT     8 hour post low dose dex", "CORT     4 hour post high dex",
                                        "CORT     8 hour post high", "CORT     acth stim (cush selected)",
                                        "CORT     acth stim (addi selected)", "CORT     therapeutic monitoring",
                                        "CORT     ther. monitor high range", "BILE     Preprandial",
                                        "BILE     Postprandial"}},
        {"IDEXXVETLABUA", 1410451, {"SG", "pH", "LEU", "NIT", "PRO", "GLU", "KET", "UBG", "BIL", "BLD"}},
        {"COAGDX", 1410501, {"aPTT", "cit-aPTT", "PT", "cit-PT"}},
        {"SNAP", 1410551, {"A. ph.", "AP_spp", "E. canis", "EC-EE", "FeLV", "FIV", "Giardia", "HW", "IgG", "CanL",
                           "Lyme", "Parvo", "cPL", "fPL"}},
    };
    return tables;
}

std::string TestCode(const std::string& instrument, const std::string& test)
{
    for (const InstrumentTable& t : Tables()) {
        if (instrument != t.instrument)
            continue;
        for (std::size_t i = 0; i < t.tests.size(); ++i) {
            if (test == t.tests[i]) {
                // The cell counts skip one code after the fifteenth test.
                const int gap = std::string_view(t.instrument) == "PROCYTEDX" && i >= 15 ? 1 : 0;
                return std::to_string(t.firstCode + static_cast<int>(i) + gap);
            }
        }
    }
    return test;
}

// "ProCyte_Dx" -> "PROCYTEDX".
std::string InstrumentName(std::string name)
{
    for (const char* drop : {"\"", ">", "-", "_"})
        name = RemoveAll(name, drop);
    return Upper(Trim(name));
}

// "MM/DD/YYYY hh:mm:ss PM" -> YYYYMMDD and a 24-hour hhmmss (12 AM is hour 0, 12 PM hour 12).
void RunTime(ParseRun& run, const std::string& text)
{
    const std::string date = Trim(Left(text, 10));
    run.line.KensaYmd = RemoveAll(Right(date, 4) + Left(date, 5), "/");
    const std::string time = Trim(Mid(text, 12, 8));
    std::vector<std::string> parts = Split(time, ':');
    const bool pm = text.find("PM") != std::string::npos && text.find("AM") == std::string::npos;
    const bool am = text.find("AM") != std::string::npos && text.find("PM") == std::string::npos;
    if ((pm || am) && parts.size() == 3 && IsDigits(parts[0])) {
        run.line.KensaHm = Hour24(parts[0], pm ? "PM" : "AM") + Trim(parts[1]) + Trim(parts[2]);
    } else {
        run.line.KensaHm = RemoveAll(time, ":");
    }
}

// A tag's text cleaned up as the station's texts are: tabs and double quotes removed, trimmed.
std::string Text(const pugi::xml_node& node) { return Trim(RemoveAll(RemoveAll(node.child_value(), "\t"), "\"")); }

struct Reader {
    ParseRun& run;
    const std::string& raw; // the file's text, kept whole when one of its results is refused
    // A file of several results hands each patient over in a result file of its own, as the main
    // program files a result file under its first line's patient and date.
    bool gate = false;
    std::string instrument{};
    int notes = 0;
    // A later result whose patient element names no patient would go over under the patient of
    // the result before it: its tests and notes are refused (the file kept raw, a log line, an
    // error file of its own). The command line's patient, where it replaces every patient read, is
    // no other result's. A result without its own run time takes the one before it in the file.
    HeldSince held{};
    bool refused = false;
    std::vector<pugi::xml_node> tests{}; // the tests whose elements are being read, innermost last

    bool Refuses()
    {
        if (refused)
            return true;
        if (!held.NamedBefore() || run.CommandLinePatientApplies())
            return false;
        refused = true;
        run.RefusedLine(raw, "患者IDのない結果");
        return true;
    }

    // A test reads its own unit, value and range from the elements below it: none is taken from
    // the test before.
    void TestStart(const pugi::xml_node& assay)
    {
        run.line.KensaName = Trim(RemoveAll(assay.attribute("assay_name").value(), "\t"));
        run.line.KensaCd = TestCode(instrument, run.line.KensaName);
        run.line.Tani.clear();
        run.line.KensaDt.clear();
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
    }

    void TestEnd()
    {
        if (Refuses())
            return;
        run.line.IjyoFlg.clear();
        const std::optional<double> value = Measured(run.line.KensaDt);
        const std::optional<double> low = Measured(run.line.KijyunFrom);
        const std::optional<double> high = Measured(run.line.KijyunTo);
        if (value && low && *low > *value)
            run.line.IjyoFlg = "L";
        if (value && high && *high < *value)
            run.line.IjyoFlg = "H";
        run.line.KensaDt = FullWidthSigns(run.line.KensaDt);
        Write();
    }

    void Note(const pugi::xml_node& note)
    {
        if (Refuses())
            return;
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        run.line.IjyoFlg.clear();
        run.line.Tani.clear();
        run.line.KensaCd = notes < 5 ? "141060" + std::to_string(notes + 1) : std::string();
        run.line.KensaName = notes < 5 ? "コメント" + std::to_string(notes + 1) : std::string();
        run.line.KensaDt = Text(note);
        Write();
        ++notes;
    }

    void Write()
    {
        run.Sample(run.line.KanjyaId + '\n' + run.line.KensaYmd);
        run.WriteItem();
    }

    static bool IsTest(const pugi::xml_node& node)
    {
        return std::string_view(node.name()) == "assay_result" && node.attribute("assay_name");
    }

    // The elements in document order, without recursion: a note is read whole, a test once the
    // elements below it are.
    void Walk(const pugi::xml_node& root)
    {
        WalkElements(
            root, [this](const pugi::xml_node& node) { return Enter(node); },
            [this](const pugi::xml_node& node) {
                if (!tests.empty() && tests.back() == node) {
                    tests.pop_back();
                    TestEnd();
                }
            });
    }

    bool Enter(const pugi::xml_node& node)
    {
        const std::string_view name = node.name();
        if (name == "instrument_note") {
            Note(node);
            return false;
        }
        if (name == "message" && node.attribute("message_id"))
            gate = true;
        if (!gate)
            return true;
        if (name == "result") {
            held.Patient();
            refused = false;
        }
        if (name == "result" && node.attribute("requisition_number") && node.attribute("instrument")) {
            instrument = InstrumentName(node.attribute("instrument").value());
        } else if (name == "run_dt") {
            RunTime(run, node.child_value());
        } else if (name == "patient" && node.attribute("patient_id")) {
            run.SetPatientId(RemoveAll(node.attribute("patient_id").value(), "\""));
            held.Named();
        } else if (IsTest(node)) {
            tests.push_back(node);
            TestStart(node);
        } else if (name == "result_value_uom_cd") {
            run.line.Tani = Text(node);
        } else if (name == "result_value") {
            run.line.KensaDt = Trim(RemoveAll(Text(node), "*"));
        } else if (name == "low") {
            run.line.KijyunFrom = Text(node);
        } else if (name == "high") {
            run.line.KijyunTo = Text(node);
        }
        return true;
    }
};

} // namespace

void IDEXXEdit(ParseRun& run)
{
    ImportCycle cycle(run, "*.xml", ImportCycle::Walk::Recursive);
    // The paths found, each ended by CR LF; the list stays until a later call finds files again.
    cycle.KeepList("WkData1410.txt", false);
    if (cycle.Ready().empty())
        return;
    run.Defaults();
    run.LogLine("出力開始(Write) -- ");
    run.CloseFilesQuietly(); // one closing line for the call
    int number = 0;
    for (const std::filesystem::path& file : cycle.Ready()) {
        // An unreadable file is never taken for a damaged one: it stays for a later tick.
        const std::optional<std::string> bytes = cycle.Read(file);
        if (!bytes)
            continue;
        run.RawSaveFile(file, ++number, "xml");
        // Nothing of the file before: each file names its own instrument, run, patient and tests.
        run.Defaults();
        run.line.KensaYmd.clear();
        run.line.More = {""}; // field 20, always empty
        // The station writes no error line: a file that is not its XML is set aside whole, one whose
        // bytes are not of the encoding it declares (UTF-8 when it declares none) as well.
        const CheckedText text = DecodeXml(*bytes, XmlUndeclared::Utf8);
        if (!text.ok()) {
            cycle.Quarantine(file, "文字コード不正: " + text.error);
            continue;
        }
        pugi::xml_document doc;
        if (const std::string error = LoadXmlText(doc, text.text); !error.empty()) {
            cycle.Quarantine(file, "XML不正: " + error);
            continue;
        }
        run.OpenResultFile();
        Reader reader{run, *bytes};
        reader.Walk(doc);
        cycle.HandOverAndRemove(file);
    }
    // Inputs set aside (of no bytes, of no result) or left for a later tick gave no output.
    if (cycle.AnyHandedOver())
        run.ClosingLine();
}

} // namespace qz::parsers::chemistry
