/*
 * Names each ReadingEnd for the archive, for scripts and for the operator, and picks the time a
 * reading's report carries.
 */
#include "archive/archivedreading.h"

#include <wx/intl.h>

namespace {

struct EndName {
    ReadingEnd end;
    const char* key;
    const wchar_t* wideKey; // compared with a wxString without converting
};

// One table serves both ReadingEndKey and ReadingEndFromKey, and each takes the first matching
// row.
const EndName EndNames[] = {
    {ReadingEnd::Interrupted, "interrupted", L"interrupted"},
    {ReadingEnd::Complete, "complete", L"complete"},
    {ReadingEnd::Cancelled, "cancelled", L"cancelled"},
    {ReadingEnd::Failed, "failed", L"failed"},
    {ReadingEnd::InProgress, "in progress", L"in progress"},
};

} // namespace

bool HasEnded(ReadingEnd end)
{
    return end == ReadingEnd::Complete || end == ReadingEnd::Cancelled || end == ReadingEnd::Failed;
}

const char* ReadingEndKey(ReadingEnd end)
{
    for (const EndName& name : EndNames) {
        if (name.end == end)
            return name.key;
    }
    return "interrupted";
}

ReadingEnd ReadingEndFromKey(const wxString& key)
{
    for (const EndName& name : EndNames) {
        if (key == name.wideKey)
            return name.end;
    }
    return ReadingEnd::Interrupted;
}

wxString ReadingEndText(ReadingEnd end)
{
    switch (end) {
    case ReadingEnd::Complete: return _("complete");
    case ReadingEnd::Cancelled: return _("cancelled");
    case ReadingEnd::Failed: return _("failed");
    case ReadingEnd::InProgress: return _("in progress");
    case ReadingEnd::Interrupted:
    // Interrupted, and any value outside the named ones, reads as interrupted, as the key lookups
    // do.
    default: return _("interrupted");
    }
}

wxDateTime ReportTime(const ReadingSummary& reading)
{
    // An invalid ended means the reading never ended, so its start dates the report.
    return reading.ended.IsValid() ? reading.ended : reading.started;
}
