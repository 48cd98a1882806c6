// The game program run twice on the default ROM, the sample game, with one
// save folder: the first run starts a new game and the hero runs to the
// checkpoint, which saves slot 0 (its checkpoint and the tech points of the
// token and the page); the second run continues that slot, so the hero
// stands at the checkpoint, far nearer the statue at the lane's end than at
// his start, and nothing is saved again. A save file cut short is refused
// and kept byte for byte while the game starts anew.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "PngPicture.h"
#include "SampleFrontEndFrames.h"
#include "host/host.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace SampleGameSaveTest_cpp {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kSaveScript = "/tests/Integration/input/SampleGameSave.txt";
constexpr const char* kContinueScript = "/tests/Integration/input/SampleGameContinue.txt";
// Enough for the boot, the level and the run to the checkpoint.
constexpr uint32_t kSaveFrames = 700 + kSampleFrontEndFrames;
// A frame with the level long loaded and the hero still where he started.
constexpr uint32_t kStandingFrame = 290 + kSampleFrontEndFrames;
constexpr uint32_t kContinueFrames = kStandingFrame + 1;
// A player's save file holds the engine's word, then the image.
constexpr size_t kServiceWord = 4;
// The token's and the page's worth.
constexpr uint32_t kTechPointsAtCheckpoint = 2 * samplehero::machinery::kTechPiecePoints;
// The statue's pale grey, and how much bigger it must look from the
// checkpoint than from his start.
constexpr uint8_t kPaleAtLeast = 190;
constexpr int kGreyWithin = 12;
constexpr float kNearerAtLeast = 1.4f;

std::string SourceDir()
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return root ? root : ".";
}

uint32_t PalePixels(const PngPicture& picture)
{
    uint32_t count = 0;
    for (size_t p = 0; p + 2 < picture.rgb.size(); p += PngPicture::kChannels) {
        const uint8_t* c = &picture.rgb[p];
        count += c[0] >= kPaleAtLeast && c[1] >= kPaleAtLeast && c[2] >= kPaleAtLeast &&
                         std::abs(int(c[0]) - int(c[2])) < kGreyWithin
                     ? 1
                     : 0;
    }
    return count;
}

class SampleGameSaveTest : public HostTest {
protected:
    std::string SaveDir() const { return Root() + "/save"; }
    std::string SavePath() const { return SaveDir() + "/" + SaveGameManager::kSaveFileName; }

    // One run of the program on the save folder; what it printed. With a
    // dump frame, that frame's upper screen is kept in picture.
    std::string Run(const char* script, uint32_t frames, uint32_t dumpFrame = 0, PngPicture* picture = nullptr)
    {
        const std::string dumps = Root() + "/frames";
        std::filesystem::remove_all(dumps);
        std::string command = std::string(GAME_BINARY) + " --rom " + GAME_SAMPLE_ROM_DIR + " --save " + SaveDir() +
                              " --system " + Root() + "/system --input " + SourceDir() + script + " --frames " +
                              std::to_string(frames) + " --clock virtual";
        if (picture != nullptr)
            command += " --dump-frames " + dumps + " --dump-from " + std::to_string(dumpFrame) + " --dump-every " +
                       std::to_string(frames);
        const std::string output = CommandOutput(command + " 2>&1");
        if (picture != nullptr) {
            char name[48];
            std::snprintf(name, sizeof name, "/frame_%06u_upper.png", dumpFrame);
            EXPECT_TRUE(picture->Read(dumps + name)) << output;
        }
        return output;
    }

    Bytes SaveFile() const
    {
        std::ifstream in(SavePath(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void WriteSaveFile(const Bytes& bytes) const
    {
        std::ofstream out(SavePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(SampleGameSaveTest, TheCheckpointSavesAndASecondRunContinuesThere)
{
    PngPicture atStart;
    const std::string first = Run(kSaveScript, kSaveFrames, kStandingFrame, &atStart);
    const Bytes saved = SaveFile();
    ASSERT_EQ(saved.size(), SaveGameData::kSize + kServiceWord) << first;
    {
        host::SystemAllocationScope system;
        auto image = std::make_unique<SaveGameData>();
        ASSERT_TRUE(image->ReadSlots(saved.data() + kServiceWord, saved.size() - kServiceWord));
        const SaveGameSlot& slot = image->mSlots[0];
        ASSERT_TRUE(slot.HoldsGame());
        EXPECT_EQ(slot.mData.mGameSaveData.muiCheckpointSection, samplegame::kLevelSection);
        EXPECT_EQ(slot.mData.mCheckpointUtilSaveData.muiCurrentId, samplegame::kCheckpointId);
        EXPECT_EQ(slot.mData.mPlayerDataSaveData.muiTechPoints, kTechPointsAtCheckpoint);
        for (uint32_t other = 1; other < SaveGameData::kSlotCount; ++other)
            EXPECT_FALSE(image->mSlots[other].HoldsGame()) << other;
    }

    PngPicture atCheckpoint;
    const std::string second = Run(kContinueScript, kContinueFrames, kStandingFrame, &atCheckpoint);
    EXPECT_EQ(SaveFile(), saved) << second;
    EXPECT_GE(float(PalePixels(atCheckpoint)), kNearerAtLeast * float(PalePixels(atStart)))
        << PalePixels(atCheckpoint) << " against " << PalePixels(atStart);
}

// A file cut short by a byte or to the engine's word alone: the load
// refuses it, a new game starts, and the checkpoint's save never writes
// over it. One test per cut, so each runs the game twice.
class SampleGameSaveCutTest : public SampleGameSaveTest {
protected:
    // The good file a first run saves, cut to keep bytes (negative: that
    // many fewer than the whole).
    void ExpectKept(long keep)
    {
        Run(kSaveScript, kSaveFrames);
        const Bytes good = SaveFile();
        ASSERT_EQ(good.size(), SaveGameData::kSize + kServiceWord);
        const Bytes cut(good.begin(), keep < 0 ? good.end() + keep : good.begin() + keep);
        WriteSaveFile(cut);
        const std::string output = Run(kSaveScript, kSaveFrames);
        EXPECT_EQ(SaveFile(), cut) << output;
    }
};

TEST_F(SampleGameSaveCutTest, ASaveFileCutByAByteIsKeptWhileANewGameStarts)
{
    ExpectKept(-1);
}

TEST_F(SampleGameSaveCutTest, ASaveFileCutToTheEnginesWordIsKeptWhileANewGameStarts)
{
    ExpectKept(long(kServiceWord));
}

} // namespace

} // namespace SampleGameSaveTest_cpp
