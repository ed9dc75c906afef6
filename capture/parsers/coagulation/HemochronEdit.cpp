// Hemochron Signature Elite INR printout (1550; 1551 for the resend form in two records): values
// found by their labels, each 17 characters after the label's first character.
#include "capture/common/CaptureLog.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/coagulation/CoagulationParsers.h"

namespace qz::parsers::coagulation {

namespace {

constexpr std::size_t kValueOffset = 17;

class Printout {
public:
    explicit Printout(const std::string& text) : text_(qz::ToU32(text)) {}

    std::size_t First(std::string_view label) const { return text_.find(qz::ToU32(label)); }
    std::size_t Last(std::string_view label) const { return text_.rfind(qz::ToU32(label)); }
    // `width` characters from the value place of the label found at `at`.
    std::string ValueAt(std::size_t at, std::size_t width) const
    {
        const std::size_t from = at + kValueOffset;
        return from < text_.size() ? qz::FromU32(text_.substr(from, width)) : std::string();
    }
    // From the value place of the label at `at` up to the character before `end`.
    std::string Between(std::size_t at, std::size_t end) const
    {
        const std::size_t from = at + kValueOffset;
        return from < end && end <= text_.size() ? qz::FromU32(text_.substr(from, end - from)) : std::string();
    }

private:
    std::u32string text_;
};

void Hemochron(ParseRun& run, bool twoRecords)
{
    const std::string& first = run.Record(0);
    run.RawSave(first, 1);
    std::string text = first;
    if (twoRecords) {
        run.RawSave(run.Record(1), 2);
        text += run.Record(1);
    }
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    run.ApplyCommandLinePatient();
    run.OpenResultFile();
    const std::string head = qz::Left(text, 9);
    if (first.empty()) {
        run.NoData();
    } else if (head != "Signature") {
        run.WriteErrorLine("検査機器不明　-" + head);
    } else {
        const Printout p(text);
        constexpr auto npos = std::u32string::npos;
        if (std::size_t at = p.First("MM/DD/YY"); at != npos) {
            const std::string mdy = RemoveAll(RemoveAll(p.ValueAt(at, 8), "/"), "-");
            run.line.KensaYmd = "20" + qz::Mid(mdy, 5, 2) + qz::Left(mdy, 4);
        }
        if (std::size_t at = p.First("Time"); at != npos) {
            const std::string hms = Trim(RemoveAll(RemoveAll(Trim(p.ValueAt(at, 8)), ":"), " "));
            run.line.KensaHm = IsDigits(hms) ? qz::PadLeft(hms, 6, "0") : hms;
        }
        const std::size_t id = p.Last("Patient ID");
        const std::size_t idEnd = p.First(twoRecords ? "MM/DD/YY" : "Assay");
        if (id != npos && idEnd != npos) {
            std::string patient = RemoveAll(p.Between(id, idEnd), "~");
            if (!twoRecords)
                patient = Trim(patient);
            run.line.KanjyaId = patient.empty() ? "0" : patient;
        }
        run.ApplyCommandLinePatient();
        std::string value = "0";
        const std::size_t inr = p.First("INR");
        const std::size_t inrEnd = p.First("WB Result");
        if (inr != npos && inrEnd != npos)
            value = Trim(p.Between(inr, inrEnd));
        if (!IsNumber(value)) {
            // Not a reading the result file can carry: kept and shown, not dropped unseen.
            run.KeepRaw(text);
            capture::ReportFailure(run.Ctx(), "INR\"" + value + "\"が数値ではないため出力なし");
        } else if (qz::Val(value) != 0) {
            run.line.KensaCd = "1550010";
            run.line.KensaName = "INR";
            run.line.Tani.clear();
            run.line.KensaDt = FullWidthSigns(value);
            run.WriteItem();
        }
    }
    run.HandOver();
}

} // namespace

void HemochronEdit(ParseRun& run) { Hemochron(run, false); }

void Hemochron_2Edit(ParseRun& run) { Hemochron(run, true); }

} // namespace qz::parsers::coagulation
