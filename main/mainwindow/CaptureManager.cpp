/*
 * Runs capture processes in slots 1 to 10 and reports those that end unasked. A start fills the
 * slot, error output is scanned for a reason as it arrives, and the finished handler empties the
 * slot before it emits ended. A stop only marks the slot and signals the process, so the slot
 * stays filled until that handler runs or a new start takes it over. stopAll and the destructor
 * block instead of relying on the event loop.
 */
#include "main/mainwindow/CaptureManager.h"

#include "base/foundation/EndReason.h"

#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace qz::mainwindow {

CaptureManager::CaptureManager(QObject* parent) : QObject(parent) {}

CaptureManager::~CaptureManager()
{
    for (int n = 1; n <= 10; ++n) {
        if (QProcess* p = slots_[n].process) {
            // Cut first, so that the wait below cannot run the finished handler on an object being
            // destroyed.
            p->disconnect(this);
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(1000);
            }
        }
    }
}

qint64 CaptureManager::start(int slot, const QString& program, const QStringList& args, QString* error)
{
    if (slot < 1 || slot > 10) return 0;
    if (running(slot)) return slots_[slot].pid;
    // A slot being stopped counts as not running, so a start may take it over; the old process is
    // detached and goes on to its end alone.
    release(slot);
    auto* p = new QProcess(this);
    // Its error output is read for the reason of an abnormal end and passed on as it comes.
    p->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    p->setProgram(program);
    p->setArguments(args);
    p->start();
    // Bounded: only the fork and exec of the program are awaited.
    if (!p->waitForStarted(10000)) {
        if (error) *error = p->errorString();
        p->deleteLater();
        return 0;
    }
    Slot& s = slots_[slot];
    s.process = p;
    s.pid = p->processId();
    s.stopping = false;
    connect(p, &QProcess::readyReadStandardError, this, [this, slot, p]() {
        if (slots_[slot].process == p) readErrorOutput(slot);
    });
    connect(p, &QProcess::finished, this, [this, slot, p](int exitCode, QProcess::ExitStatus status) {
        Slot& st = slots_[slot];
        if (st.process != p) return;
        readErrorOutput(slot);
        // Copied before release clears the slot; emitting last lets a receiver start the slot
        // again at once.
        const qint64 pid = st.pid;
        const bool stopped = st.stopping;
        const QString reason = st.reason;
        release(slot);
        // A program that says it failed exits with a non-zero code; one ended by a signal was ended
        // from outside (a user's kill, a shutdown) and ends like any other end.
        if (!stopped) emit ended(slot, pid, status == QProcess::NormalExit && exitCode != 0, reason);
    });
    return s.pid;
}

bool CaptureManager::running(int slot) const
{
    if (slot < 1 || slot > 10) return false;
    const Slot& s = slots_[slot];
    return s.process && !s.stopping && s.process->state() != QProcess::NotRunning;
}

qint64 CaptureManager::pid(int slot) const
{
    return slot >= 1 && slot <= 10 ? slots_[slot].pid : 0;
}

void CaptureManager::stop(int slot)
{
    if (slot < 1 || slot > 10 || !slots_[slot].process) return;
    Slot& s = slots_[slot];
    s.stopping = true;
    QProcess* p = s.process;
    p->terminate();
    // The timer belongs to p, not to the slot: it lapses when p is deleted and cannot hit a
    // program started in the slot meanwhile.
    QTimer::singleShot(graceMs, p, [p]() {
        if (p->state() != QProcess::NotRunning) p->kill();
    });
}

void CaptureManager::stopAll()
{
    // All are signalled before the first is awaited, so the programs wind down side by side.
    for (int n = 1; n <= 10; ++n)
        if (slots_[n].process) {
            slots_[n].stopping = true;
            slots_[n].process->terminate();
        }
    for (int n = 1; n <= 10; ++n) {
        QProcess* p = slots_[n].process;
        if (!p) continue;
        if (!p->waitForFinished(graceMs)) {
            p->kill();
            p->waitForFinished(1000);
        }
        // The finished handler may have emptied the slot during the wait; releasing an empty slot
        // changes nothing.
        release(n);
    }
}

std::set<pid_t> CaptureManager::heldPids() const
{
    std::set<pid_t> out;
    for (int n = 1; n <= 10; ++n)
        if (slots_[n].process && slots_[n].pid > 0) out.insert(static_cast<pid_t>(slots_[n].pid));
    return out;
}

void CaptureManager::readErrorOutput(int slot)
{
    Slot& s = slots_[slot];
    const QByteArray bytes = s.process->readAllStandardError();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    // A read can end in mid-line: after "ab\ncd" the line "ab" is examined and "cd" waits for its
    // newline. A later reason replaces an earlier one.
    s.errorOutput += bytes;
    for (qsizetype nl; (nl = s.errorOutput.indexOf('\n')) >= 0;) {
        const QByteArray line = s.errorOutput.left(nl);
        s.errorOutput.remove(0, nl + 1);
        if (auto reason = qz::EndReasonOf(std::string_view(line.constData(), static_cast<std::size_t>(line.size()))))
            s.reason = QString::fromStdString(*reason);
    }
}

void CaptureManager::release(int slot)
{
    Slot& s = slots_[slot];
    if (s.process) {
        s.process->disconnect(this);
        // Destroying a QProcess that still runs would kill it, so deletion is put off until it has
        // finished.
        if (s.process->state() == QProcess::NotRunning) s.process->deleteLater();
        else connect(s.process, &QProcess::finished, s.process, &QObject::deleteLater);
    }
    s = Slot{};
}

} // namespace qz::mainwindow
