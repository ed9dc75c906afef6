/*
 * Writes one patient of a list to the instruments configured in the slots. Write chooses the
 * format by slot code, and both writers check the slot's folder, build the whole text in memory
 * and pass it to WriteFileAtomic. Failures end in the log. XML names carry xmlSeq_, which counts
 * on for the life of the object, while CSV names rest on the clock and the list place.
 */
#include "main/patients/linked/InstrumentPatientFiles.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Files.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace qz::patients {
namespace {

std::string Slashed(const std::string& birth)
{
    std::string out;
    qz::DateEdit(birth, out, "1");
    return out;
}

// Inner quotes are doubled, so A"B becomes "A""B" and a comma in a name stays inside its field.
std::string Quoted(std::string_view v) { return "\"" + qz::ReplaceAll(v, "\"", "\"\"") + "\""; }

std::string Xml(std::string_view v) { return qz::XmlEscape(v, qz::XmlLineBreaks::Drop); }

} // namespace

InstrumentPatientFiles::InstrumentPatientFiles(Clock clock, Log log) : clock_(std::move(clock)), log_(std::move(log))
{
    // Calling an empty std::function throws, so the clock gets a default here; log_ may stay empty
    // and is tested before each use.
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

void InstrumentPatientFiles::Write(const std::vector<InstrumentSlot>& instruments, const ListPatient& p, int recordNo)
{
    for (const InstrumentSlot& s : instruments) {
        if (s.mcd == "2160") WriteXml(s.inData, p);
        // A 2200 slot whose folder is missing is passed over (and logged): the other instruments
        // still get the patient.
        else if (s.mcd == "2200") WriteCsv(s.orderPathRosyu, p, recordNo);
    }
}

void InstrumentPatientFiles::WriteXml(const fs::path& inData, const ListPatient& p)
{
    std::error_code ec;
    if (inData.empty() || !fs::is_directory(inData, ec)) {
        if (log_) log_("患者ファイルの出力フォルダなし(2160) " + inData.string());
        return;
    }
    const fs::path dataDir = inData / "PDATA" / "DATA";
    const fs::path indexDir = inData / "PDATA" / "INDEX";
    // The parent comes first because create_directory makes one level only; a folder that already
    // exists is no error.
    for (const fs::path& d : {inData / "PDATA", dataDir, indexDir}) fs::create_directory(d, ec);

    // Counted before the write, so a document that fails uses up its number too; a missing folder
    // has returned earlier and uses none.
    ++xmlSeq_;
    const std::string stamp = qz::TimeStamp(clock_());
    char seq[24];
    // Four digits are the minimum width: 7 gives "0007", 12345 keeps all five.
    std::snprintf(seq, sizeof seq, "%04ld", xmlSeq_);
    const std::string stem = "PDATA_" + stamp.substr(0, 8) + "_" + stamp.substr(8, 6) + "_" + seq;

    // Text other than the two codes is escaped here already, so it goes into the document as it
    // is.
    const std::string sex = p.sex == "1" ? "MALE" : p.sex == "2" ? "FEMALE" : Xml(p.sex);
    std::string doc = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><Spot>    <Data Type= \"Person\">"
                      "        <Patient ID=\"" + Xml(p.id) + "\">            <Name>" + Xml(p.name) +
                      "</Name>            <Kana>" + Xml(p.kana) + "</Kana>            <Sex>" + sex + "</Sex>";
    if (!p.birth.empty()) doc += "            <BirthDay>" + Xml(Slashed(p.birth)) + "</BirthDay>";
    doc += "        </Patient>    </Data></Spot>";

    // The marker tells the instrument the document is complete, so it comes only after it.
    std::string problem;
    // The || stops at the first failure: a document that could not be written gets no marker, and
    // problem holds the reason.
    if (!qz::WriteFileAtomic(dataDir / (stem + ".xml"), doc, &problem) ||
        !qz::WriteFileAtomic(indexDir / (stem + ".idx"), "", &problem))
        if (log_) log_("患者ファイルを出力できません(2160) " + stem + " " + problem);
}

void InstrumentPatientFiles::WriteCsv(const fs::path& folder, const ListPatient& p, int recordNo)
{
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        if (log_) log_("患者ファイルの出力フォルダなし(2200) " + folder.string());
        return;
    }
    // Unlike the XML, any other sex, empty included, becomes "3".
    const std::string sex = p.sex == "1" || p.sex == "2" ? p.sex : "3";
    std::string line = Quoted(p.id) + "," + Quoted(p.kana) + "," + Quoted(p.name) + "," +
                       Quoted(p.birth.empty() ? "" : Slashed(p.birth)) + "," + Quoted(sex);
    // Six empty fields after the five filled ones make eleven in each line.
    for (int i = 0; i < 6; ++i) line += ",\"\"";
    line += "\r\n";

    // Two patients with the same place in two lists within one second would share a name: the
    // later one takes a counter instead of joining the earlier one's file.
    char rec[24];
    std::snprintf(rec, sizeof rec, "%05d", recordNo);
    const std::string stem = "PDATA_" + qz::TimeStamp(clock_()) + rec;
    const fs::path target = qz::FreeNameIn(folder, stem + ".csv");
    std::string problem;
    if (!qz::WriteFileAtomic(target, qz::ToCp932(line), &problem))
        if (log_) log_("患者ファイルを出力できません(2200) " + target.string() + " " + problem);
}

} // namespace qz::patients
