#include "station/foreign_ids.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

namespace levrano::station {

namespace {

constexpr std::size_t kListedStationIds = 10;

// The module reads the table's switch "default" as true when the element or the value is missing
// or its text is "true" in any letter case.
bool ServedByPosition(const std::string& text) {
    static const std::regex tanks(R"(<tanks\b[^>]*?\bdefault\s*=\s*["']([^"']*)["'])", std::regex::icase);
    std::smatch match;
    if (!std::regex_search(text, match, tanks)) return true;
    std::string value = match[1];
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value == "true";
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string StationIds(const std::vector<TankRecord>& tanks) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < tanks.size() && i < kListedStationIds; ++i) ids.push_back(std::to_string(tanks[i].id));
    if (tanks.size() > kListedStationIds) ids.push_back("...");
    return ids.empty() ? "none" : Joined(ids);
}

}  // namespace

std::vector<std::string> ForeignTankIds(std::string_view configText, const std::vector<TankRecord>& tanks) {
    const std::string text(configText);
    if (ServedByPosition(text)) return {};
    static const std::regex tankId(R"(\btankid\s*=\s*["']([^"']*)["'])", std::regex::icase);
    std::vector<std::string> foreign;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tankId); it != std::sregex_iterator(); ++it) {
        const std::string id = (*it)[1];
        const bool known = std::any_of(tanks.begin(), tanks.end(),
                                       [&id](const TankRecord& tank) { return std::to_string(tank.id) == id; });
        if (!known && std::find(foreign.begin(), foreign.end(), id) == foreign.end()) foreign.push_back(id);
    }
    return foreign;
}

std::string ForeignTankIdsWarning(const std::string& path, const std::vector<TankRecord>& tanks,
                                  const std::string& tanksFrom) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::vector<std::string> foreign = ForeignTankIds(text, tanks);
    if (foreign.empty()) return {};
    return "warning: " + path + " binds tank ids the station does not have: " + Joined(foreign) +
           "; those entries serve no tank. The station's tank ids (" + tanksFrom + ") are " + StationIds(tanks) +
           ": bind those with levrano-configurator, or start the station on the database the file was made for";
}

}  // namespace levrano::station
