#include "capture/parsers/bone/MachineReport.h"

#include "capture/parsers/ValueRules.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

#include <cmath>
#include <cstdio>

namespace qz::parsers::bone {

MachineReport::MachineReport(ParseRun& run, std::string_view model) : file_(run)
{
    file_.Line("MACHINE," + std::string(model) + ",");
}

void MachineReport::Item(std::string_view label, std::string_view value, std::string_view unit)
{
    std::string line(label);
    line += ',';
    line += value;
    line += ',';
    line += unit;
    file_.Line(line);
}

std::string BenusJudgementText(std::string_view category)
{
    if (!IsNumber(category))
        return ",";
    const double n = Val(category);
    if (n == 1)
        return "(平均より多い),";
    if (n == 2 || n == 3)
        return "(平均減),";
    if (n == 4)
        return "(やや少なめ),";
    if (n == 5)
        return "(少なめ・注意),";
    return ",";
}

bool BeginReception(ParseRun& run)
{
    run.RawSave(run.Record());
    run.Defaults();
    run.line.KensaYmd.clear();
    run.OpenResultFile();
    if (!run.Record().empty())
        return true;
    run.NoData();
    run.HandOver(EmptyFile::HandOver);
    return false;
}

std::string ItemCode(const std::string& code, int number)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", number);
    return code + buf;
}

std::string ShortNumber(std::string_view s)
{
    if (!IsNumber(s))
        return std::string(s);
    float f = static_cast<float>(Val(s));
    if (f == 0.0f)
        f = 0.0f; // no "-0"
    return CNumber(static_cast<double>(f), CFormat::Shortest, 7);
}

std::string WholeNumber(std::string_view s)
{
    if (!IsNumber(s))
        return std::string(s);
    const std::optional<int> n = RoundToEven(Val(s));
    return n ? std::to_string(*n) : std::string(s);
}

std::string TScoreText(std::string_view s)
{
    if (s == "-00.00")
        return "-0.00";
    if (s == "+00.00")
        return "+0.00";
    return ShortNumber(s);
}

std::string SiteReportValue(int kind, std::string_view value)
{
    return kind == 3 ? TScoreText(value) : ShortNumber(value);
}

std::string FromStx(const std::string& record)
{
    const Columns c(record);
    for (std::size_t col = 1; col <= 40 && col <= c.Len(); ++col)
        if (c.At(col) == "\x02")
            return c.From(col);
    return record;
}

std::string FrameValue(std::string_view s) { return FullWidthSigns(FormatKeepDecimals(Trim(s))); }

} // namespace qz::parsers::bone
