/*
 * Reads a unit's nonvolatile memory over the Velox protocol into report lines and, when there is a
 * recorder, into the archive as well. Read runs ReadAllTables, which selects table 0, 1, 2 and so
 * on until the unit no longer knows the selection. For each table, ReadTable reads the header and
 * the record count, then either keeps the header alone or reads the records, first trying to take
 * the leading ones from an earlier reading. One failure counter, passed down by reference, is
 * shared by a table's header step, its archive check and its record steps. The flags m_anyRecords
 * and m_cancelled, together with m_lastError, are gathered along the way and decide how KeepEnd
 * ends the reading in the archive once the port is closed.
 */
#include "reading/memoryreader.h"

#include "archive/readingrecorder.h"
#include "buslib/protocol/exception.h"
#include "buslib/serial/platform.h"
#include "buslib/protocol/serialportveloxprotocol.h"

#include <wx/defs.h>
#include <wx/intl.h>

#include <optional>

using morva_velox::Exception;

namespace {

// These are functions rather than constants, so _() looks up the translation at the moment a
// message is built, in whatever language is active then.
wxString readErrorText() { return _("Error while reading! Can't get data!"); }
wxString programName() { return _("MORVA_Reporter"); }

} // namespace

MemoryReader::MemoryReader(ReadingHost& host, morva_velox::SerialPortVeloxProtocol& protocol,
                           ReadingRecorder* recorder, bool onlyNew)
    : m_host(host)
    , m_protocol(protocol)
    , m_recorder(recorder)
    , m_onlyNew(onlyNew && recorder)
{
}

bool MemoryReader::IsPortReading() const { return m_protocol.isReading(); }

std::uint32_t MemoryReader::GetReadStartTick() const { return m_protocol.readStartTick(); }

void MemoryReader::ShowError(const wxString& text)
{
    // The text is kept so that KeepEnd can hand it to the archive when the reading fails without
    // throwing.
    m_lastError = text;
    m_host.ShowMessage(readErrorText() + "\n" + text, programName(),
                       wxOK | wxICON_ERROR | wxCENTRE, true);
}

void MemoryReader::Read()
{
    bool ok = false;
    // Only a thrown morva_velox::Exception fills this; a false result from ReadAllTables leaves it
    // empty, and then m_lastError gives the reason instead.
    std::optional<wxString> error;
    try {
        ok = ReadAllTables();
    } catch (const Exception& e) {
        error = e.message();
    }
    // The port is free for the next reading as soon as this one has read
    // its last byte, while its error is shown or its report written.
    m_protocol.close();
    // The archive gets the end before the error message is raised, and the host hears the outcome
    // only after both.
    KeepEnd(ok, error);
    if (error)
        ShowError(*error);
    m_host.OnReadingDone(ok);
}

// Three cases, in this order. A thrown error ends the reading as Failed with the exception's text.
// A false result without a throw ends it as Failed with the last error shown. Success ends it as
// Cancelled if the operator stopped any table, and as Complete otherwise.
void MemoryReader::KeepEnd(bool ok, const std::optional<wxString>& error)
{
    if (!m_recorder)
        return;
    if (error)
        m_recorder->End(ReadingEnd::Failed, *error);
    else if (!ok)
        m_recorder->End(ReadingEnd::Failed, m_lastError);
    else
        m_recorder->End(m_cancelled ? ReadingEnd::Cancelled : ReadingEnd::Complete);
}

// Example: for a unit with three tables, tables 0, 1 and 2 are read, then selectTable(3) throws
// UnknownVariable and EndTables(3) follows. If selectTable(0) throws UnknownVariable, the unit has
// no tables at all, and its memory is read once as table 0.
bool MemoryReader::ReadAllTables()
{
    std::uint16_t t = 0;
    try {
        for (;;) {
            m_protocol.selectTable(t);
            m_host.UpdateProgress(0, wxString::Format(_("Reading table %d..."), t + 1));
            if (!ReadTable(t))
                return false;
            ++t;
        }
    } catch (const Exception& e) {
        // Any code other than UnknownVariable ends the whole reading. The code is passed on in a
        // new exception.
        if (e.code() != morva_velox::UnknownVariable)
            throw Exception("GetDataThread", 94, e.code());
        if (t > 0)
            return EndTables(t);
    }
    // The unit has no table selection: its memory is one table.
    m_host.UpdateProgress(0, _("Reading table..."));
    if (!ReadTable(0))
        return false;
    return EndTables(1);
}

// m_anyRecords is set only by ReadRecords, so a memory whose tables all report zero records makes
// no report. m_lastError is also set here so that the archive records the reason.
bool MemoryReader::EndTables(unsigned count)
{
    if (!m_anyRecords) {
        m_lastError = _("There are no records in unit's nonvolatile memory");
        m_host.ShowMessage(m_lastError, programName(), wxOK | wxICON_EXCLAMATION | wxCENTRE, true);
        return false;
    }
    m_tableCount = count;
    return true;
}

// The header and the count are retried together. UnknownVariable is not retried: it is shown and
// ends the reading with false. Any other failure flushes the port and tries again; failures 1 to 3
// retry, and the fourth rethrows, so the step gets four attempts unless earlier failures are
// already counted.
bool MemoryReader::ReadTableHeader(std::uint16_t& count, int& failures)
{
    for (;;) {
        try {
            const wxString header = m_protocol.readTableHeader();
            count = m_protocol.readRecordCount();
            // The header goes in once, however often the step was tried.
            m_reportLines.Add(header);
            return true;
        } catch (const Exception& e) {
            if (e.code() == morva_velox::UnknownVariable) {
                ShowError(e.message());
                return false;
            }
            ++failures;
            // The flush clears the port of whatever the failed exchange left, before the next
            // attempt.
            m_protocol.flush();
            if (failures > maxRetries)
                throw;
        }
    }
}

bool MemoryReader::ReadTable(std::uint16_t t)
{
    int failures = 0;
    std::uint16_t n = 0;
    if (!ReadTableHeader(n, failures))
        return false;
    // This is the line ReadTableHeader has just added.
    const wxString header = m_reportLines.Last();
    if (n == 0)
        KeepEmptyTable(t, header);
    else
        ReadRecords(t, header, n, failures);
    // An empty line closes every table in the report, whether it is empty or not.
    m_reportLines.Add(wxString());
    PauseAfterTable();
    return true;
}

void MemoryReader::KeepEmptyTable(std::uint16_t t, const wxString& header)
{
    // Its header alone: nothing to read, nothing to take from the archive.
    if (m_recorder)
        m_recorder->Table(ArchivedTable{t, header, 0});
}

void MemoryReader::ReadRecords(std::uint16_t t, const wxString& header, std::uint16_t n, int& failures)
{
    // This step keeps the gauge at or below progressRange. Example: n = 200 gives 65534 / 200 =
    // 327, so the last record sets the gauge to 65400; n = 1 gives 65534.
    const int step = (progressRange - 1) / n;
    m_host.UpdateProgress(0, wxString());

    // Reading starts after the records taken from the archive. i advances only on success, so a
    // failed record is asked for again under the same index.
    for (std::uint16_t i = TakeKeptRecords(t, header, n, failures); i < n;) {
        try {
            m_reportLines.Add(m_protocol.readRecord(i));
            if (m_recorder)
                m_recorder->Record(t, i, m_reportLines.Last());
            // Failures count only in a row. Until the first record succeeds, failures left over
            // from the header step count toward it as well.
            failures = 0;
            const bool go = m_host.UpdateProgress(
                (i + 1) * step,
                wxString::Format(_("Reading table %d (%d record from %d)..."), t + 1, i + 1, n));
            if (!go) {
                // After the ++i below, i is n + 1, so the loop ends with record i already kept.
                n = i; // cancelled: this record is the table's last
                m_cancelled = true;
            }
            ++i;
        } catch (const Exception&) {
            ++failures;
            m_protocol.flush();
            if (failures > maxRetries) {
                // If record 0 or 1 still fails, the whole reading fails. Later on, the table ends
                // before the failing record and the reading goes on with the next table; for
                // example, giving up on record 50 keeps records 0 to 49.
                if (i <= 1)
                    throw;
                n = i; // keep what was read, end the table here
                m_host.ShowMessage(readErrorText(), "Error", wxICON_ERROR, false);
            }
        }
    }
    // However it ended, the table holds at least its first record.
    m_anyRecords = true;
}

// Example: the unit holds 8 records and the archive kept 6 of them from an earlier reading.
// Records 0 and 5 are read and compared with the kept ones; if both match, the 6 kept lines go
// into the report and 6 is returned, so only records 6 and 7 are read from the unit.
std::uint16_t MemoryReader::TakeKeptRecords(std::uint16_t t, const wxString& header, std::uint16_t n,
                                            int& failures)
{
    ArchivedTable table{t, header, n};
    if (m_onlyNew) {
        const auto earlier = m_recorder->FindEarlierTable(t, header, n);
        const std::vector<wxString> kept
            = earlier ? m_recorder->EarlierRecords(*earlier, t) : std::vector<wxString>();
        // The kept table must come back whole and non-empty before the unit is asked for anything;
        // the check for non-empty keeps kept.size() - 1 from wrapping around. When only one record
        // is kept, record 0 is read twice.
        if (earlier && kept.size() == earlier->count && !kept.empty() && ReadsAsKept(kept, 0, failures)
            && ReadsAsKept(kept, static_cast<std::uint16_t>(kept.size() - 1), failures)) {
            table.earlierReading = earlier->reading;
            table.taken = earlier->count;
            m_recorder->Table(table);
            for (const wxString& text : kept)
                m_reportLines.Add(text);
            m_host.UpdateProgress(0, wxString::Format(_("Reading table %d: %d records kept, %d new..."), t + 1,
                                                      static_cast<int>(kept.size()),
                                                      n - static_cast<int>(kept.size())));
            return static_cast<std::uint16_t>(kept.size());
        }
        const wxString why = earlier ? _("Reading table %d whole: its records differ from the kept ones...")
                                     : _("Reading table %d whole: none of its records is kept...");
        m_host.UpdateProgress(0, wxString::Format(why, t + 1));
    }
    // Whenever the earlier records are not used, the table is recorded without a link to an
    // earlier reading.
    if (m_recorder)
        m_recorder->Table(table);
    return 0;
}

bool MemoryReader::ReadsAsKept(const std::vector<wxString>& kept, std::uint16_t i, int& failures)
{
    for (;;) {
        try {
            const wxString text = m_protocol.readRecord(i);
            failures = 0;
            // A record that differs is not an error: it returns false and the whole table is read
            // instead.
            return text == kept[i];
        } catch (const Exception&) {
            ++failures;
            m_protocol.flush();
            if (failures > maxRetries)
                throw;
        }
    }
}

void MemoryReader::PauseAfterTable()
{
    // After an abort, the reading ends without waiting out the pause.
    if (!m_protocol.isAborted())
        morva_velox::platform::sleepMs(pauseAfterTableMs);
}
