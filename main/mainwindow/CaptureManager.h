#pragma once
// One QProcess per instrument slot: the capture program a slot started, watched so that its end
// is seen at once, and stopped only by this program (terminate, then kill after a grace period).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <set>
#include <sys/types.h>

class QProcess;

namespace qz::mainwindow {

class CaptureManager : public QObject {
    Q_OBJECT
public:
    explicit CaptureManager(QObject* parent = nullptr);
    ~CaptureManager() override;

    // Starts `program` (an absolute path) with `args` for slot 1..10. Returns the process ID, or 0
    // with `error` set when the program could not be started (the slot stays idle).
    qint64 start(int slot, const QString& program, const QStringList& args, QString* error);
    bool running(int slot) const;
    qint64 pid(int slot) const;
    // Asks the slot's program to end; it is killed when it has not ended after the grace period.
    void stop(int slot);
    // Ends every program and waits for each, bounded (shutdown).
    void stopAll();
    // Process IDs of the running programs.
    std::set<pid_t> heldPids() const;

    int graceMs = 3000;

signals:
    // The slot's program ended by itself (not through stop()). `abnormal`: it exited with a non-zero
    // code; `reason`: what it said about it (main/foundation/EndReason.h), maybe empty.
    void ended(int slot, qint64 pid, bool abnormal, const QString& reason);

private:
    struct Slot {
        QProcess* process = nullptr;
        qint64 pid = 0;
        bool stopping = false;
        QByteArray errorOutput;  // its error output since the last full line
        QString reason;
    };
    void readErrorOutput(int slot);
    void release(int slot);
    std::array<Slot, 11> slots_{};
};

} // namespace qz::mainwindow
