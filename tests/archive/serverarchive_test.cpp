// The archive of readings in both its homes, one table of cases: a file on
// this computer and a PostgreSQL server (a throwaway cluster of the
// test's own). Then what only the server does: keep a reading once however
// often and by whomever it is sent, make its tables once, refuse a wrong
// password without showing it, and work with no right but to insert and
// select; a reading in progress while its station sends it, on a server
// of the earlier layout too.
#include "archive/archiveerror.h"
#include "archive/archivesync.h"
#include "archive/filearchive.h"
#include "archive/pgconnection.h"
#include "archive/readinglivelock.h"
#include "archive/readinguuid.h"
#include "archive/serverarchive.h"
#include "archive/sqliteconnection.h"
#include "archive/serverplace.h"
#include "tests/robustness/scratchfolder.h"
#include "tests/support/postgrescluster.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <atomic>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using morva_test::PostgresCluster;

namespace {

const wxDateTime Start(wxLongLong(1796900520000LL)); // a whole second

ReadingFacts factsOf(const char* port, const wxString& station = L"лаборатория-1")
{
    return ReadingFacts{port, wxString("/dev/ttyUSB0"), 115200, "line", "0.1.0", station};
}

std::vector<wxString> texts(int from, int to)
{
    std::vector<wxString> out;
    for (int i = from; i < to; ++i)
        out.push_back(wxString::Format(L"%d\tзапись \"%d\" \\ {%d}", i, i, i));
    return out;
}

std::vector<ArchivedRecord> recordsOf(unsigned table, const std::vector<wxString>& texts, unsigned from = 0)
{
    std::vector<ArchivedRecord> records;
    for (unsigned i = 0; i < texts.size(); ++i)
        records.push_back({table, from + i, texts[i]});
    return records;
}

// A server of the test's own, or the reason there can be none here.
class Server {
public:
    Server()
    {
        m_why = PostgresCluster::unavailableReason();
        if (m_why.empty())
            m_cluster.emplace();
    }
    const std::string& why() const { return m_why; }
    PostgresCluster& cluster() { return *m_cluster; }
    wxString place() const { return wxString::FromUTF8(m_cluster->passwordConnection()); }

private:
    std::string m_why;
    std::optional<PostgresCluster> m_cluster;
};

enum class Home { File, Server };

class BothArchives : public ::testing::TestWithParam<Home> {
protected:
    void SetUp() override
    {
        if (GetParam() == Home::File) {
            place = scratch / "archive.sqlite";
            return;
        }
        server.emplace();
        if (!server->why().empty())
            GTEST_SKIP() << server->why();
        place = server->place();
    }

    std::unique_ptr<ReadingArchive> open(ReadingArchive::Access access = ReadingArchive::Access::Write) const
    {
        return OpenArchive(place, access);
    }

    // A complete reading of one table.
    std::int64_t keep(ReadingArchive& archive, const char* port, const std::vector<wxString>& records,
                      const wxDateTime& started = Start, ReadingEnd end = ReadingEnd::Complete)
    {
        const std::int64_t id = archive.BeginReading(factsOf(port), NewReadingUuid(), started);
        archive.Store(id, {ArchivedTable{0, "No.\tText", static_cast<unsigned>(records.size())}}, recordsOf(0, records));
        archive.EndReading(id, end, wxString(), started + wxTimeSpan::Seconds(5));
        return id;
    }

    ScratchFolder scratch;
    std::optional<Server> server;
    wxString place;
};

INSTANTIATE_TEST_SUITE_P(Homes, BothArchives, ::testing::Values(Home::File, Home::Server),
                         [](const auto& info) { return info.param == Home::File ? "File" : "Server"; });

} // namespace

TEST_P(BothArchives, KeepReadingsAsTheyGrowAndListThemNewestFirst)
{
    const auto archive = open();
    const wxString uuid = NewReadingUuid();
    const std::int64_t first = archive->BeginReading(factsOf("COM1"), uuid, Start);
    // Records arrive in batches; the reading is interrupted until it ends.
    archive->Store(first, {ArchivedTable{0, "No.\tText", 3}}, {{0, 0, "a"}, {0, 1, "b"}});
    EXPECT_EQ(archive->Find(first)->end, ReadingEnd::Interrupted);
    EXPECT_EQ(archive->Find(first)->recordCount, 2);
    archive->Store(first, {ArchivedTable{1, L"Дата\tЧас", 1}}, {{0, 2, "c"}, {1, 0, L"10.12.2026\t\"x\""}});
    archive->EndReading(first, ReadingEnd::Failed, "No answer", Start + wxTimeSpan::Seconds(3));
    const std::int64_t second = archive->BeginReading(factsOf("COM2", "van-7"), NewReadingUuid(),
                                                      Start + wxTimeSpan::Minutes(1));

    const std::vector<ReadingSummary> list = archive->List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, second);
    EXPECT_EQ(list[1].id, first);
    const ReadingSummary& kept = list[1];
    EXPECT_EQ(kept.uuid, uuid);
    EXPECT_EQ(kept.facts.station, L"лаборатория-1");
    EXPECT_EQ(kept.facts.port, "COM1");
    EXPECT_EQ(kept.facts.device, "/dev/ttyUSB0");
    EXPECT_EQ(kept.facts.baud, 115200);
    EXPECT_EQ(kept.facts.pace, "line");
    EXPECT_EQ(kept.facts.version, "0.1.0");
    EXPECT_EQ(kept.started, Start);
    EXPECT_EQ(kept.ended, Start + wxTimeSpan::Seconds(3));
    EXPECT_EQ(kept.end, ReadingEnd::Failed);
    EXPECT_EQ(kept.error, "No answer");
    EXPECT_EQ(kept.tableCount, 2u);
    EXPECT_EQ(kept.recordCount, 4);
    EXPECT_FALSE(list[0].ended.IsValid());
    EXPECT_EQ(list[0].facts.station, "van-7");

    const ReportLines expected{"No.\tText", "a", "b", "c", "", L"Дата\tЧас", L"10.12.2026\t\"x\"", ""};
    EXPECT_EQ(archive->Lines(first), expected);
    EXPECT_FALSE(archive->Find(first + second + 99).has_value());
    // Another program reads what this one kept.
    EXPECT_EQ(open(ReadingArchive::Access::Read)->Lines(first), expected);
}

TEST_P(BothArchives, ListOnlyTheReadingsOfAStationAPortOrFromADayOn)
{
    const auto archive = open();
    const wxDateTime day(10, wxDateTime::Dec, 2026, 9, 30);
    const std::int64_t a = archive->BeginReading(factsOf("COM1", "lab-1"), NewReadingUuid(), day - wxTimeSpan::Days(2));
    const std::int64_t b = archive->BeginReading(factsOf("COM2", "lab-1"), NewReadingUuid(), day - wxTimeSpan::Hours(10));
    const std::int64_t c = archive->BeginReading(factsOf("COM1", "van-7"), NewReadingUuid(), day);
    wxDateTime midnight = day;
    midnight.ResetTime();
    const struct {
        ReadingFilter filter;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {{}, {c, b, a}},
        {{"lab-1", "", {}}, {b, a}},
        {{"", "COM1", {}}, {c, a}},
        {{"", "", midnight}, {c}},
        {{"lab-1", "COM2", day - wxTimeSpan::Days(1)}, {b}},
        {{"lab-9", "", {}}, {}},
    };
    for (const auto& k : cases) {
        std::vector<std::int64_t> found;
        for (const ReadingSummary& reading : archive->List(k.filter))
            found.push_back(reading.id);
        EXPECT_EQ(found, k.expected) << k.filter.station << " " << k.filter.port;
        // The same list a page at a time, of one and of two.
        for (unsigned size : {1u, 2u}) {
            std::vector<std::int64_t> paged;
            for (std::int64_t skip = 0; skip <= static_cast<std::int64_t>(k.expected.size()); skip += size) {
                const ReadingArchive::Page page = archive->ListPage(k.filter, skip, size);
                EXPECT_EQ(page.total, static_cast<std::int64_t>(k.expected.size()));
                EXPECT_LE(page.readings.size(), size);
                for (const ReadingSummary& reading : page.readings)
                    paged.push_back(reading.id);
            }
            EXPECT_EQ(paged, k.expected) << "pages of " << size;
        }
    }
    // A reading kept since, by this program or by another, is counted.
    const auto reader = open(ReadingArchive::Access::Read);
    EXPECT_EQ(reader->ListPage({}, 0, 1).total, 3);
    archive->BeginReading(factsOf("COM3", "lab-1"), NewReadingUuid(), day);
    EXPECT_EQ(archive->ListPage({}, 0, 1).total, 4) << "kept by the same connection";
    EXPECT_EQ(reader->ListPage({}, 0, 1).total, 4) << "kept by another";
}

TEST_P(BothArchives, RecordsTakenFromEarlierReadingsAreReferredTo)
{
    const auto archive = open();
    const std::int64_t first = keep(*archive, "COM1", texts(0, 10));
    // The second reading takes records 0..9 from the first, the third takes
    // 0..11 from the second, which holds 10 and 11 itself.
    const std::int64_t second = archive->BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
    archive->Store(second, {ArchivedTable{0, "No.\tText", 12, first, 10}}, recordsOf(0, texts(10, 12), 10));
    const std::int64_t third = archive->BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
    archive->Store(third, {ArchivedTable{0, "No.\tText", 13, second, 12}}, recordsOf(0, texts(12, 13), 12));

    ReportLines expected{"No.\tText"};
    for (const wxString& text : texts(0, 13))
        expected.push_back(text);
    expected.emplace_back();
    EXPECT_EQ(archive->Lines(third), expected);
    EXPECT_EQ(archive->Find(third)->recordCount, 13);

    // The newest table of that number and header with at most n records.
    const auto earlier = archive->FindEarlierTable(0, "No.\tText", 12, third);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(earlier->reading, second);
    EXPECT_EQ(earlier->count, 12u);
    EXPECT_FALSE(archive->FindEarlierTable(0, "No.\tText", 9, third).has_value());
    EXPECT_FALSE(archive->FindEarlierTable(0, "No.\tOther", 20, third).has_value());
    EXPECT_EQ(archive->FindEarlierTable(0, "No.\tText", 20, third)->reading, second);
}

TEST_P(BothArchives, LastCompleteReadingOfADevice)
{
    // Every reading here is from /dev/ttyUSB0, whatever its COM name was;
    // another station's reading of that name is not this station's.
    const auto archive = open();
    keep(*archive, "COM1", texts(0, 2));
    const std::int64_t newest = keep(*archive, "COM2", texts(0, 3));
    keep(*archive, "COM1", texts(0, 4), Start, ReadingEnd::Cancelled);
    const std::int64_t elsewhere = archive->BeginReading(factsOf("COM1", "another station"), NewReadingUuid(), Start);
    archive->EndReading(elsewhere, ReadingEnd::Complete, wxString(), Start);
    ASSERT_TRUE(archive->LastComplete({"/dev/ttyUSB0"}, L"лаборатория-1").has_value());
    EXPECT_EQ(archive->LastComplete({"/dev/ttyUSB0"}, L"лаборатория-1")->id, newest);
    EXPECT_EQ(archive->LastComplete({"/dev/ttyUSB1", "/dev/ttyUSB0"}, L"лаборатория-1")->id, newest);
    EXPECT_FALSE(archive->LastComplete({"/dev/ttyUSB1"}, L"лаборатория-1").has_value());
    EXPECT_EQ(archive->LastComplete({"/dev/ttyUSB0"}, "another station")->id, elsewhere);
    EXPECT_FALSE(archive->LastComplete({"/dev/ttyUSB0"}, "a third station").has_value());
    EXPECT_FALSE(archive->LastComplete({}, L"лаборатория-1").has_value());
}

TEST_P(BothArchives, ReadingWhereNothingIsKeptWritesNothing)
{
    EXPECT_TRUE(open(ReadingArchive::Access::Read)->List().empty());
    EXPECT_EQ(open(ReadingArchive::Access::Read)->ListPage({}, 0, 10).total, 0);
    if (GetParam() == Home::File) {
        EXPECT_FALSE(wxFileExists(place));
    } else {
        EXPECT_NO_THROW(server->cluster().execute("DO $$ BEGIN IF to_regclass('morva_readings') IS NOT NULL "
                                                  "THEN RAISE 'tables made'; END IF; END $$"));
    }
}


// --- the server alone

namespace {

class ServerArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.why().empty())
            GTEST_SKIP() << server.why();
    }

    // A reading of this computer's file, ended as given, with `count`
    // records, some of them taken from an earlier reading of the file.
    std::int64_t keepHere(FileArchive& local, int count, ReadingEnd end = ReadingEnd::Complete)
    {
        const std::int64_t first = local.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
        local.Store(first, {ArchivedTable{0, "No.\tText", 2}}, recordsOf(0, texts(0, 2)));
        local.EndReading(first, ReadingEnd::Complete, wxString(), Start);
        const std::int64_t id = local.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
        local.Store(id, {ArchivedTable{0, "No.\tText", static_cast<unsigned>(count), first, 2}},
                    recordsOf(0, texts(2, count), 2));
        if (end != ReadingEnd::Interrupted)
            local.EndReading(id, end, wxString(), Start + wxTimeSpan::Seconds(1));
        return id;
    }

    Server server;
    ScratchFolder scratch;
};

} // namespace

TEST_F(ServerArchiveTest, AReadingIsKeptOnceHoweverOftenAndByWhomeverItIsSent)
{
    FileArchive local(scratch / "station-a.sqlite", ReadingArchive::Access::Write);
    const std::int64_t reading = keepHere(local, 40);
    ASSERT_TRUE(wxCopyFile(scratch / "station-a.sqlite", scratch / "station-b.sqlite"));

    // Two stations holding the same readings send them at the same time,
    // each on its own connections; then one sends them again.
    const auto sync = [this](const wxString& file) {
        FileArchive archive(file, ReadingArchive::Access::Write);
        ServerArchive shared(server.place(), ReadingArchive::Access::Write);
        const std::atomic<bool> stop{false};
        return ArchiveSync().SendUnsent(archive, shared, stop);
    };
    auto a = std::async(std::launch::async, sync, scratch / "station-a.sqlite");
    auto b = std::async(std::launch::async, sync, scratch / "station-b.sqlite");
    EXPECT_EQ(a.get().error, "");
    EXPECT_EQ(b.get().error, "");
    const ServerArchive shared(server.place(), ReadingArchive::Access::Read);
    ASSERT_EQ(shared.List().size(), 2u);
    EXPECT_TRUE(local.Unsent().empty()) << "the sent readings are marked";
    ServerArchive again(server.place(), ReadingArchive::Access::Write);
    ArchiveSync().Send(local, again, reading);
    const std::vector<ReadingSummary> kept = shared.List();
    ASSERT_EQ(kept.size(), 2u);
    const ReadingSummary here = *local.Find(reading);
    EXPECT_EQ(kept[0].uuid, here.uuid);
    EXPECT_EQ(kept[0].recordCount, 40);
    EXPECT_EQ(kept[0].end, ReadingEnd::Complete);
    // Records taken from the earlier reading arrive written out.
    EXPECT_EQ(shared.Lines(kept[0].id), local.Lines(reading));
}

TEST_F(ServerArchiveTest, AReadingGoingOnIsSentAsFarAsItCameAndTheRestOnceItHasEnded)
{
    FileArchive local(scratch / "archive.sqlite", ReadingArchive::Access::Write);
    const std::int64_t reading = keepHere(local, 10, ReadingEnd::Interrupted);
    // Its program is still at it.
    const auto live = std::make_unique<ReadingLiveLock>(local.Path(), local.Find(reading)->uuid);
    ServerArchive shared(server.place(), ReadingArchive::Access::Write);
    const std::atomic<bool> stop{false};
    ArchiveSync sync;
    EXPECT_EQ(sync.SendUnsent(local, shared, stop).sent.size(), 1u) << "the earlier reading, whole";
    EXPECT_EQ(local.Unsent(), std::vector<std::int64_t>{reading});
    EXPECT_EQ(shared.FindByUuid(local.Find(reading)->uuid)->end, ReadingEnd::InProgress);
    EXPECT_EQ(shared.FindByUuid(local.Find(reading)->uuid)->recordCount, 10);

    // It went on: the next pass brings what is new, then the rest and its end.
    local.Store(reading, {}, recordsOf(0, texts(10, 12), 10));
    EXPECT_TRUE(sync.SendUnsent(local, shared, stop).sent.empty());
    EXPECT_EQ(shared.FindByUuid(local.Find(reading)->uuid)->recordCount, 12);
    local.Store(reading, {}, recordsOf(0, texts(12, 15), 12));
    local.EndReading(reading, ReadingEnd::Cancelled, wxString(), Start + wxTimeSpan::Minutes(1));
    EXPECT_EQ(sync.SendUnsent(local, shared, stop).sent, std::vector<std::int64_t>{reading});
    EXPECT_TRUE(local.Unsent().empty());
    const ReadingSummary there = *shared.FindByUuid(local.Find(reading)->uuid);
    EXPECT_EQ(there.end, ReadingEnd::Cancelled);
    EXPECT_EQ(there.recordCount, 15);
    EXPECT_EQ(shared.Lines(there.id), local.Lines(reading));
    EXPECT_EQ(shared.List().size(), 2u);
}

TEST_F(ServerArchiveTest, AReadingWhoseLockWasBeingTakenAsAnotherReaderStartedIsNotSentShort)
{
    FileArchive local(scratch / "archive.sqlite", ReadingArchive::Access::Write);
    const wxString uuid = NewReadingUuid();
    // Another reader beside the same archive starts, and removes the locks
    // of killed programs, in the very moment this one takes its lock.
    ReadingLiveLock::Seam seam;
    seam.beforeNamed = [&] { ReadingLiveLock::RemoveStale(local.Path()); };
    const auto live = std::make_unique<ReadingLiveLock>(local.Path(), uuid, seam);
    const std::int64_t reading = local.BeginReading(factsOf("COM1"), uuid, Start);
    local.Store(reading, {ArchivedTable{0, "No.\tText", 15}}, recordsOf(0, texts(0, 10)));

    ServerArchive shared(server.place(), ReadingArchive::Access::Write);
    const std::atomic<bool> stop{false};
    ArchiveSync sync;
    EXPECT_TRUE(sync.SendUnsent(local, shared, stop).sent.empty()) << "sent as cut off while it goes on";
    EXPECT_EQ(local.Unsent(), std::vector<std::int64_t>{reading});
    local.Store(reading, {}, recordsOf(0, texts(10, 15), 10));
    local.EndReading(reading, ReadingEnd::Complete, wxString(), Start + wxTimeSpan::Minutes(1));
    EXPECT_EQ(sync.SendUnsent(local, shared, stop).sent, std::vector<std::int64_t>{reading});
    const ReadingSummary there = *shared.FindByUuid(uuid);
    EXPECT_EQ(there.end, ReadingEnd::Complete);
    EXPECT_EQ(there.recordCount, 15);
}

TEST_F(ServerArchiveTest, AReadingWhoseProgramIsGoneIsSettledAsInterruptedAndSentOnce)
{
    FileArchive local(scratch / "archive.sqlite", ReadingArchive::Access::Write);
    const std::int64_t reading = keepHere(local, 10, ReadingEnd::Interrupted);
    // Its program held the lock, and was killed: the lock went with it.
    std::make_unique<ReadingLiveLock>(local.Path(), local.Find(reading)->uuid).reset();
    ServerArchive shared(server.place(), ReadingArchive::Access::Write);
    const std::atomic<bool> stop{false};
    // Where locks cannot tell (a network folder may count a lock as this
    // program's own), a reading this program says it keeps goes on.
    EXPECT_EQ(ArchiveSync().SendUnsent(local, shared, stop, {reading}).sent.size(), 1u);
    EXPECT_EQ(local.Unsent(), std::vector<std::int64_t>{reading});
    EXPECT_EQ(ArchiveSync().SendUnsent(local, shared, stop).sent.size(), 1u);
    EXPECT_TRUE(local.Unsent().empty());
    EXPECT_EQ(local.Find(reading)->end, ReadingEnd::Interrupted);
    const ReadingSummary there = *shared.FindByUuid(local.Find(reading)->uuid);
    EXPECT_EQ(there.end, ReadingEnd::Interrupted);
    EXPECT_EQ(there.recordCount, 10);
    EXPECT_TRUE(ArchiveSync().SendUnsent(local, shared, stop).sent.empty()) << "sent again";
}

TEST_F(ServerArchiveTest, AReadingNotEndedIsInProgressWhileItsStationSendsIt)
{
    // How the station's reading stands when it was last sent, and how long
    // the server's reader counts a send as recent.
    enum class Station { GoingOn, Killed, Ended };
    const struct {
        const char* name;
        Station station;
        std::chrono::milliseconds window;
        const char* listed;
    } cases[] = {
        {"going on, sent within the window", Station::GoingOn, ServerArchive::LiveWindow, "in progress"},
        {"going on, sent before the window", Station::GoingOn, std::chrono::milliseconds(0), "interrupted"},
        {"its program killed after a part was sent", Station::Killed, ServerArchive::LiveWindow, "interrupted"},
        {"ended after a part was sent", Station::Ended, ServerArchive::LiveWindow, "complete"},
    };
    ServerArchive shared(server.place(), ReadingArchive::Access::Write);
    const std::atomic<bool> stop{false};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        FileArchive local(scratch / wxString::Format("station-%zu.sqlite", i), ReadingArchive::Access::Write);
        const std::int64_t reading = keepHere(local, 10, ReadingEnd::Interrupted);
        const wxString uuid = local.Find(reading)->uuid;
        auto live = std::make_unique<ReadingLiveLock>(local.Path(), uuid);
        ArchiveSync sync;
        sync.SendUnsent(local, shared, stop);
        if (c.station != Station::GoingOn) {
            local.Store(reading, {}, recordsOf(0, texts(10, 12), 10));
            if (c.station == Station::Ended)
                local.EndReading(reading, ReadingEnd::Complete, wxString(), Start + wxTimeSpan::Minutes(1));
            live.reset();
            EXPECT_EQ(sync.SendUnsent(local, shared, stop).sent, std::vector<std::int64_t>{reading});
        }
        ServerArchive reader(server.place(), ReadingArchive::Access::Read);
        reader.SetLiveWindow(c.window);
        EXPECT_STREQ(ReadingEndKey(reader.FindByUuid(uuid)->end), c.listed);
        EXPECT_STREQ(ReadingEndKey(reader.List().at(0).end), c.listed);
        EXPECT_STREQ(ReadingEndKey(reader.ListPage({}, 0, 1).readings.at(0).end), c.listed);
        EXPECT_EQ(reader.FindByUuid(uuid)->ended.IsValid(), c.station == Station::Ended);
    }
}

TEST_F(ServerArchiveTest, AServerOfTheEarlierLayoutOpensAsItWasAndGainsSendTimesWhereItMay)
{
    // Tables as an earlier version made them, by their owner, with readings.
    {
        ServerArchive made(wxString::FromUTF8(server.cluster().superuserConnection()), ReadingArchive::Access::Write);
        const std::int64_t ended = made.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
        made.EndReading(ended, {ArchivedTable{0, "No.\tText", 2}}, recordsOf(0, texts(0, 2)), ReadingEnd::Complete,
                        wxString(), Start);
        made.BeginReading(factsOf("COM2"), NewReadingUuid(), Start);
    }
    server.cluster().execute("DROP TABLE morva_sends");
    // The stations' role may insert and select, and make nothing.
    const std::string role = PostgresCluster::PasswordRoleName;
    const std::string grants = "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO " + role + ";"
        + "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role;
    server.cluster().execute("ALTER SCHEMA public OWNER TO " + std::string(PostgresCluster::SuperuserName)
                             + "; REVOKE ALL ON SCHEMA public FROM PUBLIC; GRANT USAGE ON SCHEMA public TO PUBLIC;"
                             + grants);
    const auto ends = [this] {
        std::vector<std::string> listed;
        for (const ReadingSummary& reading : ServerArchive(server.place(), ReadingArchive::Access::Read).List())
            listed.push_back(ReadingEndKey(reading.end));
        return listed;
    };
    const auto hasSendTimes = [this] {
        try {
            server.cluster().execute("DO $$ BEGIN IF to_regclass('morva_sends') IS NULL THEN RAISE 'none'; END IF; "
                                     "END $$");
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    };
    EXPECT_EQ(ends(), (std::vector<std::string>{"interrupted", "complete"}));

    // A station's reading going on, sent where the station may not add the
    // send times: kept as before.
    FileArchive local(scratch / "archive.sqlite", ReadingArchive::Access::Write);
    const std::int64_t reading = local.BeginReading(factsOf("COM3"), NewReadingUuid(), Start);
    local.Store(reading, {ArchivedTable{0, "No.\tText", 9}}, recordsOf(0, texts(0, 3)));
    const ReadingLiveLock live(local.Path(), local.Find(reading)->uuid);
    const std::atomic<bool> stop{false};
    ArchiveSync sync;
    {
        ServerArchive station(server.place(), ReadingArchive::Access::Write);
        EXPECT_EQ(sync.SendUnsent(local, station, stop).error, "");
    }
    EXPECT_FALSE(hasSendTimes());
    EXPECT_EQ(ends(), (std::vector<std::string>{"interrupted", "interrupted", "complete"}));

    // Its owner opens it once with this version, and grants as before.
    ServerArchive(wxString::FromUTF8(server.cluster().superuserConnection()), ReadingArchive::Access::Write);
    EXPECT_TRUE(hasSendTimes());
    EXPECT_NO_THROW(server.cluster().execute(
        "DO $$ BEGIN IF (SELECT max(version) FROM morva_archive) <> 1 THEN RAISE 'layout changed'; END IF; END $$"));
    EXPECT_EQ(ends(), (std::vector<std::string>{"interrupted", "interrupted", "complete"}));
    server.cluster().execute(grants);
    local.Store(reading, {}, recordsOf(0, texts(3, 5), 3));
    {
        ServerArchive station(server.place(), ReadingArchive::Access::Write);
        EXPECT_EQ(sync.SendUnsent(local, station, stop).error, "");
    }
    EXPECT_EQ(ends(), (std::vector<std::string>{"in progress", "interrupted", "complete"}));
}

TEST_F(ServerArchiveTest, AReadingTheServerRefusesIsPassedOverAndTheNextSent)
{
    FileArchive local(scratch / "archive.sqlite", ReadingArchive::Access::Write);
    ServerArchive shared(server.place(), ReadingArchive::Access::Write);
    // The lab's own rule, which the oldest reading breaks.
    server.cluster().execute("ALTER TABLE morva_readings ADD CONSTRAINT lab_rule CHECK (port <> 'COM9')");
    const std::int64_t refused = local.BeginReading(factsOf("COM9"), NewReadingUuid(), Start);
    local.Store(refused, {ArchivedTable{0, "No.\tText", 2}}, recordsOf(0, texts(0, 2)));
    local.EndReading(refused, ReadingEnd::Complete, wxString(), Start);
    const std::int64_t next = keepHere(local, 5);

    const std::atomic<bool> stop{false};
    ArchiveSync sync;
    const ArchiveSync::Outcome first = sync.SendUnsent(local, shared, stop);
    EXPECT_EQ(first.error, "");
    ASSERT_EQ(first.refused.size(), 1u);
    EXPECT_EQ(first.refused[0].reading, refused);
    EXPECT_NE(first.refused[0].reason.find("lab_rule"), wxString::npos) << first.refused[0].reason;
    EXPECT_EQ(first.sent.size(), 2u) << "the readings after it";
    EXPECT_TRUE(shared.FindByUuid(local.Find(next)->uuid));
    EXPECT_EQ(local.Unsent(), std::vector<std::int64_t>{refused});
    // Said once: the same sender does not try it again.
    const ArchiveSync::Outcome again = sync.SendUnsent(local, shared, stop);
    EXPECT_TRUE(again.refused.empty());
    EXPECT_TRUE(again.sent.empty());
}

TEST_F(ServerArchiveTest, AReadingThatLacksARecordHereIsRefusedNotSentShort)
{
    FileArchive local(scratch / "archive.sqlite", ReadingArchive::Access::Write);
    const std::int64_t reading = keepHere(local, 12);
    {
        const SqliteConnection db(scratch / "archive.sqlite", SqliteConnection::Mode::ReadWrite, 1000);
        db.Execute("DELETE FROM records WHERE idx = 7");
    }
    ServerArchive shared(server.place(), ReadingArchive::Access::Write);
    const std::atomic<bool> stop{false};
    const ArchiveSync::Outcome outcome = ArchiveSync().SendUnsent(local, shared, stop);
    ASSERT_EQ(outcome.refused.size(), 1u);
    EXPECT_EQ(outcome.refused[0].reading, reading);
    EXPECT_NE(outcome.refused[0].reason.find("lacks record 8 of table 1"), wxString::npos) << outcome.refused[0].reason;
    EXPECT_EQ(local.Unsent(), std::vector<std::int64_t>{reading}) << "marked sent, short of a record";
    EXPECT_FALSE(shared.FindByUuid(local.Find(reading)->uuid));
}

TEST_F(ServerArchiveTest, ADatabaseThatCannotHoldEveryTextIsRefusedWithItsReason)
{
    server.cluster().execute("CREATE DATABASE latin ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' "
                             "TEMPLATE template0");
    const wxString place = wxString::FromUTF8(
        server.cluster().connection(PostgresCluster::SuperuserName, "latin"));
    try {
        ServerArchive shared(place, ReadingArchive::Access::Write);
        FAIL() << "a LATIN1 database was taken";
    } catch (const ArchiveError& e) {
        EXPECT_FALSE(e.IsUnreachable());
        EXPECT_NE(e.reason().find("LATIN1"), wxString::npos) << e.reason();
        EXPECT_NE(e.reason().find("UTF8"), wxString::npos) << e.reason();
    }
}

TEST_F(ServerArchiveTest, AReaderOfTheServerCannotWriteThere)
{
    ServerArchive(server.place(), ReadingArchive::Access::Write);
    ServerArchive reader(server.place(), ReadingArchive::Access::Read);
    EXPECT_THROW(reader.BeginReading(factsOf("COM1"), NewReadingUuid(), Start), ArchiveError);
    EXPECT_TRUE(reader.List().empty());
}

TEST_F(ServerArchiveTest, StationsStartingTogetherMakeTheTablesOnce)
{
    std::vector<std::future<void>> stations;
    for (int i = 0; i < 4; ++i)
        stations.push_back(std::async(std::launch::async, [this] {
            ServerArchive(server.place(), ReadingArchive::Access::Write);
        }));
    for (auto& station : stations)
        EXPECT_NO_THROW(station.get());
    EXPECT_NO_THROW(server.cluster().execute(
        "DO $$ BEGIN IF (SELECT count(*) FROM morva_archive) <> 1 THEN RAISE 'not once'; END IF; END $$"));
}

TEST_F(ServerArchiveTest, ALayoutOfANewerProgramIsRefused)
{
    ServerArchive(server.place(), ReadingArchive::Access::Write);
    server.cluster().execute("INSERT INTO morva_archive VALUES(2)");
    for (const auto access : {ReadingArchive::Access::Write, ReadingArchive::Access::Read}) {
        try {
            ServerArchive archive(server.place(), access);
            ADD_FAILURE() << "not refused";
        } catch (const ArchiveError& e) {
            EXPECT_NE(e.reason().Find("newer version"), wxNOT_FOUND) << e.reason();
        }
    }
}

TEST_F(ServerArchiveTest, AWrongPasswordIsRefusedAndNeverShown)
{
    try {
        ServerArchive archive(wxString::FromUTF8(server.cluster().wrongPasswordConnection()),
                              ReadingArchive::Access::Write);
        ADD_FAILURE() << "not refused";
    } catch (const ArchiveError& e) {
        EXPECT_NE(e.reason().Find("password authentication failed"), wxNOT_FOUND) << e.reason();
        EXPECT_EQ(e.reason().Find(PostgresCluster::WrongPassword), wxNOT_FOUND) << e.reason();
    }
    // Wherever the place is shown, its password is not.
    const struct {
        const char* place;
        const char* shown;
    } places[] = {
        {"postgresql://lab:s3cret@db.lab:5433/readings", "postgresql://lab@db.lab:5433/readings"},
        {"postgresql://lab@db.lab/readings?password=s3cret&sslmode=require", "postgresql://lab@db.lab/readings"},
        {"host=/run/pg port=5432 user=lab password=s3cret dbname=readings", "postgresql://lab@/run/pg:5432/readings"},
        {"service=lab", "postgresql:/// (service lab)"},
    };
    for (const auto& p : places)
        EXPECT_EQ(DescribeArchive(p.place), p.shown);
    EXPECT_EQ(DescribeArchive("/srv/readings/archive.sqlite"), "/srv/readings/archive.sqlite");
}

TEST_F(ServerArchiveTest, ARoleThatMayOnlyInsertAndSelectKeepsAndSendsReadings)
{
    // The tables made once by whoever may; the stations' role then gets the
    // grants README gives, and no more.
    {
        ServerArchive made(wxString::FromUTF8(server.cluster().superuserConnection()), ReadingArchive::Access::Write);
    }
    server.cluster().execute(std::string("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM ")
                             + PostgresCluster::PasswordRoleName + ";"
                             + "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO "
                             + PostgresCluster::PasswordRoleName + ";"
                             + "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO "
                             + PostgresCluster::PasswordRoleName);
    ServerArchive shared(server.place(), ReadingArchive::Access::Write);
    const std::int64_t id = shared.BeginReading(factsOf("COM1"), NewReadingUuid(), Start);
    shared.Store(id, {ArchivedTable{0, "No.\tText", 3}}, recordsOf(0, texts(0, 2)));
    shared.EndReading(id, {}, recordsOf(0, texts(2, 3), 2), ReadingEnd::Complete, wxString(), Start);
    shared.EndReading(id, ReadingEnd::Failed, "again", Start); // a reading ends once
    EXPECT_EQ(shared.Find(id)->end, ReadingEnd::Complete);
    EXPECT_EQ(shared.Find(id)->recordCount, 3);

    FileArchive local(scratch / "archive.sqlite", ReadingArchive::Access::Write);
    keepHere(local, 5);
    const std::atomic<bool> stop{false};
    EXPECT_EQ(ArchiveSync().SendUnsent(local, shared, stop).error, "");
    EXPECT_EQ(shared.List().size(), 3u);
}

TEST(ServerPlace, APlaceAskingForTlsIsRefusedWhereLibpqHasNone)
{
    const struct {
        const char* place;
        bool refused;
    } places[] = {
        {"postgresql://lab@db.lab/readings?sslmode=require", true},
        {"host=db.lab dbname=readings sslmode=verify-full", true},
        {"postgresql://lab@db.lab/readings?sslmode=verify-ca", true},
        {"postgresql://lab@db.lab/readings?sslmode=prefer", false},
        {"postgresql://lab@db.lab/readings", false},
        {"service=lab", false},
    };
    for (const auto& p : places) {
        EXPECT_EQ(!ServerPlace(p.place).TlsRefusal(false).empty(), p.refused) << p.place;
        EXPECT_TRUE(ServerPlace(p.place).TlsRefusal(true).empty()) << p.place;
    }
    EXPECT_NE(ServerPlace("sslmode=require").TlsRefusal(false).Find("sslmode=require"), wxNOT_FOUND);
}

TEST(ServerPlace, ServersAreToldFromFiles)
{
    const struct {
        const char* place;
        bool server;
    } places[] = {
        {"postgresql://lab@db.lab/readings", true},
        {"POSTGRES://lab@db.lab/readings", true},
        {"service=lab", true},
        {"host = /run/postgresql dbname=readings", true},
        {"/srv/readings/archive.sqlite", false},
        {"archive=old.sqlite", false},
        {"C:\\Users\\lab\\archive.sqlite", false},
        {"", false},
    };
    for (const auto& p : places)
        EXPECT_EQ(ServerPlace::Names(p.place), p.server) << p.place;
}

TEST(ServerPlace, PasswordsWrittenAsLibpqTakesThemAreTakenAndNeverShown)
{
    const struct {
        const char* place;
        const char* shown;
    } places[] = {
        {"postgresql://lab:Pa%40ss%2Fw0rd@db.lab/readings", "postgresql://lab@db.lab/readings"},
        {"postgresql://lab:Pa?ss@db.lab/readings", "postgresql://lab@db.lab/readings"},
        {"postgresql://lab@db.lab/readings?password=Pa@ss", "postgresql://lab@db.lab/readings"},
        {"postgres://lab:Pa:ss@[::1]:5433/readings", "postgresql://lab@::1:5433/readings"},
        {"user=lab password='Pa ss \\' w0rd' host=db.lab dbname=readings", "postgresql://lab@db.lab/readings"},
    };
    for (const auto& p : places) {
        EXPECT_EQ(ServerPlace(p.place).Describe(), p.shown) << p.place;
        EXPECT_EQ(DescribeArchive(p.place), p.shown) << p.place;
    }
}
