// Non-contact tonometer NT-530 over the LAN: one XML file per measurement with the readings and
// the average of each eye, searched line by line for its tags. 1040 writes every value as an item
// of its own, 1045 one line per eye in the form of the other tonometers.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/eye/EyeParsersA.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/TagLines.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qz::parsers::eye {

namespace {

// One eye: the average and the readings, each in the place its list gave it (the first list
// reading 1); a table that grows as the file needs it.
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

// The file's lines searched for the device's tags in its order; a later value replaces an
// earlier one.
Measurement Read(const std::string& bytes)
{
    Measurement m;
    int eye = -1, average = -1;       // right 0, left 1; none -1
    std::array<std::size_t, 2> list{}; // the reading lists met so far per eye
    bool patient = false;
    ForEachTagLine(DecodeTagText(bytes), [&](const TagLine& line) {
        if (auto v = line.Element("Date"))
            m.ymd = RemoveAll(*v, "/");
        if (auto v = line.Element("Time")) {
            m.hm = RemoveAll(*v, ":");
            m.clock = Left(*v, 5);
        }
        if (line.Has("<Patient>"))
            patient = true;
        else if (line.Has("</Patient>"))
            patient = false;
        if (patient) {
            if (auto v = line.Element("ID")) {
                m.id = *v;
                m.hasId = true;
            }
        }
        if (line.Has("<R>"))
            eye = 0;
        else if (line.Has("</R>"))
            eye = -1;
        else if (line.Has("<L>"))
            eye = 1;
        else if (line.Has("</L>"))
            eye = -1;
        if (line.Has("<NTList") && eye >= 0)
            ++list[static_cast<std::size_t>(eye)];
        if (line.Has("<NTAverage>") && eye >= 0)
            average = eye;
        if (line.Has("</NTAverage>"))
            average = -1;
        if (auto v = line.Element("mmHg"); v && eye >= 0) {
            Pressures& p = m.eyes[static_cast<std::size_t>(eye)];
            // A pressure inside the average, or before the eye's first list, is its average.
            const std::size_t n = list[static_cast<std::size_t>(eye)];
            if (average == eye || n == 0) {
                p.average = *v;
            } else {
                if (p.readings.size() < n)
                    p.readings.resize(n);
                p.readings[n - 1] = *v;
            }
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
            // A cell holding only blanks is a value the device wrote: its line goes over empty.
            if (p.average.empty())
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
            if (v.empty())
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
    ImportEyeFiles(run, [&](std::string&& bytes) {
        any = true;
        const Measurement m = Read(bytes);
        StartEyeFile(run);
        Write(run, m, perEye);
        return true;
    });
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
