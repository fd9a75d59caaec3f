#include "gauge/tank_sensor.h"

#include <array>
#include <chrono>
#include <cmath>
#include <span>
#include <string_view>

#include "host/cp1251.h"
#include "platform/event.h"

namespace levrano {

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;

constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kRetryPause{200};
// Stray bytes the STX search skips: it reads at most this many bytes plus the STX.
constexpr int kStraySkipped = 10;
// Bytes from the STX through the ETX that a frame may hold.
constexpr int kMaxFrame = 200;
// Bytes of a frame around its data text: STX, 7 header bytes, 1 trailer byte, ETX.
constexpr int kFrameOverhead = 10;
constexpr int kDataOffset = 8;

// Working storage of one exchange; the room covers the longest frame the limit lets through.
using FrameBuffer = std::array<std::uint8_t, 255>;

// Minimum data text of each command: the characters its decoding reads.
constexpr int kLevelDataLength = 32;
constexpr int kDensityDataLength = 5;

// The data text characters (1-based, inclusive) that each command's decoding reads as numbers.
struct FieldSpan {
    std::size_t first, last;
};
constexpr FieldSpan kLevelFields[] = {{1, 23}, {29, 32}};
constexpr FieldSpan kDensityFields[] = {{1, 5}};

// After a read timed out, the answer may still be on its way: the line must stay quiet for one
// whole read time-out before the next request, reading away at most this many bytes.
constexpr int kQuietGapBytes = 2 * 255;

// A change below these (in the probe's units) is not worth telling the host about.
constexpr long double kLevelThreshold = 0.0005L;
constexpr long double kTemperatureThreshold = 0.2L;
constexpr long double kDensityThreshold = 0.2L;
constexpr long double kMassThreshold = 0.2L;

std::uint8_t Xor(const std::uint8_t* bytes, int count) {
    std::uint8_t x = 0;
    for (int i = 0; i < count; ++i) x ^= bytes[i];
    return x;
}

// One byte from the port; false on a time-out, an error or a count other than one.
bool ReadByte(ICPort* port, std::uint8_t& byte) {
    std::int32_t received = 0;
    const auto status = IntfPtr<IStatus>::Adopt(port->Read(1, &byte, 1, &received));
    return status && status->IsOk() && received == 1;
}

// The port's reads for one attempt; remembers whether one of them came back empty-handed and
// whether any byte came at all.
class AttemptReader {
public:
    explicit AttemptReader(ICPort* port) : port_(port) {}
    bool Byte(std::uint8_t& byte) {
        if (ReadByte(port_, byte)) {
            anyByte_ = true;
            return true;
        }
        timedOut_ = true;
        return false;
    }
    bool TimedOut() const { return timedOut_; }
    bool AnyByte() const { return anyByte_; }

private:
    ICPort* port_;
    bool timedOut_ = false;
    bool anyByte_ = false;
};

// Reads until an STX, skipping at most kStraySkipped other bytes. A failed read ends the search
// whatever it left in the buffer.
bool FindStx(AttemptReader& line, FrameBuffer& frame) {
    frame[0] = 0;
    for (int i = 0; i <= kStraySkipped; ++i) {
        if (!line.Byte(frame[0])) return false;
        if (frame[0] == kStx) return true;
    }
    return false;
}

// Reads the rest of a frame after its STX; returns the bytes held through the ETX (k), or 0 when
// the frame breaks off or outgrows the limit.
int ReadBody(AttemptReader& line, FrameBuffer& frame) {
    for (int held = 1;;) {
        if (!line.Byte(frame[static_cast<std::size_t>(held)])) return 0;
        ++held;
        if (held > kMaxFrame) return 0;
        if (frame[static_cast<std::size_t>(held - 1)] == kEtx) return held;
    }
}

bool IsDecimalDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The longest data text an answer to `command` may carry: an "M" answer long enough for an "L"
// one is a late "L" answer (answers name the address, not the command).
int LongestData(char command) { return command == 'M' ? kLevelDataLength - 1 : kMaxFrame; }

// What a probe sends where the module reads a number: digits, the blank and the signs.
bool IsNumberByte(std::uint8_t c) { return IsDecimalDigit(c) || c == ' ' || c == '+' || c == '-'; }

bool IsControlByte(std::uint8_t c) { return c < 0x20 || c == 0x7F; }

// Whether the frame holds only bytes a probe sends: no control byte between STX and ETX (a
// probe's frame is text; an inserted 0x00 keeps the check byte valid), and only number bytes in
// the fields the command's decoding reads.
bool HoldsOnlyProbeBytes(const FrameBuffer& frame, int held, char command) {
    for (int i = 1; i < held - 1; ++i)
        if (IsControlByte(frame[static_cast<std::size_t>(i)])) return false;
    const std::size_t dataLength = static_cast<std::size_t>(held - kFrameOverhead);
    const std::span<const FieldSpan> fields =
        command == 'L' ? std::span<const FieldSpan>(kLevelFields) : std::span<const FieldSpan>(kDensityFields);
    for (const FieldSpan& field : fields)
        for (std::size_t c = field.first; c <= field.last && c <= dataLength; ++c)
            if (!IsNumberByte(frame[kDataOffset + c - 1])) return false;
    return true;
}

// The address in positions 3-4; -1 unless both are decimal digits, so that no other byte pair
// (such as "(" and 0x85, which the plain formula reads as 5) passes for an address.
int FrameAddress(const FrameBuffer& frame) {
    if (!IsDecimalDigit(frame[3]) || !IsDecimalDigit(frame[4])) return -1;
    return (frame[3] - 0x30) * 10 + (frame[4] - 0x30);
}

// The decimal integer at 1-based character position `first`, `length` characters long: an
// optional sign, then digits up to the first other character; no digit reads as 0.
long long Field(std::string_view text, std::size_t first, std::size_t length) {
    const std::string_view field = text.substr(first - 1, length);
    std::size_t i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    long long value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
    return negative ? -value : value;
}

// One attempt's answer after its request; on None the data text is in `dataText`.
AttemptResult ReadAnswer(AttemptReader& line, char command, int minDataLength, int address, std::string& dataText) {
    AttemptResult result;
    FrameBuffer frame{};
    if (!FindStx(line, frame)) {
        result.fault = line.AnyByte() ? AnswerFault::Noise : AnswerFault::Silent;
        return result;
    }
    result.fault = AnswerFault::BrokenFrame;
    const int held = ReadBody(line, frame);
    const int dataLength = held - kFrameOverhead;
    if (held == 0 || dataLength > LongestData(command)) return result;
    if (dataLength < minDataLength) {
        result.fault = AnswerFault::TooShort;
        return result;
    }
    std::uint8_t check = 0;
    if (!line.Byte(check)) return result;
    result.answeredAddress = FrameAddress(frame);
    // Foreign bytes before the address: a slipped-in byte can shift the address digits.
    if (Xor(frame.data(), held) != check)
        result.fault = AnswerFault::WrongCheck;
    else if (!HoldsOnlyProbeBytes(frame, held, command))
        result.fault = AnswerFault::BrokenFrame;
    else if (result.answeredAddress != address)
        result.fault = AnswerFault::WrongAddress;
    else
        result.fault = AnswerFault::None;
    if (result.fault == AnswerFault::None)
        dataText.assign(reinterpret_cast<const char*>(frame.data()) + kDataOffset, static_cast<std::size_t>(dataLength));
    return result;
}

bool Exceeds(float fresh, float stored, long double threshold) {
    return std::fabs(static_cast<long double>(fresh) - static_cast<long double>(stored)) > threshold;
}

// Whether a poll's result differs enough from the stored record to be stored and told. A status
// change always counts; a repeated failure never does; volumes take no part.
bool IsChange(const TTankSensor& stored, std::int32_t status, const ProbeReading& fresh) {
    if (status != stored.Status) return true;
    if (status != kStatusValid) return false;
    return fresh.densityMeasured != stored.DensityMeasured ||
           Exceeds(fresh.level, stored.Level, kLevelThreshold) ||
           Exceeds(fresh.temperature, stored.Temperature, kTemperatureThreshold) ||
           Exceeds(fresh.density, stored.Density, kDensityThreshold) ||
           Exceeds(fresh.mass, stored.Mass, kMassThreshold) ||
           Exceeds(fresh.waterLevel, stored.WaterLevel, kLevelThreshold);
}

}  // namespace

std::int32_t StatusOf(AnswerFault fault) {
    switch (fault) {
        case AnswerFault::None: return kStatusValid;
        case AnswerFault::Silent:
        case AnswerFault::Noise: return kStatusNoLink;
        default: return kStatusLineFailure;
    }
}

std::array<std::uint8_t, 6> RequestFrame(char command, int address) {
    std::array<std::uint8_t, 6> request = {kStx, static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(0x30 + address / 10),
                                           static_cast<std::uint8_t>(0x30 + address % 10), kEtx, 0};
    request[5] = Xor(request.data(), 5);
    return request;
}

int MinDataLength(char command) { return command == 'L' ? kLevelDataLength : kDensityDataLength; }

AttemptResult ExchangeOnce(ICPort* port, char command, int minDataLength, int address, std::string& dataText) {
    const auto request = RequestFrame(command, address);
    port->Purge();
    IntfPtr<IStatus>::Adopt(port->Write(request.data(), static_cast<std::int32_t>(request.size())));  // a lost request shows as silence
    AttemptReader line(port);
    AttemptResult result = ReadAnswer(line, command, minDataLength, address, dataText);
    result.timedOut = line.TimedOut();
    return result;
}

// A late answer to this request must not stand for the next one.
void WaitForQuiet(ICPort* port) {
    std::uint8_t dropped = 0;
    for (int i = 0; i < kQuietGapBytes && ReadByte(port, dropped); ++i) {
    }
}

std::int32_t ExchangeWithRetries(ICPort* port, char command, int minDataLength, int address, std::string& dataText,
                                 const std::function<void(const AttemptResult&)>& attemptSeen) {
    std::int32_t result = kStatusInitializing;
    for (int attempt = 1; result != kStatusValid && attempt <= kAttempts; ++attempt) {
        if (attempt > 1) Sleep(kRetryPause);
        const AttemptResult outcome = ExchangeOnce(port, command, minDataLength, address, dataText);
        if (attemptSeen) attemptSeen(outcome);
        result = StatusOf(outcome.fault);
        if (outcome.timedOut) WaitForQuiet(port);
    }
    return result;
}

// The "L" data text: levels in hundredths of a millimetre, volumes in litres, the temperature in
// tenths of a degree with its sign apart. Divisions run in extended precision and only the
// quotient is rounded to the stored float.
void DecodeLevelData(std::string_view text, ProbeReading& r) {
    r.level = static_cast<float>(Field(text, 1, 7) / 100.0L / 1000.0L);
    r.waterLevel = static_cast<float>(Field(text, 8, 7) / 100.0L / 1000.0L);
    r.volume = static_cast<float>(Field(text, 15, 5) / 1000.0L);
    r.waterVolume = static_cast<float>(Field(text, 20, 4) / 1000.0L);
    const long double temperature = Field(text, 30, 3) / 10.0L;
    r.temperature = static_cast<float>(text[28] == '-' ? -temperature : temperature);
}

// The "M" data text: the density in hundredths of a kilogram per cubic metre.
float DecodeDensityData(std::string_view text) { return static_cast<float>(Field(text, 1, 5) / 100.0L); }

TTankSensor::~TTankSensor() {
    Lock();
    if (adapter_) adapter_->SensorGone();
    adapter_ = nullptr;
    Unlock();
}

SensorClass TTankSensor::Class() {
    return [](TController* owner) -> std::unique_ptr<TSensor> { return std::make_unique<TTankSensor>(owner); };
}

void TTankSensor::SetAdapter(TSensorAdapter* adapter) {
    Lock();
    adapter_ = adapter;
    Unlock();
}

std::int32_t TTankSensor::Exchange(char command, int minDataLength) {
    return ExchangeWithRetries(Owner()->Port(), command, minDataLength, Address, dataText_);
}

void TTankSensor::Poll() {
    ProbeReading fresh;
    std::int32_t status;
    {
        PortLock line(Owner()->Port());
        status = Exchange('L', MinDataLength('L'));
        if (status == kStatusValid) {
            DecodeLevelData(dataText_, fresh);
            // Without a density the level reading still stands; density and mass read 0.
            fresh.densityMeasured = Exchange('M', MinDataLength('M')) == kStatusValid;
            if (fresh.densityMeasured) fresh.density = DecodeDensityData(dataText_);
            fresh.mass = fresh.volume * fresh.density;
        }
    }
    // Only this thread writes the record, so it is read here without the lock. The first result is
    // always told: the record's zeros were never measured.
    if (reported_ && !IsChange(*this, status, fresh)) return;

    Lock();
    reported_ = true;
    Status = status;
    if (status == kStatusValid) {
        Level = fresh.level;
        Volume = fresh.volume;
        WaterLevel = fresh.waterLevel;
        WaterVolume = fresh.waterVolume;
        Temperature = fresh.temperature;
        Density = fresh.density;
        Mass = fresh.mass;
        DensityMeasured = fresh.densityMeasured;
    }
    if (adapter_) adapter_->Signal();
    Unlock();
}

std::string StatusText(std::int32_t code) {
    switch (code) {
        case 1: return "looking for signal or lackof float";
        case 2: return "chk error of data linearization";
        case 3: return "chk error of parameter";
        case kStatusInitializing: return std::string("Инициализация"_cp);
        case kStatusNoLink: return std::string("Нет связи"_cp);
        case kStatusLineFailure: return std::string("Сбой по линии связи"_cp);
        case kStatusCalibrationFailure: return std::string("Ошибка градуировки"_cp);
        case kStatusPollingNotStarted: return std::string(kPollingNotStartedText);
        default: return std::string("Ошибка "_cp) + std::to_string(code);
    }
}

}  // namespace levrano
