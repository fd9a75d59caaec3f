// Ctrl-C and SIGTERM as a host program's ordinary way out: they end the Qt event loop, so the
// program closes its attachments and files as on any other exit.
#pragma once

class QCoreApplication;

namespace levrano::host_kit {

// Installs the handlers, and keeps the embedded Firebird engine from shutting itself down on these
// signals. Throws std::runtime_error when the handlers cannot be set up.
void QuitOnStopSignals(QCoreApplication& app);

}  // namespace levrano::host_kit
