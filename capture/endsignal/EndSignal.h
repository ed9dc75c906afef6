#pragma once
// Runs `onEnd` on the event loop when the process gets SIGTERM (the main program ending its capture
// programs) or SIGINT, so the program ends the way its end button ends it. The signal handler only
// writes a byte to a pipe; everything else runs on the loop. Install once, after the application.
#include <functional>

class QCoreApplication;

namespace qz::capture {

void InstallEndSignal(QCoreApplication& app, std::function<void()> onEnd);

} // namespace qz::capture
