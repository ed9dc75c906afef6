#include "capture/parsers/glucose/GlucoseCommon.h"

#include "base/foundation/Text.h"

#include <cstdio>

namespace qz::parsers::glucose {

namespace {

std::string OneDecimal(double value)
{
    double rounded = qz::RoundOff(value, 1);
    if (rounded == 0)
        rounded = 0; // no "-0.0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", rounded);
    return buf;
}

} // namespace

std::string JdsFromNgsp(double ngsp) { return OneDecimal(ngsp * 0.98 - 0.245); }
std::string NgspFromJds(double jds) { return OneDecimal(jds * 1.02 + 0.25); }

std::string YmdOfMonthDay(const capture::LocalTime& today, const std::string& mmdd)
{
    char todayMd[16];
    std::snprintf(todayMd, sizeof todayMd, "%02d%02d", today.month, today.day);
    if (mmdd == todayMd)
        return today.Ymd();
    int year = today.year;
    if (std::string(todayMd) < mmdd)
        --year;
    char y[16];
    std::snprintf(y, sizeof y, "%04d", year);
    return y + mmdd;
}

void SetRackPosition(CurrentLine& line, const std::string& position)
{
    line.More.assign(6, std::string());
    line.More.push_back(position);
}

void Refuse(ParseRun& run, const std::string& text, const std::string& reason)
{
    run.Malformed(text, reason);
    run.HandOver();
}

void RefuseBlocks(ParseRun& run, int from, int to, const std::string& reason)
{
    // The raw copy of what was received: the lines were read (and any that does not decode
    // refused) before.
    std::string text;
    for (int n = from; n <= to; ++n)
        for (const std::string& line : BlockLinesUnchecked(run.BlockFile(n)))
            text += line + "\r\n";
    Refuse(run, text, reason);
}

} // namespace qz::parsers::glucose
