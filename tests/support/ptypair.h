#ifndef MORVA_TESTS_PTYPAIR_H
#define MORVA_TESTS_PTYPAIR_H

// A bare pseudo-terminal for tests of the serial port itself: the test plays
// the far end of the line on the master side.

#include <cstdint>
#include <string>
#include <vector>

namespace morva_test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return m_slavePath; }
    // Writes bytes to the line, as the far end, waiting for room while the
    // host holds the line open. Throws when the line is full and the host
    // has closed its side: nobody would ever make room.
    void send(const std::vector<std::uint8_t>& bytes) const;
    // Writes bytes to the line only while the host holds it open, waiting
    // up to timeoutMs for room; false when the host has closed its side (or
    // closes it meanwhile) or no room came. Never holds up the caller longer
    // than that: for a far end that must notice in time that it may stop.
    // A line whose slave side was never opened counts as held open.
    bool sendWhileOpen(const std::vector<std::uint8_t>& bytes, int timeoutMs) const;
    // Whether the host holds the line open: false once the host has closed
    // the slave side and not opened it again.
    bool hostHolds() const;
    // Reads what the host wrote, waiting up to timeoutMs for `count` bytes.
    std::vector<std::uint8_t> receive(std::size_t count, int timeoutMs) const;
    // Hangs the line up: the host sees the far end gone.
    void closeMaster();

private:
    int m_master = -1;
    std::string m_slavePath;
};

} // namespace morva_test

#endif
