// Integer settings of the configuration file that the module checks before it relies on them:
// read without the 32-bit wrap of ReadInteger, so that a value far out of range is seen as such.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace levrano {

class TXmlNode;

// The integer an attribute's text means by the leading-digits rule of ReadInteger (optional sign,
// then decimal digits, none read as 0); magnitudes beyond 2^62 stay there instead of wrapping.
// A missing attribute gives `defaultValue`.
std::int64_t ReadWideInteger(TXmlNode* node, std::string_view section, std::string_view key, std::int64_t defaultValue);

// A timing of the "port" element and the values that can work for it, in milliseconds.
struct TTimingSetting {
    std::string_view Key;
    std::int32_t Default;
    std::int32_t Min;
    std::int32_t Max;
};

inline constexpr TTimingSetting kTimeoutSetting{"timeout", 300, 1, 60'000};
inline constexpr TTimingSetting kIntervalSetting{"interval", 20, 0, 60'000};
inline constexpr TTimingSetting kDelaySetting{"delay", 500, 0, 3'600'000};

// A timing as the module uses it: the configured value when it lies within the bounds, otherwise
// the default, with a notice for the host that names the key, the value as written and the bounds.
struct TTiming {
    std::int32_t Value;
    std::string Notice;  // Windows-1251; empty when the configured value stands
};

TTiming ReadTiming(TXmlNode* document, const TTimingSetting& setting);

// Probe addresses the line can carry: two decimal digits, 0 being no probe.
inline constexpr std::int64_t kMinProbeAddress = 1;
inline constexpr std::int64_t kMaxProbeAddress = 99;

}  // namespace levrano
