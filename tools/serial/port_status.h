// The result a host-side port hands back from Read and Write: a code (0 = success) and a short
// text. Header-only so that scripted ports in tests answer with the same objects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "host/OperatorIntf.h"
#include "host/refcounted.h"

namespace levrano::serial {

class PortStatus : public RefCounted<IStatus> {
public:
    // Callers copy the text into a buffer of this size (terminating zero included).
    static constexpr std::size_t kTextRoom = 35;

    PortStatus(std::int32_t code, std::string text) : code_(code), text_(std::move(text)) {}

    // Every success is the same: one object serves them all, so that a one-byte Read allocates
    // nothing. It lives as long as the process (its first reference is never given back).
    static IStatus* Ok() {
        static PortStatus* const ok = NewCounted<PortStatus>(0, std::string());
        ok->AddRef();
        return ok;
    }
    static IStatus* Failed(std::int32_t code, std::string text) {
        return NewCounted<PortStatus>(code, std::move(text));
    }

    std::int32_t GetCode() override { return code_; }
    char* GetText(char* buffer) override {
        const std::size_t n = std::min(text_.size(), kTextRoom - 1);
        std::memcpy(buffer, text_.data(), n);
        buffer[n] = '\0';
        return buffer;
    }
    bool IsOk() override { return code_ == 0; }

private:
    std::int32_t code_;
    std::string text_;
};

}  // namespace levrano::serial
