#include "main/jdome/JdomeLabo.h"

#include "main/send/link/LocalPages.h"

#include <algorithm>

namespace qz::jdome {
namespace {

constexpr std::string_view kUrineProteinName = "尿淡泊";

constexpr JdomeLaboTarget kTargets[] = {
    {"身長", "TxtCm"},
    {"体重", "TxtKg"},
    {"収縮期血圧", "TxtBP1"},
    {"拡張期血圧", "TxtBP2"},
    {"血糖(空腹時)", "TxtGLU1"},
    {"血糖(食後2時間)", "TxtGLU2"},
    {"HbA1c(NGSP値)", "TxtA1c"},
    {"総コレステロール", "TxtTCol"},
    {"中性脂肪", "TxtTG"},
    {"HDLコレステロール", "TxtHDL"},
    {"ALT", "TxtALT"},
    {"血清クレアチニン", "TxtCRE"},
    {"尿アルブミン/クレアチニン", "TxtALB"},
    {kUrineProteinName, kUrineProteinGroup},
};

} // namespace

std::span<const JdomeLaboTarget> JdomeLaboTargets() { return kTargets; }

bool JdomeLaboApply(JdomeControls& c, std::span<const qz::healthcheck::LaboFill> fills)
{
    bool updated = false;
    for (const qz::healthcheck::LaboFill& f : fills) {
        auto t = std::find_if(std::begin(kTargets), std::end(kTargets),
                              [&](const JdomeLaboTarget& t) { return t.itemName == f.itemName; });
        if (t == std::end(kTargets)) continue;
        if (t->itemName == kUrineProteinName) {
            if (c.choice(t->control) != 0) continue;
            c.choose(t->control, UrineProteinMember(f.value));
            updated = true;
        } else if (c.text(t->control).empty()) {
            c.setText(t->control, f.value);
            updated = true;
        }
    }
    return updated;
}

std::optional<std::string> LaboCgiPath(std::string_view id, std::string_view date)
{
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    // The date's slashes stay as the page knows them; whatever lies between them is encoded.
    std::string encodedDate;
    for (std::size_t from = 0;;) {
        const std::size_t slash = date.find('/', from);
        encodedDate += qz::send::EncodeQueryValue(date.substr(from, slash - from));
        if (slash == std::string_view::npos) break;
        encodedDate += '/';
        from = slash + 1;
    }
    return "/~qzn/labo.cgi?labo_inp=" + qz::send::EncodeQueryValue(id) + "=" + encodedDate + "=auto_close";
}

LaboCgiOutcome LaboCgiCall(qz::send::LocalPages& pages, std::string_view id, std::string_view date)
{
    const auto path = LaboCgiPath(id, date);
    if (!path) return LaboCgiOutcome::Refused;
    switch (pages.Call(*path)) {
    case qz::send::PageOutcome::Done: return LaboCgiOutcome::Answered;
    case qz::send::PageOutcome::TimedOut: return LaboCgiOutcome::TimedOut;
    case qz::send::PageOutcome::Unreachable: break;
    }
    return LaboCgiOutcome::Unreachable;
}

LaboCgiWorker::LaboCgiWorker(std::chrono::milliseconds timeout, std::function<void(LaboCgiOutcome)> done)
    : timeout_(timeout), done_(std::move(done)), thread_([this] { run(); })
{
}

LaboCgiWorker::~LaboCgiWorker()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void LaboCgiWorker::post(std::string server, std::string id, std::string date)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(server), std::move(id), std::move(date)});
    }
    wake_.notify_one();
}

void LaboCgiWorker::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        qz::send::HttpLocalPages pages(job.server, timeout_);
        const LaboCgiOutcome outcome = LaboCgiCall(pages, job.id, job.date);
        if (done_) done_(outcome);
    }
}

} // namespace qz::jdome
