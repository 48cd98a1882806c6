/*
 * Checks the sounds, sound variables and stealth decal values that a VantorFX produces, using
 * sound blocks built byte by byte in a fake world. A test fills a block, calls InitAudioHandle to
 * load it, then triggers the effect and reads what the world recorded. The player context chooses
 * which block is loaded, and it is static, so the fixture resets it on both sides of a test.
 * Footsteps also depend on the previous foot heights, which makes the order of UpdateFootFX calls
 * matter.
 */
#include "Gamelogic/BaseVantor/PC/VantorFX.h"

#include <cmath>
#include <gtest/gtest.h>

#include "FakeHeroWorld.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace VantorFXTest_cpp {

namespace {

constexpr uint32_t kSoundBlockDefault = 0x2B76335A;
constexpr uint32_t kSoundBlockSecond = 0x78980867;
// Byte offsets of the fields inside a sound block. They have to agree with the layout VantorFX
// reads, as nothing here checks them against it.
constexpr uint32_t kFootstepsOffset = 40;
constexpr uint32_t kJumpOffset = 44;
constexpr uint32_t kSpeedMinOffset = 92;
constexpr uint32_t kSpeedMaxOffset = 96;
constexpr uint32_t kFallParamOffset = 160;
constexpr uint32_t kSpeedParamOffset = 200;
constexpr uint32_t kFallMinOffset = 216;
constexpr uint32_t kFallMaxOffset = 220;
constexpr uint32_t kBlockSize = 320;
// An entry is five 32-bit words: its own size, two fixed words, the material and the sound id.
constexpr uint32_t kEntrySize = 20;

// Appends a {material, id} array after the block's fields and points the
// field at offset to it.
void WriteMaterialArray(std::vector<uint8_t>& block, uint32_t offset,
                        const std::vector<std::pair<uint32_t, uint32_t>>& entries)
{
    const uint32_t start = static_cast<uint32_t>(block.size());
    block.resize(start + entries.size() * kEntrySize);
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint32_t at = start + static_cast<uint32_t>(i) * kEntrySize;
        FakeHeroWorld::Set<uint32_t>(block, at, kEntrySize);
        FakeHeroWorld::Set<uint32_t>(block, at + 4, 0x1234);
        FakeHeroWorld::Set<uint32_t>(block, at + 8, 1);
        FakeHeroWorld::Set<uint32_t>(block, at + 12, entries[i].first);
        FakeHeroWorld::Set<uint32_t>(block, at + 16, entries[i].second);
    }
    // The field stores the array's distance from itself, not from the block's start. The first
    // array of a 320-byte block, reached from the field at 40, is stored as 280. Distance and
    // entry count take 16 bits each, so both must stay below 65536.
    FakeHeroWorld::Set<uint16_t>(block, offset, static_cast<uint16_t>(start - offset));
    FakeHeroWorld::Set<uint16_t>(block, offset + 2, static_cast<uint16_t>(entries.size()));
    // The block's first word is its total size and must grow with the array: 320 bytes and four
    // entries give 400.
    FakeHeroWorld::Set<uint32_t>(block, 0, static_cast<uint32_t>(block.size()));
}

class VantorFXTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerData::smPlayerInfo.muiPlayerContext = 0; }
    void TearDown() override { PlayerData::smPlayerInfo.muiPlayerContext = 0; }

    // The reference points into the world's own block, so fields set through it are seen by the
    // next InitAudioHandle.
    std::vector<uint8_t>& SoundBlock(uint32_t name = kSoundBlockDefault) { return mWorld.AddBlock(name, kBlockSize); }

    FakeHeroWorld mWorld;
};

} // namespace

TEST_F(VantorFXTest, MaterialTableLeavesOutMaterialsPastTheTableAndFallsBackToMaterialZero)
{
    std::vector<uint8_t>& block = SoundBlock();
    // Material 16 tests the edge of the table and 20 lies well past it. Both carry 0xBAD, which
    // must not turn up in an entry.
    WriteMaterialArray(block, kFootstepsOffset, {{0, 0xA0}, {3, 0xA3}, {20, 0xBAD}, {16, 0xBAD}});
    VantorFX fx;
    fx.InitAudioHandle();
    const VantorFX::MaterialTable& table = fx.GetFootstepTable();
    struct Case {
        uint32_t material;
        uint32_t expected;
    };
    // 20 is outside the table and 5 has no entry of its own; both answer with material 0's sound,
    // 0xA0.
    for (const Case& c : {Case{3, 0xA3}, Case{20, 0xA0}, Case{5, 0xA0}, Case{0, 0xA0}})
        EXPECT_EQ(VantorFX::LookupMaterial(table, c.material), c.expected) << "material " << c.material;
    for (uint32_t entry : table.mauiEntries)
        EXPECT_NE(entry, 0xBADu);
}

TEST_F(VantorFXTest, RangeParameterScalesIntoPercentAndRefusesAnEmptyRange)
{
    // (6 - 2) / (10 - 2) is 0.5, so 50 percent. Values outside the range are clamped to 0 or 100.
    EXPECT_FLOAT_EQ(VantorFX::RangeParameter(6.0f, 2.0f, 10.0f), 50.0f);
    EXPECT_FLOAT_EQ(VantorFX::RangeParameter(20.0f, 2.0f, 10.0f), 100.0f);
    EXPECT_FLOAT_EQ(VantorFX::RangeParameter(1.0f, 2.0f, 10.0f), 0.0f);
    EXPECT_LT(VantorFX::RangeParameter(6.0f, 4.0f, 4.0f), 0.0f);
    // 4.0000001f rounds to 4.0f, so this range is empty as well. A negative result means there is
    // no usable value, which a real percentage can't be.
    EXPECT_LT(VantorFX::RangeParameter(6.0f, 4.0f, 4.0000001f), 0.0f);
}

TEST_F(VantorFXTest, FallParameterWithAnEmptyRangeIsNotSentAndSpeedParameterIs)
{
    std::vector<uint8_t>& block = SoundBlock();
    FakeHeroWorld::Set<float>(block, kSpeedMinOffset, 2.0f);
    FakeHeroWorld::Set<float>(block, kSpeedMaxOffset, 10.0f);
    FakeHeroWorld::Set<uint32_t>(block, kSpeedParamOffset, 0x51);
    FakeHeroWorld::Set<uint32_t>(block, kFallParamOffset, 0xFA);
    FakeHeroWorld::Set<float>(block, kFallMinOffset, 5.0f);
    FakeHeroWorld::Set<float>(block, kFallMaxOffset, 5.0f);
    VantorFX fx;
    fx.InitAudioHandle();
    // The speed range 2 to 10 gives 50 for a speed of 6. The fall range 5 to 5 is empty, so its
    // variable is left out instead of being sent as a division by zero.
    fx.UpdateSpeedBasedVariableSFXs(6.0f, -30.0f, true);
    ASSERT_EQ(mWorld.mVariables.size(), 1u);
    EXPECT_EQ(mWorld.mVariables[0].id, 0x51u);
    EXPECT_FLOAT_EQ(mWorld.mVariables[0].value, 50.0f);
    for (const FakeHeroWorld::Variable& v : mWorld.mVariables)
        EXPECT_FALSE(std::isnan(v.value));
}

TEST_F(VantorFXTest, FallParameterIsZeroWhileTheFallLoopIsNotPlaying)
{
    std::vector<uint8_t>& block = SoundBlock();
    FakeHeroWorld::Set<uint32_t>(block, kFallParamOffset, 0xFA);
    FakeHeroWorld::Set<float>(block, kFallMinOffset, 0.0f);
    FakeHeroWorld::Set<float>(block, kFallMaxOffset, 40.0f);
    VantorFX fx;
    fx.InitAudioHandle();
    fx.UpdateSpeedBasedVariableSFXs(0.0f, -20.0f, false);
    // A downward speed of -20 counts as 20, which is half of the 0 to 40 range.
    fx.UpdateSpeedBasedVariableSFXs(0.0f, -20.0f, true);
    ASSERT_EQ(mWorld.mVariables.size(), 2u);
    EXPECT_FLOAT_EQ(mWorld.mVariables[0].value, 0.0f);
    EXPECT_FLOAT_EQ(mWorld.mVariables[1].value, 50.0f);
}

TEST_F(VantorFXTest, ContextsTwoAndThreeKeepTheSoundsLoadedBefore)
{
    FakeHeroWorld::Set<uint32_t>(SoundBlock(kSoundBlockDefault), kJumpOffset, 0xD0);
    FakeHeroWorld::Set<uint32_t>(SoundBlock(kSoundBlockSecond), kJumpOffset, 0xD1);
    VantorFX fx;
    struct Case {
        uint32_t context;
        uint32_t expectedJump;
    };
    // The order of the cases matters because one VantorFX runs through them all. Context 2 keeps
    // what 0 loaded and 3 keeps what 1 loaded, while 7 goes back to the default block.
    for (const Case& c : {Case{0, 0xD0}, Case{2, 0xD0}, Case{1, 0xD1}, Case{3, 0xD1}, Case{7, 0xD0}}) {
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        fx.InitAudioHandle();
        mWorld.mSounds.clear();
        fx.PlayJumpSFX();
        ASSERT_EQ(mWorld.mSounds.size(), 1u);
        EXPECT_EQ(mWorld.mSounds[0].event, c.expectedJump) << "context " << c.context;
    }
}

TEST_F(VantorFXTest, StealthDecalPulsesBetweenItsSizeAndOpacityBounds)
{
    // Samples eight seconds in quarter steps. The small margins allow for float rounding at the
    // bounds.
    for (float t = 0.0f; t < 8.0f; t += 0.25f) {
        EXPECT_GE(VantorFX::GetDecalSize(7.0f, t), 7.0f - 0.25f - 1e-5f);
        EXPECT_LE(VantorFX::GetDecalSize(7.0f, t), 7.0f + 0.25f + 1e-5f);
        EXPECT_GE(VantorFX::GetDecalOpacity(t), 0.05f - 1e-6f);
        EXPECT_LE(VantorFX::GetDecalOpacity(t), 0.22f + 1e-6f);
    }
    EXPECT_FLOAT_EQ(VantorFX::GetDecalOpacity(1.0f), 0.22f);
}

TEST_F(VantorFXTest, FootstepPlaysOncePerNewTouchOnlyUnderFootModules)
{
    std::vector<uint8_t>& block = SoundBlock();
    WriteMaterialArray(block, kFootstepsOffset, {{0, 0xF0}});
    VantorFX fx;
    fx.InitAudioHandle();
    VantorGroundMove ground;
    VantorJump jump;
    // The two values are the foot heights: 0.5 is clear of the ground and 0.05 counts as touching.
    const float up[2] = {0.5f, 0.5f};
    const float left[2] = {0.05f, 0.5f};
    const float both[2] = {0.05f, 0.05f};
    fx.UpdateFootFX(&jump, both);
    EXPECT_TRUE(mWorld.mSounds.empty());
    // Both feet have to be seen in the air first, or the touch that follows would not be a new
    // one.
    fx.UpdateFootFX(&ground, up);
    fx.UpdateFootFX(&ground, left);
    fx.UpdateFootFX(&ground, left);
    EXPECT_EQ(mWorld.mSounds.size(), 1u);
    // The left foot was already down, so the right one alone adds a sound and the total goes from
    // one to two.
    fx.UpdateFootFX(&ground, both);
    ASSERT_EQ(mWorld.mSounds.size(), 2u);
    EXPECT_EQ(mWorld.mSounds[1].event, 0xF0u);
}

TEST_F(VantorFXTest, FeetAlreadyDownWhenTheHeroIsPlacedSoundNoStep)
{
    std::vector<uint8_t>& block = SoundBlock();
    WriteMaterialArray(block, kFootstepsOffset, {{0, 0xF0}});
    VantorFX fx;
    fx.InitAudioHandle();
    VantorGroundMove ground;
    const float up[2] = {0.5f, 0.5f};
    const float both[2] = {0.05f, 0.05f};
    // The first update has no earlier foot state to compare with, so it records the feet as down
    // without a sound.
    fx.UpdateFootFX(&ground, both);
    fx.UpdateFootFX(&ground, both);
    EXPECT_TRUE(mWorld.mSounds.empty()) << "standing where he was placed is not a step";
    fx.UpdateFootFX(&ground, up);
    fx.UpdateFootFX(&ground, both);
    EXPECT_EQ(mWorld.mSounds.size(), 2u) << "both feet set down again";
}

TEST_F(VantorFXTest, ExitPlaysTheExitEventElseStopsThePendingExitSound)
{
    constexpr uint32_t kExitEventOffset = 248;
    std::vector<uint8_t>& block = SoundBlock();
    FakeHeroWorld::Set<uint32_t>(block, kExitEventOffset, 0xE1);
    VantorFX fx;
    fx.InitAudioHandle();
    // No state machine runs here, so the exit handler is taken from the state table and called
    // directly.
    const auto exit = fx.GetStateEntry(VantorFX::STATE_ACTIVE)->mExit;
    (fx.*exit)(BaseObject::kNoState);
    ASSERT_EQ(mWorld.mSounds.size(), 1u);
    EXPECT_EQ(mWorld.mSounds[0].event, 0xE1u);

    // With no exit event in the reloaded block, leaving the state stops the sound begun by the
    // first exit.
    FakeHeroWorld::Set<uint32_t>(mWorld.mBlocks[kSoundBlockDefault], kExitEventOffset, VantorFX::kNone);
    fx.InitAudioHandle();
    (fx.*exit)(BaseObject::kNoState);
    EXPECT_EQ(mWorld.mStopped, std::vector<uint32_t>{1});
}

} // namespace VantorFXTest_cpp
