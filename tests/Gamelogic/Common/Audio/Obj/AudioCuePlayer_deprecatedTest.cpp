/*
 * Sends actions and messages to the older cue player while no cue is prepared, and reads back its
 * flags, state and playing handle. The steps build on each other, since each starts from the flags
 * the one before it left.
 */
#include "Gamelogic/Common/Audio/Obj/AudioCuePlayer_deprecated.h"

#include <gtest/gtest.h>

#include "../GameAudioFixture.h"
#include "Engine/GameObj/GOGameObj.h"

namespace AudioCuePlayer_deprecatedTest_cpp {

namespace {

using ACP = AudioCuePlayer_deprecated;

class AudioCuePlayerTest : public GameAudioFixture {
protected:
    GOGameObj* Player() { return Make("AudioCuePlayer_deprecated", {0, 0x4A5C, 1, 0, 0, 0, 0, 0, 0}); }
};

} // namespace

// The older family prepares nothing: only the bookkeeping of the flags,
// handles and state takes effect.
TEST_F(AudioCuePlayerTest, WithoutPreparedHandlesOnlyTheFlagsAndStateChange)
{
    GOGameObj* player = Player();
    EXPECT_NE(GLAPIGameObj::GetGroupMask(player->GetHandle(), nullptr) & ACP::kGroupMask, 0u);
    EXPECT_EQ(Act<ACP>(player, {0, ACP::kActionPrepare, 1}, kNoGameObjHandle), 1u);
    Frame(player, 0.1f);
    // Prepare is accepted with 1, yet the state stays 0 after a frame; the stop below is what
    // moves it on.
    EXPECT_EQ(CurrentState(player), 0u);

    EXPECT_EQ(Act<ACP>(player, {0, ACP::kActionStop, 1}, kNoGameObjHandle), 1u);
    Frame(player, 0.1f);
    EXPECT_EQ(As<ACP>(player)->GetFlags(), ACP::kFlagStopped);
    EXPECT_NE(CurrentState(player), 0u);
    // Play with no prepared handle clears the stopped flag.
    EXPECT_EQ(Act<ACP>(player, {0, ACP::kActionPlay, 1}, kNoGameObjHandle), 1u);
    EXPECT_EQ(As<ACP>(player)->GetFlags(), 0u);
    // Play has just cleared the flags, so the stopped flag seen next comes from the respawn.
    Send(player, ACP::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(As<ACP>(player)->GetFlags(), ACP::kFlagStopped);
    Send(player, ACP::kMsgCueEnded, nullptr);
    EXPECT_EQ(As<ACP>(player)->GetPlaying(), kInvalidAudioHandle);
    // An action id the player does not know returns 0, where the handled ones return 1.
    EXPECT_EQ(Act<ACP>(player, {0, 0x1234, 1}, kNoGameObjHandle), 0u);
    EXPECT_TRUE(Trace().empty());
}

} // namespace AudioCuePlayer_deprecatedTest_cpp
