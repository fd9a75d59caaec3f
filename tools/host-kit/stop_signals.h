// Ctrl-C and SIGTERM as a host program's ordinary way out: they end the Qt event loop, so the
// program closes its attachments and files as on any other exit. A host that can apply an edited
// configuration takes SIGHUP the same way, as a reload request.
#pragma once

#include <functional>

class QCoreApplication;

namespace levrano::host_kit {

// Whether SIGHUP is taken beside the two stop signals.
enum SignalSet : bool { kStopOnly = false, kWithReload = true };

// Blocks the signals for this thread and every thread made after it. Call it while the program
// has only its main thread, before the application object and the first Firebird call: no thread
// then ever runs a handler for them, so the embedded Firebird engine, which installs its own and
// shuts itself down under the program's attachments, never sees them.
void BlockStopSignals(SignalSet which = kStopOnly);

// Reads the blocked signals in the event loop: either stop signal quits it; with `reload`, SIGHUP
// calls it. Signals that pile up are taken together: a stop wins over reloads, and several reloads
// are one. Throws std::runtime_error when it cannot.
void QuitOnStopSignals(QCoreApplication& app, std::function<void()> reload = {});

}  // namespace levrano::host_kit
