// The game program run headless for 120 frames with --wav: the file is a
// valid 16-bit stereo WAV at the DSP's rate whose header sizes were written
// at shutdown (silent or empty while nothing drives the DSP).
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SoundOutputTest_cpp {

namespace {

// Launches the built game as a separate process, then reads the WAV back as raw bytes and checks
// the header fields at fixed offsets against constants and the file's real length. The two readers
// build little-endian numbers byte by byte, so the host's byte order has no effect. They do no
// bounds checking, so the size assertion has to come before the first read.
constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kDspRate = 32728;
constexpr uint32_t kStereoBlock = 4;

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at)
{
    // The top byte is widened first: a plain uint8_t promotes to int, and 0x80 or more shifted by
    // 24 would reach the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

uint16_t Read16(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

using SoundOutputTest = HostTest;

TEST_F(SoundOutputTest, HeadlessRunWritesAValidWav)
{
    const std::string wav = Root() + "/out.wav";
    const std::string command = std::string(GAME_BINARY) + " --rom " + GAME_STREET_ROM_DIR + " --save " + Root() +
                                "/save --system " + Root() + "/system --frames 120 --wav " + wav + " 2>&1";
    const std::string output = CommandOutput(command);
    ASSERT_NE(output.find("120 frames drawn"), std::string::npos) << output;

    std::ifstream file(wav, std::ios::binary);
    ASSERT_TRUE(file.good()) << output;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), kHeaderBytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(Read16(bytes, 20), 1u);
    EXPECT_EQ(Read16(bytes, 22), 2u);
    EXPECT_EQ(Read32(bytes, 24), kDspRate);
    EXPECT_EQ(Read16(bytes, 32), kStereoBlock);
    EXPECT_EQ(Read16(bytes, 34), 16u);
    const uint32_t data = Read32(bytes, 40);
    // Both sizes come from the real length: a 48-byte file needs 4 here and 40 in the RIFF field,
    // while a bare 44-byte header passes with 0 and 36.
    EXPECT_EQ(data, bytes.size() - kHeaderBytes);
    EXPECT_EQ(Read32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(data % kStereoBlock, 0u);
}

} // namespace

} // namespace SoundOutputTest_cpp
