#ifndef MORVA_ARCHIVE_READINGUUID_H
#define MORVA_ARCHIVE_READINGUUID_H

#include <wx/string.h>

// A new random (version 4) UUID in its usual text form, lower case: the
// name a reading keeps in every archive that holds it, made when it begins.
wxString NewReadingUuid();
// Whether `text` has that form (any version, either case): a name that may
// go into a file's name.
bool IsReadingUuid(const wxString& text);

#endif
