// The headless reader with an archive server, as stations meet it: the
// server stopped in the middle of a reading, restarted between readings,
// refusing a wrong password, cut off while a reading is sent to it; and a
// unit read at one station, then at another, which reads only what is new.
// Each test has a throwaway PostgreSQL cluster of its own.
#include "archive/archiveerror.h"
#include "archive/archivesync.h"
#include "archive/filearchive.h"
#include "archive/pgconnection.h"
#include "archive/serverarchive.h"
#include "tests/robustness/clirun.h"
#include "tests/robustness/scratchfolder.h"
#include "tests/support/postgrescluster.h"
#include "tools/unitsim/simulatedunit.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>

#include <chrono>
#include <future>
#include <optional>
#include <set>
#include <thread>

using morva_sim::SimulatedUnit;
using morva_sim::UnitMemory;
using morva_test::PostgresCluster;

namespace {

UnitMemory memoryOf(int n)
{
    std::vector<wxString> records;
    for (int i = 0; i < n; ++i)
        records.push_back(wxString::Format(L"%d\tзапись %d\t%d.5", i + 1, i, i));
    UnitMemory memory;
    memory.addTable("No.\tText\tValue", records);
    return memory;
}

const char* const KeptHere = "The reading was kept on this computer; it will be sent to the archive server later: ";

// One station: a working folder with its settings, its own archive file and
// the shared server.
class Station {
public:
    Station(const std::string& name, const std::string& server, bool onlyNew = false)
    {
        wxFFile settings(m_folder / "morva_reporter.ini", "w");
        settings.Write(wxString::FromUTF8("[archive]\npath=" + archive().utf8_string() + "\nurl=" + server
                                          + "\nstation=" + name + "\nonly_new=" + (onlyNew ? "1" : "0") + "\n"));
    }

    CliRun read(const SimulatedUnit& unit, std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> arguments{"read", "--port", unit.portPath(), "--baud", "115200", "--pace", "line",
                                           "--format", "csv", "--folder", m_folder.path().utf8_string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunCli(m_folder.path(), arguments);
    }
    CliRun sync() const { return RunCli(m_folder.path(), {"archive", "sync"}); }
    CliRun list() const { return RunCli(m_folder.path(), {"archive", "list"}); }

    wxString archive() const { return m_folder / "archive.sqlite"; }
    FileArchive local() const { return FileArchive(archive(), ReadingArchive::Access::Write); }
    std::string report(const CliRun& run) const { return FileBytes(wxString::FromUTF8(run.out.substr(0, run.out.find('\n')))); }

private:
    ScratchFolder m_folder;
};

class ServerCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = PostgresCluster::unavailableReason();
        if (!why.empty())
            GTEST_SKIP() << why;
        cluster.emplace();
    }

    std::string url() const { return cluster->passwordConnection(); }
    ServerArchive shared() const { return ServerArchive(wxString::FromUTF8(url()), ReadingArchive::Access::Read); }
    std::int64_t recordsOnServer() const
    {
        const PgConnection db(wxString::FromUTF8(url()));
        return db.Execute("SELECT count(*) FROM morva_records").Integer(0, 0);
    }

    std::optional<PostgresCluster> cluster;
};

} // namespace

// Another session of the server holds every table of the archive locked,
// as a long transaction of the lab's might: each statement of ours waits.
class TablesLocked {
public:
    explicit TablesLocked(const PostgresCluster& cluster)
        : m_session(wxString::FromUTF8(cluster.superuserConnection()))
    {
        m_session.Run("BEGIN; LOCK TABLE morva_archive, morva_readings, morva_tables, morva_records, morva_ends "
                      "IN ACCESS EXCLUSIVE MODE");
    }
    ~TablesLocked() { m_session.Run("ROLLBACK"); }

private:
    PgConnection m_session;
};

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// What goes wrong with the server while a unit is read: it is stopped once
// it holds some of the reading, or another session holds its tables locked
// from before the reading or from its middle.
enum class Trouble { StoppedMidReading, LockedFromTheStart, LockedFromTheMiddle };

class ServerTroubleTest : public ServerCliTest, public ::testing::WithParamInterface<Trouble> {
};

TEST_P(ServerTroubleTest, CostsNothingAndTheReadingIsSentOnceLater)
{
    SimulatedUnit unit(memoryOf(400));
    unit.setAnswerLatency(std::chrono::milliseconds(2));
    const Station station("lab-1", url());
    ServerArchive(wxString::FromUTF8(url()), ReadingArchive::Access::Write); // its tables, to watch or lock them

    std::optional<TablesLocked> locked;
    if (GetParam() == Trouble::LockedFromTheStart)
        locked.emplace(*cluster);
    auto reading = std::async(std::launch::async, [&] { return station.read(unit); });
    if (GetParam() != Trouble::LockedFromTheStart) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (recordsOnServer() < 20
               && reading.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reading never reached the server";
        if (GetParam() == Trouble::StoppedMidReading)
            cluster->Stop();
        else
            locked.emplace(*cluster);
    }
    const CliRun run = reading.get();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(station.report(run), "") << "no report";
    EXPECT_EQ(occurrences(run.err, KeptHere), 1u) << run.err;

    // Every record is here, the reading not yet marked sent.
    FileArchive local = station.local();
    const std::vector<ReadingSummary> here = local.List();
    ASSERT_EQ(here.size(), 1u);
    EXPECT_EQ(here[0].recordCount, 400);
    EXPECT_EQ(here[0].end, ReadingEnd::Complete);
    EXPECT_EQ(local.Unsent(), std::vector<std::int64_t>{here[0].id});

    // Sent later, whole, once, however often sync runs.
    locked.reset();
    if (!cluster->running())
        cluster->Start();
    for (const char* said : {"1 reading sent", "0 readings sent"}) {
        const CliRun sync = station.sync();
        EXPECT_EQ(sync.status, 0) << sync.err;
        EXPECT_NE(sync.err.find(said), std::string::npos) << sync.err;
    }
    const std::vector<ReadingSummary> there = shared().List();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].uuid, here[0].uuid);
    EXPECT_EQ(there[0].facts.station, "lab-1");
    EXPECT_EQ(there[0].end, ReadingEnd::Complete);
    EXPECT_EQ(shared().Lines(there[0].id), local.Lines(here[0].id));
    EXPECT_TRUE(local.Unsent().empty());
}

INSTANTIATE_TEST_SUITE_P(Troubles, ServerTroubleTest,
                         ::testing::Values(Trouble::StoppedMidReading, Trouble::LockedFromTheStart,
                                           Trouble::LockedFromTheMiddle),
                         [](const ::testing::TestParamInfo<Trouble>& trouble) -> std::string {
                             switch (trouble.param) {
                             case Trouble::StoppedMidReading: return "StoppedMidReading";
                             case Trouble::LockedFromTheStart: return "LockedFromTheStart";
                             case Trouble::LockedFromTheMiddle:
                             default: return "LockedFromTheMiddle";
                             }
                         });

TEST_F(ServerCliTest, AServerRestartedBetweenReadingsGetsBoth)
{
    SimulatedUnit unit(memoryOf(30));
    const Station station("lab-1", url());
    const CliRun first = station.read(unit);
    ASSERT_EQ(first.status, 0) << first.err;
    cluster->Restart();
    const CliRun second = station.read(unit);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err.find("archive"), std::string::npos) << second.err;
    const std::vector<ReadingSummary> there = shared().List();
    ASSERT_EQ(there.size(), 2u);
    for (const ReadingSummary& reading : there) {
        EXPECT_EQ(reading.recordCount, 30);
        EXPECT_EQ(reading.end, ReadingEnd::Complete);
    }
    EXPECT_TRUE(station.local().Unsent().empty());
}

TEST_F(ServerCliTest, AWrongPasswordKeepsTheReadingHereAndIsNeverShown)
{
    SimulatedUnit unit(memoryOf(12));
    const Station station("lab-1", cluster->wrongPasswordConnection());
    const CliRun run = station.read(unit);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(KeptHere), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("password authentication failed"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(PostgresCluster::WrongPassword), std::string::npos) << run.err;
    EXPECT_EQ(station.local().Unsent().size(), 1u);

    const CliRun sync = station.sync();
    EXPECT_EQ(sync.status, 1);
    EXPECT_EQ(sync.err.find(PostgresCluster::WrongPassword), std::string::npos) << sync.err;
    const CliRun list = RunCli(wxFileName::GetTempDir(),
                               {"archive", "list", "--archive", cluster->wrongPasswordConnection()});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err.find(PostgresCluster::WrongPassword), std::string::npos) << list.err;
}

TEST_F(ServerCliTest, AReadingCutOffWhileSentIsSentAgainWholeAndKeptOnce)
{
    SimulatedUnit unit(memoryOf(50));
    const Station station("lab-1", url());
    cluster->Stop();
    ASSERT_EQ(station.read(unit).status, 0);
    cluster->Start();
    // The server's first insert of records ends its own session: the send
    // is cut off in the middle of its transaction.
    ServerArchive(wxString::FromUTF8(url()), ReadingArchive::Access::Write);
    cluster->execute("CREATE SEQUENCE cut_off;"
                     "CREATE FUNCTION cut_off() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "IF nextval('cut_off') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
                     "RETURN NEW; END $$;"
                     "GRANT USAGE ON SEQUENCE cut_off TO morva_writer;"
                     "CREATE TRIGGER cut_off BEFORE INSERT ON morva_records FOR EACH STATEMENT "
                     "EXECUTE FUNCTION cut_off()");
    const CliRun cut = station.sync();
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_TRUE(shared().List().empty()) << "nothing of a send cut off is kept";
    EXPECT_EQ(station.local().Unsent().size(), 1u);

    const CliRun again = station.sync();
    EXPECT_EQ(again.status, 0) << again.err;
    const std::vector<ReadingSummary> there = shared().List();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].recordCount, 50);
}

TEST_F(ServerCliTest, AUnitReadAtOneStationSendsTheNextOnlyWhatIsNew)
{
    SimulatedUnit unit(memoryOf(60));
    const Station a("lab-1", url());
    const CliRun first = a.read(unit);
    ASSERT_EQ(first.status, 0) << first.err;

    const Station b("van-7", url(), true);
    const std::size_t before = unit.requestCount();
    const CliRun second = b.read(unit, {"--only-new"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("60 records kept, 0 new"), std::string::npos) << second.err;
    EXPECT_LT(unit.requestCount() - before, 60u) << "station B read the records again";
    EXPECT_EQ(b.report(second), a.report(first));

    // The server holds both, each with its station; B's own file holds its
    // reading whole, though A's reading is not there.
    const std::vector<ReadingSummary> there = shared().List();
    ASSERT_EQ(there.size(), 2u);
    EXPECT_EQ(there[0].facts.station, "van-7");
    EXPECT_EQ(there[1].facts.station, "lab-1");
    EXPECT_EQ(shared().Lines(there[0].id), shared().Lines(there[1].id));
    FileArchive local = b.local();
    ASSERT_EQ(local.List().size(), 1u);
    EXPECT_EQ(local.Lines(local.List()[0].id), shared().Lines(there[1].id));
}

TEST_F(ServerCliTest, TheNextReadingThatReachesTheServerSendsWhatItMissed)
{
    SimulatedUnit unit(memoryOf(25));
    const Station station("lab-1", url());
    cluster->Stop();
    const CliRun missed = station.read(unit);
    ASSERT_EQ(missed.status, 0) << missed.err;
    EXPECT_NE(missed.err.find(KeptHere), std::string::npos) << missed.err;
    cluster->Start();
    const CliRun next = station.read(unit);
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err.find("archive"), std::string::npos) << next.err;

    const std::vector<ReadingSummary> there = shared().List();
    ASSERT_EQ(there.size(), 2u);
    FileArchive local = station.local();
    EXPECT_TRUE(local.Unsent().empty());
    for (const ReadingSummary& reading : local.List())
        EXPECT_EQ(shared().FindByUuid(reading.uuid)->recordCount, 25);
}

TEST_F(ServerCliTest, TwentyReadersSideBySideKeepTwentyReadingsOnOneServer)
{
    constexpr int Count = 20;
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    std::vector<std::unique_ptr<Station>> stations;
    for (int i = 0; i < Count; ++i) {
        UnitMemory memory;
        std::vector<wxString> records;
        for (int r = 0; r < 30 + i; ++r)
            records.push_back(wxString::Format("%d\tstation %d\t%d", r + 1, i, r));
        memory.addTable("No.\tWhere\tValue", records);
        units.push_back(std::make_unique<SimulatedUnit>(memory));
        stations.push_back(std::make_unique<Station>("station-" + std::to_string(i), url()));
    }
    std::vector<std::future<CliRun>> readings;
    for (int i = 0; i < Count; ++i)
        readings.push_back(std::async(std::launch::async, [&, i] { return stations[i]->read(*units[i]); }));
    for (auto& reading : readings) {
        const CliRun run = reading.get();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("archive"), std::string::npos) << run.err;
    }

    const ServerArchive archive = shared();
    const std::vector<ReadingSummary> there = archive.List();
    ASSERT_EQ(there.size(), static_cast<std::size_t>(Count));
    std::set<std::string> seen;
    for (const ReadingSummary& reading : there) {
        const std::string station = reading.facts.station.utf8_string();
        ASSERT_EQ(station.rfind("station-", 0), 0u) << station;
        const int i = std::stoi(station.substr(8));
        EXPECT_TRUE(seen.insert(station).second) << station << " twice";
        EXPECT_EQ(reading.recordCount, 30 + i) << station;
        const ReportLines lines = archive.Lines(reading.id);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(30 + i + 2)) << station;
        EXPECT_EQ(lines[1], wxString::Format("1\tstation %d\t0", i));
    }
}

namespace {

// Whether `text` holds four characters of `password` in a row.
bool HoldsPartOf(const std::string& text, const std::string& password)
{
    for (std::size_t i = 0; i + 4 <= password.size(); ++i) {
        if (text.find(password.substr(i, 4)) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// Places that libpq cannot take, or would take with part of the password
// in the host or the port, each with a password of its own. Whatever the
// reader and the window say of them, they say what is wrong and nothing of
// the password. No server is needed: none is ever reached.
TEST(MalformedServerPlace, IsRefusedSayingWhatIsWrongAndNothingOfItsPassword)
{
    const struct {
        const char* place;
        const char* password;
        const char* told; // a part of what the operator is told
    } places[] = {
        {"postgresql://station:Qx7v%R2Zk9w@db.lab/readings", "Qx7v%R2Zk9w", "%25"},
        {"postgresql://station@db.lab/readings?password=Hm4t%zP8Lw3", "Hm4t%zP8Lw3", "%25"},
        {"postgresql://station:Vb6n@Tr9Xq2@db.lab/readings", "Vb6n@Tr9Xq2", "%40"},
        {"postgresql://station:Jc5w/Ky3Nd8@db.lab/readings", "Jc5w/Ky3Nd8", "%2F"},
        {"host=db.lab user=station password=Fp2s Wg7Rz4 dbname=readings", "Fp2s Wg7Rz4", "single quotes"},
        {"host=db.lab user=station password='Lt8k Dm3Yv6 dbname=readings", "Lt8k Dm3Yv6", "not closed"},
        {"host=db.lab user=station password Bz9q4Kc2Hy", "Bz9q4Kc2Hy", "without \"=\""},
        {"host=db.lab user=station passwd=Wr3j8Gx5Pe", "Wr3j8Gx5Pe", "does not know"},
        {"postgresql://station@db.lab/readings?passwd=Yd7m2Tq4Ks", "Yd7m2Tq4Ks", "does not know"},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.place);
        const std::string told = p.told;
        const auto check = [&](const CliRun& run, int status, const char* what) {
            EXPECT_EQ(run.status, status) << what << ": " << run.err;
            EXPECT_NE(run.err.find(told), std::string::npos) << what << ": " << run.err;
            EXPECT_FALSE(HoldsPartOf(run.out + run.err, p.password)) << what << ": " << run.out << run.err;
        };
        SimulatedUnit unit(memoryOf(3));
        const Station station("lab-1", p.place);
        check(station.read(unit), 0, "read");
        check(station.list(), 0, "archive list");
        check(RunCli(wxFileName::GetTempDir(), {"archive", "list", "--archive", p.place}), 1, "archive list --archive");
        check(station.sync(), 1, "archive sync");

        // The window's message when it cannot read the archive.
        const wxString place = wxString::FromUTF8(p.place);
        try {
            OpenArchive(place, ReadingArchive::Access::Read);
            ADD_FAILURE() << "not refused";
        } catch (const ArchiveError& e) {
            const std::string shown = CannotReadArchive(place, e.reason()).utf8_string();
            EXPECT_NE(shown.find(told), std::string::npos) << shown;
            EXPECT_FALSE(HoldsPartOf(shown, p.password)) << shown;
        }
        EXPECT_FALSE(HoldsPartOf(DescribeArchive(place).utf8_string(), p.password)) << DescribeArchive(place);
    }
}
