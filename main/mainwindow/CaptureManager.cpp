#include "main/mainwindow/CaptureManager.h"

#include <QProcess>
#include <QTimer>

namespace qz::mainwindow {

CaptureManager::CaptureManager(QObject* parent) : QObject(parent) {}

CaptureManager::~CaptureManager()
{
    for (int n = 1; n <= 10; ++n) {
        if (QProcess* p = slots_[n].process) {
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
    release(slot);
    auto* p = new QProcess(this);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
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
    connect(p, &QProcess::finished, this, [this, slot, p]() {
        Slot& st = slots_[slot];
        if (st.process != p) return;
        const qint64 pid = st.pid;
        const bool stopped = st.stopping;
        release(slot);
        if (!stopped) emit ended(slot, pid);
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
    QTimer::singleShot(graceMs, p, [p]() {
        if (p->state() != QProcess::NotRunning) p->kill();
    });
}

void CaptureManager::stopAll()
{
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

void CaptureManager::release(int slot)
{
    Slot& s = slots_[slot];
    if (s.process) {
        s.process->disconnect(this);
        if (s.process->state() == QProcess::NotRunning) s.process->deleteLater();
        else connect(s.process, &QProcess::finished, s.process, &QObject::deleteLater);
    }
    s = Slot{};
}

} // namespace qz::mainwindow
