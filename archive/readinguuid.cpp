#include "archive/readinguuid.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <wx/wxcrt.h>

#include <cstddef>

wxString NewReadingUuid()
{
    // Seeded from the system's random source on each call: readings begin
    // seldom, and no generator is kept between them.
    boost::uuids::random_generator generate;
    return wxString::FromAscii(boost::uuids::to_string(generate()).c_str());
}

bool IsReadingUuid(const wxString& text)
{
    if (text.length() != 36)
        return false;
    for (std::size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !wxIsxdigit(c))
            return false;
    }
    return true;
}
