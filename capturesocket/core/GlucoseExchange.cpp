#include "capturesocket/core/GlucoseExchange.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ResultBounds.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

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
        r.kensaYmd = date;
        r.kensaHm = time;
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

int GlucoseExchange::Code() const { return std::atoi(ctx_.mcd.c_str()); }

bool GlucoseExchange::Enabled() const { return ctx_.mcd == "1740"; }

hor01::Kind GlucoseExchange::Take(std::string_view message) {
    const hor01::Kind kind = hor01::Classify(message);
    if (kind == hor01::Kind::Obs) obs_.push_back(hor01::StripCrLf(message));
    return kind;
}

bool GlucoseExchange::RunParse() {
    std::vector<std::string> messages;
    messages.swap(obs_);
    bool allKept = true;
    for (const std::string& raw : messages) {
        if (raw.empty()) continue;
        const std::string text = qz::FromCp932(raw);
        const int n = NextRawNumber();
        const std::string stamp = ctx_.Now().Stamp();
        capture::DataSaveFileTxt(ctx_, text, Code(), stamp, n);
        if (hor01::NestingDepth(text, kMaxNesting + 1) > kMaxNesting) {
            // No result message nests that deep: not read, it goes to the error line, kept raw.
            capture::KeepRawText(ctx_, text, Code(), stamp, n);
            capture::ReportFailure(ctx_, "測定結果メッセージの入れ子が深すぎます");
            capture::ResultFile file(ctx_);
            file.AddLine(capture::ErrorLine(ctx_, "受信データ異常。"));
            allKept = file.HandOver(capture::EmptyRule::Skip).ok && allKept;
            continue;
        }
        const auto records = ParseObsMessage(ctx_, text);
        if (records.empty()) {
            capture::ReportFailure(ctx_, "結果のない測定結果メッセージ");
            capture::KeepRawText(ctx_, text, Code(), stamp, n);
            continue;
        }
        bool kept = false;  // the message's raw copy, made once
        for (const capture::ResultRecord& record : records) {
            capture::ResultFile file(ctx_);
            if (TooWide(record)) {
                // No such record could be stored: the error line goes over instead, the raw data kept.
                kept = kept || !capture::KeepRawText(ctx_, text, Code(), stamp, n).empty();
                capture::ReportFailure(ctx_, "測定結果の項目が長すぎます");
                file.AddLine(capture::ErrorLine(ctx_, "受信データ異常。"));
            } else {
                file.Add(record);
            }
            // HandOver logs its failure; the message is kept once so that no result is lost.
            if (!file.HandOver(capture::EmptyRule::Skip).ok) {
                allKept = false;
                kept = kept || !capture::KeepRawText(ctx_, text, Code(), stamp, n).empty();
            }
        }
    }
    return allKept;
}

bool TooWide(const capture::ResultRecord& r) {
    const std::string* keys[] = {&r.kensaYmd, &r.kensaHm, &r.entryKey, &r.kanjyaId, &r.kensaKikiCd, &r.kensaKikiName,
                                 &r.kentaiNo, &r.kensaCd, &r.kensaName, &r.ijyoFlg, &r.kijyunFrom, &r.kijyunTo,
                                 &r.option, &r.kensaDt, &r.tani, &r.kaisya};
    for (const std::string* f : keys)
        if (f->size() > parsers::kMaxKeyFieldChars) return true;
    for (const std::string* f : {&r.gazouFile, &r.extra, &r.comment})
        if (f->size() > parsers::kMaxTextFieldChars) return true;
    return false;
}

} // namespace qz::socketcap
