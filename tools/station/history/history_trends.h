// The window's trends at start: the last day of the history, so that a restarted station plots
// what came before it.
#pragma once

#include "station/history/history_table.h"
#include "station/window/station_window.h"

namespace levrano::station {

// Reads the states of the day before `now` into the window's trends. A history without its table
// (nothing recorded yet) reads as empty; a database failure throws std::runtime_error.
void RestoreTrends(const HistoryTarget& source, StationWindow& window, HistoryRecord::Clock::time_point now);

}  // namespace levrano::station
