// Values of options that more than one tool reads.
#pragma once

#include <string>

namespace levrano::cli {

// A whole number from `low` to `high`. Throws std::invalid_argument naming `context` (the option,
// or the option and its setting) and the text.
int WholeNumber(const std::string& context, const std::string& text, int low, int high);

}  // namespace levrano::cli
