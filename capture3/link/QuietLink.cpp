// Protocols without an end mark: every arrival is logged and kept at once; the message is whole
// once the instrument has been quiet for a while, whatever became of the connection meanwhile (the
// server lets the link finish its message after a close).
#include "capture3/link/Links.h"

#include <vector>

#include "base/hor01/Hor01.h"
#include "base/foundation/TextCodec.h"

namespace qz::capture3 {

namespace {

class QuietLink final : public LinkBase {
public:
    QuietLink(const LinkEnv& env, QuietRule rule) : LinkBase(env), rule_(rule) {}

    void Feed(std::string_view bytes, std::int64_t nowMs, LinkOutput& out) override
    {
        if (bytes.empty()) {
            out.wakeAtMs = arrivals_.empty() ? -1 : dueAt_;
            return;
        }
        const int n = static_cast<int>(arrivals_.size());
        if (rule_.blocksPerArrival) {
            // The first arrival of a message makes the block folder anew; each arrival is its own
            // block, kept before anything else can happen to the connection.
            receive::BlockStore store = Store();
            if (n == 0) folderReady_ = store.Recreate();
            LogReception(n);
            if (folderReady_) store.Write(n, Kept(bytes));
        } else {
            LogReception(0);
        }
        arrivals_.emplace_back(bytes);
        held_ += bytes.size();
        if (held_ > limit_) {
            GiveUp("受信データが上限を超えた", Joined(), out);
            arrivals_.clear();
            held_ = 0;
            return;
        }
        out.wakeAtMs = dueAt_ = nowMs + kQuietEndMs;
    }

    void Tick(std::int64_t nowMs, LinkOutput& out) override
    {
        if (arrivals_.empty() || nowMs < dueAt_) {
            out.wakeAtMs = arrivals_.empty() ? -1 : dueAt_;
            return;
        }
        parsers::ParseInput input;
        if (rule_.blocksPerArrival) {
            input.folder = Store().Folder();
            input.blockCount = static_cast<int>(arrivals_.size());
        }
        const std::string all = Joined();
        arrivals_.clear();
        held_ = 0;
        // The parser gets the message as it came: its segments keep their own line ends.
        input.records.push_back(qz::FromCp932(all));
        ParseAndMaybeEnd(input, all, out);
        out.wakeAtMs = -1;
    }

private:
    std::string Kept(std::string_view bytes) const { return rule_.stripCrLf ? hor01::StripCrLf(bytes) : std::string(bytes); }
    std::string Joined() const
    {
        std::string all;
        for (const auto& a : arrivals_) all += a;
        return all;
    }

    QuietRule rule_;
    std::vector<std::string> arrivals_;
    std::size_t held_ = 0;
    std::int64_t dueAt_ = 0;
    bool folderReady_ = false;
};

} // namespace

std::unique_ptr<Link> MakeQuietLink(const LinkEnv& env, QuietRule rule)
{
    return std::make_unique<QuietLink>(env, rule);
}

} // namespace qz::capture3
