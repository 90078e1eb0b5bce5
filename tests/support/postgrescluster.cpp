#include "support/postgrescluster.h"

#include "support/certificateauthority.h"
#include "support/otheruser.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace morva_test {

namespace {

namespace fs = std::filesystem;

// The user and group "nobody" / "nogroup" that the server runs as under root.
constexpr uid_t NobodyUser = 65534;
constexpr gid_t NobodyGroup = 65534;
// pg_ctl's wait for the server to start or stop; generous for a loaded machine.
constexpr const char* WaitSeconds = "120";
// How much of a log a failure message quotes.
constexpr std::size_t LogTailBytes = 3000;

const char* const CommandLog = "commands.log";
const char* const ServerLog = "server.log";
// The TLS files, in the cluster's folder.
const char* const AuthorityName = "cluster-ca";
const char* const ServerCertificate = "server.crt";
const char* const ServerKey = "server.key";
// A TCP port found free may be taken by someone else before the server
// binds it: so many ports are tried.
constexpr int PortAttempts = 5;
// The start of a template's name. The number changes whenever what a
// template holds does, so that build trees of older and newer code never
// share one.
const char* const TemplatePrefix = "morva-pg-template-v1-";
// Copies the template's data folder, keeping its modes (0700, which the
// server demands).
const char* const CopyProgram = "/bin/cp";

struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultClearer {
    void operator()(PGresult* r) const { PQclear(r); }
};

// A value of a libpq key=value connection string, quoted.
std::string quoted(const std::string& value)
{
    std::string out = "'";
    for (const char c : value) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// A string literal of postgresql.conf.
std::string confQuoted(const std::string& value)
{
    std::string out = "'";
    for (const char c : value) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

std::string fileTail(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(no " + path + ")\n";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > LogTailBytes)
        text = "..." + text.substr(text.size() - LogTailBytes);
    return text;
}

bool isExecutable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0; }

// A TCP port of 127.0.0.1 that nobody listens on right now.
int freeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot make a socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool found = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    const int error = errno;
    ::close(fd);
    if (!found)
        throw std::runtime_error(std::string("cannot find a free TCP port: ") + std::strerror(error));
    return ntohs(address.sin_port);
}

// The environment of the server's programs: the test's own, without PG*
// variables that could point them at another server, and with messages in
// English for the logs.
std::vector<std::string> serverEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("PG", 0) != 0 && entry.rfind("LC_ALL=", 0) != 0 && entry.rfind("LANGUAGE=", 0) != 0)
            env.push_back(entry);
    }
    env.emplace_back("LC_ALL=C");
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A port for a server whose socket is in a folder of its own: different
// ports only keep servers apart in logs and connection strings. 50000-59999
// stays clear of 5432.
int portFor(const std::string& folder) { return 50000 + static_cast<int>(std::hash<std::string>{}(folder) % 10000); }

// What a failure in `folder` says: what failed and the tails of its logs.
std::string failureIn(const std::string& folder, const std::string& what)
{
    return "PostgreSQL test cluster in " + folder + ": " + what + "\n--- end of " + CommandLog + " ---\n" +
           fileTail(folder + "/" + CommandLog) + "--- end of " + ServerLog + " ---\n" +
           fileTail(folder + "/" + ServerLog);
}

void appendToCommandLog(const std::string& folder, const std::string& line)
{
    std::ofstream(folder + "/" + CommandLog, std::ios::app) << line << '\n';
}

// Runs argv[0] in `folder`, as "nobody" when `dropRoot`, its output in the
// folder's command log; throws when it fails.
void runIn(const std::string& folder, bool dropRoot, std::vector<std::string> argv, const std::string& what)
{
    // Everything the child needs is made before fork(): the child only
    // redirects, gives up root and executes.
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<std::string> env = serverEnvironment();
    std::vector<char*> envPointers = pointers(env);
    const std::string logPath = folder + "/" + CommandLog;
    {
        std::string line = "$";
        for (const std::string& a : argv)
            line += ' ' + a;
        appendToCommandLog(folder, line);
    }
    const int logFd = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || nullFd < 0) {
        const std::string reason = std::strerror(errno);
        if (logFd >= 0)
            ::close(logFd);
        if (nullFd >= 0)
            ::close(nullFd);
        throw std::runtime_error(failureIn(folder, what + ": cannot open " + logPath + ": " + reason));
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(nullFd, 0) < 0 || ::dup2(logFd, 1) < 0 || ::dup2(logFd, 2) < 0)
            ::_exit(126);
        ::close_range(3, ~0U, 0);
        if (::chdir(folder.c_str()) != 0 || (dropRoot && !becomeUnprivilegedUser()))
            ::_exit(126);
        ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
        ::_exit(127);
    }
    const int forkErrno = errno;
    ::close(logFd);
    ::close(nullFd);
    const std::string program = fs::path(argv.front()).filename().string();
    if (child < 0)
        throw std::runtime_error(failureIn(folder, what + ": cannot fork: " + std::strerror(forkErrno)));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error(failureIn(folder, what + ": cannot wait for " + program));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                  : "signal " + std::to_string(WTERMSIG(status));
        throw std::runtime_error(failureIn(folder, what + ": " + program + " ended with " + how));
    }
}

// The server's programs, run as the server's user.
struct ServerPrograms {
    std::string binFolder;
    bool dropRoot;

    void run(const std::string& folder, const std::string& program, const std::string& what,
             std::initializer_list<std::string> args) const
    {
        std::vector<std::string> argv{binFolder + "/" + program};
        argv.insert(argv.end(), args.begin(), args.end());
        runIn(folder, dropRoot, std::move(argv), what);
    }

    // The cluster's settings come later, appended to the copy's own files,
    // so nothing here may depend on the cluster's folder.
    void initdb(const std::string& folder, const std::string& dataFolder) const
    {
        run(folder, "initdb", "initdb",
            {"--pgdata=" + dataFolder, std::string("--username=") + PostgresCluster::SuperuserName,
             "--encoding=UTF8", "--no-locale", "--auth-local=trust", "--auth-host=reject", "--no-sync"});
    }
};

// The password role, and the database that it owns, made through the
// superuser's `maintenance` connection; failures quote `folder`'s logs.
void makeRoleAndDatabase(const std::string& maintenance, const std::string& folder)
{
    for (const std::string& sql : {std::string("CREATE ROLE ") + PostgresCluster::PasswordRoleName +
                                       " LOGIN PASSWORD '" + PostgresCluster::Password + "'",
                                   std::string("CREATE DATABASE ") + PostgresCluster::DatabaseName + " OWNER " +
                                       PostgresCluster::PasswordRoleName}) {
        std::unique_ptr<PGconn, ConnectionCloser> conn(PQconnectdb(maintenance.c_str()));
        if (PQstatus(conn.get()) != CONNECTION_OK)
            throw std::runtime_error(failureIn(folder, std::string("connecting to the new cluster: ") +
                                                           PQerrorMessage(conn.get())));
        std::unique_ptr<PGresult, ResultClearer> result(PQexec(conn.get(), sql.c_str()));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw std::runtime_error(failureIn(folder, sql + ": " + PQerrorMessage(conn.get())));
    }
}

// The user the server runs as, who owns its data folder.
uid_t serverUser(bool dropRoot) { return dropRoot ? NobodyUser : ::geteuid(); }

void giveToServerUser(const std::string& path, bool dropRoot)
{
    if (dropRoot && ::chown(path.c_str(), NobodyUser, NobodyGroup) != 0)
        throw std::runtime_error("cannot give " + path + " to nobody: " + std::strerror(errno));
}

// An exclusive flock on a file, held from construction to destruction.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR))
    {
        if (m_fd < 0)
            throw std::runtime_error("cannot open the lock file " + path + ": " + std::strerror(errno));
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const std::string reason = std::strerror(errno);
                ::close(m_fd);
                throw std::runtime_error("cannot lock " + path + ": " + reason);
            }
        }
    }
    ~ExclusiveLock() { ::close(m_fd); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    int m_fd;
};

// A fresh folder that is removed with everything in it unless kept.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix)
    {
        std::string pattern = prefix + "XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
        m_path = pattern;
    }
    ~TemporaryFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return m_path; }
    // Gives the folder a new name, under which it stays.
    void keepAs(const std::string& name)
    {
        if (::rename(m_path.c_str(), name.c_str()) != 0)
            throw std::runtime_error("cannot rename " + m_path + " to " + name + ": " + std::strerror(errno));
        m_path.clear();
    }

private:
    std::string m_path;
};

// A server started on a data folder without touching its configuration
// (the settings are given on its command line); stopped at once when it
// is destroyed still running.
class BareServer {
public:
    BareServer(const ServerPrograms& programs, const std::string& folder, const std::string& dataFolder)
        : m_programs(programs), m_folder(folder), m_dataFolder(dataFolder), m_port(portFor(folder))
    {
        // pg_ctl hands -o to a shell; mkdtemp's names need no more quoting.
        m_programs.run(m_folder, "pg_ctl", "starting the template's server",
                       {"start", "--pgdata=" + m_dataFolder, "--log=" + m_folder + "/" + ServerLog, "--wait",
                        std::string("--timeout=") + WaitSeconds,
                        "--options=-h '' -k '" + m_folder + "' -p " + std::to_string(m_port) +
                            " -c fsync=off -c password_encryption=scram-sha-256"});
        m_running = true;
    }
    ~BareServer()
    {
        if (!m_running)
            return;
        try {
            stop("immediate");
        } catch (const std::exception& e) {
            std::cerr << "PostgresCluster: " << e.what() << '\n';
        }
    }
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;

    std::string superuserConnection(const std::string& database) const
    {
        return "host=" + quoted(m_folder) + " port=" + std::to_string(m_port) + " dbname=" + quoted(database) +
               " user=" + quoted(PostgresCluster::SuperuserName);
    }
    // A clean stop: a checkpoint, so that a copy starts without recovery.
    void stop(const char* mode = "fast")
    {
        m_running = false;
        m_programs.run(m_folder, "pg_ctl", std::string("stopping the template's server (") + mode + ")",
                       {"stop", "--pgdata=" + m_dataFolder, std::string("--mode=") + mode, "--wait",
                        std::string("--timeout=") + WaitSeconds});
    }

private:
    const ServerPrograms& m_programs;
    std::string m_folder;
    std::string m_dataFolder;
    int m_port;
    bool m_running = false;
};

// Makes the template `name`: initdb, the role and the database, a clean
// stop, all in a folder of its own that takes the name only at the end, so
// that no one ever sees a template half made.
void makeTemplate(const ServerPrograms& programs, const std::string& root, const std::string& name)
{
    TemporaryFolder work(root + "/morva-pg-new-");
    giveToServerUser(work.path(), programs.dropRoot);
    const std::string data = work.path() + "/data";
    programs.initdb(work.path(), data);
    {
        BareServer server(programs, work.path(), data);
        makeRoleAndDatabase(server.superuserConnection("postgres"), work.path());
        server.stop();
    }
    // Only `pg_ctl restart` reads it, and it names the template's socket.
    fs::remove(data + "/postmaster.opts");
    work.keepAs(name);
}

// Why the template at `folder` must not be copied; empty when it may. It
// must be the server user's own, so that no other user can have put or
// changed anything in it, and a complete data folder.
std::string unfitness(const std::string& folder, uid_t owner)
{
    struct Expected {
        std::string path;
        bool folder;
    };
    for (const Expected& e : {Expected{folder, true}, Expected{folder + "/data", true},
                              Expected{folder + "/data/PG_VERSION", false}}) {
        struct stat st {};
        if (::lstat(e.path.c_str(), &st) != 0)
            return "no " + e.path + ": " + std::strerror(errno);
        if (e.folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
            return e.path + (e.folder ? " is not a folder" : " is not a file");
        if (st.st_uid != owner)
            return e.path + " belongs to user " + std::to_string(st.st_uid) + ", not " + std::to_string(owner);
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return e.path + " may be written by others";
    }
    return {};
}

// <root>/<prefix><euid>-<version>-<size>-<time of the postgres program>:
// one per user, as the user is part of what a template may be trusted for,
// and a new one whenever the server's package changes.
std::string templateFolderOf(const std::string& root, const std::string& binFolder)
{
    const std::string postgres = binFolder + "/postgres";
    struct stat st {};
    if (::stat(postgres.c_str(), &st) != 0)
        throw std::runtime_error("cannot see " + postgres + ": " + std::strerror(errno));
    const std::string version = fs::path(binFolder).parent_path().filename().string();
    return root + "/" + TemplatePrefix + std::to_string(::geteuid()) + "-" + version + "-" +
           std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// The template for `programs` under `root`, made first when there is none;
// throws why when there is no fit one.
std::string fitTemplate(const ServerPrograms& programs, const std::string& root)
{
    const std::string folder = templateFolderOf(root, programs.binFolder);
    {
        // The first to come makes it; the others wait here until it exists.
        const ExclusiveLock lock(folder + ".lock");
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(folder, ec)))
            makeTemplate(programs, root, folder);
    }
    const std::string why = unfitness(folder, serverUser(programs.dropRoot));
    if (!why.empty())
        throw std::runtime_error("the template is not fit to copy: " + why);
    return folder;
}

} // namespace

std::string PostgresCluster::serverBinFolder(const std::string& serverRoot)
{
    std::error_code ec;
    fs::directory_iterator it(serverRoot, ec);
    if (ec)
        return {};
    int newest = -1;
    std::string found;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const fs::path bin = entry.path() / "bin";
        if (!isExecutable(bin / "initdb") || !isExecutable(bin / "pg_ctl") || !isExecutable(bin / "postgres"))
            continue;
        const int major = std::atoi(name.c_str());
        if (major > newest) {
            newest = major;
            found = bin.string();
        }
    }
    return found;
}

std::string PostgresCluster::unavailableReason(const std::string& serverRoot)
{
    if (serverBinFolder(serverRoot).empty())
        return "no PostgreSQL server is installed (no " + serverRoot +
               "/<version>/bin/initdb, pg_ctl and postgres; scripts/setup-debian.sh installs Debian's postgresql)";
    return {};
}

std::string PostgresCluster::templateFolder(const std::string& templateRoot, const std::string& serverRoot)
{
    const std::string bin = serverBinFolder(serverRoot);
    return bin.empty() ? std::string() : templateFolderOf(templateRoot, bin);
}

PostgresCluster::PostgresCluster(const std::string& serverRoot) : PostgresCluster(Listening::SocketOnly, serverRoot) {}

PostgresCluster::PostgresCluster(Listening listening, const std::string& serverRoot)
    : PostgresCluster([&] {
          Options options;
          options.listening = listening;
          options.serverRoot = serverRoot;
          return options;
      }())
{
}

PostgresCluster::PostgresCluster(const Options& options)
    : m_binFolder(serverBinFolder(options.serverRoot)), m_dropRoot(::geteuid() == 0),
      m_tls(options.listening == Listening::SocketAndTls)
{
    if (m_binFolder.empty())
        throw std::runtime_error(unavailableReason(options.serverRoot));
    char pattern[] = "/tmp/morva-pg-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error(std::string("cannot make a folder for the PostgreSQL cluster: ") + std::strerror(errno));
    m_folder = pattern;
    // The socket lives in the cluster's own folder, so no two clusters can
    // meet whatever their ports.
    m_port = portFor(m_folder);
    try {
        initialise(options);
        if (m_tls)
            startServerOnFreePort();
        else
            startServer();
        if (m_made == Making::Initdb)
            createRoleAndDatabase();
    } catch (...) {
        if (m_running) {
            try {
                stopServer("immediate");
            } catch (const std::exception& e) {
                std::cerr << "PostgresCluster: " << e.what() << '\n';
            }
        }
        removeFolder();
        throw;
    }
}

PostgresCluster::~PostgresCluster()
{
    if (m_running) {
        try {
            stopServer("immediate");
        } catch (const std::exception& e) {
            std::cerr << "PostgresCluster: " << e.what() << '\n';
        }
    }
    removeFolder();
}

void PostgresCluster::initialise(const Options& options)
{
    giveToServerUser(m_folder, m_dropRoot);
    if (options.making == Making::CopyOfTemplate && copiedTemplate(options.templateRoot)) {
        m_made = Making::CopyOfTemplate;
    } else {
        ServerPrograms{m_binFolder, m_dropRoot}.initdb(m_folder, dataFolder());
        m_made = Making::Initdb;
    }
    configure();
    if (m_tls)
        configureTls();
}

bool PostgresCluster::copiedTemplate(const std::string& templateRoot)
{
    const ServerPrograms programs{m_binFolder, m_dropRoot};
    try {
        const std::string source = fitTemplate(programs, templateRoot);
        // As the server's user, so that the copy is its own.
        runIn(m_folder, m_dropRoot, {CopyProgram, "-a", source + "/data", dataFolder()}, "copying the template");
        return true;
    } catch (const std::exception& e) {
        // Slower but as good: said where a developer looks for why the
        // tests got slow.
        const std::string note = "no template copied, running initdb instead: " + std::string(e.what());
        appendToCommandLog(m_folder, "# " + note);
        std::cerr << "PostgresCluster: " << note << '\n';
        std::error_code ec;
        fs::remove_all(dataFolder(), ec);
        return false;
    }
}

void PostgresCluster::configure() const
{
    // Appended settings win over initdb's.
    std::ofstream conf(dataFolder() + "/postgresql.conf", std::ios::app);
    conf << "\n# The test cluster: its own socket only, small and quick.\n"
         << "listen_addresses = ''\n"
         << "unix_socket_directories = " << confQuoted(m_folder) << '\n'
         << "port = " << m_port << '\n'
         << "password_encryption = scram-sha-256\n"
         << "max_connections = 50\n"
         << "shared_buffers = 16MB\n"
         << "fsync = off\n";
    // Truncating the file keeps its owner, the server's user.
    std::ofstream hba(dataFolder() + "/pg_hba.conf", std::ios::trunc);
    hba << "# TYPE  DATABASE  USER  METHOD\n"
        << "local   all       " << PasswordRoleName << "  scram-sha-256\n"
        << "local   all       all   trust\n";
    conf.close();
    hba.close();
    if (!conf || !hba)
        throw std::runtime_error("cannot write the configuration of the PostgreSQL cluster in " + dataFolder());
}

void PostgresCluster::configureTls() const
{
    const std::string certificate = m_folder + "/" + ServerCertificate;
    const std::string key = m_folder + "/" + ServerKey;
    const CertificateAuthority authority(m_folder, AuthorityName);
    authority.issueServerCertificate(certificate, key);
    // The server reads its key only when the key is its user's own.
    for (const std::string& file : {certificate, key}) {
        if (m_dropRoot && ::chown(file.c_str(), NobodyUser, NobodyGroup) != 0)
            throw std::runtime_error("cannot give " + file + " to nobody: " + std::strerror(errno));
    }
    std::ofstream conf(dataFolder() + "/postgresql.conf", std::ios::app);
    conf << "\n# TLS on the loopback address besides the socket.\n"
         << "listen_addresses = '127.0.0.1'\n"
         << "ssl = on\n"
         << "ssl_cert_file = " << confQuoted(certificate) << '\n'
         << "ssl_key_file = " << confQuoted(key) << '\n';
    std::ofstream hba(dataFolder() + "/pg_hba.conf", std::ios::app);
    hba << "hostssl all       " << PasswordRoleName << "  127.0.0.1/32  scram-sha-256\n";
    conf.close();
    hba.close();
    if (!conf || !hba)
        throw std::runtime_error("cannot write the TLS configuration of the PostgreSQL cluster in " + dataFolder());
}

void PostgresCluster::createRoleAndDatabase() const
{
    makeRoleAndDatabase(connection(SuperuserName, "postgres"), m_folder);
}

std::string PostgresCluster::connection(const std::string& user, const std::string& database,
                                        const std::string& password) const
{
    std::string text = "host=" + quoted(m_folder) + " port=" + std::to_string(m_port) +
                       " dbname=" + quoted(database) + " user=" + quoted(user);
    if (!password.empty())
        text += " password=" + quoted(password);
    return text;
}

std::string PostgresCluster::tlsConnection(const std::string& rootCertificate) const
{
    return "host=127.0.0.1 port=" + std::to_string(m_port) + " dbname=" + quoted(DatabaseName) +
           " user=" + quoted(PasswordRoleName) + " password=" + quoted(Password) +
           " sslmode=verify-full sslrootcert=" + quoted(rootCertificate);
}

std::string PostgresCluster::certificateAuthorityFile() const
{
    return m_tls ? m_folder + "/" + AuthorityName + ".crt" : std::string();
}

std::string PostgresCluster::superuserConnection() const { return connection(SuperuserName, DatabaseName); }

std::string PostgresCluster::passwordConnection() const
{
    return connection(PasswordRoleName, DatabaseName, Password);
}

std::string PostgresCluster::wrongPasswordConnection() const
{
    return connection(PasswordRoleName, DatabaseName, WrongPassword);
}

pid_t PostgresCluster::serverProcessId() const
{
    if (!m_running)
        return 0;
    std::ifstream in(dataFolder() + "/postmaster.pid");
    long pid = 0;
    in >> pid;
    return in ? static_cast<pid_t>(pid) : 0;
}

void PostgresCluster::execute(const std::string& sql) const
{
    std::unique_ptr<PGconn, ConnectionCloser> conn(PQconnectdb(superuserConnection().c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect to the test cluster: ") + PQerrorMessage(conn.get()));
    std::unique_ptr<PGresult, ResultClearer> result(PQexec(conn.get(), sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + PQerrorMessage(conn.get()));
}

void PostgresCluster::Stop()
{
    if (m_running)
        stopServer("fast");
}

void PostgresCluster::Start()
{
    if (!m_running)
        startServer();
}

void PostgresCluster::Restart()
{
    Stop();
    Start();
}

void PostgresCluster::startServer()
{
    run("pg_ctl", "starting the server",
        {"start", "--pgdata=" + dataFolder(), "--log=" + m_folder + "/" + ServerLog, "--wait",
         std::string("--timeout=") + WaitSeconds});
    m_running = true;
}

void PostgresCluster::startServerOnFreePort()
{
    for (int attempt = 1;; ++attempt) {
        m_port = freeTcpPort();
        {
            std::ofstream conf(dataFolder() + "/postgresql.conf", std::ios::app);
            conf << "port = " << m_port << '\n';
        }
        try {
            startServer();
            return;
        } catch (const std::runtime_error&) {
            if (attempt == PortAttempts)
                throw;
        }
    }
}

void PostgresCluster::stopServer(const char* mode)
{
    // Whatever pg_ctl says, the server is no longer ours to use.
    m_running = false;
    run("pg_ctl", std::string("stopping the server (") + mode + ")",
        {"stop", "--pgdata=" + dataFolder(), std::string("--mode=") + mode, "--wait",
         std::string("--timeout=") + WaitSeconds});
}

void PostgresCluster::removeFolder() noexcept
{
    std::error_code ec;
    fs::remove_all(m_folder, ec);
    if (ec)
        std::cerr << "PostgresCluster: cannot remove " << m_folder << ": " << ec.message() << '\n';
}

void PostgresCluster::run(const std::string& program, const std::string& what,
                          std::initializer_list<std::string> args) const
{
    ServerPrograms{m_binFolder, m_dropRoot}.run(m_folder, program, what, args);
}

std::string PostgresCluster::failure(const std::string& what) const { return failureIn(m_folder, what); }

} // namespace morva_test
