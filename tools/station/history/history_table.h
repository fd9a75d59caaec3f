// The table of the station database that keeps every published state ("TankHistory"): made when
// missing, written in batches, read back by time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/database_session.h"
#include "station/history/history_record.h"

namespace levrano::station {

// Where the history goes: the station's database, or a file of its own (--history).
struct HistoryTarget {
    std::string database;  // a local file or HOST:PATH
    std::string user;
    std::string password;
    bool createMissingFile = false;  // a local file that does not exist is created
};

inline constexpr const char* kHistoryTable = "TankHistory";

// Attaches to the target, creating its file first when asked and absent. Throws
// std::runtime_error with the server's text.
std::unique_ptr<DatabaseSession> OpenHistoryDatabase(const HistoryTarget& target);

bool HasHistoryTable(DatabaseSession& session);
// Creates the table and its index on time when missing.
void EnsureHistoryTable(DatabaseSession& session);

// Inserts the records in one transaction, in their order. Throws std::runtime_error.
void InsertHistory(DatabaseSession& session, const std::vector<HistoryRecord>& records);

// The records from `from` (included) to `to` (excluded) in the order they were written, each
// handed to `take`. Throws std::runtime_error.
void ReadHistory(DatabaseSession& session, HistoryRecord::Clock::time_point from, HistoryRecord::Clock::time_point to,
                 const std::function<void(const HistoryRecord&)>& take);

}  // namespace levrano::station
