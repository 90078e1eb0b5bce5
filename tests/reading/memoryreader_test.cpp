// The reading algorithm against the simulated unit, through a host that
// records what the operator would see.
#include "reading/getdatathread.h"
#include "reading/memoryreader.h"
#include "buslib/protocol/datatypes.h"
#include "buslib/serial/error.h"
#include "buslib/protocol/serialportveloxprotocol.h"
#include "tests/support/testunit.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/init.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

using morva_sim::Fault;
using morva_sim::FaultRule;
using SimulatedUnit = morva_test::TestUnit;
using morva_sim::UnitMemory;
using morva_velox::SerialPortVeloxProtocol;

namespace {

struct Message {
    wxString text;
    wxString caption;
    long style;
    bool parented;
};

class RecordingHost : public ReadingHost {
public:
    bool UpdateProgress(int value, const wxString& message) override
    {
        progress.emplace_back(value, message);
        return onProgress ? onProgress(value, message) : true;
    }
    void ShowMessage(const wxString& text, const wxString& caption, long style, bool parented) override
    {
        messages.push_back({text, caption, style, parented});
    }
    void OnReadingDone(bool ok) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = ok;
        doneSignal.notify_all();
    }
    void reset()
    {
        progress.clear();
        messages.clear();
        done.reset();
        onProgress = nullptr;
    }
    bool waitDone()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return doneSignal.wait_for(lock, std::chrono::seconds(30), [&] { return done.has_value(); });
    }

    std::vector<std::pair<int, wxString>> progress;
    std::vector<Message> messages;
    std::optional<bool> done;
    std::function<bool(int, const wxString&)> onProgress;
    std::mutex mutex;
    std::condition_variable doneSignal;
};

#ifndef _WIN32
// Opens once; whoever waits goes on from then on.
class Gate {
public:
    void open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Fulfils `ended` as the calling thread ends: after all else it runs, the
// toolkit's own last steps on a thread's way out included.
void notifyAtThreadEnd(std::promise<void>& ended)
{
    struct Notifier {
        std::promise<void>* ended = nullptr;
        // Once, even where the runtime ends a thread's objects twice (seen
        // with mingw-w64 under Wine, on a thread the toolkit made).
        ~Notifier()
        {
            if (std::promise<void>* const promise = std::exchange(ended, nullptr))
                promise->set_value();
        }
    };
    thread_local Notifier notifier;
    notifier.ended = &ended;
}

// The toolkit, initialised while this is in scope. `cleanUpBegins` runs as
// the clean-up begins, before the toolkit waits for the detached threads
// that are deleting themselves.
class Toolkit {
public:
    explicit Toolkit(std::function<void()> cleanUpBegins)
        : m_cleanUpBegins(std::move(cleanUpBegins))
    {
    }
    ~Toolkit() { m_cleanUpBegins(); }

    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    bool IsOk() const { return m_initializer.IsOk(); }

private:
    std::function<void()> m_cleanUpBegins;
    wxInitializer m_initializer;
};
#endif

std::vector<wxString> records(int n, const char* prefix)
{
    std::vector<wxString> out;
    for (int i = 0; i < n; ++i)
        out.push_back(wxString::Format("%s%d\t%d.5", prefix, i, i));
    return out;
}

UnitMemory tables(std::initializer_list<int> counts)
{
    UnitMemory m;
    int t = 0;
    for (int n : counts) {
        ++t;
        m.addTable(wxString::Format("Table %d\tValue", t), records(n, "r"));
    }
    return m;
}

std::vector<wxString> lines(const wxArrayString& a) { return {a.begin(), a.end()}; }
std::vector<wxString> lines(const UnitMemory& m) { return lines(m.toReportLines()); }

const wxString ReadError = "Error while reading! Can't get data!";

class ReaderTest : public ::testing::Test {
protected:
    void start(const UnitMemory& memory)
    {
        unit = std::make_unique<SimulatedUnit>(memory);
        protocol = std::make_unique<SerialPortVeloxProtocol>(unit->portPath(), false, 115200, 'N', 8, 0);
        ASSERT_TRUE(protocol->isOpen());
        reader = std::make_unique<MemoryReader>(host, *protocol);
    }

    // Arms a fault once the reading has passed record `after` (1-based) of
    // the first table: `times` error answers to the record selection.
    void failRecordsAfter(int after, int times, std::uint8_t code)
    {
        const wxString marker = wxString::Format("(%d record from", after);
        host.onProgress = [=, armed = false](int, const wxString& message) mutable {
            if (!armed && message.Contains(marker)) {
                armed = true;
                unit->addFault(FaultRule{Fault::errorAnswer(code), {}, morva_velox::CommandWrite,
                                         morva_velox::VarRecord, times});
            }
            return true;
        };
    }

    RecordingHost host;
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<SerialPortVeloxProtocol> protocol;
    std::unique_ptr<MemoryReader> reader;
};

} // namespace

TEST_F(ReaderTest, ReadsEveryTableInOrder)
{
    const UnitMemory memory = tables({2, 1, 5});
    start(memory);
    reader->Read();
    ASSERT_TRUE(host.done.has_value());
    EXPECT_TRUE(*host.done);
    EXPECT_EQ(lines(reader->GetReportLines()), lines(memory));
    EXPECT_EQ(reader->GetTableCount(), 3u);
    EXPECT_TRUE(host.messages.empty());

    // What the progress dialog shows for the first table.
    ASSERT_GE(host.progress.size(), 4u);
    EXPECT_EQ(host.progress[0], std::make_pair(0, wxString("Reading table 1...")));
    EXPECT_EQ(host.progress[1], std::make_pair(0, wxString()));
    EXPECT_EQ(host.progress[2], std::make_pair(32767, wxString("Reading table 1 (1 record from 2)...")));
    EXPECT_EQ(host.progress[3], std::make_pair(65534, wxString("Reading table 1 (2 record from 2)...")));
    EXPECT_EQ(host.progress[4], std::make_pair(0, wxString("Reading table 2...")));
}

TEST_F(ReaderTest, EmptyTablesAreReadAsTheirHeaders)
{
    // A table without records is read on past; only a memory without any
    // record makes no report.
    struct Row {
        const char* name;
        UnitMemory memory;
        bool tableSelection;
        bool report;
    };
    const Row rows[] = {
        {"the middle one of three", tables({2, 0, 5}), true, true},
        {"the first", tables({0, 3}), true, true},
        {"the last", tables({4, 0}), true, true},
        {"all of them", tables({0, 0, 0}), true, false},
        {"the only table of a unit without table selection", tables({0}), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.reset();
        start(row.memory);
        unit->setHasTableSelection(row.tableSelection);
        reader->Read();
        ASSERT_TRUE(host.done.has_value());
        EXPECT_EQ(*host.done, row.report);
        // Every table read, its header and empty line included.
        EXPECT_EQ(lines(reader->GetReportLines()), lines(row.memory));
        if (row.report) {
            EXPECT_TRUE(host.messages.empty());
            EXPECT_EQ(reader->GetTableCount(), row.memory.tableCount());
            continue;
        }
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "There are no records in unit's nonvolatile memory");
        EXPECT_EQ(host.messages[0].caption, "MORVA_Reporter");
        EXPECT_EQ(host.messages[0].style, wxOK | wxICON_EXCLAMATION | wxCENTRE);
        EXPECT_TRUE(host.messages[0].parented);
    }
}

TEST_F(ReaderTest, UnitWithoutTableSelectionIsOneTable)
{
    const UnitMemory memory = tables({3});
    start(memory);
    unit->setHasTableSelection(false);
    reader->Read();
    EXPECT_TRUE(host.done.value());
    EXPECT_EQ(reader->GetTableCount(), 1u);
    EXPECT_EQ(lines(reader->GetReportLines()), lines(memory));
    EXPECT_EQ(host.progress.at(0).second, "Reading table...");
}

TEST_F(ReaderTest, RecordRetries)
{
    struct Row {
        const char* name;
        int after;        // records read before the failures begin
        int failedReads;  // readRecord calls that fail in a row
        std::uint8_t code;
        bool ok;
        std::size_t firstTableRecords;
        std::vector<wxString> texts;
    };
    const Row rows[] = {
        {"three failures of record 7, then success", 7, 3, morva_velox::BusyCannotAnswer, true, 10, {}},
        {"four failures of record 7 end the table", 7, 4, morva_velox::BusyCannotAnswer, true, 7,
         {ReadError}},
        {"four failures of record 1 end the reading", 1, 4, morva_velox::BusyCannotAnswer, false, 0,
         {ReadError + "\nUnit is busy and can not answer now"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.reset();
        start(tables({10, 2}));
        failRecordsAfter(row.after, row.failedReads * SerialPortVeloxProtocol::MaxAttempts, row.code);
        reader->Read();
        ASSERT_TRUE(host.done.has_value());
        EXPECT_EQ(*host.done, row.ok);
        ASSERT_EQ(host.messages.size(), row.texts.size());
        for (std::size_t i = 0; i < row.texts.size(); ++i)
            EXPECT_EQ(host.messages[i].text, row.texts[i]);
        if (!row.ok)
            continue;
        const auto got = lines(reader->GetReportLines());
        const auto full = lines(tables({10, 2}));
        // Header, the records kept, the end of the table, then table 2 whole.
        std::vector<wxString> expected(full.begin(), full.begin() + 1 + row.firstTableRecords);
        expected.push_back(wxString());
        expected.insert(expected.end(), full.begin() + 12, full.end());
        EXPECT_EQ(got, expected);
        if (row.texts.size() == 1) {
            EXPECT_EQ(host.messages[0].caption, "Error");
            EXPECT_EQ(host.messages[0].style, wxICON_ERROR);
            EXPECT_FALSE(host.messages[0].parented);
        }
    }
}

TEST_F(ReaderTest, CancelKeepsWhatWasRead)
{
    start(tables({100, 3}));
    host.onProgress = [cancelled = false](int, const wxString& message) mutable {
        cancelled = cancelled || message.Contains("(11 record from 100)");
        return !cancelled;
    };
    reader->Read();
    EXPECT_TRUE(host.done.value());
    const auto got = lines(reader->GetReportLines());
    const auto full = lines(tables({100, 3}));
    // Table 1 ends after record index 10; table 2, still cancelled, after its first.
    std::vector<wxString> expected(full.begin(), full.begin() + 12);
    expected.push_back(wxString());
    expected.push_back(full[102]);
    expected.push_back(full[103]);
    expected.push_back(wxString());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(reader->GetTableCount(), 2u);
}

TEST_F(ReaderTest, HeaderRetryKeepsOneHeaderLine)
{
    const UnitMemory memory = tables({2});
    start(memory);
    unit->addFault(FaultRule{Fault::errorAnswer(morva_velox::BusyWillAnswerLater), {},
                             morva_velox::CommandRead, morva_velox::VarRecordCount,
                             SerialPortVeloxProtocol::MaxAttempts});
    reader->Read();
    EXPECT_TRUE(host.done.value());
    EXPECT_EQ(lines(reader->GetReportLines()), lines(memory));
}

TEST_F(ReaderTest, UnknownVariableForTheHeaderEndsTheReading)
{
    start(tables({2}));
    unit->addFault(FaultRule{Fault::errorAnswer(morva_velox::UnknownVariable), {},
                             morva_velox::CommandRead, morva_velox::VarTable, -1});
    reader->Read();
    EXPECT_FALSE(host.done.value());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, ReadError + "\nUnknown variable");
    EXPECT_EQ(host.messages[0].style, wxOK | wxICON_ERROR | wxCENTRE);
}

TEST_F(ReaderTest, SilentUnitGivesTheErrorAndNoReport)
{
    start(tables({2}));
    unit->addFault(FaultRule{Fault::silence(), {}, {}, {}, -1});
    reader->Read();
    EXPECT_FALSE(host.done.value());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, ReadError + "\nNo answer");
    EXPECT_EQ(host.messages[0].caption, "MORVA_Reporter");
}

TEST_F(ReaderTest, DetachedThreadRunsOneReading)
{
#ifdef _WIN32
    // Under Wine a thread the toolkit made does not end its thread_local
    // objects as a POSIX thread does, which the check of the thread's last
    // steps below waits for: here the toolkit stays initialised to the end
    // of the run instead, and the thread's release of its owner is the end.
    static wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    const UnitMemory memory = tables({2, 1});
    start(memory);
    std::promise<void> released;
    std::shared_ptr<const void> owner(nullptr, [&](const void*) { released.set_value(); });
    auto* thread = new GetDataThread(host, *protocol, std::move(owner)); // detached: deletes itself
    ASSERT_EQ(thread->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    ASSERT_TRUE(host.waitDone());
    EXPECT_TRUE(*host.done);
    EXPECT_EQ(released.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
#else
    // The thread lets go of its owner while it deletes itself, when the
    // toolkit already counts it among the threads whose end its clean-up
    // waits for. Here it lingers there until that clean-up has begun, the
    // latest a scheduler may let it go on: the toolkit's life is this
    // test's, so its clean-up waits for the thread while every static
    // object the thread still uses is there. Past that wait the thread
    // still runs the toolkit's last steps on its way out; the test ends only
    // after them. All three outlive the thread.
    std::promise<void> released;
    std::promise<void> ended;
    Gate cleanUpBegun;
    {
        const Toolkit toolkit([&] { cleanUpBegun.open(); });
        ASSERT_TRUE(toolkit.IsOk());
        const UnitMemory memory = tables({2, 1});
        start(memory);
        std::shared_ptr<const void> owner(nullptr, [&](const void*) {
            notifyAtThreadEnd(ended);
            released.set_value();
            cleanUpBegun.wait();
        });
        auto* thread = new GetDataThread(host, *protocol, std::move(owner)); // detached: deletes itself
        ASSERT_EQ(thread->Create(), wxTHREAD_NO_ERROR);
        ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
        ASSERT_TRUE(host.waitDone());
        EXPECT_TRUE(*host.done);
        EXPECT_EQ(released.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
    EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
#endif
}
