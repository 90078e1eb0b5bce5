// The far end of a test line: it must never hold up a test that plays it,
// whatever the host does with its side of the line.
#include "support/ptypair.h"
#include "support/timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using morva_test::Clock;
using morva_test::msSince;
using morva_test::PtyPair;

namespace {

// Opens the host's side of the line raw, as a port does, without reading it.
int openHostSide(const PtyPair& line)
{
    const int fd = ::open(line.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (fd >= 0 && ::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

const std::vector<std::uint8_t> Words(14, 0x5A);

// Far more than any pseudo-terminal buffers.
constexpr int ManyWrites = 1 << 17;

} // namespace

TEST(PtyPair, HostHoldsTheLineWhileItsSideIsOpen)
{
    PtyPair line;
    EXPECT_TRUE(line.hostHolds()); // never opened: nothing tells it from open
    const int host = openHostSide(line);
    ASSERT_GE(host, 0);
    EXPECT_TRUE(line.hostHolds());
    ::close(host);
    EXPECT_FALSE(line.hostHolds());
    const int again = openHostSide(line);
    ASSERT_GE(again, 0);
    EXPECT_TRUE(line.hostHolds());
    ::close(again);
}

// A far end that kept writing after the host let go of the line used to fill
// it and then stay in its write for good.
TEST(PtyPair, SendToAFullLineTheHostLetGoFails)
{
    PtyPair line;
    const int host = openHostSide(line);
    ASSERT_GE(host, 0);
    ::close(host);
    bool failed = false;
    for (int i = 0; i < ManyWrites && !failed; ++i) {
        try {
            line.send(Words);
        } catch (const std::runtime_error&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
}

TEST(PtyPair, SendWhileOpenWritesNothingToALineTheHostLetGo)
{
    PtyPair line;
    const int host = openHostSide(line);
    ASSERT_GE(host, 0);
    ::close(host);
    const auto start = Clock::now();
    for (int i = 0; i < ManyWrites; ++i)
        ASSERT_FALSE(line.sendWhileOpen(Words, 60000));
    EXPECT_LT(msSince(start), 30000);

    // Nothing was written: the host opening the line again finds it empty.
    const int again = openHostSide(line);
    ASSERT_GE(again, 0);
    std::uint8_t byte = 0;
    EXPECT_LT(::read(again, &byte, 1), 1);
    ::close(again);
}

TEST(PtyPair, SendWhileOpenGivesUpOnAFullLineInTime)
{
    PtyPair line;
    const int host = openHostSide(line);
    ASSERT_GE(host, 0);
    // The kernel moves what the line took on to the host's side in its own
    // time, making room again: the line is full only once a write has waited
    // its limit in vain.
    int taken = 0;
    auto start = Clock::now();
    while (taken < ManyWrites) {
        start = Clock::now();
        if (!line.sendWhileOpen(Words, 300))
            break;
        ++taken;
    }
    const long ms = msSince(start);
    ASSERT_LT(taken, ManyWrites);
    ASSERT_GT(taken, 0);
    EXPECT_GE(ms, 300);
    EXPECT_LT(ms, 300 + 10000);

    // A line the host has let go is not waited for.
    ::close(host);
    const auto late = Clock::now();
    EXPECT_FALSE(line.sendWhileOpen(Words, 60000));
    EXPECT_LT(msSince(late), 30000);
}

TEST(PtyPair, SendWhileOpenReachesTheHost)
{
    PtyPair line;
    const int host = openHostSide(line);
    ASSERT_GE(host, 0);
    ASSERT_TRUE(line.sendWhileOpen(Words, 1000));
    std::vector<std::uint8_t> got(Words.size());
    std::size_t have = 0;
    const auto start = Clock::now();
    while (have < got.size() && msSince(start) < 30000) {
        pollfd p{host, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = ::read(host, got.data() + have, got.size() - have);
        if (n > 0)
            have += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(got, Words);
    ::close(host);
}
