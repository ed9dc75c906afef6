// Non-contact tonometer NT-530 over the LAN: one XML file per measurement with the readings and
// the average of each eye. 1040 writes every value as an item of its own, 1045 one line per eye in
// the form of the other tonometers.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/EyeXml.h"
#include "capture/parsers/eye/JoiaRefKm.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qz::parsers::eye {

namespace {

// One eye: the average and the readings in arrival order (as many as the file holds).
struct Pressures {
    std::string average;
    std::vector<std::string> readings;
    std::string Reading(std::size_t n) const { return n < readings.size() ? readings[n] : std::string(); }
};

struct Measurement {
    std::string ymd, hm, clock;
    std::string id;
    bool hasId = false;
    std::array<Pressures, 2> eyes; // right, left
};

Measurement Read(const EyeXml& xml)
{
    Measurement m;
    int eye = -1, eyeDepth = 0, averageDepth = 0, patientDepth = 0;
    bool average = false;
    xml.Walk([&](const EyeXml::Element& e) {
        if (eye >= 0 && e.depth <= eyeDepth)
            eye = -1;
        if (average && e.depth <= averageDepth)
            average = false;
        if (patientDepth > 0 && e.depth <= patientDepth)
            patientDepth = 0;
        const std::string_view name = e.name;
        if (name == "Date") {
            m.ymd = RemoveAll(e.text, "/");
        } else if (name == "Time") {
            m.hm = RemoveAll(e.text, ":");
            m.clock = Left(e.text, 5);
        } else if (name == "Patient") {
            patientDepth = e.depth;
        } else if (name == "ID" && patientDepth > 0) {
            m.id = e.text;
            m.hasId = true;
        } else if (name == "R" || name == "L") {
            eye = name == "R" ? 0 : 1;
            eyeDepth = e.depth;
        } else if (name == "NTAverage" && eye >= 0) {
            average = true;
            averageDepth = e.depth;
        } else if (name == "mmHg" && eye >= 0) {
            Pressures& p = m.eyes[static_cast<std::size_t>(eye)];
            if (average)
                p.average = e.text;
            else
                p.readings.push_back(e.text);
        }
    });
    return m;
}

std::string Number3(std::size_t n)
{
    std::string s = std::to_string(n);
    return std::string(3 - std::min<std::size_t>(3, s.size()), '0') + s;
}

void Line(ParseRun& run, const std::string& code, const std::string& name, const std::string& value,
          const std::string& unit)
{
    chemistry::WriteComputed(run, code, name, FullWidthSigns(Trim(value)), unit);
}

void Write(ParseRun& run, const Measurement& m, bool perEye)
{
    run.line.Kaisya = perEye ? "HVE" : "HVM";
    run.line.KensaYmd = m.ymd;
    run.line.KensaHm = m.hm;
    EyePatient(run, m.hasId ? &m.id : nullptr);
    const std::string& code = run.Code();
    const char* eyes[] = {"R", "L"};
    int written = 0;
    if (perEye) {
        for (std::size_t e = 0; e < 2; ++e) {
            const Pressures& p = m.eyes[e];
            if (Trim(p.average).empty())
                continue;
            Line(run, code + (e == 0 ? "010" : "020"), std::string(eyes[e]) + "T",
                 p.average + "/" + p.Reading(0) + "/" + p.Reading(1) + "/" + p.Reading(2), "mmHg");
            ++written;
        }
        if (written > 0)
            Line(run, code + "030", "コメント", m.clock, "");
        return;
    }
    static const char* kNames[] = {"_Ave", "1", "2", "3"};
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t e = 0; e < 2; ++e) {
            const std::string v = k == 0 ? m.eyes[e].average : m.eyes[e].Reading(k - 1);
            if (Trim(v).empty())
                continue;
            Line(run, code + Number3(10 * (e * 4 + k + 1)), std::string(eyes[e]) + "T" + kNames[k], v, "mmHg");
            ++written;
        }
    if (written > 0)
        Line(run, code + "090", "コメント", m.clock, "");
}

void Import(ParseRun& run, bool perEye)
{
    bool any = false;
    EachEyeXml(run, [&](const EyeXml& xml) {
        any = true;
        Write(run, Read(xml), perEye);
    }, kNoDetail);
    EndInIdModeTwo(run, any);
}

} // namespace

void NT530_LANEdit(ParseRun& run)
{
    Import(run, false);
}

void NT530_LAN2Edit(ParseRun& run)
{
    Import(run, true);
}

} // namespace qz::parsers::eye
