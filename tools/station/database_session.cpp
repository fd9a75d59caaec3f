#include "station/database_session.h"

#include "host-kit/firebird_client.h"

namespace levrano::station {

DatabaseSession::DatabaseSession(const std::string& database, const std::string& user, const std::string& password) {
    ISC_STATUS_ARRAY status;
    const std::string dpb = host_kit::AttachParameters(user, password);
    isc_attach_database(status, 0, database.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
    host_kit::CheckAttachStatus(status, "attaching " + database);
}

DatabaseSession::~DatabaseSession() {
    ISC_STATUS_ARRAY status;
    if (stmt_) isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    if (tr_) isc_rollback_transaction(status, &tr_);
    if (db_) isc_detach_database(status, &db_);
}

void DatabaseSession::Begin() {
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &tr_, 1, &db_, 0, nullptr);
    host_kit::CheckFirebirdStatus(status, "starting a transaction");
    if (stmt_) return;
    isc_dsql_alloc_statement2(status, &db_, &stmt_);
    host_kit::CheckFirebirdStatus(status, "allocating a statement");
}

void DatabaseSession::Commit() {
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &tr_);
    host_kit::CheckFirebirdStatus(status, "committing");
}

void DatabaseSession::ExecuteImmediate(const std::string& sql) {
    ISC_STATUS_ARRAY status;
    isc_dsql_execute_immediate(status, &db_, &tr_, 0, sql.c_str(), SQL_DIALECT_V6, nullptr);
    host_kit::CheckFirebirdStatus(status, sql);
}

}  // namespace levrano::station
