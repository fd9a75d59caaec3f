// A configurator host that has no QApplication: with "core" it makes only a QCoreApplication,
// with "none" no application object at all. It loads the module for the configuration file given
// and calls Configure once, then prints "confirmed <0|1>". A host whose Configure ends the process
// never prints that line.
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "support/test_host.h"

using namespace levrano;
using namespace levrano::test;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s core|none CONFIG_FILE\n", argv[0]);
        return 2;
    }
    std::unique_ptr<QCoreApplication> application;
    if (std::string(argv[1]) == "core") application = std::make_unique<QCoreApplication>(argc, argv);

    LoadedModule library;
    TestConfigApplication app;
    TestHost host(nullptr, &app);
    const IntfPtr<IInterface> module = library.LoadOrFail(argv[2], host.AsInterface());
    const auto configurator = module.Query<IConfigModule>();
    if (!configurator) return 3;
    bool confirmed = true;
    configurator->Configure(0, &confirmed);
    std::printf("confirmed %d\n", confirmed ? 1 : 0);
    return 0;
}
