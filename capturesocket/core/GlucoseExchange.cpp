#include "capturesocket/core/GlucoseExchange.h"

#include <array>
#include <filesystem>
#include <cstdlib>
#include <utility>

#include "capture/common/CaptureLog.h"
#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ParseFrame.h"
#include "base/foundation/Text.h"
#include "base/foundation/XmlTree.h"

namespace qz::socketcap {

namespace {

std::string ErrComment(const std::string& err) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kComments{{
        {"E13", "(E13)コントロールテスト下限はずれ"},
        {"E14", "(E14)コントロールテスト上限はずれ"},
        {"A56", "(A56)測定値が1000mg/dL以上"},
        {"A57", "(A57)測定値が10mg/dL未満か点着ミス"},
    }};
    for (const auto& [code, comment] : kComments)
        if (err == code) return std::string(comment);
    return {};
}

// A numeric value keeps the decimals it came with and loses leading zeros of its whole part.
std::string ValueForm(const std::string& val) {
    if (!qz::IsNumeric(val)) return val;
    const std::string trimmed = qz::Trim(val);
    std::string formatted = qz::FormatNumber(trimmed, qz::DecimalMask(static_cast<int>(trimmed.size()), qz::DecimalPos(trimmed)));
    // The mask prints nothing for a whole zero; a reading of 0 stays "0".
    if (formatted.empty() || formatted == "-") formatted = "0";
    return formatted;
}

std::size_t Occurrences(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The message's header as it came (its version, and whatever numbering an analyser puts there).
std::string_view HeaderOf(std::string_view message) {
    const std::size_t from = message.find("<HDR>");
    if (from == std::string_view::npos) return {};
    const std::size_t to = message.find("</HDR>", from);
    return to == std::string_view::npos ? std::string_view{} : message.substr(from + 5, to - from - 5);
}

// The value elements a result's record takes.
constexpr std::string_view kReadElements[] = {"PID", "OBSTM", "VAL", "UNIT", "ERR"};

} // namespace

std::vector<capture::ResultRecord> ParseObsMessage(const capture::CaptureContext& ctx, std::string_view message) {
    std::vector<capture::ResultRecord> out;
    for (const std::string& doc : hor01::SplitDocuments(message, "OBS.HOR01")) {
        capture::ResultRecord r = capture::NewResultRecord(ctx);
        r.kentaiNo = "000000";
        r.kanjyaId = hor01::ValueElement(doc, "PID");  // forms and the command line's ID: FormatResultRecord
        const std::string obstm = hor01::ValueElement(doc, "OBSTM");
        std::string date = obstm.substr(0, 10), time = obstm.size() >= 8 ? obstm.substr(obstm.size() - 8) : obstm;
        std::erase(date, '/');
        std::erase(time, ':');
        // A result without its measurement time goes over dated "00000000", as results without a
        // date do: an empty date is none the import takes, and the analyser was told it was kept.
        r.kensaYmd = date.empty() ? "00000000" : date;
        r.kensaHm = time;
        r.timeAsGiven = true; // a result without its measurement time has an empty time
        r.kensaCd = "1740010";
        r.kensaName = "血糖";
        r.kensaDt = ValueForm(hor01::ValueElement(doc, "VAL"));
        r.tani = hor01::ValueElement(doc, "UNIT");
        r.kaisya = "HVM";
        r.comment = ErrComment(hor01::ValueElement(doc, "ERR"));
        out.push_back(std::move(r));
    }
    return out;
}

namespace {

// The parse of one result message (its text, decoded): each document's record goes into a result
// file of its own through the parse frame, which measures its fields and refuses what no result
// could hold, with the error line.
void GlucoseResults(parsers::ParseRun& run) {
    const std::string& text = run.Record();
    if (hor01::NestingDepth(text, kMaxNesting + 1) > kMaxNesting) {
        // No result message nests that deep: not read, it goes to the error line, kept raw.
        run.Refused("測定結果メッセージの入れ子が深すぎます");
        return;
    }
    // A reference XML does not define ("&xx;"), or one to a control character, makes the message
    // no XML: refused as a whole, never stored with the reference as it stands.
    for (const std::string& fault : {qz::XmlControlFault(text), qz::XmlReferenceFault(text)})
        if (!fault.empty()) {
            run.Refused("XML不正: " + fault);
            return;
        }
    // A reference to a line end in a value that is read ("64&#10;65") would give another patient's
    // ID once the record drops it. Elements the record does not take, comments and the like hold
    // what they will.
    for (const std::string& doc : hor01::SplitDocuments(text, "OBS.HOR01"))
        for (const std::string_view name : kReadElements)
            if (const auto written = hor01::WrittenValueElement(doc, name); written && !qz::XmlDecodedText(*written)) {
                run.Refused("XML不正: 値に改行などの文字参照があります");
                return;
            }
    const auto records = ParseObsMessage(run.Ctx(), text);
    if (records.size() < Occurrences(text, "<OBS.HOR01>")) {
        // A result document cut off before its end tag: nothing of it is read, it is kept raw.
        capture::ReportFailure(run.Ctx(), "終了タグのない測定結果を読み飛ばしました");
        run.KeepRaw(text);
    }
    if (records.empty()) {
        capture::ReportFailure(run.Ctx(), "結果のない測定結果メッセージ");
        run.KeepRaw(text);
        return;
    }
    run.OpenResultFile();
    int n = 0;
    for (const capture::ResultRecord& record : records) {
        // Each result is a file of its own, also beside another of the same patient and date.
        run.Sample(std::to_string(++n));
        run.line = parsers::LineOfRecord(run.Ctx(), record);
        run.WriteItem(record.kensaKikiName);
    }
    run.HandOver();
}

} // namespace

int GlucoseExchange::Code() const { return std::atoi(ctx_.mcd.c_str()); }

bool GlucoseExchange::Enabled() const { return ctx_.mcd == "1740"; }

hor01::Kind GlucoseExchange::Take(std::string_view message) {
    const hor01::Kind kind = hor01::Classify(message);
    if (kind != hor01::Kind::Obs) return kind;
    // A UTF-16 document keeps its bytes whole for its decoder: its line ends are two bytes each.
    std::string obs = hor01::FormOf(message) == hor01::Form::Bytes ? hor01::StripCrLf(message) : std::string(message);
    // The message's own identity is its header; its content tells two measurements apart, so that
    // only the same result sent again is a resend.
    const std::string markup = hor01::Markup(obs);
    std::string identity = capture::MessageIdentity(HeaderOf(markup), obs);
    bool waiting = false;
    for (const Copy& c : copies_) waiting = waiting || c.identity == identity;
    // Answered as every message the exchange does not keep is: accepted, nothing of it kept.
    if (waiting ? (capture::LogMessage(ctx_, capture::kResentLine), true)
                : capture::KnownResend(ctx_, identity)) {
        if (!waiting) transmission_.push_back(identity);
        return hor01::Kind::Other;
    }
    transmission_.push_back(identity);
    obs_.push_back(std::move(obs));
    Copy& c = copies_.emplace_back();
    c.twin = settled_.contains(identity) && ctx_.Now().Seconds() - settled_[identity] <= capture::kResendRetrySeconds;
    c.identity = std::move(identity);
    return kind;
}

void GlucoseExchange::KeepRaw(std::size_t m) {
    Copy& c = copies_[m];
    if (!c.kept) c.kept = !capture::KeepRawText(ctx_, c.text, Code(), c.stamp, c.number).empty();
}

bool GlucoseExchange::WriteFiles(std::size_t m) {
    const std::string& raw = obs_[m];
    if (raw.empty()) return true;
    Copy& c = copies_[m];
    // Decoded by the message's own mark or declaration, UTF-8 (XML's own) when it has neither. A
    // message holding a byte that is not of its encoding is refused alone by the parse, kept raw as
    // it came with the error line, never read with the byte guessed.
    parsers::ParseInput input;
    parsers::AddCheckedDocument(input, raw);
    c.number = NextRawNumber();
    c.stamp = ctx_.Now().Stamp();
    if (!input.records.empty()) {
        c.text = input.records.front();
        capture::DataSaveFileTxt(ctx_, c.text, Code(), c.stamp, c.number);
    }
    parsers::RoutineRules rules;
    rules.keepsFilesInWork = true;
    const parsers::ParseReport report = parsers::RunRoutine(GlucoseResults, ctx_, input, rules);
    c.kept = c.kept || report.rawKept;
    for (const std::filesystem::path& work : report.inWork) written_.push_back({work, m});
    // The closing lines name the last record written, as the files go over after it.
    if (report.resultLines > 0) {
        ctx_.curKanjyaId = report.kanjyaId;
        ctx_.curEntryKey = report.entryKey;
    }
    return !report.notKept;
}

bool GlucoseExchange::Secure() {
    if (secured_ == obs_.size()) return true;
    return SecureNext();
}

bool GlucoseExchange::SecureNext() {
    const std::size_t m = secured_++;
    const std::size_t before = written_.size();
    const bool whole = WriteFiles(m);
    Copy& c = copies_[m];
    if (whole) {
        // Its files are durable: the result is kept and acknowledged whether or not the memory of
        // it could be written (the process still knows it; refusing the result would have the
        // analyser send again what is kept).
        capture::RememberKept(ctx_, {c.identity}, ctx_.curKanjyaId);
        // The same result came in a transmission after one that was answered whole: the analyser
        // sends so when the closing answer was lost on its way, and so does a second measurement
        // of equal content. Nothing tells them apart here: both are kept, and this is said, so
        // that a doubled record can be seen and deleted.
        if (c.twin) capture::LogMessage(capture::NamingPatient(ctx_, ctx_.curKanjyaId), capture::kKeptBothLine);
        return true;
    }
    // Not kept: its files are taken back and the message is kept raw, it is refused, and so is its
    // transmission at its end; the analyser sends it again, as a new message.
    for (std::size_t i = before; i < written_.size(); ++i) capture::WithdrawWorkFile(written_[i].work);
    written_.resize(before);
    c.identity.clear();
    failed_ = true;
    KeepRaw(m);
    return false;
}

void GlucoseExchange::Forget() {
    transmission_.clear();
    obs_.clear();
    copies_.clear();
    written_.clear();
    secured_ = 0;
    failed_ = false;
}

bool GlucoseExchange::RunParse() {
    while (secured_ < obs_.size()) SecureNext();
    // What could not be kept has its files taken back and is kept raw already; the refusal has the
    // analyser send the transmission again, and what was kept of it is known then.
    bool allKept = !failed_;
    // The closing lines name the last record written, as the files go over after it.
    for (const Written& w : written_) {
        if (capture::MoveToHandOver(ctx_, w.work, capture::EmptyRule::Skip).ok) continue;
        allKept = false;  // logged by the move; the file waits in the work folder
        KeepRaw(w.message);
    }
    closing_ = allKept ? transmission_ : std::vector<std::string>{};
    Forget();
    return allKept;
}

void GlucoseExchange::Settle() {
    if (closing_.empty()) return;
    const std::int64_t now = ctx_.Now().Seconds();
    std::erase_if(settled_, [&](const auto& entry) {
        return now - entry.second > capture::kResendRetrySeconds || now < entry.second;
    });
    for (const std::string& identity : closing_)
        if (!identity.empty() && settled_.size() < capture::kResendMemoryBound) settled_[identity] = now;
    capture::SettleKept(ctx_, std::exchange(closing_, {}));
}

} // namespace qz::socketcap
