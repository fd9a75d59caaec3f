#include "scan/framed_line.h"

#include <algorithm>
#include <vector>

namespace levrano::scan {

IStatus* FramedLine::Read(std::int32_t wanted, void* buffer, std::int32_t size, std::int32_t* received) {
    const auto start = Clock::now();
    IStatus* status = device_->Read(wanted, buffer, size, received);
    const auto arrived = Clock::now();
    if (!status || !status->IsOk() || *received <= 0) return status;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::int32_t i = 0; i < *received; ++i) bytes[i] = Received(bytes[i]);
    timing_.longestWait = std::max(timing_.longestWait, arrived - start);
    timing_.lastByte = arrived - requestSent_;
    if (!timing_.latency) {
        // The request spends 6 byte times on the wire after the write, the first answer byte one
        // byte time before its arrival.
        const auto onWire = format_.CharTime() * 7;
        timing_.latency = std::max(Clock::duration::zero(), arrived - requestSent_ - onWire);
    }
    return status;
}

IStatus* FramedLine::Write(const void* buffer, std::int32_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> onLine(bytes, bytes + std::max<std::int32_t>(count, 0));
    for (std::uint8_t& b : onLine) b = format_.OnLine(b);
    IStatus* status = device_->Write(onLine.data(), count);
    requestSent_ = Clock::now();
    timing_ = {};
    return status;
}

std::uint8_t FramedLine::Received(std::uint8_t onLine) const {
    if (format_.dataBits == 8) return onLine;
    const std::uint8_t data = format_.Data(onLine);
    return format_.OnLine(data) == onLine ? data : 0x00;
}

}  // namespace levrano::scan
