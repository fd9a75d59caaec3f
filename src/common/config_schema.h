// The configuration file's schema: the names of its elements and attributes, the values "mode"
// knows, and what a reader takes for a value the file lacks. The operator module reads the file,
// the configuration dialog reads and writes it, the line scanner writes a new one; lookups ignore
// letter case.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/measurement_flags.h"
#include "host/cp1251.h"

namespace levrano::config {

// The dialog's caption.
inline constexpr std::string_view kBoot = "boot";
inline constexpr std::string_view kBootName = "name";

// The serial line.
inline constexpr std::string_view kPort = "port";
inline constexpr std::string_view kPortNumber = "number";
inline constexpr std::string_view kPortMode = "mode";
inline constexpr std::string_view kPortRtsControl = "rtscontrol";
inline constexpr std::string_view kPortTimeout = "timeout";
inline constexpr std::string_view kPortInterval = "interval";
inline constexpr std::string_view kPortDelay = "delay";

// The frame formats of "mode", compared exactly; any other text is read as the first.
inline constexpr std::string_view kMode8N = "9600N8";
inline constexpr std::string_view kMode7E = "9600E7";
inline constexpr std::string_view kMode7O = "9600O7";

// The tank-to-probe table: the element's own switch, then one child per served tank. Writers
// spell the element and its children so; readers take every child as an entry, whatever its name.
inline constexpr std::string_view kTanks = "Tanks";
inline constexpr std::string_view kTanksDefault = "default";
inline constexpr std::string_view kTankItem = "item";
inline constexpr std::string_view kTankId = "tankid";
inline constexpr std::string_view kTankAddress = "address";
inline constexpr std::string_view kHasH = "hasH";
inline constexpr std::string_view kHasV = "hasV";
inline constexpr std::string_view kHasD = "hasD";
inline constexpr std::string_view kHasT = "hasT";
inline constexpr std::string_view kHasW = "hasW";

// The measurement flags of a tank entry, in the order the file holds them.
struct TFlagKey {
    std::string_view Key;
    bool TMeasurementFlags::*Flag;
};

inline constexpr TFlagKey kFlagKeys[] = {
    {kHasH, &TMeasurementFlags::HasH}, {kHasV, &TMeasurementFlags::HasV}, {kHasD, &TMeasurementFlags::HasD},
    {kHasT, &TMeasurementFlags::HasT}, {kHasW, &TMeasurementFlags::HasW},
};

// ---- A value the file lacks: the same for both readers ----------------------------------------

inline constexpr std::int32_t kDefaultPortNumber = 1;
inline constexpr std::string_view kDefaultMode = kMode8N;
inline constexpr std::int32_t kDefaultRtsControl = 0;
inline constexpr std::int32_t kDefaultInterval = 20;  // ms; the dialog neither shows nor writes it
inline constexpr std::int32_t kDefaultDelay = 500;    // ms
inline constexpr bool kDefaultTanksByPosition = true;
inline constexpr std::int32_t kDefaultTankId = 0;
inline constexpr std::int32_t kDefaultAddress = 0;  // no probe
inline constexpr TMeasurementFlags kDefaultFlags{};

// ---- ... except the read time-out, on purpose ---------------------------------------------------

// Two defaults for one key, both intended: a file without "timeout" is polled with 300 ms, while
// the dialog shows 500 ms for it, which the file then holds once the user confirms.
inline constexpr std::int32_t kOperatorTimeout = 300;  // ms
inline constexpr std::int32_t kDialogTimeout = 500;    // ms

// Read by the dialog only.
inline constexpr std::string_view kDefaultCaption = "Свойства"_cp;

}  // namespace levrano::config
