// Fetching 1,000,000 rows through TIscQuery (Open, Next, every column read with AsInteger or
// AsString) against a raw isc_dsql_fetch loop in C that reads the same columns, on the same
// embedded database, for a two-integer row and for a wide row that adds varchar(40),
// numeric(9,2) and timestamp. For the wide row a second raw loop also makes the texts that the
// query's AsString gives (std::to_chars, a hand-rolled timestamp), so that the two compare the
// same work; the raw loop that converts nothing stays in the table, labelled. Reports rows/s
// (median of the runs, with min and max), the ratio of throughputs, and the heap bytes per row
// that the query's row cache holds against the packed row. Usage: bench_query_fetch [RUNS] [ROWS]
#include <ibase.h>
#include <malloc.h>

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/isc_database.h"
#include "db/isc_query.h"
#include "db/isc_transaction.h"
#include "host-kit/firebird_client.h"
#include "summary.h"
#include "support/firebird_fixture.h"

namespace {

using namespace levrano;
using Clock = std::chrono::steady_clock;
// Rows in each table: 1,000,000 unless the command line asks for fewer (a profile under
// callgrind needs far fewer); set once before anything reads it.
int gRows = 1000000;

// What each loop reads: the integer columns summed, the text bytes counted. Both loops must
// agree on it, or they did not read the same rows.
struct TRead {
    double seconds = 0;
    long long integers = 0;
    long long textBytes = 0;
    long long other = 0;       // the remaining columns, read so that no loop can skip them
    std::uint64_t texts = 0;   // hash of the wide row's texts, where a loop makes them
    bool operator==(const TRead& other) const { return integers == other.integers && textBytes == other.textBytes; }
};

// FNV-1a over the texts of every row, in order.
void Hash(std::uint64_t& hash, std::string_view text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ 0xFFu) * 1099511628211ull;  // ends each text
}

struct TTable {
    const char* name;
    const char* columns;  // in select order; the first two are the integers
    bool wide;
};

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Select(const TTable& table) { return std::string("select ") + table.columns + " from \"" + table.name + "\""; }

// The raw client loop: one buffer per column, as a C program would lay it out.
struct TRawColumns {
    ISC_LONG tankId = 0;
    ISC_LONG number = 0;
    char name[sizeof(ISC_USHORT) + 40] = {};
    ISC_LONG volume = 0;
    ISC_TIMESTAMP changed = {};
    short indicators[5] = {};

    void Bind(XSQLDA& output) {
        void* data[] = {&tankId, &number, name, &volume, &changed};
        for (int i = 0; i < output.sqld; ++i) {
            output.sqlvar[i].sqldata = static_cast<char*>(data[i]);
            output.sqlvar[i].sqlind = &indicators[i];
        }
    }

    void Read(TRead& read, bool wide) const {
        read.integers += tankId + number;
        if (!wide) return;
        ISC_USHORT length = 0;
        std::memcpy(&length, name, sizeof length);
        if (indicators[2] == 0 && length > 0) {
            read.textBytes += length;
            read.other += static_cast<unsigned char>(name[sizeof length + length - 1]);
        }
        read.other += indicators[3] == 0 ? volume : 0;
        read.other += indicators[4] == 0 ? changed.timestamp_date + changed.timestamp_time : 0;
    }

    // The same, with the texts the query's AsString gives: the name as it is, the numeric(9,2)
    // as exact digits without trailing zeros, the timestamp as "dd.MM.yyyy HH:mm:ss".
    void ReadAsText(TRead& read) const {
        read.integers += tankId + number;
        char text[64];
        ISC_USHORT length = 0;
        std::memcpy(&length, name, sizeof length);
        const std::string_view nameText = indicators[2] == 0 ? std::string_view(name + sizeof length, length) : std::string_view();
        read.textBytes += static_cast<long long>(nameText.size());
        Hash(read.texts, nameText);
        const std::string_view volumeText = indicators[3] == 0 ? std::string_view(text, ScaledByHundredth(text, volume) - text) : "";
        Hash(read.texts, volumeText);
        const std::string_view changedText = indicators[4] == 0 ? std::string_view(text, TimestampText(text, changed) - text) : "";
        Hash(read.texts, changedText);
        read.other += static_cast<long long>(volumeText.size() + changedText.size());
    }

    static char* ScaledByHundredth(char* out, ISC_LONG raw) {
        const std::uint32_t magnitude = raw < 0 ? 0u - static_cast<std::uint32_t>(raw) : static_cast<std::uint32_t>(raw);
        if (raw < 0) *out++ = '-';
        out = std::to_chars(out, out + 16, magnitude / 100).ptr;
        const std::uint32_t cents = magnitude % 100;
        if (cents == 0) return out;
        *out++ = '.';
        *out++ = static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0) *out++ = static_cast<char>('0' + cents % 10);
        return out;
    }

    static char* TwoDigits(char* out, unsigned value) {
        out[0] = static_cast<char>('0' + value / 10 % 10);
        out[1] = static_cast<char>('0' + value % 10);
        return out + 2;
    }

    // Days from 17 November 1858 to a civil date (H. Hinnant's algorithm), then the time of day.
    static char* TimestampText(char* out, const ISC_TIMESTAMP& value) {
        const long long days = static_cast<long long>(value.timestamp_date) + 678576 - 719163 + 719468;
        const long long era = (days >= 0 ? days : days - 146096) / 146097;
        const long long dayOfEra = days - era * 146097;
        const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const long long monthIndex = (5 * dayOfYear + 2) / 153;
        const auto day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
        const auto month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
        const auto year = static_cast<unsigned>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
        const unsigned seconds = value.timestamp_time / 10000;
        out = TwoDigits(out, day);
        *out++ = '.';
        out = TwoDigits(out, month);
        *out++ = '.';
        out = TwoDigits(TwoDigits(out, year / 100), year % 100);
        *out++ = ' ';
        out = TwoDigits(out, seconds / 3600 % 24);
        *out++ = ':';
        out = TwoDigits(out, seconds / 60 % 60);
        *out++ = ':';
        return TwoDigits(out, seconds % 60);
    }
};

// How the raw loop reads a row: only what it needs, or also making the wide row's texts.
enum class TRawWork { Values, Texts };

TRead RawFetch(isc_db_handle database, const TTable& table, TRawWork work) {
    ISC_STATUS_ARRAY status;
    isc_tr_handle transaction = 0;
    isc_stmt_handle statement = 0;
    isc_start_transaction(status, &transaction, 1, &database, 0, nullptr);
    host_kit::CheckFirebirdStatus(status, "start");
    alignas(XSQLDA) char storage[XSQLDA_LENGTH(5)] = {};
    auto* output = reinterpret_cast<XSQLDA*>(storage);
    output->version = SQLDA_VERSION1;
    output->sqln = 5;
    TRawColumns columns;
    TRead read;

    const auto start = Clock::now();
    isc_dsql_alloc_statement2(status, &database, &statement);
    host_kit::CheckFirebirdStatus(status, "allocate");
    isc_dsql_prepare(status, &transaction, &statement, 0, Select(table).c_str(), SQL_DIALECT_V6, output);
    host_kit::CheckFirebirdStatus(status, "prepare");
    columns.Bind(*output);
    isc_dsql_execute(status, &transaction, &statement, SQL_DIALECT_V6, nullptr);
    host_kit::CheckFirebirdStatus(status, "execute");
    if (work == TRawWork::Texts) {
        while (isc_dsql_fetch(status, &statement, SQL_DIALECT_V6, output) == 0) columns.ReadAsText(read);
    } else {
        while (isc_dsql_fetch(status, &statement, SQL_DIALECT_V6, output) == 0) columns.Read(read, table.wide);
    }
    host_kit::CheckFirebirdStatus(status, "fetch");
    read.seconds = Since(start);

    isc_dsql_free_statement(status, &statement, DSQL_drop);
    isc_commit_transaction(status, &transaction);
    return read;
}

// The query keeps every row; its cache is what the heap grew by while it held them. Not inlined,
// so that a profile (valgrind --tool=callgrind --dump-after='*QueryFetch*') shows each loop apart.
[[gnu::noinline]] TRead QueryFetch(TIscDatabase& database, const TTable& table, std::size_t& cacheBytes) {
    TIscTransaction transaction(&database);
    TIscQuery query(&transaction);
    transaction.StartTransaction();
    const std::size_t heapBefore = mallinfo2().uordblks;
    TRead read;

    const auto start = Clock::now();
    query.SetSQL(Select(table));
    query.Open();
    while (!query.Eof()) {
        read.integers += query.Field(0).AsInteger() + query.Field(1).AsInteger();
        if (table.wide) {
            const std::string name = query.Field(2).AsString();
            const std::string volume = query.Field(3).AsString();
            const std::string changed = query.Field(4).AsString();
            read.textBytes += static_cast<long long>(name.size());
            read.other += static_cast<long long>(volume.size() + changed.size());
            Hash(read.texts, name);
            Hash(read.texts, volume);
            Hash(read.texts, changed);
        }
        query.Next();
    }
    read.seconds = Since(start);

    cacheBytes = mallinfo2().uordblks - heapBefore;
    if (query.RowCount() != gRows) throw std::runtime_error("rows missing");
    return read;
}

struct TRuns {
    std::vector<double> rawRowsPerSecond;
    std::vector<double> textRowsPerSecond;  // the raw loop that makes the texts; wide row only
    std::vector<double> queryRowsPerSecond;
    std::vector<double> ratios;      // query's throughput / the raw loop's, run by run
    std::vector<double> textRatios;  // query's throughput / the text-making raw loop's
    std::size_t cacheBytes = 0;
};

TRuns Measure(test::FirebirdDatabase& host, TIscDatabase& database, const TTable& table, int runs) {
    TRuns result;
    for (int run = 0; run < runs; ++run) {
        const TRead raw = RawFetch(host.Handle(), table, TRawWork::Values);
        const TRead query = QueryFetch(database, table, result.cacheBytes);
        if (!(raw == query)) throw std::runtime_error("the two loops read different values");
        result.rawRowsPerSecond.push_back(gRows / raw.seconds);
        result.queryRowsPerSecond.push_back(gRows / query.seconds);
        result.ratios.push_back(raw.seconds / query.seconds);
        std::fprintf(stderr, "%s run %d: raw %.3f s, query %.3f s", table.name, run + 1, raw.seconds, query.seconds);
        if (table.wide) {
            const TRead texts = RawFetch(host.Handle(), table, TRawWork::Texts);
            if (!(texts == query) || texts.texts != query.texts) throw std::runtime_error("the raw loop made other texts than the query");
            result.textRowsPerSecond.push_back(gRows / texts.seconds);
            result.textRatios.push_back(texts.seconds / query.seconds);
            std::fprintf(stderr, ", raw with texts %.3f s", texts.seconds);
        }
        std::fprintf(stderr, "\n");
    }
    return result;
}

// The bytes of one row without padding: integers, an indicator for each nullable column, the
// varying text's length word and its bytes.
double PackedRowSize(test::FirebirdDatabase& host, const TTable& table) {
    if (!table.wide) return 2 * sizeof(ISC_LONG);
    const double nameBytes = static_cast<double>(host.QueryInteger("select sum(char_length(\"Name\")) from \"TankWide\"")) / gRows;
    return 2 * sizeof(ISC_LONG) + 3 * sizeof(short) + sizeof(ISC_USHORT) + nameBytes + sizeof(ISC_LONG) + sizeof(ISC_TIMESTAMP);
}

std::string Thousands(double rowsPerSecond) { return bench::Fixed(rowsPerSecond / 1000, 0) + "k"; }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 2) gRows = std::max(1, std::atoi(argv[2]));
    // Timestamps as text follow the default locale; the raw loop makes the Russian form.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    try {
        const std::string fill = " as declare i integer = 0; begin while (i < " + std::to_string(gRows) + ") do begin insert into ";
        test::FirebirdDatabase host({
            "create table \"Tank\" (\"TankId\" integer not null, \"Number\" integer not null)",
            "create table \"TankWide\" (\"TankId\" integer not null, \"Number\" integer not null, \"Name\" varchar(40), "
            "\"Volume\" numeric(9,2), \"Changed\" timestamp)",
            "execute block" + fill + "\"Tank\" values (:i, -:i); i = i + 1; end end",
            "execute block" + fill +
                "\"TankWide\" values (:i, -:i, 'Tank ' || :i || ' of the north yard', :i / 100.0, "
                "dateadd(:i second to timestamp '2024-01-01 00:00:00')); i = i + 1; end end",
        });
        TIscDatabase database("gds32.dll");
        database.SetHandle(host.Handle());
        const TTable tables[] = {
            {"Tank", "\"TankId\", \"Number\"", false},
            {"TankWide", "\"TankId\", \"Number\", \"Name\", \"Volume\", \"Changed\"", true},
        };

        bench::Section("Query: TIscQuery against the raw isc_dsql_fetch loop",
                       std::to_string(gRows) + " rows from an embedded database, fetched by a raw loop in C and by TIscQuery "
                       "(Open, Next, integers with AsInteger, the other columns with AsString), alternately, " +
                           std::to_string(runs) + " runs each: median (min to max). Ratio = the query's throughput / the raw "
                           "loop's, run by run. For the wide row a second raw loop also makes the texts AsString gives "
                           "(std::to_chars, a hand-rolled \"dd.MM.yyyy HH:mm:ss\" in the process's Russian locale; both "
                           "loops' texts are compared by a hash): that is the fair anchor. The raw loop that makes no "
                           "texts is kept, labelled, but compares different work. Goal: ratio at least 0.9 against the "
                           "loop that does the same work; cache at most the packed row + 16 bytes.");
        bench::TTable table({"rows", "raw loop, rows/s", "TIscQuery, rows/s", "ratio", "cache bytes per row", "packed row bytes"});
        auto row = [&](const char* what, const std::vector<double>& anchor, const TRuns& r, const std::vector<double>& ratios, const TTable& t) {
            const bench::TSummary raw = bench::Summarize(anchor);
            const bench::TSummary query = bench::Summarize(r.queryRowsPerSecond);
            table.Row({what, Thousands(raw.median) + " (" + Thousands(raw.min) + " to " + Thousands(raw.max) + ")",
                       Thousands(query.median) + " (" + Thousands(query.min) + " to " + Thousands(query.max) + ")",
                       bench::MedianText(bench::Summarize(ratios), 3), bench::Fixed(static_cast<double>(r.cacheBytes) / gRows, 1),
                       bench::Fixed(PackedRowSize(host, t), 1)});
        };
        for (const TTable& t : tables) {
            const TRuns r = Measure(host, database, t, runs);
            if (!t.wide) {
                row("\"TankId\", \"Number\" (integers)", r.rawRowsPerSecond, r, r.ratios, t);
                continue;
            }
            row("wide: 2 integers, varchar(40), numeric(9,2), timestamp; raw loop makes the same texts (fair)", r.textRowsPerSecond, r,
                r.textRatios, t);
            row("wide, raw loop converts nothing to text (unfair: not the same work)", r.rawRowsPerSecond, r, r.ratios, t);
        }
        table.Print();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "query_fetch: %s\n", e.what());
        return 1;
    }
}
