// Ctrl-C and SIGTERM as a host program's ordinary way out: they end the Qt event loop, so the
// program closes its attachments and files as on any other exit.
#pragma once

class QCoreApplication;

namespace levrano::host_kit {

// Blocks both signals for this thread and every thread made after it. Call it while the program
// has only its main thread, before the application object and the first Firebird call: no thread
// then ever runs a handler for them, so the embedded Firebird engine, which installs its own and
// shuts itself down under the program's attachments, never sees them.
void BlockStopSignals();

// Reads the blocked signals in the event loop and quits it on either. Throws std::runtime_error
// when it cannot.
void QuitOnStopSignals(QCoreApplication& app);

}  // namespace levrano::host_kit
