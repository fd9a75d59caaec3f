// Recognising a configuration file that holds nothing for the module: the module loads it and
// serves every tank by position, which a person who meant to bind tanks should hear of.
#pragma once

#include <string>
#include <string_view>

namespace levrano::station {

// True when the text has no element: only blanks, an XML declaration, processing instructions,
// comments or a document type.
bool HoldsNoElement(std::string_view text);

// The warning to print for the file at `path`, or empty when it holds an element or cannot be
// read (the module's load then says why).
std::string EmptyConfigurationWarning(const std::string& path);

}  // namespace levrano::station
