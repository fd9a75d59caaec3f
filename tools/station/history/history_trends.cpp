#include "station/history/history_trends.h"

namespace levrano::station {

void RestoreTrends(const HistoryTarget& source, StationWindow& window, HistoryRecord::Clock::time_point now) {
    const auto session = OpenHistoryDatabase(source);
    if (!HasHistoryTable(*session)) return;
    ReadHistory(*session, now - Trend::kKept, now,
                [&window](const HistoryRecord& record) { window.Restore(record.tankId, record.reading, record.at); });
}

}  // namespace levrano::station
