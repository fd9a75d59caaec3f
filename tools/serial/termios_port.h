// The host's serial port service on a POSIX terminal device: ICPort for one line and the
// ICPortProvider that hands it out.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "host/cportIntf.h"
#include "host/intf_ptr.h"
#include "host/refcounted.h"
#include "serial/line_settings.h"

namespace levrano::serial {

// What a device does behind its port: it went (unplugged, hung up, or absent when the port was
// made), with the reason, or it came back.
enum class DeviceChange { Lost, Returned };
using DeviceObserver = std::function<void(DeviceChange change, const std::string& reason)>;

// What a port does when its device is not there when it is made: fail at once (tools that are
// run by hand), or wait for it as it waits for a device that goes while in use (a station).
enum class WhenAbsent { Fail, Wait };

class TermiosPort : public RefCounted<ICPort> {
public:
    // Opens the device exclusively for reading and writing. Throws std::system_error naming the
    // device when it is held by another program, refused, or absent and `absent` is Fail.
    //
    // A device that goes while in use (hang-up, EIO, ENXIO, ENODEV) is closed, and every Read and
    // Write fails at once while it is gone; the path is opened again after 0.5 s, then after
    // twice the last wait up to 5 s, and when it opens the last line settings are applied again.
    // The observer hears of each loss and return once, on the thread whose call noticed it,
    // and must not call the port back.
    explicit TermiosPort(std::string device, WhenAbsent absent = WhenAbsent::Fail, DeviceObserver observer = {});
    ~TermiosPort() override;

    void PortReserved1() override {}
    void PortReserved2() override {}
    void PortReserved3() override {}
    // A setting the device refuses is kept as the port's failure: every Read and Write reports it
    // until a later SetState succeeds, so a misconfigured line shows instead of passing silently.
    void SetState(DCB settings) override;
    void PortReserved5() override {}
    void SetOption(std::int32_t) override {}  // no options: 0 is all a module passes
    void PortReserved7() override {}
    void SetTimeout(std::int32_t milliseconds) override;
    void PortReserved9() override {}
    void SetInterval(std::int32_t) override {}  // reads are bounded by the time-out alone
    void Lock() override;
    void Unlock() override;
    void Purge() override;
    // Waits at most the time-out for each byte; ok only when all `wanted` bytes arrived.
    IStatus* Read(std::int32_t wanted, void* buffer, std::int32_t size, std::int32_t* received) override;
    IStatus* Write(const void* buffer, std::int32_t count) override;

private:
    // Each of these runs with deviceMutex_ held.
    IStatus* Unusable();  // the failure every Read and Write reports now, or null
    bool DevicePresent();  // opens the device again when it is gone and its wait is over
    void ApplyLine();
    void DeviceLost(const std::string& reason);
    IStatus* NoticeLoss(IStatus* status);
    IStatus* ReadBytes(std::uint8_t* out, std::int32_t count, std::int32_t& received);
    IStatus* FillPending();
    IStatus* HungUp();
    std::int32_t TakePending(std::uint8_t* out, std::int32_t count);
    IStatus* WriteBytes(const std::uint8_t* bytes, std::int32_t count);

    const std::string device_;
    const DeviceObserver observer_;
    std::atomic<std::int32_t> timeoutMs_{300};
    // 7-bit frames: the bit above the data (the parity bit on some devices) is not data.
    std::atomic<std::uint8_t> dataMask_{0xFF};

    // The device and its settings; held through each Read, Write and Purge, which only the
    // polling thread makes while the line is in use.
    std::mutex deviceMutex_;
    int fd_ = -1;                      // -1 while the device is gone
    std::optional<LineSettings> line_;  // the last settings asked for, applied again on reopening
    std::string setupError_;           // empty while the line settings hold
    // Bytes read from the device but not handed out yet: one read() takes whatever is waiting
    // (a UART's FIFO, a USB adapter's packet) and the next Reads are served from here, so that
    // a frame arriving in groups wakes the reader once a group rather than once a byte.
    std::array<std::uint8_t, 256> pending_{};
    std::size_t pendingBegin_ = 0;
    std::size_t pendingEnd_ = 0;
    std::chrono::steady_clock::time_point nextAttempt_;  // no reopening before this
    std::chrono::steady_clock::duration retryWait_{};    // the wait after the next failed reopening

    // The line's owner between Lock and Unlock; a flag rather than a mutex so that an Unlock from
    // another thread, or one too many, does no harm.
    std::mutex lineMutex_;
    std::condition_variable lineFree_;
    bool lineHeld_ = false;
};

class TermiosPortProvider : public RefCounted<ICPortProvider> {
public:
    explicit TermiosPortProvider(IntfPtr<ICPort> port) : port_(std::move(port)) {}
    ICPort* GetPort() override { return IntfPtr<ICPort>(port_).Detach(); }

private:
    IntfPtr<ICPort> port_;
};

// The provider of one device, opened now (see TermiosPort for what throws).
IntfPtr<ICPortProvider> OpenPortProvider(const std::string& device, WhenAbsent absent = WhenAbsent::Fail,
                                         DeviceObserver observer = {});

}  // namespace levrano::serial
