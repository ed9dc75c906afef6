/*
 * Builds the one-line chart of an eye examination and writes it to a side file. WriteEyeSideFile
 * takes the path from spirometer::SideFile and the text from EyeSideLine, which writes the date,
 * the representative values of both eyes, the numbered reading groups and the closing values in a
 * fixed order. Missing values and readings still take up their fields, so later fields keep their
 * places.
 */
#include "capture/parsers/eye/EyeSideFile.h"

#include "capture/common/ResultRecord.h"
#include "capture/parsers/spirometer/SpiroReport.h"

#include <algorithm>

namespace qz::parsers::eye {

namespace {

constexpr std::size_t kGroups = 10;

class LineBuilder {
public:
    // Each token and value followed by ","; a value cannot split its field or the line.
    LineBuilder& operator<<(std::string_view field)
    {
        text_ += capture::CleanField(field);
        text_ += ',';
        return *this;
    }
    std::string& Text() { return text_; }

private:
    std::string text_;
};

// Three readings give 10 groups either way; twelve give 12 with `more` and 10 without.
std::size_t GroupCount(std::size_t readings, bool more) { return more ? std::max(kGroups, readings) : kGroups; }

template <typename T>
const T& ReadingOr(const std::vector<T>& readings, std::size_t i)
{
    // One shared empty reading per type, static so that the returned reference stays valid; it
    // fills the groups past the last reading.
    static const T empty{};
    return i < readings.size() ? readings[i] : empty;
}

// Adds 11 fields. The suffix joins the token: "RH" with "3" becomes "RH3", while the
// representative values pass "" and keep the bare token.
void KeratoHead(LineBuilder& b, std::string_view h, std::string_view v, std::string_view r, const Kerato& k,
                const std::string& suffix)
{
    b << std::string(h) + suffix << k.r1Radius << k.r1Power << k.r1Axis;
    b << std::string(v) + suffix << k.r2Radius << k.r2Power << k.r2Axis;
    b << std::string(r) + suffix << k.cylPower << k.cylAxis;
}

void KeratoGroups(LineBuilder& b, const EyeChart& chart, const EyeChartSide& side, bool right)
{
    // Counted per eye: with `moreGroups`, 12 right and 4 left readings give 12 and 10 groups.
    const std::size_t n = GroupCount(side.keratoReadings.size(), chart.moreGroups);
    for (std::size_t i = 0; i < n; ++i)
        KeratoHead(b, right ? "RH" : "LH", right ? "RV" : "LV", right ? "RR" : "LR",
                   ReadingOr(side.keratoReadings, i), std::to_string(chart.firstNumber + static_cast<int>(i)));
}

void RefractionGroups(LineBuilder& b, const EyeChart& chart, const EyeChartSide& side, std::string_view token)
{
    const std::size_t n = GroupCount(side.refReadings.size(), chart.moreGroups);
    for (std::size_t i = 0; i < n; ++i) {
        const Refraction& r = ReadingOr(side.refReadings, i);
        b << std::string(token) + std::to_string(chart.firstNumber + static_cast<int>(i)) << r.sphere << r.cylinder
          << r.axis;
    }
}

std::string SlashedDate(std::string date)
{
    for (char& c : date)
        if (c == '_' || c == '-' || c == '.')
            c = '/';
    return date;
}

} // namespace

std::string EyeSideLine(const EyeChart& chart)
{
    // With ten groups throughout the line has 355 fields: 1 date, 22 representative keratometry, 8
    // refraction, 16 in the second RV and LV blocks, 220 keratometry groups, 80 refraction groups
    // and 8 at the end.
    LineBuilder b;
    b << SlashedDate(chart.date);
    KeratoHead(b, "RH", "RV", "RR", chart.right.kerato, "");
    KeratoHead(b, "LH", "LV", "LR", chart.left.kerato, "");
    b << "R" << chart.right.ref.sphere << chart.right.ref.cylinder << chart.right.ref.axis;
    b << "L" << chart.left.ref.sphere << chart.left.ref.cylinder << chart.left.ref.axis;
    // These tokens also head a keratometry meridian above, so position tells the two apart. The RV
    // block has 7 fields, the LV block 9.
    b << "RV" << "" << "" << "" << chart.right.ref.sphere << chart.right.ref.cylinder << "";
    b << "LV" << "" << "" << "" << chart.left.ref.sphere << chart.left.ref.cylinder << "" << "" << "";
    KeratoGroups(b, chart, chart.right, true);
    KeratoGroups(b, chart, chart.left, false);
    RefractionGroups(b, chart, chart.right, "R");
    RefractionGroups(b, chart, chart.left, "L");
    b << "ref.SE_R" << chart.right.se << "ref.SE_L" << chart.left.se << "PD" << chart.pd << "VD";
    // The last value bypasses the builder, which would put a "," behind it and so add an empty
    // field.
    std::string line = std::move(b.Text());
    line += capture::CleanField(chart.vd);
    return line;
}

int ReadingsLeftOut(const EyeChart& chart)
{
    if (chart.moreGroups)
        return 0;
    int out = 0;
    for (const EyeChartSide* side : {&chart.right, &chart.left}) {
        // Compared before subtracting because the sizes are unsigned: 3 - 10 would wrap to a huge
        // number.
        out += static_cast<int>(side->keratoReadings.size() > kGroups ? side->keratoReadings.size() - kGroups : 0);
        out += static_cast<int>(side->refReadings.size() > kGroups ? side->refReadings.size() - kGroups : 0);
    }
    return out;
}

std::optional<std::filesystem::path> WriteEyeSideFile(ParseRun& run, const EyeChart& chart, std::string_view middle)
{
    spirometer::SideFile side(run, middle);
    if (side.Path().empty())
        return std::nullopt;
    side.Line(EyeSideLine(chart));
    if (!side.Write())
        return std::nullopt;
    return side.Path();
}

} // namespace qz::parsers::eye
