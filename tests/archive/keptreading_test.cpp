// Readings of the simulated unit kept as they go: the archive holds what
// the reading read, and makes the same report of it.
#include "archive/filearchive.h"
#include "archive/readingrecorder.h"
#include "reading/memoryreader.h"
#include "report/reportgenerator.h"
#include "buslib/serial/error.h"
#include "buslib/protocol/serialportveloxprotocol.h"
#include "tests/robustness/scratchfolder.h"
#include "tools/unitsim/simulatedunit.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include <functional>
#include <optional>

using morva_sim::SimulatedUnit;
using morva_sim::UnitMemory;
using morva_velox::SerialPortVeloxProtocol;

namespace {

// Checks that a reading of the simulated unit, made by MemoryReader with a ReadingRecorder, is
// kept in a SQLite archive file whose lines, counts, end state and error match the live reading,
// and that reports built from either are identical in every format. The fixture's read opens the
// unit's port, runs one reading into the scratch archive and copies the recorder's warning and the
// reader's table count for later checks. Only then does the test reopen the archive read-only and
// expect exactly one kept reading. Host stands in for the user interface: a test acts through
// onProgress, and Host records the messages and the final result.
class Host : public ReadingHost {
public:
    // Without an onProgress callback every step continues; the cancelled case below depends on a
    // callback returning false.
    bool UpdateProgress(int, const wxString& message) override { return onProgress ? onProgress(message) : true; }
    void ShowMessage(const wxString& text, const wxString&, long, bool) override { messages.push_back(text); }
    void OnReadingDone(bool ok) override { done = ok; }

    std::function<bool(const wxString&)> onProgress;
    std::vector<wxString> messages;
    // Stays empty until OnReadingDone runs, so ASSERT_EQ(host.done, true) also fails when the
    // reader never reported an end at all.
    std::optional<bool> done;
};

// Records are numbered from 1 and carry the value i, so for n = 2 the second line starts with 2
// and ends with "1,5 кПа"; every record carries non-ASCII text through the unit, the archive and
// the report.
std::vector<wxString> records(int n)
{
    std::vector<wxString> out;
    for (int i = 0; i < n; ++i)
        out.push_back(wxString::Format(L"%d\t10.12.2026\tДавление\t%d,5 кПа", i + 1, i));
    return out;
}

// Stored with every kept reading; its first field is what kept.facts.port is compared with.
const ReadingFacts Facts{"COM1", "/dev/pts/9", 115200, "line", "0.1.0", "lab-1"};

class KeptReadingTest : public ::testing::Test {
protected:
    // Reads the unit once, keeping the reading; returns the reader's lines.
    ReportLines read(SimulatedUnit& unit)
    {
        // 115200 baud, no parity, 8 data bits on the simulated unit's port; isOpen is only an
        // EXPECT, so the reading is still attempted if it fails.
        SerialPortVeloxProtocol protocol(unit.portPath(), false, 115200, 'N', 8, 0);
        protocol.setPace(morva_velox::Pace::Line);
        EXPECT_TRUE(protocol.isOpen());
        // The reader gets the recorder as its third argument and passes what it reads to it,
        // writing into file().
        ReadingRecorder recorder(file(), Facts);
        MemoryReader reader(host, protocol, &recorder);
        reader.Read();
        // Warning and table count are copied while recorder and reader still exist, because both
        // are destroyed when read returns.
        warning = recorder.Warning();
        tableCount = reader.GetTableCount();
        const wxArrayString lines = reader.GetReportLines();
        // Converted to ReportLines so the result compares directly with FileArchive::Lines.
        return ReportLines(lines.begin(), lines.end());
    }

    ReadingSummary only() const
    {
        // A fresh read-only archive is opened after read has returned, so the list shows what the
        // finished recorder left in the file.
        const std::vector<ReadingSummary> list = FileArchive(file(), ReadingArchive::Access::Read).List();
        EXPECT_EQ(list.size(), 1u);
        // A default summary on an empty list lets the test go on after the failed EXPECT_EQ
        // instead of touching a missing element.
        return list.empty() ? ReadingSummary() : list.front();
    }

    wxString file() const { return scratch / "archive.sqlite"; }

    ScratchFolder scratch;
    Host host;
    wxString warning;
    unsigned tableCount = 0;
};

std::string report(int format, const ReportLines& lines, unsigned tableCount)
{
    // Both sides of a comparison get the same fixed title time, so any difference in the text
    // comes from the lines or table count alone; the sink appends each piece as UTF-8 and returns
    // true to keep building.
    const auto formater = CreateFormater(format);
    std::string text;
    BuildReport(*formater, lines, tableCount, ReportTitle(wxDateTime(wxLongLong(1796900520000LL))),
                [&](const wxString& piece) {
                    text += piece.utf8_string();
                    return true;
                });
    return text;
}

} // namespace

TEST_F(KeptReadingTest, TheArchiveMakesTheReadingsReportInEveryFormat)
{
    UnitMemory memory;
    // Three tables: 30 records, one record under a Cyrillic header, and two records with empty
    // cells; 30 + 1 + 2 gives the 33 expected below.
    memory.addTable("No.\tDate\tChannel\tValue", records(30));
    memory.addTable(L"№\tДата", records(1));
    memory.addTable("Empty cells\t\t", {"\t\t", "x\t\ty"});
    SimulatedUnit unit(memory);
    const ReportLines lines = read(unit);
    ASSERT_EQ(host.done, true);
    EXPECT_TRUE(warning.empty()) << warning;

    const ReadingSummary kept = only();
    EXPECT_EQ(kept.end, ReadingEnd::Complete);
    EXPECT_EQ(kept.tableCount, 3u);
    EXPECT_EQ(kept.recordCount, 33);
    EXPECT_EQ(kept.facts.port, "COM1");
    EXPECT_TRUE(kept.ended.IsValid());
    const ReportLines archived = FileArchive(file(), ReadingArchive::Access::Read).Lines(kept.id);
    EXPECT_EQ(archived, lines);
    // Loops over the integer format values from RTF to CSV, so the constants are taken to bound a
    // contiguous range.
    for (int format = ReportFormatRtf; format <= ReportFormatCsv; ++format) {
        SCOPED_TRACE(format);
        EXPECT_EQ(report(format, archived, kept.tableCount), report(format, lines, tableCount));
    }
}

TEST_F(KeptReadingTest, AnUnpluggedUnitLeavesAFailedReadingWithItsRecords)
{
    UnitMemory memory;
    memory.addTable("No.\tText", records(20));
    SimulatedUnit unit(memory);
    // The reading breaks once the progress message shows the fifth of 20 records, so only those
    // five can be kept.
    host.onProgress = [&](const wxString& message) {
        if (message.Contains("(5 record from 20)"))
            unit.unplug();
        return true;
    };
    read(unit);
    ASSERT_EQ(host.done, false);
    const ReadingSummary kept = only();
    EXPECT_EQ(kept.end, ReadingEnd::Failed);
    // Either error text is accepted, depending on whether the unplugging catches the reader before
    // or during an answer.
    EXPECT_TRUE(kept.error == morva_velox::errorText(morva_velox::NoAnswer)
                || kept.error == morva_velox::errorText(morva_velox::NotAllDataReceived))
        << kept.error;
    // The design's error text, as the operator saw it.
    ASSERT_FALSE(host.messages.empty());
    EXPECT_TRUE(host.messages.back().EndsWith(kept.error));
    EXPECT_EQ(kept.recordCount, 5);
    // A broken table is kept as its header, the five records read and one empty line, the same
    // closing line that makes three records five lines in the last test.
    ReportLines expected{"No.\tText"};
    for (const wxString& r : records(5))
        expected.push_back(r);
    expected.emplace_back();
    EXPECT_EQ(FileArchive(file(), ReadingArchive::Access::Read).Lines(kept.id), expected);
}

TEST_F(KeptReadingTest, HowAReadingEnded)
{
    struct Case {
        const char* name;
        UnitMemory memory;
        std::function<bool(const wxString&)> onProgress;
        ReadingEnd end;
        wxString error;
        std::int64_t records;
    };
    UnitMemory two;
    two.addTable("No.\tText", records(10));
    two.addTable("No.\tText", records(10));
    UnitMemory empty;
    empty.addTable("No.\tText", {});
    const std::vector<Case> cases = {
        {"complete", two, nullptr, ReadingEnd::Complete, wxString(), 20},
        {"cancelled", two, [](const wxString& m) { return !m.Contains("(3 record from"); }, ReadingEnd::Cancelled,
         wxString(), 6}, // each table ends at its third record
        {"no records", empty, nullptr, ReadingEnd::Failed, "There are no records in unit's nonvolatile memory", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the archive between cases keeps a single reading in the file, which only()
        // asserts.
        if (wxFileName::FileExists(file()))
            wxRemoveFile(file());
        SimulatedUnit unit(c.memory);
        // A new Host clears the messages and result of the previous case before the case's
        // callback is installed.
        host = Host();
        host.onProgress = c.onProgress;
        read(unit);
        const ReadingSummary kept = only();
        EXPECT_EQ(kept.end, c.end);
        EXPECT_EQ(kept.error, c.error);
        EXPECT_EQ(kept.recordCount, c.records);
    }
}

TEST_F(KeptReadingTest, ATableWithoutRecordsIsReportedAndKeptAsItsHeader)
{
    struct Case {
        const char* name;
        std::vector<int> counts;
        bool report; // false: no record at all, no report
    };
    // Empty tables at the start, middle, end and everywhere; only when every table is empty does
    // the reading end without a report.
    const std::vector<Case> cases = {
        {"the middle one empty", {2, 0, 5}, true},
        {"the first one empty", {0, 3, 1}, true},
        {"the last one empty", {4, 1, 0}, true},
        {"all empty", {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (wxFileName::FileExists(file()))
            wxRemoveFile(file());
        UnitMemory memory;
        std::int64_t total = 0;
        for (std::size_t t = 0; t < c.counts.size(); ++t) {
            memory.addTable(wxString::Format("Table %zu\tDate\tChannel\tValue", t + 1), records(c.counts[t]));
            // For {2, 0, 5} total is 7: an empty table adds to the table count but nothing to the
            // record count.
            total += c.counts[t];
        }
        SimulatedUnit unit(memory);
        host = Host();
        const ReportLines lines = read(unit);
        const wxArrayString unitLines = memory.toReportLines();
        // Every table was read, the empty ones as their header.
        EXPECT_EQ(lines, ReportLines(unitLines.begin(), unitLines.end()));
        EXPECT_TRUE(warning.empty()) << warning;

        const ReadingSummary kept = only();
        EXPECT_EQ(kept.tableCount, c.counts.size());
        EXPECT_EQ(kept.recordCount, total);
        EXPECT_EQ(FileArchive(file(), ReadingArchive::Access::Read).Lines(kept.id), lines);
        if (!c.report) {
            EXPECT_EQ(host.done, false);
            // The failure is shown once and nothing else is shown.
            EXPECT_EQ(host.messages, std::vector<wxString>{"There are no records in unit's nonvolatile memory"});
            EXPECT_EQ(kept.end, ReadingEnd::Failed);
            EXPECT_EQ(kept.error, "There are no records in unit's nonvolatile memory");
            continue;
        }
        EXPECT_EQ(host.done, true);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(kept.end, ReadingEnd::Complete);
        EXPECT_TRUE(kept.error.empty()) << kept.error;
        ASSERT_EQ(tableCount, c.counts.size());
        for (int format = ReportFormatRtf; format <= ReportFormatCsv; ++format) {
            SCOPED_TRACE(format);
            const std::string made = report(format, lines, tableCount);
            // Each table once, with its header row, whether it has records or not.
            for (std::size_t t = 1; t <= c.counts.size(); ++t) {
                const std::string name = "Table " + std::to_string(t);
                EXPECT_NE(made.find(name), std::string::npos) << name;
                // find equal to rfind means the name occurs exactly once; with at most three
                // tables "Table 1" cannot match inside a longer name.
                EXPECT_EQ(made.find(name), made.rfind(name)) << name;
            }
            // The archive's lines with the kept table count must give the same bytes as the live
            // reading's report.
            EXPECT_EQ(report(format, FileArchive(file(), ReadingArchive::Access::Read).Lines(kept.id),
                             kept.tableCount),
                      made);
        }
    }
}

TEST_F(KeptReadingTest, AnArchiveThatCannotBeWrittenCostsTheReadingNothing)
{
    // A file where the archive's folder should be.
    ASSERT_TRUE(WriteFileBytes(scratch / "folder", "x"));
    UnitMemory memory;
    memory.addTable("No.\tText", records(3));
    SimulatedUnit unit(memory);
    SerialPortVeloxProtocol protocol(unit.portPath(), false, 115200, 'N', 8, 0);
    // The path runs through the plain file made above, so the archive cannot be created and the
    // recorder already says at construction that it is not keeping.
    ReadingRecorder recorder(scratch / "folder/archive.sqlite", Facts);
    EXPECT_FALSE(recorder.IsKeeping());
    MemoryReader reader(host, protocol, &recorder);
    reader.Read();
    EXPECT_EQ(host.done, true);
    // Header, three records and a closing empty line: the reading is whole although nothing was
    // archived.
    EXPECT_EQ(reader.GetReportLines().size(), 5u);
    EXPECT_TRUE(recorder.Warning().StartsWith("The reading was not kept in the archive: ")) << recorder.Warning();
}
