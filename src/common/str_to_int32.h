// The one text-to-integer conversion of the module: configuration values, dialog boxes, numeric
// character references and text columns of the database all read integers this way.
#pragma once

#include <cstdint>
#include <string_view>

namespace levrano {

// Optional sign, then leading decimal digits in wrapping 32-bit arithmetic; no digits give 0.
std::int32_t StrToInt32(std::string_view text);

}  // namespace levrano
