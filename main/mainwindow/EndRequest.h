#pragma once
// A request to end the program from outside (SIGTERM from the session or a service stop, SIGINT).
// The signal handler only sets a flag and writes a byte the event loop watches; long work (the
// result import, the sends after it, the start) asks the flag between its steps, so that the
// program ends within moments however much it has to do.
namespace qz::mainwindow {

// Installs the handlers for SIGTERM and SIGINT; returns the descriptor that becomes readable once
// a signal came (-1 when none could be made). Call once, first thing in main().
int InstallEndSignal();
// True once SIGTERM or SIGINT came (or RequestEnd was called).
bool EndRequested();
void RequestEnd();

} // namespace qz::mainwindow
