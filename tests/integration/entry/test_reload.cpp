// The module unloaded and loaded again in one process, as a host that reloads its configuration
// does: dlclose unmaps the library and runs its detach there, the next load starts from fresh
// state, and no load leaves descriptors, threads or heap behind.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZED 1
#endif
#endif

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "gauge-sim/gauge_frames.h"
#include "host/refcounted.h"
#include "support/scripted_port.h"
#include "support/test_host.h"

namespace levrano {
namespace {

using namespace levrano::test;

constexpr const char* kClientLibrary = "libfbclient.so.2";
constexpr const char* kOperatorConfig =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<boot>\r\n  <port number=\"1\"/>\r\n</boot>\r\n";

// Whether `file` is mapped in this process now (asking loads nothing).
bool IsMapped(const char* file) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// ---- What a process holds -----------------------------------------------------------------------

struct Usage {
    long descriptors = 0;
    long threads = 0;
    long long heapBytes = 0;  // in use by malloc
    long residentKiB = 0;     // shown, not judged: the loader and malloc keep pages they once had
};

long OpenDescriptors() {
    const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
    return static_cast<long>(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)));
}

// A number field of /proc/self/status ("Threads", "VmRSS").
long StatusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    ADD_FAILURE() << "no " << name << " line in /proc/self/status";
    return -1;
}

Usage CurrentUsage() {
    return {OpenDescriptors(), StatusField("Threads"), static_cast<long long>(mallinfo2().uordblks),
            StatusField("VmRSS")};
}

std::ostream& operator<<(std::ostream& out, const Usage& usage) {
    return out << usage.descriptors << " descriptors, " << usage.threads << " threads, " << usage.heapBytes
               << " heap bytes, " << usage.residentKiB << " KiB resident";
}

// ---- One host's life with the module --------------------------------------------------------------

// Runs the event loop until `done` holds; false after the safety limit.
template <typename Done>
bool WaitUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A port on which probe 1 answers with the simulator's default reading.
IntfPtr<ScriptedPort> AnsweringPort() {
    auto port = IntfPtr<ScriptedPort>::Adopt(NewCounted<ScriptedPort>());
    const gauge_sim::Reading reading;
    port->Script(gauge_sim::RequestFrame('L', 1), {gauge_sim::AnswerFrame(1, gauge_sim::LevelData(reading))});
    port->Script(gauge_sim::RequestFrame('M', 1),
                 {gauge_sim::AnswerFrame(1, gauge_sim::DensityData(reading.density))});
    return port;
}

// dlopen; an operator load that polls its probe until the gauge publishes a state (so a refresh
// has run on this thread), then the stop and the release; a configurator load released at once;
// dlclose.
void LoadStartStopUnload(const std::string& configPath) {
    const IntfPtr<ScriptedPort> port = AnsweringPort();
    {
        LoadedModule library;
        TestOperatorApplication operatorApp;
        operatorApp.AddTank(7, 1);
        operatorApp.SetPort(1, port.get());
        TestConfigApplication configApp;
        TestGaugeListener listener;
        {
            IntfPtr<IInterface> module = library.LoadOrFail(configPath, operatorApp.AsInterface());
            ASSERT_EQ(1u, operatorApp.Registrations().size());
            const IntfPtr<ITankGauge> gauge = operatorApp.Registrations()[0].Service.Query<ITankGauge>();
            gauge->AddListener(listener.AsInterface());
            operatorApp.FireStart();
            EXPECT_TRUE(WaitUntil([&] { return !listener.Calls().empty(); })) << "no state was published";
            operatorApp.FireStop();
            gauge->RemoveListener(listener.AsInterface());
            module.Reset();
            operatorApp.ReleaseModuleObjects();
            library.LoadOrFail(configPath, configApp.AsInterface()).Reset();
        }
        EXPECT_EQ(0, operatorApp.HeldReferences());
        EXPECT_EQ(0, configApp.HeldReferences());
        EXPECT_EQ(0, listener.Refs());
    }
    EXPECT_FALSE(IsMapped(LEVRANO_MODULE_PATH)) << "the module stayed mapped after dlclose";
}

int CyclesToRun() {
    const char* wanted = std::getenv("LEVRANO_RELOAD_CYCLES");
    return wanted ? std::atoi(wanted) : 50;
}

// ---- Tests ----------------------------------------------------------------------------------------

// The client's own unload shows only where the test program does not link the client itself
// (a build that links without --as-needed keeps it for the test's database fixtures).
TEST(Reload, DlcloseUnloadsTheModuleAndItsDatabaseClient) {
    ASSERT_FALSE(IsMapped(LEVRANO_MODULE_PATH));
    const bool clientLinkedByTheTest = IsMapped(kClientLibrary);
    {
        LoadedModule library;
        ASSERT_TRUE(library.IsLoaded());
        ASSERT_TRUE(IsMapped(LEVRANO_MODULE_PATH));
        ASSERT_TRUE(IsMapped(kClientLibrary)) << "the attach loads the database client";
    }
    EXPECT_FALSE(IsMapped(LEVRANO_MODULE_PATH));
    if (clientLinkedByTheTest) GTEST_SKIP() << kClientLibrary << " is linked by the test program itself";
    EXPECT_FALSE(IsMapped(kClientLibrary)) << "the detach unloads the database client";
}

// Each load attaches anew: the attach makes the executable's folder current again, and the
// operator host of one load is never the one a later load talks to.
TEST(Reload, EachLoadAttachesAnewAndServesOnlyItsOwnHost) {
    namespace fs = std::filesystem;
    const fs::path executableFolder = fs::canonical("/proc/self/exe").parent_path();
    const fs::path testFolder = fs::current_path();
    const TempConfigFile config(kOperatorConfig);
    const IntfPtr<ScriptedPort> port = IntfPtr<ScriptedPort>::Adopt(NewCounted<ScriptedPort>());
    TestOperatorApplication hosts[2];
    for (int load = 0; load < 2; ++load) {
        fs::current_path("/");
        LoadedModule library;
        EXPECT_EQ(executableFolder, fs::current_path()) << "load " << load;
        TestOperatorApplication& app = hosts[load];
        app.SetPort(1, port.get());
        IntfPtr<IInterface> module = library.LoadOrFail(config.Path(), app.AsInterface());
        EXPECT_EQ(1u, app.Listeners().size()) << "load " << load;
        app.FireStart();
        app.FireStop();
        module.Reset();
        app.ReleaseModuleObjects();
    }
    fs::current_path(testFolder);
    EXPECT_EQ(1, hosts[0].GetTanksCalls()) << "the first host was asked again by a later load";
    for (const TestOperatorApplication& app : hosts) {
        EXPECT_EQ(0, app.HeldReferences());
        EXPECT_TRUE(app.AllUnexpectedCalls().empty());
    }
}

// LEVRANO_RELOAD_CYCLES sets the count (50 by default; a cycle waits for a first state). The
// first cycles warm up what the process keeps once for good (the windowing library's caches, the
// loader's own tables); after them every cycle must give back all it took.
TEST(Reload, RepeatedCyclesLeaveNoDescriptorsThreadsOrHeapBehind) {
    const TempConfigFile config(kOperatorConfig);
    constexpr int kWarmUp = 10;
    const int cycles = CyclesToRun();
    for (int i = 0; i < kWarmUp; ++i) LoadStartStopUnload(config.Path());
    const Usage before = CurrentUsage();
    int done = 0;
    for (; done < cycles && !HasFailure(); ++done) LoadStartStopUnload(config.Path());
    const Usage after = CurrentUsage();
    std::cout << "after " << kWarmUp << " warm-up cycles: " << before << "\nafter " << done
              << " more cycles: " << after << std::endl;

    EXPECT_EQ(before.descriptors, after.descriptors);
    EXPECT_EQ(before.threads, after.threads);
#ifndef ADDRESS_SANITIZED
    // Noise: malloc's own bookkeeping and the test's output; a block of 32 bytes lost per cycle
    // already exceeds it. Under AddressSanitizer malloc keeps no books, and the runtime's
    // __cxa_atexit interceptor adds a process-wide exit handler for every static the library
    // registers, so the exit list grows with each load there.
    EXPECT_LT(after.heapBytes - before.heapBytes, 1024);
#endif
}

}  // namespace
}  // namespace levrano
