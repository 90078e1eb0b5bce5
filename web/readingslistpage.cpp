/*
 * Builds the HTML page that lists kept readings: a GET filter form, a table of one page of
 * readings, and links to newer and older pages. Write joins the three parts and wraps them with
 * PageFrame::Page under a translated title. User-facing text passes through PageText, and anything
 * inserted into markup is HTML-escaped. Page links carry the current filters, so paging keeps
 * them.
 */
#include "web/readingslistpage.h"

#include "web/markup.h"
#include "web/pageframe.h"

#include <wx/translation.h>

#include <iterator>
#include <string>

namespace {

// Converts to UTF-8 first, because HtmlEscaped works on std::string.
std::string html(const wxString& text) { return HtmlEscaped(text.utf8_string()); }

std::string field(const PageText& text, const char* label, const char* name, const char* type,
                  const std::string& value)
{
    // The label is translated and escaped by text.Html, and the value is escaped so a quote in a
    // filter cannot end the attribute; name and type go in unescaped, so they must be literals.
    return "<label>" + text.Html(label) + "<input name=\"" + name + "\" type=\"" + type + "\" value=\""
        + HtmlEscaped(value) + "\"></label>";
}

// The query of the list with another page, for a link.
std::string pageLink(const ListQuery& query, unsigned page)
{
    // The page number always comes first and each filter is added only when set; filter values are
    // URL-encoded here, and Pages HTML-escapes the whole link so each & is valid inside the
    // attribute.
    std::string link = "/readings?page=" + std::to_string(page);
    if (!query.station.empty())
        link += "&station=" + UrlEncoded(query.station);
    if (!query.port.empty())
        link += "&port=" + UrlEncoded(query.port);
    if (query.since)
        link += "&since=" + UrlEncoded(*query.since);
    // per_page is left out while it equals the ListQuery default, which keeps ordinary links
    // short.
    if (query.perPage != ListQuery().perPage)
        link += "&per_page=" + std::to_string(query.perPage);
    return link;
}

} // namespace

std::string ListedTime(const wxDateTime& time)
{
    // An invalid time yields an empty string, so the table cell is left blank.
    return time.IsValid() ? time.Format("%Y-%m-%d %H:%M:%S").utf8_string() : std::string();
}

wxString EndedText(const ReadingSummary& reading, const PageText& text)
{
    // In the order of ReadingEnd.
    static const char* const Words[] = {wxTRANSLATE("interrupted"), wxTRANSLATE("complete"),
                                        wxTRANSLATE("cancelled"), wxTRANSLATE("failed"),
                                        wxTRANSLATE("in progress")};
    // Keeps Words as long as ReadingEnd up to InProgress, so indexing with reading.end stays in
    // range while InProgress is the last value.
    static_assert(std::size(Words) == static_cast<std::size_t>(ReadingEnd::InProgress) + 1);
    wxString ended = text.Get(Words[static_cast<int>(reading.end)]);
    // A recorded error follows the state word after a colon, e.g. "failed: " plus the error text.
    if (!reading.error.empty())
        ended += ": " + reading.error;
    return ended;
}

std::string ReadingsListPage::Write(const ReadingArchive::Page& readings, const ListQuery& query,
                                    const PageText& text, bool loggedIn)
{
    const std::string body = Filters(query, text) + Table(readings, text) + Pages(readings, query, text);
    return PageFrame::Page(text, text.Html(wxTRANSLATE("Kept readings")), body, loggedIn);
}

std::string ReadingsListPage::Filters(const ListQuery& query, const PageText& text)
{
    return "<form class=\"filter\" method=\"get\" action=\"/readings\">"
        + field(text, wxTRANSLATE("Station"), "station", "text", query.station)
        + field(text, wxTRANSLATE("Port"), "port", "text", query.port)
        + field(text, wxTRANSLATE("Since"), "since", "date", query.since.value_or(std::string()))
        + "<button type=\"submit\">" + text.Html(wxTRANSLATE("Show")) + "</button></form>";
}

std::string ReadingsListPage::Table(const ReadingArchive::Page& readings, const PageText& text)
{
    // An empty page shows a message instead of an empty table; Write still calls Pages afterwards.
    if (readings.readings.empty())
        return "<p class=\"nothing\">" + text.Html(wxTRANSLATE("No kept reading fits these filters.")) + "</p>";
    std::string table = "<table id=\"readings\"><thead><tr>";
    for (const char* heading : {wxTRANSLATE("No."), wxTRANSLATE("Started"), wxTRANSLATE("Station"),
                                wxTRANSLATE("Port"), wxTRANSLATE("Device"), wxTRANSLATE("Tables"),
                                wxTRANSLATE("Records"), wxTRANSLATE("Ended")})
        table += "<th>" + text.Html(heading) + "</th>";
    table += "</tr></thead><tbody>";
    for (const ReadingSummary& reading : readings.readings) {
        const std::string number = std::to_string(reading.id);
        // The id links to the reading's own page; numbers need no escaping, but station, port,
        // device and ended text are escaped.
        table += "<tr><td class=\"n\"><a href=\"/readings/" + number + "\">" + number + "</a></td><td>"
            + ListedTime(reading.started) + "</td><td>" + html(reading.facts.station) + "</td><td>"
            + html(reading.facts.port) + "</td><td>" + html(reading.facts.device) + "</td><td class=\"n\">"
            + std::to_string(reading.tableCount) + "</td><td class=\"n\">" + std::to_string(reading.recordCount)
            + "</td><td>" + html(EndedText(reading, text)) + "</td></tr>";
    }
    return table + "</tbody></table>";
}

std::string ReadingsListPage::Pages(const ReadingArchive::Page& readings, const ListQuery& query,
                                    const PageText& text)
{
    // Rounds up: a total of 45 with perPage 20 gives (45 + 19) / 20 = 3 pages. A total of 0 gives
    // 0, and no nav is written. perPage must not be zero.
    const std::int64_t pages = (readings.total + query.perPage - 1) / query.perPage;
    if (pages <= 1)
        return {};
    std::string nav = "<nav class=\"pages\">";
    // Newer appears only after page 1 and Older only before the last page, so a single link shows
    // at either end.
    if (query.page > 1)
        nav += "<a rel=\"prev\" href=\"" + HtmlEscaped(pageLink(query, query.page - 1)) + "\">"
            + text.Html(wxTRANSLATE("Newer")) + "</a>";
    nav += "<span>"
        + html(text.Format(wxTRANSLATE("Page %u of %lld"), query.page, static_cast<long long>(pages))) + "</span>";
    if (query.page < pages)
        nav += "<a rel=\"next\" href=\"" + HtmlEscaped(pageLink(query, query.page + 1)) + "\">"
            + text.Html(wxTRANSLATE("Older")) + "</a>";
    return nav + "</nav>";
}
