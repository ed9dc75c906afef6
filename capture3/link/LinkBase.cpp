#include "capture3/link/LinkBase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "capture/common/CaptureLog.h"
#include "capture/common/KeepStep.h"
#include "capture/common/ResendMemory.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/registry/ParserTable.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "base/foundation/TextCodec.h"

namespace qz::capture3 {

void LinkBase::AddRecord(parsers::ParseInput& input, std::string_view bytes)
{
    parsers::AddCheckedRecord(input, bytes);
}

void LinkBase::AddDocument(parsers::ParseInput& input, std::string_view bytes)
{
    parsers::AddCheckedDocument(input, bytes);
}

std::string Digits(int value, int width)
{
    char text[24];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string WithoutElement(std::string_view text, std::string_view name)
{
    const std::string open = "<" + std::string(name), close = "</" + std::string(name) + ">";
    for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at + 1)) {
        const char after = at + open.size() < text.size() ? text[at + open.size()] : '\0';
        if (after != '>' && after != ' ' && after != '\t' && after != '\r' && after != '\n') continue;
        const std::size_t end = text.find(close, at);
        if (end == std::string_view::npos) break;
        return std::string(text.substr(0, at)).append(text.substr(end + close.size()));
    }
    return std::string(text);
}

LinkBase::LinkBase(const LinkEnv& env, std::size_t limit)
    : ctx_(env.ctx), parsers_(env.parsers), parsed_(env.parsed), limit_(limit),
      shared_(env.carry ? env.carry : std::make_shared<LinkCarry>())
{
}

receive::BlockStore LinkBase::Store() const
{
    std::string name = "c";
    name += ctx_.Code4();
    return receive::BlockStore(ctx_, name, name);
}

void LinkBase::LogReception(int n, std::string_view lead) const
{
    Store().Log(n, " -ASC-", lead);
}

bool LinkBase::EndsAfterParse() const
{
    // Instruments that send on their own (a conversation, a batch) keep the program listening.
    const NetParser* parser = FindNetParser(ctx_.Code4());
    if (parser && parser->keepsListening) return false;
    return ctx_.settings.idEntry == "2" || ctx_.settings.idEntry == "3";
}

LinkBase::Kept LinkBase::Parse(const parsers::ParseInput& input, std::string_view raw, Held held,
                               std::vector<InWork>* inWork)
{
    const parsers::ParserRoutine routine = parsers_ ? parsers_(ctx_.Code4()) : nullptr;
    if (!routine) {
        if (capture::KeepUntaken(ctx_, raw, "").empty()) {
            capture::ReportFailure(ctx_, "受信データを保存できません");
            return Kept::NotKept;
        }
        capture::LogMessage(ctx_, "解析処理がないため受信データを保存しました -- ");
        return Kept::Raw;
    }
    parsers::RoutineRules rules = parsers::RulesOf(ctx_.Code4(), routine);
    rules.keepsFilesInWork = inWork != nullptr;
    const parsers::ParseReport report = parsers::RunRoutine(routine, ctx_, input, rules);
    ctx_.curKanjyaId = report.kanjyaId;
    ctx_.curEntryKey = report.entryKey;
    if (parsed_) parsed_(report);
    if (inWork) {
        inWork->clear();
        for (std::size_t i = 0; i < report.inWork.size(); ++i)
            inWork->push_back({report.inWork[i], report.inWorkNames[i].first, report.inWorkNames[i].second});
    }
    if (report.notKept) {
        for (const auto& work : report.leftInWork) capture::WithdrawWorkFile(work);
        Refused(raw);
        return Kept::NotKept;
    }
    // A message that gave no result (nothing, an empty file, or only its error line) and that no
    // block file holds is kept raw, unless the run kept it already (the slot's Log setting, or a
    // refusal).
    if (report.resultLines == 0 && !report.rawKept && held == Held::Nowhere) KeepUnread("結果がない", raw);
    return Kept::Parsed;
}

LinkBase::Kept LinkBase::ParseAndMaybeEnd(const parsers::ParseInput& input, std::string_view raw, Held held,
                                          LinkOutput& out, std::vector<InWork>* inWork)
{
    const Kept kept = Parse(input, raw, held, inWork);
    if (kept == Kept::Parsed && EndsAfterParse()) out.endProgram = true;
    return kept;
}

LinkBase::Kept LinkBase::ParseOnce(std::string_view protocolId, std::string_view content,
                                   const parsers::ParseInput& input, std::string_view raw, Held held, LinkOutput& out,
                                   std::vector<InWork>* inWork)
{
    // Neither a protocol identity nor content: nothing tells a resend from another message.
    const std::string identity =
        protocolId.empty() && content.empty() ? std::string() : capture::MessageIdentity(protocolId, content);
    const bool sameFrame = std::find(frameIds_.begin(), frameIds_.end(), identity) != frameIds_.end();
    if (!sameFrame && capture::KnownResend(ctx_, identity)) return Kept::Resent;
    const Kept kept = ParseAndMaybeEnd(input, raw, held, out, inWork);
    // Kept durably is kept: it is answered so whether or not its memory could be written.
    if (kept != Kept::NotKept) {
        capture::RememberKept(ctx_, {identity}, ctx_.curKanjyaId);
        if (inFrame_ && !identity.empty()) frameIds_.push_back(identity);
    }
    return kept;
}

LinkBase::Kept LinkBase::ParseAfterLastAnswer(std::string_view content, const parsers::ParseInput& input,
                                              std::string_view raw, Held held, LinkOutput& out)
{
    // Enough for a day of one analyser's results on one connection; the oldest go first.
    static constexpr std::size_t kAnsweredHereBound = 4096;
    const std::string identity = content.empty() ? std::string() : capture::MessageIdentity({}, content);
    const auto here = std::find(answeredHere_.begin(), answeredHere_.end(), identity);
    // Answered on this connection and followed by another answered message: the sender had that
    // answer, and the same content now is another measurement.
    const bool wentOn = here != answeredHere_.end() && here + 1 != answeredHere_.end();
    const Kept kept = ParseAndMaybeEnd(input, raw, held, out);
    if (kept == Kept::NotKept || identity.empty()) return kept;
    // Otherwise the same content within the sender's retry time, on this connection or on one before,
    // is a resend or a second measurement, and nothing tells which: kept both, and said.
    if (wentOn)
        capture::RememberKept(ctx_, {identity}, ctx_.curKanjyaId);
    else
        capture::NoteKeptBoth(ctx_, identity, ctx_.curKanjyaId);
    if (here != answeredHere_.end()) answeredHere_.erase(here);
    if (answeredHere_.size() >= kAnsweredHereBound) answeredHere_.erase(answeredHere_.begin());
    answeredHere_.push_back(identity);
    return kept;
}

void LinkBase::Refused(std::string_view raw) const
{
    capture::KeepUntaken(ctx_, raw, "受信エラー：結果を保存できないため受信を拒否しました -- ");
}

void LinkBase::KeepRefused(std::string_view line, std::string_view raw) const
{
    capture::LogMessage(ctx_, std::string(line));
    capture::KeepRawBytes(ctx_, raw, std::atoi(ctx_.Code4().c_str()), ctx_.Now().Stamp(), 1);
}

bool LinkBase::BlocksLost(const receive::BlockStore& store, std::string_view raw) const
{
    if (!store.Failed()) return false;
    Refused(raw);
    return true;
}

void LinkBase::GiveUp(std::string_view why, std::string_view rawBytes, LinkOutput& out) const
{
    SayAndKeep("受信エラー：" + std::string(why) + "ため切断しました -- ", rawBytes);
    out.close = true;
}

void LinkBase::KeepUnread(std::string_view why, std::string_view rawBytes) const
{
    if (rawBytes.find_first_not_of(std::string_view(" \t\r\n\0", 5)) == std::string_view::npos) return;
    capture::KeepUntaken(ctx_, rawBytes, std::string(why) + "ため受信データを保存しました -- ");
}

void LinkBase::Abandon(std::string_view why, std::string_view rawBytes) const
{
    SayAndKeep("受信エラー：" + std::string(why) + "ため受信を破棄しました -- ", rawBytes);
}

void LinkBase::SayAndKeep(const std::string& line, std::string_view rawBytes) const
{
    // The line comes before the copy's, and as often as the keeper says its lines: a stream of
    // garbage cut into many pieces gives one line a minute.
    if (rawBytes.empty()) {
        capture::LogMessage(ctx_, line);
        return;
    }
    capture::KeepUntaken(ctx_, rawBytes, {}, [&](const std::filesystem::path&) { capture::LogMessage(ctx_, line); });
}

} // namespace qz::capture3
