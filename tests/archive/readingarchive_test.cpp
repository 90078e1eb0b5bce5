// What only the archive file does: its layout, kind and upgrade, records
// taken rather than copied, a reading in progress while its program holds
// its lock, who may read it, its journal in a network
// folder, opening beside another program's writes, and the files it
// refuses without writing a byte into them. What both homes keep alike is
// tested on both (serverarchive_test.cpp).
#include "archive/archiveerror.h"
#include "archive/filearchive.h"
#include "archive/filesystemkind.h"
#include "archive/readinglivelock.h"
#include "archive/readinguuid.h"
#include "archive/sqliteconnection.h"
#include "archive/sqlitestatement.h"
#include "tests/robustness/scratchfolder.h"

#include <gtest/gtest.h>

#include <wx/file.h>
#include <wx/filename.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <sys/stat.h>

namespace {

// Only the port and the station vary between readings; the device, baud, pace and version are
// fixed. The default station is not ASCII, so any reading made here also tests how such text is
// stored and read back.
ReadingFacts factsOf(const char* port, const wxString& station = L"лаборатория-1")
{
    return ReadingFacts{port, wxString("/dev/ttyUSB0"), 115200, "line", "0.1.0", station};
}

// Every reading in these tests begins at this one moment, and those that end do so five seconds
// later.
const wxDateTime Start(wxLongLong(1796900520000LL)); // a whole second

// Each test gets a fresh ScratchFolder, and file() names the archive inside it, so no test sees
// another test's archive.
class ArchiveTest : public ::testing::Test {
protected:
    wxString file() const { return scratch / "archive.sqlite"; }

    // A complete reading of one table with `records` records.
    std::int64_t keep(const char* port, const std::vector<wxString>& records, ReadingEnd end = ReadingEnd::Complete)
    {
        // The archive is local to keep() and goes out of scope before the id is returned, so later
        // connections in the test open a file with no writer of this fixture still attached.
        FileArchive archive(file(), ReadingArchive::Access::Write);
        const std::int64_t id = archive.BeginReading(factsOf(port), NewReadingUuid(), Start);
        std::vector<ArchivedRecord> kept;
        for (unsigned i = 0; i < records.size(); ++i)
            kept.push_back({0, i, records[i]});
        // The table's declared count equals the number of records stored, so the table is whole.
        archive.Store(id, {ArchivedTable{0, "No.\tText", static_cast<unsigned>(records.size())}}, kept);
        // The end comes with an empty error text, five seconds after Start.
        archive.EndReading(id, end, wxString(), Start + wxTimeSpan::Seconds(5));
        return id;
    }

    ScratchFolder scratch;
};

// A file's or folder's permission bits.
unsigned ModeOf(const wxString& path)
{
    struct stat status {};
    // If stat fails the result is 0, which matches none of the modes the tests expect. The mask
    // keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return ::stat(path.fn_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::vector<wxString> texts(int from, int to)
{
    std::vector<wxString> out;
    for (int i = from; i < to; ++i)
        out.push_back(wxString::Format(L"%d\tзапись %d", i, i));
    return out;
}

} // namespace

// A separate read-only connection reads both header values in one row, so the test checks the file
// as stored on disk and does not rely on what the archive reports about itself.
TEST_F(ArchiveTest, ANewFileCarriesItsLayoutAndKind)
{
    keep("COM1", texts(0, 1));
    const SqliteConnection db(file(), SqliteConnection::Mode::ReadOnly, 0);
    SqliteStatement kind(db, "SELECT (SELECT user_version FROM pragma_user_version), "
                             "(SELECT application_id FROM pragma_application_id)");
    ASSERT_TRUE(kind.Step());
    EXPECT_EQ(kind.Integer(0), FileArchive::SchemaVersion);
    EXPECT_EQ(kind.Integer(1), FileArchive::ApplicationId);
}

TEST_F(ArchiveTest, RecordsTakenFromAnEarlierReadingAreNotCopied)
{
    const std::int64_t first = keep("COM1", texts(0, 10));
    FileArchive archive(file(), ReadingArchive::Access::Write);
    const std::int64_t second = archive.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
    const std::vector<wxString> grown = texts(10, 12);
    // This table declares 12 records but takes the first 10 from reading `first` and stores only
    // records 10 and 11 itself.
    archive.Store(second, {ArchivedTable{0, "No.\tText", 12, first, 10}}, {{0, 10, grown[0]}, {0, 11, grown[1]}});
    // Find counts all 12 records. Below, the records table holds only the 2 rows stored under
    // `second`, which shows that the 10 taken records were referred to, not copied.
    EXPECT_EQ(archive.Find(second)->recordCount, 12);
    const SqliteConnection db(file(), SqliteConnection::Mode::ReadOnly, 0);
    SqliteStatement own(db, "SELECT count(*) FROM records WHERE reading = ?");
    own.Bind(1, second);
    ASSERT_TRUE(own.Step());
    EXPECT_EQ(own.Integer(0), 2);
}

TEST_F(ArchiveTest, AReadingNotEndedIsInProgressWhileItsLockIsHeldElseInterrupted)
{
    const struct {
        const char* name;
        bool held;
        std::optional<ReadingEnd> end;
        const char* listed;
    } cases[] = {
        {"going on", true, std::nullopt, "in progress"},
        {"its program gone", false, std::nullopt, "interrupted"},
        {"ended, its lock not yet let go of", true, ReadingEnd::Complete, "complete"},
        {"failed", false, ReadingEnd::Failed, "failed"},
    };
    // Each case gets its own file, so one case's lock and readings cannot colour the next case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const wxString path = scratch / wxString::Format("archive-%zu.sqlite", i);
        const wxString uuid = NewReadingUuid();
        std::unique_ptr<ReadingLiveLock> live;
        if (c.held)
            live = std::make_unique<ReadingLiveLock>(path, uuid);
        FileArchive writer(path, ReadingArchive::Access::Write);
        const std::int64_t id = writer.BeginReading(factsOf("COM1"), uuid, Start);
        writer.Store(id, {ArchivedTable{0, "No.\tText", 3}}, {{0, 0, "a"}, {0, 1, "b"}});
        if (c.end)
            writer.EndReading(id, *c.end, wxString(), Start + wxTimeSpan::Seconds(5));

        // Another program's view of the file, by every way a list is read.
        const FileArchive reader(path, ReadingArchive::Access::Read);
        // Find, List and ListPage must agree on the state, so every way of listing is checked.
        EXPECT_STREQ(ReadingEndKey(reader.Find(id)->end), c.listed);
        EXPECT_STREQ(ReadingEndKey(reader.List().at(0).end), c.listed);
        EXPECT_STREQ(ReadingEndKey(reader.ListPage({}, 0, 10).readings.at(0).end), c.listed);
        // The ended time is valid only when EndReading was called.
        EXPECT_EQ(reader.Find(id)->ended.IsValid(), c.end.has_value());
        // Its program gone, a reading that never ended was cut off.
        live.reset();
        EXPECT_STREQ(ReadingEndKey(reader.Find(id)->end), c.end ? c.listed : "interrupted");
    }
}

TEST_F(ArchiveTest, AReadingWhoseUuidIsNoUuidNamesNoLockFile)
{
    // A file made elsewhere, whose uuid would lead out of the lock's name.
    const wxString folder = scratch / "archive.sqlite-reading-..";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const wxString other = folder + "/other.lock";
    ASSERT_TRUE(wxFile().Create(other));
    FileArchive archive(file(), ReadingArchive::Access::Write);
    const std::int64_t id = archive.BeginReading(factsOf("COM1"), "../other", Start);
    // A reading whose uuid is not a real uuid is listed as interrupted, as if no program held its
    // lock.
    EXPECT_EQ(archive.Find(id)->end, ReadingEnd::Interrupted);
    EXPECT_TRUE(wxFileName::FileExists(other)) << "another file taken for a lock and removed";
}

TEST_F(ArchiveTest, AFileOfTheFirstLayoutIsReadAsItIsAndUpgradedForWriting)
{
    // The tables as the first version of the program made them.
    {
        const SqliteConnection db(file(), SqliteConnection::Mode::ReadWriteCreate, 0);
        // This is the first layout, with user_version 1. Its readings have no station and no uuid
        // column.
        db.Execute(R"(
CREATE TABLE readings(id INTEGER PRIMARY KEY, started INTEGER NOT NULL, ended INTEGER, port TEXT NOT NULL,
  device TEXT NOT NULL, baud INTEGER NOT NULL, pace TEXT NOT NULL, version TEXT NOT NULL,
  outcome TEXT NOT NULL DEFAULT 'interrupted', error TEXT NOT NULL DEFAULT '',
  table_count INTEGER NOT NULL DEFAULT 0, record_count INTEGER NOT NULL DEFAULT 0);
CREATE INDEX readings_by_port ON readings(port, outcome);
CREATE TABLE tables(reading INTEGER NOT NULL, number INTEGER NOT NULL, header TEXT NOT NULL,
  unit_count INTEGER NOT NULL, kept INTEGER NOT NULL DEFAULT 0, earlier_reading INTEGER NOT NULL DEFAULT 0,
  taken INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(reading, number)) WITHOUT ROWID;
CREATE INDEX tables_by_header ON tables(number, header, reading);
CREATE TABLE records(reading INTEGER NOT NULL, table_number INTEGER NOT NULL, idx INTEGER NOT NULL,
  text TEXT NOT NULL, PRIMARY KEY(reading, table_number, idx)) WITHOUT ROWID;
INSERT INTO readings VALUES(1, 1796900520000, 1796900525000, 'COM1', '/dev/ttyUSB0', 115200, 'line', '0.1.0',
  'complete', '', 1, 2);
INSERT INTO readings VALUES(2, 1796900580000, NULL, 'COM2', '/dev/ttyUSB1', 9600, 'design', '0.1.0',
  'interrupted', '', 0, 0);
INSERT INTO tables VALUES(1, 0, 'No.' || char(9) || 'Text', 2, 2, 0, 0);
INSERT INTO records VALUES(1, 0, 0, 'a'), (1, 0, 1, 'b');
PRAGMA application_id=1297241665;
PRAGMA user_version=1;
)");
    }
    // The bytes are kept so the test can show that opening for reading alone writes nothing into
    // the file.
    const std::string before = FileBytes(file());
    {
        const FileArchive archive(file(), ReadingArchive::Access::Read);
        const std::vector<ReadingSummary> list = archive.List({"", "COM1", {}});
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].facts.station, "");
        EXPECT_EQ(list[0].uuid, "");
        // A filter on a station finds nothing, since readings of the first layout carry none.
        EXPECT_EQ(archive.List({"lab-1", "", {}}).size(), 0u);
        // The report is the header, then the records, then an empty line.
        EXPECT_EQ(archive.Lines(1), (ReportLines{"No.\tText", "a", "b", ""}));
    }
    // Read access left the file byte for byte as it was, so any upgrade happens only when writing.
    EXPECT_EQ(FileBytes(file()), before);

    // Opened for writing: every reading kept gets a uuid of its own, and
    // nothing of what it held changes.
    FileArchive archive(file(), ReadingArchive::Access::Write);
    // Beginning a reading under write access is what brings the file up to the current layout.
    const std::int64_t added = archive.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
    const std::vector<ReadingSummary> list = archive.List();
    // The list runs newest first: the added reading, then reading 2 (COM2), then reading 1 (COM1).
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, added);
    EXPECT_EQ(list[0].facts.station, L"лаборатория-1");
    EXPECT_EQ(list[1].facts.port, "COM2");
    EXPECT_EQ(list[2].end, ReadingEnd::Complete);
    EXPECT_EQ(list[2].recordCount, 2);
    // A uuid given during the upgrade has 36 characters, the textual form with four hyphens.
    EXPECT_EQ(list[1].uuid.length(), 36u);
    EXPECT_EQ(list[2].uuid.length(), 36u);
    EXPECT_NE(list[1].uuid, list[2].uuid);
    EXPECT_EQ(archive.Lines(1), (ReportLines{"No.\tText", "a", "b", ""}));
    const SqliteConnection db(file(), SqliteConnection::Mode::ReadOnly, 0);
    SqliteStatement version(db, "PRAGMA user_version");
    ASSERT_TRUE(version.Step());
    // The version in the header now reads as the current schema, so the upgrade was written to the
    // file.
    EXPECT_EQ(version.Integer(0), FileArchive::SchemaVersion);
}

TEST_F(ArchiveTest, MakesItsFolderAndFileForItsUserAlone)
{
    const wxString nested = scratch / "a/b/archive.sqlite";
    // The folders a and a/b do not exist yet and are made by the archive.
    FileArchive archive(nested, ReadingArchive::Access::Write);
    archive.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
    EXPECT_TRUE(wxFileName::FileExists(nested));
    // The journal's files are there while the archive is open.
    const struct {
        wxString path;
        unsigned mode;
    } made[] = {
        {scratch / "a", 0700}, {scratch / "a/b", 0700}, {nested, 0600}, {nested + "-wal", 0600},
        {nested + "-shm", 0600},
    };
    // The folders are made 0700 and the archive and its -wal and -shm files 0600, so only the user
    // can reach them.
    for (const auto& m : made)
        EXPECT_EQ(ModeOf(m.path), m.mode) << m.path;
}

TEST_F(ArchiveTest, AFileOrFolderThatExistsKeepsItsMode)
{
    const wxString folder = scratch / "shared";
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0755));
    // Mkdir's mode is filtered by the umask, so chmod sets 0755 exactly before the archive opens
    // the folder.
    ASSERT_EQ(::chmod(folder.fn_str(), 0755), 0);
    const wxString placed = folder + "/archive.sqlite";
    // The file is empty. Since BeginReading below must not throw, an empty file is taken up as a
    // new archive.
    ASSERT_TRUE(WriteFileBytes(placed, ""));
    ASSERT_EQ(::chmod(placed.fn_str(), 0640), 0);
    FileArchive(placed, ReadingArchive::Access::Write).BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
    EXPECT_EQ(ModeOf(folder), 0755u);
    EXPECT_EQ(ModeOf(placed), 0640u);
}

namespace {

// `name` labels the case in the trace, `spoil` alters a good archive in place, and `reason` is a
// substring the error's reason must contain.
struct SpoiltArchive {
    const char* name;
    // Spoils the good archive file.
    std::function<void(const wxString& file)> spoil;
    const char* reason;
};

std::string garbage(std::size_t size)
{
    // The fixed seed gives the same bytes on every run, so a failing case can be repeated. Each
    // 32-bit output is cut to its low byte.
    std::mt19937 random(11);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

void setPragma(const wxString& file, const char* pragma)
{
    // The file is opened without create, so it must already exist, and with no busy wait.
    const SqliteConnection db(file, SqliteConnection::Mode::ReadWrite, 0);
    db.Execute(pragma);
}

} // namespace

TEST_F(ArchiveTest, SpoiltFilesAreRefusedAndLeftAsTheyWere)
{
    const std::vector<SpoiltArchive> cases = {
        {"garbage", [](const wxString& f) { WriteFileBytes(f, garbage(64 * 1024)); }, "damaged"},
        {"garbage after the header",
         [](const wxString& f) {
             // The 100-byte SQLite header is kept, so the file still looks like a database.
             // Everything after it is replaced by garbage of the same length.
             WriteFileBytes(f, FileBytes(f).substr(0, 100) + garbage(FileBytes(f).size() - 100));
         },
         "damaged"},
        {"truncated",
         [](const wxString& f) {
             const std::string bytes = FileBytes(f);
             // Keeping half the file, for example 100 of 200 pages, cuts off pages that the header
             // still counts.
             WriteFileBytes(f, bytes.substr(0, bytes.size() / 2));
         },
         "damaged"},
        {"cut inside its last page, its header's page count not in force",
         [](const wxString& f) {
             std::string bytes = FileBytes(f);
             bytes.resize(bytes.size() - 100);
             // SQLite trusts the page count in the header only when the version-valid-for number
             // equals the change counter. Making their low bytes differ forces the size to come
             // from the file's length, which ends inside a partial last page.
             bytes[95] = static_cast<char>(bytes[27] + 1); // "version-valid-for" no longer the change counter
             WriteFileBytes(f, bytes);
         },
         "damaged"},
        {"newer", [](const wxString& f) { setPragma(f, "PRAGMA user_version=3"); }, "newer version"},
        {"another program's database", [](const wxString& f) { setPragma(f, "PRAGMA application_id=7"); },
         "not an archive"},
    };
    for (const SpoiltArchive& spoilt : cases) {
        SCOPED_TRACE(spoilt.name);
        // The archive is rebuilt for every case. Its 2000 records span many pages, so cutting or
        // overwriting the file reaches stored data.
        if (wxFileName::FileExists(file()))
            wxRemoveFile(file());
        keep("COM1", texts(0, 2000));
        spoilt.spoil(file());
        const std::string before = FileBytes(file());
        // Both write and read access must refuse the file.
        for (const auto access : {ReadingArchive::Access::Write, ReadingArchive::Access::Read}) {
            try {
                FileArchive archive(file(), access);
                // A damaged page may only show when it is read.
                archive.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
                archive.List();
                ADD_FAILURE() << "not refused";
            } catch (const ArchiveError& e) {
                EXPECT_NE(e.reason().Find(spoilt.reason), wxNOT_FOUND) << e.reason();
            }
        }
        // After both attempts, even the write attempt, the file is unchanged.
        EXPECT_EQ(FileBytes(file()), before);
    }
}

TEST_F(ArchiveTest, AWriteLockHeldBeyondTheWaitIsRefused)
{
    keep("COM1", texts(0, 2));
    const SqliteConnection other(file(), SqliteConnection::Mode::ReadWrite, 0);
    // BEGIN IMMEDIATE takes the write lock at once and holds it until the rollback below.
    other.Execute("BEGIN IMMEDIATE");
    FileArchive archive(file(), ReadingArchive::Access::Write);
    try {
        archive.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
        ADD_FAILURE() << "not refused";
    } catch (const ArchiveError& e) {
        // BeginReading waits for the lock, then gives up with a reason that names the lock.
        EXPECT_NE(e.reason().Find("locked"), wxNOT_FOUND) << e.reason();
    }
    // Reading goes on meanwhile.
    EXPECT_EQ(FileArchive(file(), ReadingArchive::Access::Read).List().size(), 1u);
    // The rollback lets the write lock go before the other connection is closed.
    other.Execute("ROLLBACK");
}

TEST_F(ArchiveTest, OpensBesideAWriterWithLargeCheckpointsAreNeverRefused)
{
    keep("COM1", texts(0, 2));
    // Another program's connection writes large transactions, each followed
    // by a checkpoint that grows the file, and shrinks it again: a
    // checkpoint writes the first page, with the new page count, before the
    // pages that grow the file.
    {
        const SqliteConnection writer(file(), SqliteConnection::Mode::ReadWrite, FileArchive::BusyTimeoutMs);
        // auto_vacuum=FULL takes effect on an existing database only after VACUUM. From then on,
        // deleting the ballast shrinks the file again once the pages are checkpointed.
        writer.Execute("PRAGMA auto_vacuum=FULL; VACUUM; CREATE TABLE ballast(bytes BLOB)");
    }
    std::atomic<bool> done{false};
    std::atomic<int> checkpoints{0};
    std::string writerFailure;
    std::thread writing([&] {
        try {
            const SqliteConnection writer(file(), SqliteConnection::Mode::ReadWrite, FileArchive::BusyTimeoutMs);
            // Autocheckpoint is turned off, so checkpoints happen only at the explicit PASSIVE
            // call each round. synchronous=OFF keeps the rounds fast.
            writer.Execute("PRAGMA synchronous=OFF; PRAGMA wal_autocheckpoint=0");
            for (int round = 0; !done && round < 100000; ++round) {
                // Even rounds add 1000 blobs of 4000 bytes each, about 4 MB, and odd rounds delete
                // them all, so the file grows and shrinks in turn.
                writer.Execute(round % 2 == 0 ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                "WHERE i < 1000) INSERT INTO ballast SELECT zeroblob(4000) FROM n"
                                              : "DELETE FROM ballast");
                writer.Execute("PRAGMA wal_checkpoint(PASSIVE)");
                ++checkpoints;
            }
        } catch (const ArchiveError& e) {
            // The writer's failure is kept and checked after join, since the writing thread cannot
            // fail the test itself.
            writerFailure = e.what();
        }
    });
    int refused = 0;
    int opens = 0;
    wxString reason;
    // There are at least 300 opens, and the loop goes on until the writer has made 40 checkpoints,
    // with at most 2000 opens in all.
    for (; opens < 2000 && (opens < 300 || checkpoints < 40); ++opens) {
        try {
            // Opens alternate between read and write access. Each archive is destroyed at once, so
            // only the opening itself is tested.
            const FileArchive archive(file(), opens % 2 == 0 ? ReadingArchive::Access::Read
                                                             : ReadingArchive::Access::Write);
        } catch (const ArchiveError& e) {
            ++refused;
            reason = e.reason();
        }
    }
    done = true;
    // The writer is stopped and joined before the counts are checked.
    writing.join();
    EXPECT_EQ(writerFailure, "");
    EXPECT_EQ(refused, 0) << opens << " opens beside " << checkpoints << " checkpoints; " << reason;
}

// Stations that start reading at the same moment into an archive nobody
// made yet each make it, or find it made, and turn it to WAL: one of them
// may hold the file while another turns it, which SQLite answers as busy at
// once, without the wait for locks.
TEST_F(ArchiveTest, ReadersMakingTheArchiveAtOnceAreNeverRefused)
{
    constexpr int Readers = 6;
    int refused = 0;
    wxString reason;
    for (int round = 0; round < 100; ++round) {
        const wxString made = scratch / wxString::Format("made-%d.sqlite", round);
        std::atomic<int> failed{0};
        std::vector<std::thread> readers;
        std::mutex mutex;
        std::condition_variable started;
        bool go = false;
        // Six threads each make or find the same new file, once per round over 100 rounds.
        for (int r = 0; r < Readers; ++r)
            // Each reader its own copy of the name: a wxString keeps its
            // conversions in itself, so one string converted by several
            // threads at once is a data race (seen as a leaked conversion).
            readers.emplace_back([&, path = wxString(made)] {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // Every thread waits here until `go`, so all of them open the file at nearly
                    // the same moment.
                    started.wait(lock, [&] { return go; });
                }
                try {
                    // The kind is given as Local, so every thread asks for WAL mode and no
                    // file-system check is involved.
                    FileArchive archive(path, ReadingArchive::Access::Write, FileSystemKind::Local);
                    archive.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
                } catch (const ArchiveError& e) {
                    ++failed;
                    // The mutex guards `reason`, which several threads may write.
                    const std::lock_guard<std::mutex> lock(mutex);
                    reason = e.reason();
                }
            });
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // `go` is set under the mutex before notify_all, so a thread that has not begun
            // waiting yet still sees it set.
            go = true;
        }
        started.notify_all();
        for (std::thread& reader : readers)
            reader.join();
        refused += failed;
        if (failed == 0) {
            // Each of the six threads began one reading, so the finished file lists six.
            EXPECT_EQ(FileArchive(made, ReadingArchive::Access::Read).List().size(), std::size_t{Readers});
            // Byte 18 of the header is 2 in WAL mode.
            EXPECT_EQ(static_cast<int>(FileBytes(made)[18]), 2) << "in WAL mode";
        }
    }
    EXPECT_EQ(refused, 0) << reason;
}

TEST_F(ArchiveTest, ThisComputersFoldersAreLocal)
{
    // Both the scratch folder and a file made inside it count as this computer's.
    EXPECT_EQ(FileSystemKindOf(scratch.path()), FileSystemKind::Local);
    keep("COM1", texts(0, 1));
    EXPECT_EQ(FileSystemKindOf(file()), FileSystemKind::Local);
}

// In a network folder the archive keeps a rollback journal: the file's
// header says which journal it keeps (byte 18: 1 rollback, 2 WAL).
TEST_F(ArchiveTest, InANetworkFolderARollbackJournalInsteadOfWal)
{
    // The header byte is read from the file on disk, and only after the other connection has been
    // closed.
    const auto journalOf = [this] { return static_cast<int>(FileBytes(file())[18]); };
    const struct {
        const char* name;
        bool walBefore; // a file of this computer's, in WAL mode
        bool openElsewhere; // by another connection, in WAL mode
        FileSystemKind where;
        int journal;
        const char* refused;
    } cases[] = {
        {"new, on this computer", false, false, FileSystemKind::Local, 2, nullptr},
        {"new, in a network folder", false, false, FileSystemKind::Network, 1, nullptr},
        {"moved there in WAL mode", true, false, FileSystemKind::Network, 1, nullptr},
        {"moved there in WAL mode, open elsewhere", true, true, FileSystemKind::Network, 2, "network folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            wxRemoveFile(file() + suffix);
        std::int64_t before = 0;
        if (c.walBefore)
            before = keep("COM1", texts(0, 3));
        std::optional<SqliteConnection> other;
        if (c.openElsewhere) {
            other.emplace(file(), SqliteConnection::Mode::ReadWrite, 0);
            // A statement is run so the connection actually reads the file and keeps its place in
            // the WAL while the archive tries to change the journal.
            other->Execute("SELECT count(*) FROM readings");
        }
        const std::string bytes = FileBytes(file());
        try {
            FileArchive archive(file(), ReadingArchive::Access::Write, c.where);
            EXPECT_EQ(c.refused, nullptr);
            const std::int64_t added = archive.BeginReading(factsOf("COM2"), NewReadingUuid(), Start);
            // A -wal file exists only when the archive keeps WAL mode.
            EXPECT_EQ(wxFileName::FileExists(file() + "-wal"), c.journal == 2);
            EXPECT_EQ(archive.List().size(), c.walBefore ? 2u : 1u);
            EXPECT_EQ(archive.Find(added)->facts.port, "COM2");
            if (c.walBefore) {
                // The report of the earlier reading is the header, its three records and an empty
                // line: five lines.
                EXPECT_EQ(archive.Lines(before).size(), 5u);
            }
        } catch (const ArchiveError& e) {
            ASSERT_NE(c.refused, nullptr) << e.reason();
            EXPECT_NE(e.reason().Find(c.refused), wxNOT_FOUND) << e.reason();
            // The refused file is left byte for byte as it was, still in WAL mode.
            EXPECT_EQ(FileBytes(file()), bytes);
        }
        // The other connection is closed before the header byte is read, so its WAL is no longer
        // held open.
        other.reset();
        EXPECT_EQ(journalOf(), c.journal);
    }
}
