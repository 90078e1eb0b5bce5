// The throwaway PostgreSQL cluster that the archive's server tests run
// against: it answers, keeps its roles apart, stops and starts on demand,
// and leaves neither a process nor a file behind; copied from a template or
// made by initdb, it is the same, and a template not fit to trust is never
// copied.

#include "support/otheruser.h"
#include "support/postgrescluster.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using morva_test::PostgresCluster;
using Making = PostgresCluster::Making;

// Lets unique_ptr end a libpq connection with PQfinish, so that a connection is closed on every
// way out of a test, including an ASSERT that returns early.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

// PQconnectdb hands back a connection object even when connecting fails, so callers check PQstatus
// before using it; the failed object is still finished by the closer.
Connection connect(const std::string& connection) { return Connection(PQconnectdb(connection.c_str())); }

// The first value of the query's answer, or nothing when it failed.
std::optional<std::string> ask(PGconn* conn, const char* sql)
{
    // PQclear runs on every return. When the string holds several statements, PQexec gives only
    // the last one's result, which is why "CREATE TABLE mine ...; SELECT count(*) FROM mine"
    // answers "0".
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(conn, sql), PQclear);
    // A command that returns no rows, a failed query and an empty answer all come back as nullopt,
    // so they cannot be told apart here.
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) < 1)
        return std::nullopt;
    return std::string(PQgetvalue(result.get(), 0, 0));
}

// Opens a fresh connection for a single query. A refused connection (wrong password, stopped
// server) and a failed query both give nullopt, which the tests use to show that something was
// refused.
std::optional<std::string> askOnce(const std::string& connection, const char* sql)
{
    const Connection conn = connect(connection);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return std::nullopt;
    return ask(conn.get(), sql);
}

// The process's state letter from /proc/<pid>/stat; 0 when there is none.
char processState(pid_t pid)
{
    // Once the process has gone and been reaped, the file cannot be read, getline fails, and 0 is
    // returned.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // pid (comm) state ppid ...; comm may hold spaces and parentheses.
    const auto close = line.rfind(')');
    // The state letter sits two characters past the last ')'. In "42 (a) b) S 1", the search skips
    // the ')' inside the name and lands on 'S'. The bounds check covers a line cut short after the
    // name.
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// Running, or stopped, or anything but gone; a zombie has ended and only
// waits for its parent (init, for the server) to collect it.
bool processAlive(pid_t pid)
{
    const char state = processState(pid);
    // 'Z' (zombie) and 'X' (dead) both count as gone, as does a missing stat file.
    return state != 0 && state != 'Z' && state != 'X';
}

// The server's main process and every process it started.
std::set<pid_t> serverProcesses(pid_t postmaster)
{
    // Only direct children of the postmaster are found, not their children. The postmaster itself
    // is in the set even when it has no children.
    std::set<pid_t> pids{postmaster};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries of /proc that are not processes have no stat file, and a process that ends
        // during the scan can no longer be read; both are skipped.
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...; comm may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0;
        // After the ')' comes " S 4711 ...", so state is 'S' and ppid is 4711. std::stol(line)
        // then takes the pid that leads the line.
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == postmaster)
            pids.insert(static_cast<pid_t>(std::stol(line)));
    }
    return pids;
}

// Reads /proc/<pid>/status word by word. The "Uid:" line lists several uids, and only the first,
// the real uid, is taken. The call throws when the file has no such line, for example when the
// process has already gone.
uid_t processOwner(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "Uid:") {
            long uid = -1;
            status >> uid;
            return static_cast<uid_t>(uid);
        }
        // Drops the rest of any other line, up to 4096 characters, so the next word read is the
        // next line's key.
        status.ignore(4096, '\n');
    }
    throw std::runtime_error("no owner for process " + std::to_string(pid));
}

// The user the server runs as, who owns its data folder.
uid_t serverUser() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }

// Sets only the way of making and the template root. Listening stays SocketOnly and serverRoot
// stays Debian's. With the default root, these clusters share the template with every other test.
PostgresCluster::Options making(Making how, const std::string& templateRoot = PostgresCluster::DefaultTemplateRoot)
{
    PostgresCluster::Options options;
    options.making = how;
    options.templateRoot = templateRoot;
    return options;
}

// Checks what every way of making must give: the superuser gets in on the socket without a
// password, the password role gets in with its password, and WrongPassword is refused (askOnce
// gives nullopt).
void expectBothRolesAnswer(const PostgresCluster& cluster)
{
    EXPECT_EQ(askOnce(cluster.superuserConnection(), "SELECT current_user"), PostgresCluster::SuperuserName);
    EXPECT_EQ(askOnce(cluster.passwordConnection(), "SELECT current_user"), PostgresCluster::PasswordRoleName);
    EXPECT_EQ(askOnce(cluster.wrongPasswordConnection(), "SELECT 1"), std::nullopt);
}

// A folder for templates of the test's own, which the server's user may
// enter; removed with everything in it.
class TemplateRoot {
public:
    // mkdtemp fills in the XXXXXX inside the array itself and makes the folder 0700. chmod opens
    // it to 0755 so that, under root, the server's own user can still enter it.
    TemplateRoot()
    {
        char pattern[] = "/tmp/morva-pgroot-XXXXXX";
        if (!::mkdtemp(pattern) || ::chmod(pattern, 0755) != 0)
            throw std::runtime_error("cannot make a folder for templates");
        m_path = pattern;
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~TemplateRoot()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TemplateRoot(const TemplateRoot&) = delete;
    TemplateRoot& operator=(const TemplateRoot&) = delete;

    const std::string& path() const { return m_path; }
    // The template folder that clusters made with this root would use, given the default server
    // root.
    std::string templateFolder() const { return PostgresCluster::templateFolder(m_path); }
    // Lists only the entries at the top level of the root, by name.
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(m_path))
            out.insert(entry.path().filename().string());
        return out;
    }

private:
    std::string m_path;
};

class PostgresClusterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips every fixture test where no server can be started. GTEST_SKIP in SetUp keeps the
        // test body from running.
        const std::string reason = PostgresCluster::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }
};

TEST_F(PostgresClusterTest, AnswersTheSuperuserOnItsOwnSocketOnly)
{
    const PostgresCluster cluster;
    EXPECT_EQ(askOnce(cluster.superuserConnection(), "SELECT 1"), "1");
    EXPECT_EQ(askOnce(cluster.superuserConnection(), "SHOW port"), std::to_string(cluster.port()));
    // An empty listen_addresses means no TCP listening at all. The port still names the socket
    // file, which is checked below.
    EXPECT_EQ(askOnce(cluster.superuserConnection(), "SHOW listen_addresses"), "");
    EXPECT_EQ(askOnce(cluster.superuserConnection(), "SHOW unix_socket_directories"), cluster.socketFolder());
    EXPECT_EQ(askOnce(cluster.superuserConnection(), "SHOW server_encoding"), "UTF8");
    // The cluster must not take the machine's own default port.
    EXPECT_NE(cluster.port(), 5432);
    EXPECT_TRUE(std::filesystem::exists(cluster.socketFolder() + "/.s.PGSQL." + std::to_string(cluster.port())));
    if (::geteuid() == 0) {
        // When the tests run as root, the server must run as the same uid that serverUser() gives
        // for root.
        EXPECT_EQ(processOwner(cluster.serverProcessId()), 65534u) << "the server must not run as root";
    }
    cluster.execute("CREATE TABLE kept (n integer)");
    // execute reports a server error, here a missing table, by throwing.
    EXPECT_THROW(cluster.execute("SELECT * FROM missing"), std::runtime_error);
}

TEST_F(PostgresClusterTest, PasswordRoleMustGiveItsPassword)
{
    const PostgresCluster cluster;
    struct Case {
        const char* what;
        std::string connection;
        // A piece of libpq's error message that must appear. The empty string marks the one case
        // that must connect.
        const char* refusal; // empty: connects
    };
    const std::string role = PostgresCluster::PasswordRoleName;
    const Case cases[] = {
        {"its password", cluster.passwordConnection(), ""},
        {"a wrong password", cluster.wrongPasswordConnection(), "password authentication failed for user \"morva_writer\""},
        {"no password", cluster.connection(role, PostgresCluster::DatabaseName), "no password supplied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Connection conn = connect(c.connection);
        if (*c.refusal == '\0') {
            ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
            EXPECT_EQ(ask(conn.get(), "SELECT current_user"), role);
            EXPECT_EQ(ask(conn.get(), "SELECT current_database()"), PostgresCluster::DatabaseName);
            // It owns the tests' database, so it may lay out its tables.
            EXPECT_EQ(ask(conn.get(), "CREATE TABLE mine (n integer); SELECT count(*) FROM mine"), "0");
        } else {
            EXPECT_EQ(PQstatus(conn.get()), CONNECTION_BAD);
            EXPECT_NE(std::string(PQerrorMessage(conn.get())).find(c.refusal), std::string::npos)
                << PQerrorMessage(conn.get());
        }
    }
}

TEST_F(PostgresClusterTest, StopsStartsAndRestarts)
{
    PostgresCluster cluster;
    cluster.execute("CREATE TABLE kept (n integer); INSERT INTO kept VALUES (7)");

    // Opened before the stop, to show that stopping ends sessions that are already open.
    const Connection before = connect(cluster.passwordConnection());
    ASSERT_EQ(PQstatus(before.get()), CONNECTION_OK) << PQerrorMessage(before.get());
    cluster.Stop();
    EXPECT_FALSE(cluster.running());
    EXPECT_EQ(cluster.serverProcessId(), 0);
    // The session's socket has been closed by the server, so any query on it fails.
    EXPECT_EQ(ask(before.get(), "SELECT 1"), std::nullopt) << "a session survived the stop";
    EXPECT_EQ(askOnce(cluster.superuserConnection(), "SELECT 1"), std::nullopt);

    cluster.Start();
    EXPECT_TRUE(cluster.running());
    // The row written before the stop is still there after Start, so stopping keeps the data
    // folder.
    EXPECT_EQ(askOnce(cluster.superuserConnection(), "SELECT n FROM kept"), "7");

    const Connection open = connect(cluster.passwordConnection());
    ASSERT_EQ(PQstatus(open.get()), CONNECTION_OK) << PQerrorMessage(open.get());
    const pid_t firstServer = cluster.serverProcessId();
    cluster.Restart();
    // A restart brings up a new postmaster, with a new process id.
    EXPECT_NE(cluster.serverProcessId(), firstServer);
    EXPECT_EQ(ask(open.get(), "SELECT 1"), std::nullopt) << "a session survived the restart";
    EXPECT_EQ(askOnce(cluster.superuserConnection(), "SELECT n FROM kept"), "7");
}

TEST_F(PostgresClusterTest, FailedStartQuotesTheServersLog)
{
    PostgresCluster cluster;
    cluster.Stop();
    // Writes to the cluster's own postgresql.conf while it is stopped. PostgreSQL refuses an
    // unrecognised parameter, so Start must fail, and its message must quote the log line that
    // names the setting.
    std::ofstream(cluster.dataFolder() + "/postgresql.conf", std::ios::app) << "no_such_setting = 1\n";
    try {
        cluster.Start();
        ADD_FAILURE() << "the server started with a broken configuration";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("starting the server"), std::string::npos) << message;
        EXPECT_NE(message.find("no_such_setting"), std::string::npos) << message;
    }
    // A failed Start leaves the object marked as not running.
    EXPECT_FALSE(cluster.running());
}

TEST_F(PostgresClusterTest, TwoClustersSideBySideStayApart)
{
    const PostgresCluster first;
    const PostgresCluster second;
    EXPECT_NE(first.socketFolder(), second.socketFolder());
    first.execute("CREATE TABLE only_first (n integer)");
    EXPECT_EQ(askOnce(first.superuserConnection(), "SELECT count(*) FROM only_first"), "0");
    // The table exists only in the first cluster, so the query fails on the second, even though
    // the second accepts the connection.
    EXPECT_EQ(askOnce(second.superuserConnection(), "SELECT count(*) FROM only_first"), std::nullopt);
    // The second cluster answers on a port of its own.
    EXPECT_EQ(askOnce(second.superuserConnection(), "SHOW port"), std::to_string(second.port()));
}

TEST_F(PostgresClusterTest, LeavesNoProcessNorFileBehind)
{
    // Ended by an exception, with a session still open, as a failing test ends.
    std::set<pid_t> processes;
    std::string folder;
    // Declared outside the try, so this session outlives its cluster, and the destructor must not
    // wait for clients to leave.
    Connection open;
    try {
        const PostgresCluster cluster;
        folder = cluster.socketFolder();
        open = connect(cluster.passwordConnection());
        ASSERT_EQ(PQstatus(open.get()), CONNECTION_OK) << PQerrorMessage(open.get());
        // Collected while the server runs, since once it has gone its children can no longer be
        // found by parent.
        processes = serverProcesses(cluster.serverProcessId());
        throw std::runtime_error("the test failed");
    } catch (const std::runtime_error&) {
    }
    // At least the postmaster and one child, or the check below would prove nothing.
    EXPECT_GE(processes.size(), 2u) << "the server's processes were not found";
    for (const pid_t pid : processes)
        EXPECT_FALSE(processAlive(pid)) << "server process " << pid << " outlived its cluster";
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;

    // A stopped cluster is removed as well.
    {
        PostgresCluster cluster;
        folder = cluster.socketFolder();
        // Even after an explicit Stop, the destructor must still remove the folder.
        cluster.Stop();
    }
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST_F(PostgresClusterTest, RunsAsAnOrdinaryUserWithoutChangingUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become an ordinary user; the other tests run this way already";
    // A child that is "nobody" starts its cluster itself; it reports by its
    // exit status: 0 answered, 1 did not answer, 2 threw.
    const pid_t child = ::fork();
    // A failed fork returns a negative value.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit status 3 tells the parent that the child could not become an unprivileged user.
        if (!becomeUnprivilegedUser())
            ::_exit(3);
        int result = 2;
        try {
            const PostgresCluster cluster;
            result = askOnce(cluster.superuserConnection(), "SELECT 1") == std::optional<std::string>("1") ? 0 : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal fails here instead of being read as an exit status.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PostgresClusterTest, CopiedOrMadeByInitdbItIsTheSame)
{
    // Both ways must give the same roles, folder mode, owner and socket setting, and made() must
    // report the way asked for.
    for (const Making how : {Making::CopyOfTemplate, Making::Initdb}) {
        SCOPED_TRACE(how == Making::CopyOfTemplate ? "a copy of the template" : "initdb");
        const PostgresCluster cluster(making(how));
        EXPECT_EQ(cluster.made(), how);
        expectBothRolesAnswer(cluster);
        struct stat data {};
        ASSERT_EQ(::stat(cluster.dataFolder().c_str(), &data), 0);
        EXPECT_EQ(data.st_mode & 0777, 0700u);
        EXPECT_EQ(data.st_uid, serverUser());
        EXPECT_EQ(askOnce(cluster.superuserConnection(), "SHOW unix_socket_directories"), cluster.socketFolder());
    }
    // The clusters' settings went to their own copies, never to the template.
    std::ifstream conf(PostgresCluster::templateFolder() + "/data/postgresql.conf");
    // Reads the shared template's configuration, which the first loop pass made or found. If the
    // file cannot be read, the text stays empty and the first check fails.
    const std::string text((std::istreambuf_iterator<char>(conf)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("max_connections"), std::string::npos) << "no template's configuration";
    // A socket folder under /tmp/morva-pg- in this file would mean that a cluster's own setting
    // had been written into the shared template.
    EXPECT_EQ(text.find("unix_socket_directories = '/tmp/morva-pg-"), std::string::npos) << text;
}

TEST_F(PostgresClusterTest, AnUnfitTemplateIsNotCopied)
{
    const TemplateRoot root;
    {
        // The first cluster on a fresh private root finds no template, makes one and copies it.
        const PostgresCluster first(making(Making::CopyOfTemplate, root.path()));
        ASSERT_EQ(first.made(), Making::CopyOfTemplate);
    }
    const std::string folder = root.templateFolder();
    const std::string version = folder + "/data/PG_VERSION";
    const std::string aside = root.path() + "/aside";
    // Each way of spoiling the template is undone after its case, so that
    // the last cluster shows the template was left as it was.
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void()> spoil;
        std::function<void()> undo;
    };
    // Each case spoils the template in a way that the cluster must refuse: PG_VERSION missing,
    // owned by root, writable by anyone (0777, undone as 0700), or a plain file standing at its
    // name.
    const Case cases[] = {
        {"without PG_VERSION", false, [&] { fs::rename(version, aside); }, [&] { fs::rename(aside, version); }},
        {"another user's", true, [&] { ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0); },
         [&] { ASSERT_EQ(::chown(folder.c_str(), serverUser(), 65534), 0); }},
        {"open to others' writing", false, [&] { fs::permissions(folder, fs::perms::all); },
         [&] { fs::permissions(folder, fs::perms::owner_all); }},
        {"a file in its place", false, [&] { fs::rename(folder, aside); std::ofstream(folder) << "not a template\n"; },
         [&] { fs::remove(folder); fs::rename(aside, folder); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            // Printed in gtest's style without calling GTEST_SKIP, which would end the whole test
            // and not just this case.
            std::cout << "[ SKIPPED  ] \"" << c.what << "\" needs root to give the template away\n";
            continue;
        }
        c.spoil();
        {
            const PostgresCluster cluster(making(Making::CopyOfTemplate, root.path()));
            // Falling back to initdb shows that the spoiled template was refused, and the cluster
            // must still work.
            EXPECT_EQ(cluster.made(), Making::Initdb);
            expectBothRolesAnswer(cluster);
        }
        c.undo();
    }
    // After every undo, the template is fit again, and a cluster copies it once more.
    const PostgresCluster last(making(Making::CopyOfTemplate, root.path()));
    EXPECT_EQ(last.made(), Making::CopyOfTemplate);
    expectBothRolesAnswer(last);
}

TEST_F(PostgresClusterTest, WhereNoTemplateCanBeMadeInitdbMakesTheCluster)
{
    // A root that cannot exist, so neither a template nor its lock can be made, and the cluster
    // must fall back to initdb.
    const PostgresCluster cluster(making(Making::CopyOfTemplate, "/nonexistent/morva-templates"));
    EXPECT_EQ(cluster.made(), Making::Initdb);
    expectBothRolesAnswer(cluster);
}

TEST_F(PostgresClusterTest, ClustersStartingTogetherMakeOneTemplateAndCopyIt)
{
    const TemplateRoot root;
    constexpr int Clusters = 3;
    std::vector<std::string> outcomes(Clusters);
    {
        std::vector<std::thread> starters;
        for (int i = 0; i < Clusters; ++i) {
            // Each thread writes only its own slot of outcomes, so no lock is needed. An
            // exception's text becomes the outcome, so the EXPECT below shows why a start failed.
            starters.emplace_back([&root, &outcome = outcomes[i]] {
                try {
                    const PostgresCluster cluster(making(Making::CopyOfTemplate, root.path()));
                    outcome = cluster.made() == Making::CopyOfTemplate ? "copied" : "made by initdb";
                    outcome += askOnce(cluster.passwordConnection(), "SELECT 1") == std::optional<std::string>("1")
                                   ? ", answers"
                                   : ", does not answer";
                } catch (const std::exception& e) {
                    outcome = e.what();
                }
            });
        }
        for (std::thread& t : starters)
            t.join();
    }
    // All three report "copied": the one that made the template copied it too, and the others
    // waited for it and did not run initdb.
    for (const std::string& outcome : outcomes)
        EXPECT_EQ(outcome, "copied, answers");
    // The template and its lock file, and no folder a template was made in.
    const std::string name = fs::path(root.templateFolder()).filename().string();
    // A folder left over from making a template, or a second template, would show up here beside
    // the template and its lock.
    EXPECT_EQ(root.names(), (std::set<std::string>{name, name + ".lock"}));
}

// A plain TEST, not the fixture, so that it also runs where no server is installed.
TEST(PostgresCluster, MissingServerIsReportedForSkipping)
{
    const std::string root = "/nonexistent/postgresql";
    EXPECT_EQ(PostgresCluster::serverBinFolder(root), "");
    const std::string reason = PostgresCluster::unavailableReason(root);
    EXPECT_NE(reason.find(root), std::string::npos) << reason;
    try {
        const PostgresCluster cluster(root);
        ADD_FAILURE() << "a cluster started without a server";
    } catch (const std::runtime_error& e) {
        // The constructor's error text is exactly the skip reason for the same root.
        EXPECT_EQ(e.what(), reason);
    }
}

} // namespace
