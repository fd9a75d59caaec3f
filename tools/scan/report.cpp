#include "scan/report.h"

#include <charconv>
#include <chrono>

namespace levrano::scan {

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string TwoDigits(int address) { return (address < 10 ? "0" : "") + std::to_string(address); }

const char* FaultName(AnswerFault fault) {
    switch (fault) {
        case AnswerFault::None: return "none";
        case AnswerFault::Silent: return "silent";
        case AnswerFault::Noise: return "noise";
        case AnswerFault::BrokenFrame: return "broken-frame";
        case AnswerFault::TooShort: return "too-short";
        case AnswerFault::WrongCheck: return "wrong-check";
        case AnswerFault::WrongAddress: return "wrong-address";
    }
    return "?";
}

std::string Latency(const CommandResult& command) {
    if (!command.valid || !command.timing.latency) return "-";
    const double ms = std::chrono::duration<double, std::milli>(*command.timing.latency).count();
    return Fixed(ms, 1) + " ms";
}

// Both commands' failed attempts, by kind: "wrong-check x2, silent x1" or "none".
std::string Faults(const ProbeFound& probe) {
    FaultCounts all = probe.level.faults;
    for (const auto& [fault, count] : probe.density.faults) all[fault] += count;
    if (all.empty()) return "none";
    std::string text;
    for (const auto& [fault, count] : all) {
        if (!text.empty()) text += ", ";
        text += std::string(FaultName(fault)) + " x" + std::to_string(count);
        const int named = probe.level.answeredAddress >= 0 ? probe.level.answeredAddress : probe.density.answeredAddress;
        if (fault == AnswerFault::WrongAddress && named >= 0) text += " (as " + TwoDigits(named) + ")";
    }
    return text;
}

std::string Values(const ProbeFound& probe) {
    if (!probe.level.valid) return "no valid answer";
    const ProbeReading& r = probe.reading;
    std::string text = "level " + Fixed(r.level, 5) + " m  water " + Fixed(r.waterLevel, 5) + " m  volume " +
                       Fixed(r.volume, 3) + " m3  water-volume " + Fixed(r.waterVolume, 3) + " m3  temperature " +
                       Fixed(r.temperature, 1) + " C";
    if (!r.densityMeasured) return text + "  density -  mass -";
    return text + "  density " + Fixed(r.density, 2) + " kg/m3  mass " + Fixed(r.mass, 2) + " kg";
}

}  // namespace

std::string HeaderLine(const CommandLine& options) {
    const std::string mode = options.formats.size() == 1 ? options.formats.front().Name() : std::string("auto");
    return "levrano-scan: " + options.port + ", " + mode + ", addresses " + std::to_string(options.firstAddress) + "-" +
           std::to_string(options.lastAddress) + ", time-out " + std::to_string(options.timeoutMs) + " ms";
}

std::string ProbeLine(const ProbeFound& probe) {
    return TwoDigits(probe.address) + "  " + Values(probe) + "  latency L " + Latency(probe.level) + " M " +
           Latency(probe.density) + "  faults " + Faults(probe);
}

std::string SummaryLine(const ScanResult& result) {
    const int valid = ValidProbes(result);
    if (valid == 0)
        return "no probe gave a valid answer (" + std::to_string(result.probes.size()) + " addresses sent something)";
    return std::to_string(valid) + (valid == 1 ? " probe" : " probes") + " found, frame format " + result.format->Name();
}

}  // namespace levrano::scan
