// The glucose analyser's XML messages (1740): every message of a connection, framed by its root's
// closing tag, kept as the block file and acknowledged. No parser reads them, and the next message
// replaces the block file: each is kept raw as well, with a log line.
#include "capture3/link/Links.h"

#include "base/hor01/Hor01.h"
#include "capture/common/CaptureLog.h"

namespace qz::capture3 {

namespace {

class HorLink final : public LinkBase {
public:
    explicit HorLink(const LinkEnv& env) : LinkBase(env) {}

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (!bytes.empty()) Heard(nowMs);
        std::string stray;  // closing tags without their document: no messages, kept once
        for (const std::string& message : framer_.Feed(bytes)) {
            if (!hor01::HasRootStart(message)) {
                if (stray.size() < kMessageLimit) stray += message;
                continue;
            }
            // Text in front of the document's first tag belongs to no message. A UTF-16 document
            // begins where the framer found its start.
            const std::size_t first = hor01::FormOf(message) == hor01::Form::Bytes ? message.find('<') : 0;
            KeepUnread("メッセージの外のデータを受信した", std::string_view(message).substr(0, first));
            const std::string document = message.substr(first);
            receive::BlockStore store = Store();
            const bool block = store.Recreate() && store.Write(1, document);
            const bool raw = !capture::KeepRawBytes(ctx_, document, 1740, ctx_.Now().Stamp(), 1).empty();
            const bool kept = block || raw;
            if (raw) capture::LogMessage(ctx_, "解析処理がないため受信データを保存しました -- ");
            LogReception(++messages_);
            if (!kept) {
                // Neither the block file nor a raw copy could be written: the message is refused.
                capture::ReportFailure(ctx_, "受信データを保存できません");
                out.reply += hor01::RefusalFrame(ctx_.Now().LogText());
                continue;
            }
            out.reply += hor01::AckFrame(ctx_.Now().LogText());
        }
        if (!stray.empty()) Abandon("文書の開始がない", stray);
        if (framer_.Overflowed()) {
            GiveUp("受信データが上限を超えた", framer_.Pending(), out);
            framer_.Reset();
        }
        out.wakeAtMs = WakeAt(Holding());
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (Due(Holding(), nowMs)) {
            Abandon("終了タグが来ない", framer_.Pending());
            framer_.Reset();
        }
        out.wakeAtMs = WakeAt(Holding());
    }

private:
    bool Holding() const { return framer_.Pending().find_first_not_of(" \t\r\n") != std::string::npos; }

    hor01::Framer framer_;
    int messages_ = 0;
};

} // namespace

std::unique_ptr<Link> MakeHorLink(const LinkEnv& env)
{
    return std::make_unique<HorLink>(env);
}

} // namespace qz::capture3
