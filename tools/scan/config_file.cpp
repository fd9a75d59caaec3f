#include "scan/config_file.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "config/config_keys.h"
#include "xml/xmldoc.h"

namespace levrano::scan {

namespace {

// The root element of a new file, as the configurator's starter file names it.
constexpr std::string_view kRoot = "levrano";

void AddTankEntry(TXmlNode* tanks, const ProbeFound& probe) {
    TXmlNode* item = AddElement(tanks, config::kTankItem, {});
    WriteInteger(item, {}, config::kTankId, 0);
    WriteInteger(item, {}, config::kTankAddress, probe.address);
    WriteBool(item, {}, config::kHasH, true);
    WriteBool(item, {}, config::kHasV, true);
    WriteBool(item, {}, config::kHasD, probe.reading.densityMeasured);
    WriteBool(item, {}, config::kHasT, true);
    WriteBool(item, {}, config::kHasW, true);
}

}  // namespace

void WriteConfiguration(const std::string& path, const gauge_sim::FrameFormat& format, std::chrono::milliseconds timeout,
                        const ScanResult& result) {
    if (ValidProbes(result) == 0) throw std::runtime_error(path + ": not written, no probe gave a valid answer");
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored))
        throw std::runtime_error(path + ": exists already; levrano-scan writes only a new file (bind an existing one's tanks in the configurator)");

    const auto document = NewXmlDocument();
    SetName(document.get(), kRoot);  // the document node is the root element
    TXmlNode* root = document.get();
    WriteString(root, config::kPort, config::kPortNumber, config::kDialogPortNumber);
    WriteString(root, config::kPort, config::kPortMode, format.Name());
    WriteInteger(root, config::kPort, config::kPortTimeout, static_cast<std::int32_t>(timeout.count()));
    WriteString(root, config::kPort, config::kPortDelay, config::kDialogDelay);
    TXmlNode* tanks = AddElement(root, config::kTanks, {});
    WriteBool(tanks, {}, config::kTanksDefault, false);
    for (const ProbeFound& probe : result.probes)
        if (probe.level.valid) AddTankEntry(tanks, probe);

    TXmlSaveFailure failure;
    if (!SaveXmlDocument(document.get(), path, failure))
        throw std::runtime_error(path + ": cannot be written (" + std::strerror(failure.SystemError) + ")");
}

}  // namespace levrano::scan
