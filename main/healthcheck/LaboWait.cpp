/*
 * Waits for one lab-value file by polling with a timer instead of blocking. start() clears the old
 * file, sends the request and starts the timer; poll() compares file sizes until two looks agree
 * or the deadline passes; both report through finish(). A running timer is what marks the object
 * as busy, so it is stopped before a result is reported.
 */
#include "main/healthcheck/LaboWait.h"

#include "base/foundation/TextCodec.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace qz::healthcheck {

LaboWait::LaboWait(QObject* parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
}

// Both bounds are read in start(), so a change takes effect with the next wait.
void LaboWait::setBounds(std::chrono::milliseconds timeout, std::chrono::milliseconds poll)
{
    timeout_ = timeout;
    poll_ = poll;
}

bool LaboWait::start(const LaboJob& job, const LaboRequest& request, std::function<void(const LaboOutcome&)> done)
{
    if (busy())
        return false;
    done_ = std::move(done);
    std::error_code ec;
    if (!fs::is_directory(job.folder, ec)) {
        finish({LaboOutcome::Kind::NoFolder, {}, {}});
        return true;
    }
    file_ = job.folder / LaboFileName(job.id);
    fs::remove(file_, ec);
    // A file that was not there is no error for remove(); ec is set only when an existing one
    // could not be deleted.
    if (ec) {
        finish({LaboOutcome::Kind::Unreadable, {}, file_.string() + ": " + ec.message()});
        return true;
    }
    // This value stands for "no size seen", so the first look can't match; with a 250 ms interval
    // the file is read at the second look at the earliest.
    lastSize_ = static_cast<std::uintmax_t>(-1);
    deadline_ = std::chrono::steady_clock::now() + timeout_;
    request(job.id, job.date);
    timer_.start(poll_);
    return true;
}

void LaboWait::poll()
{
    std::error_code ec;
    const auto size = fs::file_size(file_, ec);
    if (!ec && size == lastSize_) {
        // Present and no longer growing since the last look.
        timer_.stop();
        std::ifstream in(file_, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The iterators bypass the stream's state flags, so what shows here is a failed open.
        if (!in.good() && !in.eof()) {
            finish({LaboOutcome::Kind::Unreadable, {}, file_.string()});
            return;
        }
        // The values are read as the laboratory wrote them, never with a byte guessed.
        if (const qz::CheckedText text = qz::DecodeCp932(bytes); !text.ok()) {
            finish({LaboOutcome::Kind::Unreadable, {}, file_.string() + ": " + text.error});
            return;
        }
        finish({LaboOutcome::Kind::Read, ParseLabo(bytes), {}});
        return;
    }
    lastSize_ = ec ? static_cast<std::uintmax_t>(-1) : size;
    // The deadline is tested after the size, so a file found complete at the last look is still
    // read.
    if (std::chrono::steady_clock::now() >= deadline_) {
        timer_.stop();
        finish({LaboOutcome::Kind::NoFile, {}, {}});
    }
}

void LaboWait::finish(LaboOutcome outcome)
{
    // Moving the callback out first ties it to this outcome: a start() made before the event loop
    // delivers it sets a new done_ without disturbing this one.
    auto done = std::move(done_);
    done_ = nullptr;
    // Reported from the event loop, so the caller's start() has returned first.
    QTimer::singleShot(0, this, [done = std::move(done), outcome = std::move(outcome)] {
        if (done)
            done(outcome);
    });
}

} // namespace qz::healthcheck
