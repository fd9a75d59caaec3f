// The scan's and the watch's results as one JSON document for other tools. Numbers are written
// with std::to_chars, so the document is the same whatever the locale.
#pragma once

#include <string>
#include <vector>

#include "scan/command_line.h"
#include "scan/scanner.h"
#include "scan/watch.h"

namespace levrano::scan {

std::string JsonReport(const CommandLine& options, const ScanResult& result, const std::vector<ProbeWatch>& watches);

}  // namespace levrano::scan
