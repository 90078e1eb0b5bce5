// The lock that tells a reading is still going on, taken while other
// readers beside the same archive remove the locks of killed programs and
// the outbox asks whose reading still goes on. Each case is played in the
// very moment between the steps of taking the lock, which the lock lets a
// test act in; on file systems with hard links and without.
#include "archive/archiveerror.h"
#include "archive/readinglivelock.h"
#include "archive/readinguuid.h"
#include "tests/robustness/scratchfolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another program's hold on a file by its name, as a reader removing stale
// locks has while it judges one: the file opened and its lock taken, when
// there is a file and its lock is free.
class Judging {
public:
    explicit Judging(const wxString& path) : m_file(::open(path.fn_str(), O_RDWR | O_CLOEXEC))
    {
        if (m_file >= 0 && ::flock(m_file, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_file);
            m_file = -1;
        }
    }
    ~Judging()
    {
        if (m_file >= 0)
            ::close(m_file);
    }
    Judging(const Judging&) = delete;
    Judging& operator=(const Judging&) = delete;

private:
    int m_file;
};

ino_t InodeOf(const wxString& path)
{
    struct stat status {};
    return ::stat(path.fn_str(), &status) == 0 ? status.st_ino : 0;
}

// Hard links or none, as on FAT.
class ReadingLiveLockTest : public ::testing::TestWithParam<bool> {
protected:
    wxString archive() const { return scratch / "archive.sqlite"; }
    wxString lockName() const { return "archive.sqlite-reading-" + uuid + ".lock"; }
    wxString lockPath() const { return scratch / lockName(); }
    std::vector<std::string> onlyTheLock() const { return {lockName().utf8_string()}; }

    std::unique_ptr<ReadingLiveLock> take(std::function<void()> meanwhile = {}) const
    {
        ReadingLiveLock::Seam seam;
        seam.beforeNamed = std::move(meanwhile);
        seam.withoutHardLinks = GetParam();
        return std::make_unique<ReadingLiveLock>(archive(), uuid, seam);
    }

    ScratchFolder scratch;
    const wxString uuid = NewReadingUuid();
};

} // namespace

TEST_P(ReadingLiveLockTest, AnotherReaderInTheMomentOfTakingItNeitherRefusesItNorTakesItAway)
{
    std::unique_ptr<Judging> judging;
    const struct {
        const char* meanwhile;
        std::function<void()> act;
    } cases[] = {
        {"another reader judges the file, holding its lock", [&] { judging = std::make_unique<Judging>(lockPath()); }},
        {"another reader removes stale locks", [&] { ReadingLiveLock::RemoveStale(archive()); }},
        {"the outbox asks whether it is held", [&] { ReadingLiveLock::IsHeld(archive(), uuid); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        std::unique_ptr<ReadingLiveLock> live;
        try {
            live = take(c.act);
        } catch (const ArchiveError& e) {
            ADD_FAILURE() << "refused: " << e.reason();
            judging.reset();
            continue;
        }
        judging.reset();
        EXPECT_TRUE(ReadingLiveLock::IsHeld(archive(), uuid)) << "a live reading seen as cut off";
        EXPECT_EQ(FolderNames(scratch.path()), onlyTheLock());
        live.reset();
        EXPECT_FALSE(ReadingLiveLock::IsHeld(archive(), uuid));
        EXPECT_TRUE(FolderNames(scratch.path()).empty());
    }
}

TEST_P(ReadingLiveLockTest, AFileUnderItsNameIsReplacedWhenNobodyHoldsItAndNeverTakenWhenHeld)
{
    // Left by a program that was killed.
    ASSERT_TRUE(WriteFileBytes(lockPath(), ""));
    const auto live = take();
    EXPECT_TRUE(ReadingLiveLock::IsHeld(archive(), uuid));

    const ino_t held = InodeOf(lockPath());
    EXPECT_THROW(take(), ArchiveError);
    EXPECT_EQ(InodeOf(lockPath()), held) << "taken from the program that holds it";
    EXPECT_TRUE(ReadingLiveLock::IsHeld(archive(), uuid));
    EXPECT_EQ(FolderNames(scratch.path()), onlyTheLock()) << "something left behind";
}

TEST_P(ReadingLiveLockTest, ALockLetGoOfRemovesItsOwnFileOnly)
{
    auto live = take();
    // Its file removed by hand and another one put in its place.
    ASSERT_EQ(::unlink(lockPath().fn_str()), 0);
    ASSERT_TRUE(WriteFileBytes(lockPath(), "another's"));
    live.reset();
    EXPECT_EQ(FileBytes(lockPath()), "another's");
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ReadingLiveLockTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithoutHardLinks" : "WithHardLinks";
                         });
