#include "archive/readinglivelock.h"

#include "archive/archiveerror.h"

#include <wx/intl.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ArchiveError Refusal(int error)
{
    return ArchiveError(wxString::Format(_("cannot write in the archive's folder (%s)"), wxString(strerror(error))));
}

// Whether `path` still names the file open as `file`. A lock file is
// removed only by whoever holds its lock and only while its name is still
// that file's: the name may have gone to a lock another program holds.
bool StillNames(const char* path, int file)
{
    struct stat named {};
    struct stat opened {};
    return ::stat(path, &named) == 0 && ::fstat(file, &opened) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino;
}

// The errors of link() on a file system that has no hard links.
bool NoHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// Gives the locked file at `unnamed` the name `path`, unless a file another
// program holds bears it; `clear` clears the name of a file nobody holds,
// and tells whether it is clear. Returns 0 or the error.
int GiveName(const std::string& unnamed, const std::string& path, const std::function<bool()>& clear,
             bool hardLinks)
{
    if (hardLinks) {
        // link() never takes the name from a file already under it.
        int result = ::link(unnamed.c_str(), path.c_str());
        if (result != 0 && errno == EEXIST && clear())
            result = ::link(unnamed.c_str(), path.c_str());
        const int error = result == 0 ? 0 : errno;
        if (!NoHardLinks(error)) {
            ::unlink(unnamed.c_str());
            return error;
        }
    }
    // FAT and some network folders have no hard links. rename() would take
    // the name from a file already under it, held or not, so it is called
    // only once the name is clear; only a program keeping this very reading
    // could lock a file under it in between, and a reading's uuid is its own.
    if (!clear()) {
        ::unlink(unnamed.c_str());
        return EEXIST;
    }
    if (::rename(unnamed.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(unnamed.c_str());
        return error;
    }
    return 0;
}

} // namespace

// flock, not fcntl's locks: those belong to the process, so that this
// program would never see its own readings' locks as held, and would drop
// them on closing any descriptor of the file.
//
// The file bears the reading's name only once its lock is held: made and
// locked under a name of its own first, then given the reading's. Whoever
// finds a file under the reading's name nobody holds may remove it, since
// its program has let go of it; had the file been made under that name
// and locked after, another reader could remove it in between, and either
// still hold it when this one locks it, or leave this one holding a file
// no other program finds, its reading seen as cut off while it goes on.
// The name of its own ends in random letters, not ".lock", so that no
// other program looks at it; one left by a program killed in the instant
// before the file is named stays behind, held by nobody and harmless.
ReadingLiveLock::ReadingLiveLock(const wxString& archive, const wxString& uuid, const Seam& seam)
    : m_path(PathOf(archive, uuid))
{
    std::string unnamed = std::string(m_path.fn_str()) + ".XXXXXX";
    const int file = ::mkostemp(unnamed.data(), O_CLOEXEC);
    if (file < 0)
        throw Refusal(errno);
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::unlink(unnamed.c_str());
        ::close(file);
        throw Refusal(error);
    }
    if (seam.beforeNamed)
        seam.beforeNamed();
    const int error = GiveName(unnamed, std::string(m_path.fn_str()), [&] { return !IsHeld(archive, uuid); },
                               !seam.withoutHardLinks);
    if (error != 0) {
        ::close(file);
        throw Refusal(error);
    }
    m_handle = file;
}

ReadingLiveLock::~ReadingLiveLock()
{
    // Removed while still held: whoever looks finds the lock or no file.
    const int file = static_cast<int>(m_handle);
    if (StillNames(m_path.fn_str(), file))
        ::unlink(m_path.fn_str());
    ::close(file);
}

bool ReadingLiveLock::IsHeld(const wxString& archive, const wxString& uuid)
{
    const wxString path = PathOf(archive, uuid);
    const int file = ::open(path.fn_str(), O_RDWR | O_CLOEXEC);
    if (file < 0)
        return false;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(file);
        return held;
    }
    // A file bears the reading's name only while held, so its program let
    // go of it: it was killed, or its reading has ended.
    if (StillNames(path.fn_str(), file))
        ::unlink(path.fn_str());
    ::close(file);
    return false;
}
