// A line to scan: the probe simulator on a pseudo-terminal and the scanner's framed line on its
// slave, through the host's termios port.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gauge-sim/simulator.h"
#include "host/intf_ptr.h"
#include "scan/framed_line.h"
#include "scan/scanner.h"

namespace levrano::test {

class ScanLine {
public:
    // `probes`: the simulator's --probe arguments ("3", "17:bad-check", ...), in `format`.
    ScanLine(const std::string& format, const std::vector<std::string>& probes, std::int32_t timeoutMs);

    scan::ScanResult Scan(const std::string& mode, int first, int last);
    scan::FramedLine& Line() { return *line_.get(); }
    void SetTimeout(std::int32_t milliseconds) { line_->SetTimeout(milliseconds); }
    gauge_sim::Simulator& Simulator() { return *sim_; }
    const std::string& Device() const { return device_; }

private:
    std::unique_ptr<gauge_sim::Simulator> sim_;
    std::string device_;
    IntfPtr<scan::FramedLine> line_;
};

// The result for an address, or null when it sent nothing.
const scan::ProbeFound* Found(const scan::ScanResult& result, int address);

}  // namespace levrano::test
