#include "capture/parsers/hearing/Audiogram.h"

#include "capture/parsers/hearing/HearingParsers.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "base/foundation/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace qz::parsers::hearing {

namespace {

// Table rows in the order the main program reads them, by group.
constexpr int kRowOrder[kAudiogramGroups] = {0, 1, 2, 4, 6, 8, 10, 3, 5, 7, 9};
constexpr const char* kLabels[kAudiogramGroups] = {"125",  "250",  "500",  "800",  "1000", "1500",
                                                   "2000", "3000", "4000", "6000", "8000"};
constexpr int kAirFrom = 28;
constexpr int kBoneFrom = 149;
constexpr int kMaskingFrom = 270;
constexpr std::size_t kMaskingMinLength = 273;
// From this length on every masking pair of both halves begins inside the record; a long-form
// record between kMaskingMinLength and this was cut inside its masking section.
constexpr std::size_t kMaskingWholeLength = 366;
constexpr std::size_t kHalf = 99;

std::string WholeNumber(const std::string& text)
{
    const std::string t = Trim(text);
    const double v = std::nearbyint(qz::CStrtod(t.c_str(), nullptr));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
    return buf;
}

// The code point of one UTF-8 character (0 for an empty text).
unsigned CodePoint(const std::string& ch)
{
    std::u32string u = qz::ToU32(ch);
    return u.empty() ? 0u : static_cast<unsigned>(u[0]);
}

} // namespace

namespace {

bool IsScaleOut(const std::string& field) { return Columns(field).At(5) == ")"; }

// The level inside the parentheses of a scale-out.
std::string ScaleOutLevel(const std::string& field)
{
    const auto open = field.find('(');
    std::string inner = field.substr(open == std::string::npos ? 0 : open + 1);
    return inner.substr(0, inner.find(')'));
}

} // namespace

bool UnreadableScaleOut(const std::string& field) { return IsScaleOut(field) && !IsNumber(ScaleOutLevel(field)); }

std::string ThresholdCell(const std::string& field)
{
    if (IsScaleOut(field)) {
        // One whose level is no number stays as sent (UnreadableScaleOut tells it).
        const std::string inner = ScaleOutLevel(field);
        if (IsNumber(inner))
            return ">" + WholeNumber(inner);
        return field;
    }
    if (IsNumber(field))
        return WholeNumber(field);
    if (Trim(field).empty())
        return {};
    return field;
}

MaskingCode DecodeMasking(const std::string& code)
{
    const Columns c(code);
    if (c.Len() < 2)
        return {"0", {}};
    const std::string first = c.At(1);
    const long n = static_cast<long>(CodePoint(c.At(2))) - 48;
    struct Row {
        char mark;
        const char* kind;
        bool high;
    };
    static constexpr Row kRows[] = {{'2', "SPEECH", false}, {'3', "BAND", true}, {'4', "OFF", false},
                                    {'5', "SPEECH", true},  {'6', "BAND", false}, {'7', "OFF", true}};
    for (const Row& r : kRows)
        if (first.size() == 1 && first[0] == r.mark)
            return {std::to_string(n * 5 + (r.high ? 60 : -20)), r.kind};
    return {"0", {}};
}

AudiogramRecord ReadAudiogram(const Columns& c)
{
    AudiogramRecord rec;
    for (int g = 0; g < kAudiogramGroups; ++g) {
        const std::size_t air = kAirFrom + 11 * g;
        const std::size_t bone = kBoneFrom + 11 * g;
        const std::string fields[] = {c.Mid(air, 5), c.Mid(air + 5, 5), c.Mid(bone, 5), c.Mid(bone + 5, 5)};
        rec.airRight[g] = ThresholdCell(fields[0]);
        rec.airLeft[g] = ThresholdCell(fields[1]);
        rec.boneRight[g] = ThresholdCell(fields[2]);
        rec.boneLeft[g] = ThresholdCell(fields[3]);
        for (const std::string& f : fields)
            if (rec.unreadableScaleOut.empty() && UnreadableScaleOut(f))
                rec.unreadableScaleOut = f;
    }
    if (c.Len() < kMaskingMinLength)
        return rec;
    rec.hasMasking = true;
    // Half A is the first 99 characters of the section, half B its last 99: in a short record they
    // overlap, and a code past the end of the record is empty.
    const Columns section(c.Mid(kMaskingFrom, 2 * kHalf));
    const std::size_t len = section.Len();
    const Columns halves[2] = {Columns(section.Mid(1, kHalf)),
                               Columns(section.Mid(len > kHalf ? len - kHalf + 1 : 1, kHalf))};
    for (int h = 0; h < 2; ++h)
        for (int g = 0; g < kAudiogramGroups; ++g)
            for (int pair = 0; pair < 2; ++pair) {
                const MaskingCode m = DecodeMasking(halves[h].Mid(1 + 9 * g + 2 + 4 * pair, 2));
                rec.masking[g][2 * h + pair] = m.level;
                if (rec.maskingLabel.empty() && (m.kind == "SPEECH" || m.kind == "BAND"))
                    rec.maskingLabel = m.kind;
            }
    if (rec.maskingLabel.empty())
        rec.maskingLabel = "BAND";
    return rec;
}

std::vector<std::string> AudiogramTable(const AudiogramRecord& rec, const char* fourthLabel)
{
    auto label = [&](int g) { return std::string(g == 3 ? fourthLabel : kLabels[g]); };
    std::vector<std::string> lines{"Hz , 右気導, 左気導, 右骨導, 左骨導"};
    for (int g : kRowOrder)
        lines.push_back(label(g) + "," + rec.airRight[g] + "," + rec.airLeft[g] + "," +
                        rec.boneRight[g] + "," + rec.boneLeft[g]);
    lines.emplace_back();
    lines.emplace_back();
    if (!rec.hasMasking)
        return lines;
    for (int g : kRowOrder) {
        const auto& m = rec.masking[g];
        lines.push_back(label(g) + "," + m[0] + "," + m[1] + "," + m[2] + "," + m[3]);
    }
    lines.push_back(rec.maskingLabel);
    return lines;
}

bool BeginAudiometer(ParseRun& run, std::string_view kinds, RefusedSide side)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.OpenResultFile();
    const Columns c(record);
    const std::string kind = c.At(3);
    if (record.empty())
        run.NoData();
    else if (c.At(2) != "7")
        run.WriteErrorLine("検査機器が違います。 " + c.At(2));
    else if (kind.size() != 1 || kinds.find(kind[0]) == std::string_view::npos)
        run.WriteErrorLine("検査名が違います。 " + kind);
    else
        return true;
    if (side == RefusedSide::LeaveEmpty)
        LeaveEmptySideFile(run);
    run.HandOver(EmptyFile::HandOver);
    return false;
}

void LeaveEmptySideFile(ParseRun& run, std::string_view middle)
{
    spirometer::SideFile side(run, middle);
    side.Write();  // a side file that cannot be made is logged there
}

void WriteSideAndCarrier(ParseRun& run, const std::vector<std::string>& lines, const char* middle,
                         const std::string& kikiName)
{
    spirometer::SideFile side(run, middle ? middle : "");
    for (const std::string& line : lines)
        side.Line(line);
    if (!side.Write()) {
        run.KeepRaw(run.Record(0));
        run.KeepUnfinished();
        return;
    }
    run.line.GazouFile = side.PathText();
    run.WriteItem(kikiName);
    run.HandOver(EmptyFile::HandOver);
}

void AudiogramEdit(ParseRun& run, RefusedSide side)
{
    if (!BeginAudiometer(run, "@EG", side))
        return;
    const Columns c(run.Record(0));
    if (c.Len() >= kMaskingMinLength && c.Len() < kMaskingWholeLength) {
        // Its bone masking cells would repeat the air ones: refused, its raw text kept.
        run.Malformed(run.Record(0), "マスキングデータが途中で切れています: " + std::to_string(c.Len()));
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    const AudiogramRecord rec = ReadAudiogram(c);
    if (!rec.unreadableScaleOut.empty()) {
        // A threshold that cannot be read would stand in the audiogram as if measured.
        run.Malformed(run.Record(0), "スケールアウト値が数値ではありません: " + rec.unreadableScaleOut);
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    run.Defaults();
    run.line.KensaYmd = "20" + c.Mid(18, 6);
    run.SetPatientId(c.Mid(5, 10));
    // The side file is made only now, with the audiogram in it, and written whole.
    WriteSideAndCarrier(run, AudiogramTable(rec), nullptr, run.Name());
}

void AA97BEdit(ParseRun& run) { AudiogramEdit(run, RefusedSide::LeaveEmpty); }
void AA79Edit(ParseRun& run) { AudiogramEdit(run, RefusedSide::LeaveEmpty); }
void AA75Edit(ParseRun& run) { AudiogramEdit(run, RefusedSide::None); }

} // namespace qz::parsers::hearing
