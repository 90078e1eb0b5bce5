#ifndef MORVA_ARCHIVE_READINGLIVELOCK_H
#define MORVA_ARCHIVE_READINGLIVELOCK_H

#include <wx/string.h>

#include <functional>

// Tells that a reading is still going on: its program holds a lock on a
// file of the reading's own beside the archive, which the system lets go
// of when the program ends, however it ends. A reading that has not ended
// is "in progress" while its lock is held; while nobody holds it, it was
// cut off for good and is "interrupted". One source file per platform.
class ReadingLiveLock {
public:
    // What a test may change in the way the lock is taken, to act in the
    // moment between its steps or to take the way a file system without
    // hard links needs.
    struct Seam {
        // Called once the lock is held and before its file bears the
        // reading's name, where there is such a moment.
        std::function<void()> beforeNamed;
        // Names the file as on a file system without hard links (FAT, some
        // network folders).
        bool withoutHardLinks = false;
    };

    // Takes the lock of the reading named `uuid` of the archive file at
    // `archive`; throws ArchiveError when it cannot, among others when
    // another program holds it.
    ReadingLiveLock(const wxString& archive, const wxString& uuid);
    ReadingLiveLock(const wxString& archive, const wxString& uuid, const Seam& seam);
    // Lets go of the lock and removes its file.
    ~ReadingLiveLock();
    ReadingLiveLock(const ReadingLiveLock&) = delete;
    ReadingLiveLock& operator=(const ReadingLiveLock&) = delete;

    // Whether a program, this one or another, holds the reading's lock. A
    // lock file nobody holds is removed.
    static bool IsHeld(const wxString& archive, const wxString& uuid);
    // Removes the lock files of the archive's readings that nobody holds:
    // those of programs that were killed.
    static void RemoveStale(const wxString& archive);

private:
    static wxString PathOf(const wxString& archive, const wxString& uuid);

    wxString m_path;
    long long m_handle = -1;
};

#endif
