/*
 * Keeps the archive on a PostgreSQL server through PgConnection, its queries built as text with
 * numbered parameters. The constructor checks the tables, making them under a server-wide advisory
 * lock when writing, and learns whether this role may read or write the send stamps. Each public
 * write wraps its Work steps in Transaction, so Keep, Store and both ends each commit or roll back
 * whole. Reads append a WHERE clause to SummaryQuery and turn rows into summaries; while
 * m_hasTables is false, as for a reader of a server holding no tables, they return nothing. A
 * table's records may begin with those taken from an earlier reading, given through LinkOf and
 * OwnRecords.
 */
#include "archive/serverarchive.h"

#include "archive/archiveerror.h"
#include "archive/summarycolumns.h"

#include <wx/intl.h>

#include <string>

namespace {

// The keys carry the archive's rules: the unique uuid lets BeginWork find a reading sent again,
// the primary keys of tables and records make a second insert of either do nothing, and morva_ends
// holds one row per reading, so its first end stays. morva_tables_by_header serves
// FindEarlierTable's search by number and header.
const char* const Schema = R"(
CREATE TABLE morva_archive(version integer NOT NULL);
CREATE TABLE morva_readings(
  id bigserial PRIMARY KEY,
  uuid uuid NOT NULL UNIQUE,
  station text NOT NULL,
  started bigint NOT NULL,
  port text NOT NULL,
  device text NOT NULL,
  baud integer NOT NULL,
  pace text NOT NULL,
  version text NOT NULL
);
CREATE INDEX morva_readings_by_station ON morva_readings(station, id);
CREATE INDEX morva_readings_by_port ON morva_readings(port, id);
CREATE TABLE morva_tables(
  reading bigint NOT NULL REFERENCES morva_readings(id),
  number integer NOT NULL,
  header text NOT NULL,
  unit_count integer NOT NULL,
  earlier_reading bigint NOT NULL DEFAULT 0,
  taken integer NOT NULL DEFAULT 0,
  PRIMARY KEY(reading, number)
);
CREATE INDEX morva_tables_by_header ON morva_tables(number, header, reading);
CREATE TABLE morva_records(
  reading bigint NOT NULL,
  table_number integer NOT NULL,
  idx integer NOT NULL,
  text text NOT NULL,
  PRIMARY KEY(reading, table_number, idx),
  FOREIGN KEY(reading, table_number) REFERENCES morva_tables(reading, number)
);
CREATE TABLE morva_ends(
  reading bigint PRIMARY KEY REFERENCES morva_readings(id),
  ended bigint NOT NULL,
  outcome text NOT NULL,
  error text NOT NULL,
  table_count integer NOT NULL,
  record_count bigint NOT NULL
);
)";

// When stations sent part of a reading that had not ended, and whether it
// was going on then ("live") or cut off for good: a reading is in progress
// while its station sends it. Made with the tables; added to a server whose
// tables an earlier version made, whose programs go on without it.
const char* const SendsSchema = R"(
CREATE TABLE IF NOT EXISTS morva_sends(
  reading bigint NOT NULL REFERENCES morva_readings(id),
  sent_at timestamptz NOT NULL DEFAULT now(),
  live boolean NOT NULL
);
CREATE INDEX IF NOT EXISTS morva_sends_by_reading ON morva_sends(reading, sent_at);
)";

// Held by whoever makes the tables, so that two stations starting at once
// make them once. "MRVA". Taken before the transaction that looks for the
// tables begins, which so sees what another station made meanwhile.
const char* const SchemaLock = "SELECT pg_advisory_lock(1297241665)";
// Advisory locks belong to the session and outlive a rollback, so every path that takes the lock,
// thrown ones included, must run this.
const char* const SchemaUnlock = "SELECT pg_advisory_unlock(1297241665)";

// One past the last record of table t: its own records, or those it took.
#define MORVA_KEPT                                                                                                     \
    "GREATEST(t.taken, COALESCE((SELECT max(r.idx) + 1 FROM morva_records r WHERE r.reading = t.reading "            \
    "AND r.table_number = t.number), 0))"

// The summary's columns around its ending, which SummaryQuery puts between.
const char* const SummaryHead = "SELECT g.id, g.started, e.ended, g.port, g.device, g.baud, g.pace, g.version, ";
// An ended reading shows the counts stored at its end; one not ended counts them now. By
// MORVA_KEPT, a table that took 40 records and holds its own 40 .. 44 keeps 45, GREATEST(40, 45);
// one that took 40 and holds none keeps 40; one holding its own 0 .. 9 keeps 10.
const char* const SummaryTail
    = ", COALESCE(e.error, ''), "
      "COALESCE(e.table_count, (SELECT count(*) FROM morva_tables t WHERE t.reading = g.id)), "
      "COALESCE(e.record_count, (SELECT COALESCE(sum(" MORVA_KEPT "), 0) FROM morva_tables t "
      "WHERE t.reading = g.id)), g.station, g.uuid::text "
      "FROM morva_readings g LEFT JOIN morva_ends e ON e.reading = g.id ";


// One row of a result, as SummaryFromColumns reads it.
struct ResultRow {
    // A reference: a ResultRow must not outlive the result it reads.
    const PgResult& rows;
    int row;
    bool IsNull(int column) const { return rows.IsNull(row, column); }
    std::int64_t Integer(int column) const { return rows.Integer(row, column); }
    wxString Text(int column) const { return rows.Text(row, column); }
};

ReadingSummary SummaryOf(const PgResult& rows, int row) { return SummaryFromColumns(ResultRow{rows, row}); }

// An array literal of PostgreSQL: {1,2,3} or {"a","b"}, each text quoted
// with its quotes and backslashes escaped.
std::string ArrayOf(const std::vector<std::int64_t>& numbers)
{
    // Numbers need no quotes: 1, 2 and 3 give "{1,2,3}", and no numbers give "{}", an empty array.
    std::string text = "{";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i ? "," : "") + std::to_string(numbers[i]);
    return text + "}";
}

std::string ArrayOf(const std::vector<std::string>& texts)
{
    std::string text = "{";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Every text is quoted, so an empty one or one holding commas or braces stays one element:
        // a"b and c give {"a\"b","c"}.
        text += i ? ",\"" : "\"";
        for (const char c : texts[i]) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    return text + "}";
}

} // namespace

ServerArchive::ServerArchive(const wxString& place, Access access, const std::atomic<bool>* stop,
                             PgConnection::Limits limits)
    : m_db(place, stop, limits)
{
    // Whatever a reader of the archive asks, the server itself keeps it
    // from writing.
    if (access == Access::Read)
        m_db.Run("SET default_transaction_read_only = on");
    // Run after the read-only setting, so a reader's checks cannot write; only a writer may make
    // the tables.
    CheckSchema(access);
}

// Each SummaryQuery reads the window when it builds its text, so the new one counts from the next
// query on.
void ServerArchive::SetLiveWindow(std::chrono::milliseconds window) { m_liveWindow = window; }

std::string ServerArchive::SummaryQuery() const
{
    // Without the right to read the send stamps, every reading not ended shows as interrupted.
    if (!m_readsSends)
        return std::string(SummaryHead) + "COALESCE(e.outcome, 'interrupted')" + SummaryTail;
    // By the server's clock, which stamped the sends: the stations' own
    // clocks need not agree.
    const std::string ending
        = "CASE WHEN e.outcome IS NOT NULL THEN e.outcome "
          "WHEN (SELECT s.live AND s.sent_at > now() - interval '1 millisecond' * "
        + std::to_string(m_liveWindow.count())
        + " FROM morva_sends s WHERE s.reading = g.id ORDER BY s.sent_at DESC, s.live LIMIT 1) "
          "THEN 'in progress' ELSE 'interrupted' END";
    // The newest stamp decides, and at equal times ORDER BY s.live puts false first, so a cut-off
    // stamp wins a tie. With a window of 5000 ms, a live stamp 3 s old reads "in progress" and one
    // 6 s old "interrupted"; a reading never stamped gets NULL and so "interrupted".
    return SummaryHead + ending + SummaryTail;
}

void ServerArchive::CheckSchema(Access access)
{
    // Nullopt when morva_archive does not exist; 0 when it exists but holds no row, which the
    // checks below refuse as no archive.
    const auto version = [this]() -> std::optional<std::int64_t> {
        if (m_db.Execute("SELECT to_regclass('morva_archive') IS NOT NULL").Text(0, 0) != "t")
            return std::nullopt;
        const PgResult row = m_db.Execute("SELECT COALESCE(max(version), 0) FROM morva_archive");
        return row.Integer(0, 0);
    };
    std::optional<std::int64_t> found = version();
    // Only a writer makes tables; a reader of an empty server goes on with m_hasTables false.
    if (!found && access == Access::Write) {
        // Taken before the transaction begins, so the second look inside it sees tables another
        // station committed while this one waited.
        m_db.Execute(SchemaLock);
        try {
            Transaction([&] {
                found = version(); // another station may have made them meanwhile
                if (found)
                    return;
                m_db.Run(Schema);
                m_db.Run(SendsSchema);
                m_db.Execute("INSERT INTO morva_archive(version) VALUES($1)", {PgConnection::Of(SchemaVersion)});
                found = SchemaVersion;
            });
        } catch (...) {
            m_db.Execute(SchemaUnlock);
            throw;
        }
        m_db.Execute(SchemaUnlock);
    }
    // A version above SchemaVersion is refused for reading and writing alike, as is the 0 of an
    // empty morva_archive.
    if (found && *found > SchemaVersion)
        throw ArchiveError(_("the archive was made by a newer version of the program"));
    if (found && *found < 1)
        throw ArchiveError(_("the database holds no archive of readings"));
    // False only for a reader finding no morva_archive; every read then returns nothing instead of
    // failing on tables that are not there.
    m_hasTables = found.has_value();
    if (m_hasTables)
        CheckSends(access);
}

void ServerArchive::CheckSends(Access access)
{
    // What this role may do with the send times, if they are kept; a role
    // that may neither read nor write them goes on without them. True when
    // they are not kept and the role may add them.
    const auto look = [this] {
        // The columns: whether morva_sends is missing, whether the role may select from and insert
        // into it, and whether it may create in the current schema. When the table is missing, c
        // is NULL and the COALESCEs make both rights false.
        const PgResult rights
            = m_db.Execute("SELECT c IS NULL, COALESCE(has_table_privilege(c, 'SELECT'), false), "
                           "COALESCE(has_table_privilege(c, 'INSERT'), false), "
                           "COALESCE(has_schema_privilege(current_schema(), 'CREATE'), false) "
                           "FROM (SELECT to_regclass('morva_sends') AS c) s");
        m_readsSends = rights.Text(0, 1) == "t";
        m_writesSends = rights.Text(0, 2) == "t";
        // True only when the table is missing and the role may make it.
        return rights.Text(0, 0) == "t" && rights.Text(0, 3) == "t";
    };
    // A reader never adds the table, nor does a writer whose role may not create it; both go on
    // without stamps where there are none.
    if (!look() || access != Access::Write)
        return;
    // Tables of an earlier version: the send times are added beside them,
    // once however many stations start at the same time.
    m_db.Execute(SchemaLock);
    try {
        // SendsSchema says IF NOT EXISTS: for a station that waited on the lock while another made
        // the table, it changes nothing.
        Transaction([&] { m_db.Run(SendsSchema); });
    } catch (...) {
        m_db.Execute(SchemaUnlock);
        throw;
    }
    m_db.Execute(SchemaUnlock);
    // Looked at again, so that the rights now cover the table just made.
    look();
}

// BEGIN, the work, COMMIT; on any exception ROLLBACK, and the same exception goes on. An
// ArchiveError from the ROLLBACK is swallowed so that the first error, not it, reaches the caller.
void ServerArchive::Transaction(const std::function<void()>& work) const
{
    m_db.Run("BEGIN");
    try {
        work();
        m_db.Run("COMMIT");
    } catch (...) {
        try {
            m_db.Run("ROLLBACK");
        } catch (const ArchiveError&) {
            // The connection is gone, and the transaction with it.
        }
        throw;
    }
}

std::int64_t ServerArchive::BeginReading(const ReadingFacts& facts, const wxString& uuid, const wxDateTime& started)
{
    std::int64_t id = 0;
    Transaction([&] { id = BeginWork(facts, uuid, started); });
    return id;
}

// Copies a whole reading in one transaction: made or found by uuid, its tables and records added,
// then ended, or stamped as sent when it has not ended. Sent twice, it changes nothing the second
// time but a new send stamp.
std::int64_t ServerArchive::Keep(const ReadingSummary& reading, const std::vector<ArchivedTable>& tables,
                                 const std::vector<ArchivedRecord>& records)
{
    std::int64_t id = 0;
    Transaction([&] {
        id = BeginWork(reading.facts, reading.uuid, reading.started);
        StoreWork(id, tables, records);
        if (HasEnded(reading.end))
            EndWork(id, reading.end, reading.error, reading.ended);
        else
            StampSend(id, reading.end == ReadingEnd::InProgress);
    });
    return id;
}

void ServerArchive::StampSend(std::int64_t reading, bool live) const
{
    if (!m_writesSends)
        return;
    // A cut-off stamp is always added, the newest, so SummaryQuery reads the reading as
    // interrupted from then on. A live one is added only when no live stamp of the reading is
    // younger than StampSpacing: were that 2000 ms, a reading sent every 300 ms gets one stamp in
    // about seven sends.
    if (!live) {
        m_db.Execute("INSERT INTO morva_sends(reading, live) VALUES($1, false)", {PgConnection::Of(reading)});
        return;
    }
    // A reading going on is sent every few hundred milliseconds: one stamp
    // in a while tells as much.
    m_db.Execute("INSERT INTO morva_sends(reading, live) SELECT $1, true WHERE NOT EXISTS (SELECT 1 FROM morva_sends "
                 "WHERE reading = $1 AND live AND sent_at > now() - interval '1 millisecond' * $2)",
                 {PgConnection::Of(reading), PgConnection::Of(static_cast<std::int64_t>(StampSpacing.count()))});
}

std::int64_t ServerArchive::BeginWork(const ReadingFacts& facts, const wxString& uuid, const wxDateTime& started) const
{
    const PgResult made = m_db.Execute(
        "INSERT INTO morva_readings(uuid, station, started, port, device, baud, pace, version) "
        "VALUES($1::uuid, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (uuid) DO NOTHING RETURNING id",
        {PgConnection::Of(uuid), PgConnection::Of(facts.station), PgConnection::Of(ArchiveMilliseconds(started)),
         PgConnection::Of(facts.port), PgConnection::Of(facts.device), PgConnection::Of(std::int64_t{facts.baud}),
         PgConnection::Of(facts.pace), PgConnection::Of(facts.version)});
    // Zero rows from RETURNING means the uuid is kept already; the facts given this time are then
    // dropped and the kept reading's id returned.
    if (made.Rows() == 1)
        return made.Integer(0, 0);
    // Kept already: sent before, or by another station at the same time,
    // whose transaction the insert waited for.
    return m_db.Execute("SELECT id FROM morva_readings WHERE uuid = $1::uuid", {PgConnection::Of(uuid)}).Integer(0, 0);
}

// The kept record count per table number of the reading with that uuid, by MORVA_KEPT; an unknown
// uuid or a server without tables gives an empty map.
std::map<unsigned, unsigned> ServerArchive::KeptCounts(const wxString& uuid) const
{
    std::map<unsigned, unsigned> counts;
    if (!m_hasTables)
        return counts;
    const PgResult rows = m_db.Execute("SELECT t.number, " MORVA_KEPT " FROM morva_readings g "
                                       "JOIN morva_tables t ON t.reading = g.id WHERE g.uuid = $1::uuid",
                                       {PgConnection::Of(uuid)});
    for (int row = 0; row < rows.Rows(); ++row)
        counts[static_cast<unsigned>(rows.Integer(row, 0))] = static_cast<unsigned>(rows.Integer(row, 1));
    return counts;
}

void ServerArchive::Store(std::int64_t reading, const std::vector<ArchivedTable>& tables,
                          const std::vector<ArchivedRecord>& records)
{
    Transaction([&] { StoreWork(reading, tables, records); });
}

void ServerArchive::EndReading(std::int64_t reading, ReadingEnd end, const wxString& error, const wxDateTime& ended)
{
    Transaction([&] { EndWork(reading, end, error, ended); });
}

void ServerArchive::EndReading(std::int64_t reading, const std::vector<ArchivedTable>& tables,
                               const std::vector<ArchivedRecord>& records, ReadingEnd end, const wxString& error,
                               const wxDateTime& ended)
{
    Transaction([&] {
        StoreWork(reading, tables, records);
        EndWork(reading, end, error, ended);
    });
}

void ServerArchive::StoreWork(std::int64_t reading, const std::vector<ArchivedTable>& tables,
                              const std::vector<ArchivedRecord>& records) const
{
    // Tables go first: each record's reading and table must name a kept table, one of these or one
    // stored before, else the foreign key fails the statement and the whole transaction with it.
    for (const ArchivedTable& t : tables) {
        m_db.Execute("INSERT INTO morva_tables(reading, number, header, unit_count, earlier_reading, taken) "
                     "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
                     {PgConnection::Of(reading), PgConnection::Of(std::int64_t{t.number}), PgConnection::Of(t.header),
                      PgConnection::Of(std::int64_t{t.unitCount}), PgConnection::Of(t.earlierReading),
                      PgConnection::Of(std::int64_t{t.taken})});
    }
    // No records, no statement: one round trip saved.
    if (records.empty())
        return;
    // All records in one statement: one round trip to the server.
    std::vector<std::int64_t> numbers, indexes;
    std::vector<std::string> texts;
    for (const ArchivedRecord& r : records) {
        numbers.push_back(r.table);
        indexes.push_back(r.index);
        texts.emplace_back(r.text.utf8_str());
    }
    // unnest zips the three arrays into rows beside $1: records (2, 0, "x") and (2, 1, "y") go as
    // {2,2}, {0,1} and {"x","y"}, two rows. A record already kept keeps its first text.
    m_db.Execute("INSERT INTO morva_records(reading, table_number, idx, text) "
                 "SELECT $1, * FROM unnest($2::integer[], $3::integer[], $4::text[]) ON CONFLICT DO NOTHING",
                 {PgConnection::Of(reading), ArrayOf(numbers), ArrayOf(indexes), ArrayOf(texts)});
}

void ServerArchive::EndWork(std::int64_t reading, ReadingEnd end, const wxString& error, const wxDateTime& ended) const
{
    // The counts are fixed at the end from the tables then kept; a reading with no tables ends
    // with 0 and 0. A second end conflicts on the reading's key and is dropped whole, the first
    // end's outcome and time staying.
    m_db.Execute("INSERT INTO morva_ends(reading, ended, outcome, error, table_count, record_count) "
                 "SELECT $1, $2, $3, $4, count(*), COALESCE(sum(" MORVA_KEPT "), 0) FROM morva_tables t "
                 "WHERE t.reading = $1 ON CONFLICT DO NOTHING",
                 {PgConnection::Of(reading), PgConnection::Of(ArchiveMilliseconds(ended)),
                  PgConnection::Of(wxString(ReadingEndKey(end))), PgConnection::Of(error)});
}

// `where` is appended after the FROM and join of SummaryQuery, so it may hold WHERE, ORDER BY and
// LIMIT; its $n must match `values`.
std::vector<ReadingSummary> ServerArchive::Summaries(const char* where,
                                                     const std::vector<PgConnection::Value>& values) const
{
    std::vector<ReadingSummary> list;
    if (!m_hasTables)
        return list;
    const PgResult rows = m_db.Execute((SummaryQuery() + where).c_str(), values);
    list.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int row = 0; row < rows.Rows(); ++row)
        list.push_back(SummaryOf(rows, row));
    return list;
}

namespace {

// "WHERE ..." of a list's filter, with its values as parameters: only the
// filters given, so that the server may use its indexes.
struct FilterCondition {
    // Station and port compare as exact text; an empty one, or an invalid since, adds no
    // condition.
    explicit FilterCondition(const ReadingFilter& filter)
    {
        if (!filter.station.empty())
            Add("g.station", " = ", PgConnection::Of(filter.station));
        if (!filter.port.empty())
            Add("g.port", " = ", PgConnection::Of(filter.port));
        if (filter.since.IsValid())
            Add("g.started", " >= ", PgConnection::Of(ArchiveMilliseconds(filter.since)));
    }

    void Add(const char* column, const char* compare, PgConnection::Value value)
    {
        // The placeholder is numbered by the count after the push: station and since give "WHERE
        // g.station = $1 AND g.started >= $2".
        values.push_back(std::move(value));
        where += (where.empty() ? "WHERE " : " AND ") + std::string(column) + compare + "$"
            + std::to_string(values.size());
    }

    std::string where;
    std::vector<PgConnection::Value> values;
};

} // namespace

void ServerArchive::EachReading(const ReadingFilter& filter,
                                const std::function<void(const ReadingSummary&)>& take) const
{
    if (!m_hasTables)
        return;
    // The rows come in batches through a cursor, the first at once.
    const FilterCondition condition(filter);
    const std::string& where = condition.where;
    const std::vector<PgConnection::Value>& values = condition.values;
    // A cursor lives only inside a transaction, hence this one.
    Transaction([&] {
        m_db.Execute(("DECLARE morva_list NO SCROLL CURSOR FOR " + SummaryQuery() + where
                      + " ORDER BY g.id DESC")
                         .c_str(),
                     values);
        // The server reads the next batch while this one is handed over;
        // small batches keep both sides busy.
        constexpr int Batch = 500;
        const std::string fetch = "FETCH " + std::to_string(Batch) + " FROM morva_list";
        // The first FETCH goes out before the loop; each later one is sent before the batch in
        // hand is given to `take`.
        m_db.Send(fetch.c_str());
        for (bool more = true; more;) {
            const PgResult rows = m_db.Receive();
            // A short batch is the last; when the total is a multiple of 500, one more FETCH
            // returns no rows and ends the loop.
            more = rows.Rows() == Batch;
            if (more)
                m_db.Send(fetch.c_str());
            try {
                for (int row = 0; row < rows.Rows(); ++row)
                    take(SummaryOf(rows, row));
            } catch (...) {
                // `take` threw while a FETCH was in flight: its answer must be read before
                // ROLLBACK can go out on the same connection.
                if (more)
                    m_db.Receive(); // the connection free again for the rollback
                throw;
            }
        }
    });
}

ReadingArchive::Page ServerArchive::ListPage(const ReadingFilter& filter, std::int64_t skip, unsigned count) const
{
    Page page;
    if (!m_hasTables)
        return page;
    FilterCondition condition(filter);
    Transaction([&] {
        // The count takes the filter alone; LIMIT and OFFSET are numbered after its values.
        page.total = m_db.Execute(("SELECT count(*) FROM morva_readings g " + condition.where).c_str(),
                                  condition.values)
                         .Integer(0, 0);
        const std::size_t given = condition.values.size();
        // With one filter value the page asks "LIMIT $2 OFFSET $3"; a negative skip is made 0.
        const std::string where = condition.where + " ORDER BY g.id DESC LIMIT $" + std::to_string(given + 1)
            + " OFFSET $" + std::to_string(given + 2);
        condition.values.push_back(PgConnection::Of(static_cast<std::int64_t>(count)));
        condition.values.push_back(PgConnection::Of(std::max<std::int64_t>(skip, 0)));
        page.readings = Summaries(where.c_str(), condition.values);
    });
    return page;
}

std::optional<ReadingSummary> ServerArchive::Find(std::int64_t reading) const
{
    std::vector<ReadingSummary> found = Summaries("WHERE g.id = $1", {PgConnection::Of(reading)});
    return found.empty() ? std::nullopt : std::optional<ReadingSummary>(found.front());
}

std::optional<ReadingSummary> ServerArchive::FindByUuid(const wxString& uuid) const
{
    std::vector<ReadingSummary> found = Summaries("WHERE g.uuid = $1::uuid", {PgConnection::Of(uuid)});
    return found.empty() ? std::nullopt : std::optional<ReadingSummary>(found.front());
}

std::optional<ReadingSummary> ServerArchive::LastComplete(const std::vector<wxString>& devices,
                                                         const wxString& station) const
{
    // No devices would make "IN ()", which PostgreSQL does not accept, so none is asked for.
    if (devices.empty())
        return std::nullopt;
    std::vector<PgConnection::Value> values{PgConnection::Of(station)};
    // Only readings with an end row whose outcome is complete count; the devices take $2 onward,
    // so three give "IN ($2, $3, $4)".
    std::string where = "WHERE g.station = $1 AND e.outcome = 'complete' AND g.device IN (";
    for (const wxString& device : devices) {
        values.push_back(PgConnection::Of(device));
        where += (values.size() > 2 ? ", $" : "$") + std::to_string(values.size());
    }
    const std::vector<ReadingSummary> found = Summaries((where + ") ORDER BY g.id DESC LIMIT 1").c_str(), values);
    return found.empty() ? std::nullopt : std::optional<ReadingSummary>(found.front());
}

std::optional<ReadingArchive::EarlierTable> ServerArchive::FindEarlierTable(unsigned number, const wxString& header,
                                                                            unsigned maxCount,
                                                                            std::int64_t excluding) const
{
    if (!m_hasTables)
        return std::nullopt;
    // $4 leaves out the reading itself; kept > 0 asks for at least one record and kept <= $3 for
    // at most maxCount, and the highest id is the newest.
    const PgResult row = m_db.Execute(
        "SELECT reading, kept FROM (SELECT t.reading, " MORVA_KEPT " AS kept FROM morva_tables t "
        "WHERE t.number = $1 AND t.header = $2 AND t.reading <> $4) s "
        "WHERE kept > 0 AND kept <= $3 ORDER BY reading DESC LIMIT 1",
        {PgConnection::Of(std::int64_t{number}), PgConnection::Of(header), PgConnection::Of(std::int64_t{maxCount}),
         PgConnection::Of(excluding)});
    if (row.Rows() == 0)
        return std::nullopt;
    return EarlierTable{row.Integer(0, 0), static_cast<unsigned>(row.Integer(0, 1))};
}

std::vector<ReadingArchive::KeptTable> ServerArchive::KeptTables(std::int64_t reading) const
{
    std::vector<KeptTable> kept;
    if (!m_hasTables)
        return kept;
    const PgResult rows = m_db.Execute("SELECT t.number, t.header, t.unit_count, " MORVA_KEPT " FROM morva_tables t "
                                       "WHERE t.reading = $1 ORDER BY t.number",
                                       {PgConnection::Of(reading)});
    for (int row = 0; row < rows.Rows(); ++row)
        kept.push_back({static_cast<unsigned>(rows.Integer(row, 0)), rows.Text(row, 1),
                        static_cast<unsigned>(rows.Integer(row, 2)), rows.Integer(row, 3)});
    return kept;
}

ReadingArchive::TableLink ServerArchive::LinkOf(std::int64_t reading, unsigned table) const
{
    if (!m_hasTables)
        return {};
    const PgResult row = m_db.Execute("SELECT earlier_reading, taken FROM morva_tables WHERE reading = $1 AND number = $2",
                                      {PgConnection::Of(reading), PgConnection::Of(std::int64_t{table})});
    // A table not kept gives {0, 0}: nothing taken from any earlier reading.
    if (row.Rows() == 0)
        return {};
    return {row.Integer(0, 0), row.Integer(0, 1)};
}

void ServerArchive::OwnRecords(std::int64_t reading, unsigned table, unsigned from, unsigned to,
                               const std::function<void(std::int64_t, const wxString&)>& take) const
{
    if (!m_hasTables)
        return;
    // Only the reading's own rows, in whatever order the server returns them; records it took come
    // from the earlier reading that LinkOf names.
    const PgResult rows = m_db.Execute("SELECT idx, text FROM morva_records WHERE reading = $1 AND table_number = $2 "
                                       "AND idx >= $3 AND idx < $4",
                                       {PgConnection::Of(reading), PgConnection::Of(std::int64_t{table}),
                                        PgConnection::Of(std::int64_t{from}), PgConnection::Of(std::int64_t{to})});
    for (int row = 0; row < rows.Rows(); ++row)
        take(rows.Integer(row, 0), rows.Text(row, 1));
}
