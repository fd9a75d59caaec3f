#include "station/window/alarms.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace levrano::station {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

[[noreturn]] void Fail(int line, const std::string& reason) {
    throw std::invalid_argument("line " + std::to_string(line) + ": " + reason);
}

// Numbers are read the same in every locale.
double NonNegative(int line, std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(value >= 0) ||
        !std::isfinite(value))
        Fail(line, "\"" + std::string(text) + "\" is not a number of 0 or more");
    return value;
}

void SetLimit(AlarmLimits& limits, int line, std::string_view key, std::string_view value) {
    if (key == "high-level")
        limits.highLevel = NonNegative(line, value);
    else if (key == "low-level")
        limits.lowLevel = NonNegative(line, value);
    else if (key == "high-water")
        limits.highWater = NonNegative(line, value);
    else if (key == "no-reading")
        limits.noReading = std::chrono::seconds(std::llround(NonNegative(line, value)));
    else
        Fail(line, "unknown key \"" + std::string(key) +
                       "\" (high-level, low-level, high-water or no-reading, each with an optional \"N.\")");
}

template <typename T>
std::optional<T> Either(const std::optional<T>& own, const std::optional<T>& every) {
    return own ? own : every;
}

}  // namespace

const char* AlarmName(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::HighLevel: return "high level";
        case AlarmKind::LowLevel: return "low level";
        case AlarmKind::HighWater: return "high water";
        case AlarmKind::NoReading: return "no valid reading";
    }
    return "";
}

AlarmSettings AlarmSettings::Parse(std::string_view text) {
    AlarmSettings settings;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line = Trimmed(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) Fail(number, "no \"=\"");
        std::string_view key = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        AlarmLimits* limits = &settings.every_;
        if (const std::size_t dot = key.find('.'); dot != std::string_view::npos) {
            std::int32_t tank = 0;
            const std::string_view tankText = key.substr(0, dot);
            const auto [at, error] = std::from_chars(tankText.data(), tankText.data() + tankText.size(), tank);
            if (tankText.empty() || error != std::errc() || at != tankText.data() + tankText.size())
                Fail(number, "\"" + std::string(tankText) + "\" is not a tank number");
            limits = &settings.byTank_[tank];
            key = key.substr(dot + 1);
        }
        SetLimit(*limits, number, key, value);
    }
    return settings;
}

AlarmSettings AlarmSettings::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::invalid_argument("cannot read " + path);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) throw std::invalid_argument("cannot read " + path);
    try {
        return Parse(text);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(path + " " + e.what());
    }
}

AlarmLimits AlarmSettings::For(std::int32_t tankNumber) const {
    const auto it = byTank_.find(tankNumber);
    if (it == byTank_.end()) return every_;
    const AlarmLimits& own = it->second;
    return {Either(own.highLevel, every_.highLevel), Either(own.lowLevel, every_.lowLevel),
            Either(own.highWater, every_.highWater), Either(own.noReading, every_.noReading)};
}

AlarmKeeper::AlarmKeeper(const std::vector<std::int32_t>& tankNumbers, const AlarmSettings& settings,
                         Clock::time_point start) {
    for (const std::int32_t number : tankNumbers) tanks_.push_back(Tank{settings.For(number), start, {}});
}

void AlarmKeeper::Set(std::size_t tank, AlarmKind kind, bool on, std::vector<AlarmEvent>& events) {
    bool& active = tanks_[tank].active[static_cast<int>(kind)];
    if (active == on) return;
    active = on;
    events.push_back({tank, kind, on});
}

std::vector<AlarmEvent> AlarmKeeper::Reading(std::size_t tank, const TankReading& reading, Clock::time_point at) {
    std::vector<AlarmEvent> events;
    if (tank >= tanks_.size() || reading.code != 0) return events;
    Tank& t = tanks_[tank];
    t.lastValid = at;
    Set(tank, AlarmKind::NoReading, false, events);
    if (reading.Has(Quantity::Level)) {
        const double level = reading.Value(Quantity::Level);
        if (t.limits.highLevel) Set(tank, AlarmKind::HighLevel, level >= *t.limits.highLevel, events);
        if (t.limits.lowLevel) Set(tank, AlarmKind::LowLevel, level <= *t.limits.lowLevel, events);
    }
    if (reading.Has(Quantity::WaterLevel) && t.limits.highWater)
        Set(tank, AlarmKind::HighWater, reading.Value(Quantity::WaterLevel) >= *t.limits.highWater, events);
    return events;
}

std::vector<AlarmEvent> AlarmKeeper::Tick(Clock::time_point now) {
    std::vector<AlarmEvent> events;
    for (std::size_t i = 0; i < tanks_.size(); ++i) {
        const Tank& t = tanks_[i];
        if (t.limits.noReading && now - t.lastValid > *t.limits.noReading) Set(i, AlarmKind::NoReading, true, events);
    }
    return events;
}

bool AlarmKeeper::Active(std::size_t tank, AlarmKind kind) const {
    return tank < tanks_.size() && tanks_[tank].active[static_cast<int>(kind)];
}

}  // namespace levrano::station
