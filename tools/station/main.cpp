// levrano-station: the reference operator host (see --help). It loads the module as a station's
// operator workstation does and shows what the module publishes.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string_view>

#include "common/cp1251.h"
#include "common/refcounted.h"
#include "host-kit/credentials.h"
#include "host/module.h"
#include "station/module_session.h"
#include "station/options.h"
#include "station/state_log.h"
#include "station/station_host.h"
#include "station/tank_table.h"

using namespace levrano;
using namespace levrano::station;

namespace {

int signalPipe[2] = {-1, -1};
constexpr char kStopRequest = 's', kReloadRequest = 'h';

void OnStopSignal(int) {
    [[maybe_unused]] const ssize_t ignored = write(signalPipe[1], &kStopRequest, 1);
}

void OnReloadSignal(int) {
    [[maybe_unused]] const ssize_t ignored = write(signalPipe[1], &kReloadRequest, 1);
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Ctrl-C and SIGTERM end the event loop, SIGHUP reloads the configuration: a signal handler may
// only write, so the requests reach the event loop through a pipe. Reloads that pile up while one
// runs are one reload; a stop wins over them.
void HandleSignals(QCoreApplication& app, const std::function<void()>& reload) {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make the signal pipe");
    Handle(SIGINT, OnStopSignal);
    Handle(SIGTERM, OnStopSignal);
    Handle(SIGHUP, OnReloadSignal);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, reload] {
        char requests[64];
        const ssize_t count = read(signalPipe[0], requests, sizeof requests);
        const std::string_view pending(requests, count > 0 ? static_cast<std::size_t>(count) : 0);
        if (pending.find(kStopRequest) != std::string_view::npos)
            app.quit();
        else if (!pending.empty())
            reload();
    });
}

std::vector<TankRecord> StationTankList(const Options& options) {
    if (!options.database.empty()) return ReadStationTanks(options.database, options.user, options.password);
    std::vector<TankRecord> tanks;
    for (int i = 1; i <= *options.tanks; ++i) tanks.push_back({i, i});
    return tanks;
}

LoadModuleFn OpenModule(const std::string& file) {
    // The library stays loaded until the process ends, as in any host.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
    auto* entry = reinterpret_cast<LoadModuleFn>(dlsym(library, "LoadModule"));
    if (!entry) throw std::runtime_error(file + " exports no LoadModule");
    return entry;
}

int Run(const Options& options, QCoreApplication& app) {
    ModuleSession* session = nullptr;  // requests are read by the event loop, which runs only with it
    HandleSignals(app, [&session] {
        if (session) session->Reload();
    });
    const std::vector<TankRecord> tanks = StationTankList(options);
    TankTable table(tanks, std::cout, isatty(STDOUT_FILENO) == 1);
    StateLog stateLog(options.stateLog);
    const auto report = [](const std::string& problem) { std::cerr << "levrano-station: " << problem << std::endl; };
    const auto station = IntfPtr<StationApplication>::Adopt(NewCounted<StationApplication>(
        tanks, options.calibrations, options.ports,
        [&table](const std::string& notice) {
            std::cout << "notice: " << cp1251::ToUtf8(notice) << std::endl;
            if (const auto parsed = ParseNotice(notice)) table.SetAddress(parsed->first, parsed->second);
        },
        report));

    const auto listener = IntfPtr<host_kit::GaugeListener>::Adopt(NewCounted<host_kit::GaugeListener>([&](IInterface* gauge) {
        for (const auto& g : station->Gauges()) {
            if (g.identity != gauge) continue;
            const auto state = IntfPtr<ITankState>::Adopt(g.gauge->GetState());
            table.Update(g.tank, state.get());
            table.SetUnavailablePorts(station->UnavailablePorts());
            table.Show();
            stateLog.Published(tanks[g.tank].number, state.get());
        }
    }));
    ModuleSession::Hooks hooks;
    hooks.loaded = [&] {
        for (const auto& g : station->Gauges()) {
            g.gauge->AddListener(listener.get());
            table.Update(g.tank, IntfPtr<ITankState>::Adopt(g.gauge->GetState()).get());
        }
        table.SetUnavailablePorts(station->UnavailablePorts());
        table.Show();
    };
    hooks.releasing = [&] {
        for (const auto& g : station->Gauges()) g.gauge->RemoveListener(listener.get());
        table.ForgetModule();
    };
    hooks.report = report;

    // Loading the library makes the executable's folder the current directory: the file's path
    // must not depend on it.
    ModuleSession running(OpenModule(options.module), std::filesystem::absolute(options.config).string(), *station.get(),
                          std::move(hooks));
    session = &running;
    if (std::string failure; !running.Load(failure)) {
        report("the module did not load: " + failure);
        return 1;
    }

    if (options.duration) QTimer::singleShot(static_cast<int>(*options.duration * 1000), &app, &QCoreApplication::quit);
    running.Start();
    app.exec();

    running.Release();
    stateLog.Stopped();
    std::cout << "stopped" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), LEVRANO_MODULE_FILE);
    } catch (const std::exception& e) {
        std::cerr << "levrano-station: " << e.what() << "\n(--help lists the options)\n";
        return 2;
    }
    if (options.help) {
        std::cout << HelpText(LEVRANO_MODULE_FILE);
        return 0;
    }
    if (options.passwordOnCommandLine) std::cerr << "levrano-station: " << host_kit::kPasswordOnCommandLineWarning << std::endl;
    QCoreApplication app(argc, argv);
    try {
        return Run(options, app);
    } catch (const std::exception& e) {
        std::cerr << "levrano-station: " << e.what() << std::endl;
        return 1;
    }
}
