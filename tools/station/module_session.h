// The module as the station runs it: loaded with the configuration file, started, stopped and
// released, and loaded again with the file as it is now (SIGHUP) without giving up the running
// configuration for a file that does not load. The station's port services stay open throughout:
// they belong to the station application, not to a load.
#pragma once

#include <functional>
#include <string>

#include "host/intf_ptr.h"
#include "host/module.h"
#include "station/station_host.h"

namespace levrano::station {

class ModuleSession {
public:
    struct Hooks {
        std::function<void()> loaded;     // the new module's gauges are registered with the station
        std::function<void()> releasing;  // the module's gauges are about to be dropped
        std::function<void(const std::string& text)> report;  // UTF-8, one line
    };

    // `config` is an absolute path: loading the library changes the current directory.
    ModuleSession(LoadModuleFn loadModule, std::string config, StationApplication& station, Hooks hooks);
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    // Loads the configuration file; false with the load's message (UTF-8) when it does not load.
    bool Load(std::string& failure);
    void Start();
    // Stops polling and lets go of the module and of everything it handed over.
    void Release();
    // Stops, releases and loads the file again, then starts. A file that does not parse is refused
    // before anything stops; one that parses but cannot be served (a port no --port maps) brings
    // back the configuration that ran before.
    void Reload();

private:
    bool LoadFile(const std::string& path, std::string& failure);
    // The reader's message when the file does not parse, empty when it does.
    std::string ParseFailure() const;
    bool LoadRunningAgain();

    const LoadModuleFn loadModule_;
    const std::string config_;
    StationApplication& station_;
    const Hooks hooks_;
    IntfPtr<IInterface> module_;
    std::string running_;  // the bytes of the configuration that loaded last
};

}  // namespace levrano::station
