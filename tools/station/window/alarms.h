// Alarms the station keeps per tank: product level too high or too low, water too high, no valid
// reading for too long. The limits come from a plain key file:
//
//   # every tank                    # tank 3 only
//   high-level = 2.8                3.high-level = 1.5
//   low-level = 0.3
//   high-water = 0.05               (metres)
//   no-reading = 60                 (seconds)
//
// A level alarm rises when a valid reading reaches its limit and clears with the first valid
// reading back inside it; a reading without the value leaves it as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/window/tank_reading.h"

namespace levrano::station {

enum class AlarmKind { HighLevel, LowLevel, HighWater, NoReading };
inline constexpr int kAlarmKinds = 4;

// "high level", ..., for the tile and the list.
const char* AlarmName(AlarmKind kind);

struct AlarmLimits {
    std::optional<double> highLevel, lowLevel, highWater;  // metres
    std::optional<std::chrono::seconds> noReading;
};

class AlarmSettings {
public:
    // Throws std::invalid_argument naming the line at fault.
    static AlarmSettings Parse(std::string_view text);
    // Throws std::invalid_argument naming the file, when it cannot be read or a line is wrong.
    static AlarmSettings Load(const std::string& path);

    // The limits of a tank: its own where it has them, else those of every tank.
    AlarmLimits For(std::int32_t tankNumber) const;

private:
    AlarmLimits every_;
    std::map<std::int32_t, AlarmLimits> byTank_;
};

struct AlarmEvent {
    std::size_t tank;  // position
    AlarmKind kind;
    bool raised;       // else cleared
};

class AlarmKeeper {
public:
    using Clock = std::chrono::steady_clock;

    // The no-reading time of every tank counts from `start`.
    AlarmKeeper(const std::vector<std::int32_t>& tankNumbers, const AlarmSettings& settings, Clock::time_point start);

    // What a published reading raises or clears.
    std::vector<AlarmEvent> Reading(std::size_t tank, const TankReading& reading, Clock::time_point at);
    // The no-reading alarms due at `now`.
    std::vector<AlarmEvent> Tick(Clock::time_point now);

    bool Active(std::size_t tank, AlarmKind kind) const;

private:
    struct Tank {
        AlarmLimits limits;
        Clock::time_point lastValid;
        bool active[kAlarmKinds] = {};
    };

    void Set(std::size_t tank, AlarmKind kind, bool on, std::vector<AlarmEvent>& events);

    std::vector<Tank> tanks_;
};

}  // namespace levrano::station
