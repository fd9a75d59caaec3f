// levrano-station --export: the history of a time range as CSV, for spreadsheets and programs.
#pragma once

#include <optional>
#include <string>

#include "station/history/history_table.h"

namespace levrano::station {

struct TimeRange {
    std::optional<HistoryRecord::Clock::time_point> from;  // included; none: from the first state
    std::optional<HistoryRecord::Clock::time_point> to;    // excluded; none: to the last
};

// An ISO 8601 date and time (2026-12-12T08:30, seconds optional), in local time unless it ends in
// "Z" or an offset (+03:00); a date alone means its midnight. Throws std::invalid_argument
// naming `option`.
HistoryRecord::Clock::time_point ParseIsoTime(const std::string& text, const std::string& option);
// The range of --from and --to (either may be empty). Throws std::invalid_argument.
TimeRange ParseTimeRange(const std::string& from, const std::string& to);

// "time,tank,code,status,level,...": the header line, without its line end.
std::string CsvHeader();
// One state: UTC time with milliseconds, tank number, status code, the module's status text
// (quoted), then the seven values with "." as the decimal point whatever the locale, empty where
// the reading has none.
std::string CsvRow(const HistoryRecord& record);

// Writes the states of the range to `file` (replaced whole, or left as it was on failure) and
// returns how many. Throws std::runtime_error for the database and the file.
std::size_t ExportHistory(const HistoryTarget& source, const TimeRange& range, const std::string& file);

}  // namespace levrano::station
