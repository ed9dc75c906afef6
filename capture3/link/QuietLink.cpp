// Protocols without an end mark: every arrival is kept until the instrument has been quiet for a
// while; then the message is whole.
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
        if (rule_.blocksPerArrival) LogReception(static_cast<int>(arrivals_.size()));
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
            receive::BlockStore store = Store();
            if (store.Recreate())
                for (std::size_t i = 0; i < arrivals_.size(); ++i)
                    store.Write(static_cast<int>(i), Kept(arrivals_[i]));
            input.folder = store.Folder();
        } else {
            LogReception(0);
        }
        const std::string all = Joined();
        arrivals_.clear();
        held_ = 0;
        input.records.push_back(qz::FromCp932(all));
        ParseAndMaybeEnd(input, all, out);
        out.wakeAtMs = -1;
    }

private:
    std::string Kept(const std::string& bytes) const { return rule_.stripCrLf ? hor01::StripCrLf(bytes) : bytes; }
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
};

} // namespace

std::unique_ptr<Link> MakeQuietLink(const LinkEnv& env, QuietRule rule)
{
    return std::make_unique<QuietLink>(env, rule);
}

} // namespace qz::capture3
