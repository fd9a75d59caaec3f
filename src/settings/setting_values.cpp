#include "settings/setting_values.h"

#include "host/cp1251.h"
#include "xml/xmldoc.h"

namespace levrano {

namespace {

constexpr std::int64_t kWideLimit = std::int64_t{1} << 62;

std::int64_t WideInteger(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    std::int64_t value = 0;
    // A run of digits too long for the limit stays at the limit instead of overflowing.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value < kWideLimit / 10 ? value * 10 + (text[i] - '0') : kWideLimit;
    return negative ? -value : value;
}

std::string OutOfBoundsNotice(const TTimingSetting& setting, const std::string& written) {
    return std::string("порт: "_cp) + std::string(setting.Key) + "=\"" + written + "\" " + std::string("вне "_cp) +
           std::to_string(setting.Min) + ".." + std::to_string(setting.Max) + std::string(", взято "_cp) +
           std::to_string(setting.Default);
}

}  // namespace

std::int64_t ReadWideInteger(TXmlNode* node, std::string_view section, std::string_view key, std::int64_t defaultValue) {
    return WideInteger(ReadString(node, section, key, std::to_string(defaultValue)));
}

TTiming ReadTiming(TXmlNode* document, const TTimingSetting& setting) {
    const std::string written = ReadString(document, config::kPort, setting.Key, std::to_string(setting.Default));
    const std::int64_t value = WideInteger(written);
    if (value >= setting.Min && value <= setting.Max) return {static_cast<std::int32_t>(value), {}};
    return {setting.Default, OutOfBoundsNotice(setting, written)};
}

TMeasurementFlags ReadMeasurementFlags(TXmlNode* entry) {
    TMeasurementFlags flags;
    for (const config::TFlagKey& key : config::kFlagKeys)
        flags.*key.Flag = ReadBool(entry, {}, key.Key, config::kDefaultFlags.*key.Flag);
    return flags;
}

void WriteMeasurementFlags(TXmlNode* entry, const TMeasurementFlags& flags) {
    for (const config::TFlagKey& key : config::kFlagKeys) WriteBool(entry, {}, key.Key, flags.*key.Flag);
}

}  // namespace levrano
