/*
 * Checks how music is chosen, by distance and by priority. The distance tests place a hero at set
 * ranges from a player and read which state the music manager then holds on layer 2, also after
 * the player is switched off or deleted. The priority tests add and remove statuses, while a
 * replaced audio API table turns the resulting pause, play and stop calls into strings. Set-up has
 * to come first in both: it creates the manager and hero, or installs the recording table.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "../GameAudioFixture.h"
#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Gamelogic/Common/Audio/Music/DistanceMusicPlayer.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Audio/Music/MusicPlayer.h"

namespace MusicPlayersTest_cpp {

namespace {

using MM = MusicManager;
using DMP = DistanceMusicPlayer;
using Status = AudioManagerMusicStatus_deprecatedData;

constexpr uint32_t kNear = 0x5E01;
constexpr uint32_t kFar = 0x5E02;
constexpr float kStep = 0.25f;

class DistanceMusicPlayerTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        // The level: both states on one layer.
        std::vector<uint32_t> words = Header();
        words.insert(words.end(), {0x600D, ArrayWord(4, 10, 2), kNone, kNone, kNone, kNone, kNone});
        for (uint32_t state : {kNear, kFar})
            words.insert(words.end(), {24u, 0x5151u, 1u, state, 2u, 0u});
        Make("MusicManager", words);
        mHero = Named(0x4E20);
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
    }

    // Entries: within 5 the near state, within 10 the far one.
    GOGameObj* Player(bool listed = true)
    {
        std::vector<uint32_t> words = Header();
        words.push_back(ArrayWord(3, 4, 2));
        // The distances are stored squared: 25 means within 5 and 100 within 10, which is why the
        // first test expects a deactivation distance of 10.
        words.insert(words.end(), {20u, 0x5252u, 1u, Word(25.0f), kNear});
        words.insert(words.end(), {20u, 0x5252u, 1u, Word(100.0f), kFar});
        return Make("DistanceMusicPlayer", words, 0, listed);
    }

    static uint32_t Layer2() { return MM::mActivatedMusicStates[2].muiState; }

    GOGameObj* mHero = nullptr;
};

} // namespace

TEST_F(DistanceMusicPlayerTest, TheFirstEntryBeyondTheHerosDistanceDecidesEveryQuarterSecond)
{
    GOGameObj* player = Player();
    FlushAll();
    GODeactivableDistances distances{};
    GLAPIGameObj::GetAutoDeactivationDistances(player->GetHandle(), nullptr, distances);
    EXPECT_FLOAT_EQ(distances.logic, 10.0f);

    struct Case {
        float heroX;
        uint32_t state;
        uint32_t entry;
    };
    // Beyond every entry the state in effect stays.
    const Case cases[] = {{3.0f, kNear, 0}, {8.0f, kFar, 1}, {20.0f, kFar, 1}, {4.0f, kNear, 0}};
    // Puts the check timer half an interval ahead. In each pass the first half step then completes
    // 0.25 s and triggers a check, and the second one ends between two checks.
    Frame(player, kStep / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroX);
        Place(mHero, c.heroX, 0.0f, 0.0f);
        Frame(player, kStep / 2);
        EXPECT_EQ(As<DMP>(player)->GetEntryInEffect(), c.entry);
        EXPECT_EQ(Layer2(), c.state);
        // Half a check interval later nothing is looked at.
        Place(mHero, 100.0f, 0.0f, 0.0f);
        Frame(player, kStep / 2);
        Place(mHero, c.heroX, 0.0f, 0.0f);
    }
}

TEST_F(DistanceMusicPlayerTest, SwitchingOffAndDestructionDisableTheStateInEffect)
{
    Place(mHero, 3.0f, 0.0f, 0.0f);
    GOGameObj* player = Player(false);
    Frame(player, kStep);
    ASSERT_EQ(Layer2(), kNear);
    uint8_t off = 0;
    Send(player, DMP::kMsgEnable, &off);
    EXPECT_EQ(Layer2(), MM::kNoState);
    EXPECT_EQ(As<DMP>(player)->GetEntryInEffect(), DMP::kNoEntry);
    // Switching off drops the state but does not end the checks: with the hero still at 3, the
    // next full interval picks the near state again, which gives the destructor something to
    // disable.
    Frame(player, kStep);
    ASSERT_EQ(Layer2(), kNear);
    delete player;
    EXPECT_EQ(Layer2(), MM::kNoState);
}

namespace {

class MusicPlayerTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        Calls() = &mMusicCalls;
        mpSaved = gpAPIAudio;
        mOld = APIAudio{};
        mOld.FillNotInit();
        mOld.PauseMusic = [](bool pause) { Calls()->push_back(pause ? "pause" : "play"); };
        mOld.StopMusic = [](float fade) { Calls()->push_back("stop " + Float(fade)); };
        gpAPIAudio = &mOld;
    }

    void TearDown() override
    {
        // The global must not keep pointing at mOld, which is a member and dies with the fixture.
        gpAPIAudio = mpSaved;
        Calls() = nullptr;
        GameAudioFixture::TearDown();
    }

    // The lambdas in the API table capture nothing, so they reach the vector of the running test
    // through this static pointer. It is returned by reference so that SetUp and TearDown can
    // assign it.
    static std::vector<std::string>*& Calls()
    {
        static std::vector<std::string>* calls = nullptr;
        return calls;
    }

    static Status Kind(uint8_t kind, float fade = 0.0f, uint32_t first = Status::kNoWord)
    {
        Status status;
        status.mucKind = kind;
        status.mfFadeTime = fade;
        status.muiFirst = first;
        return status;
    }

    std::vector<std::string> mMusicCalls;
    APIAudio mOld{};
    APIAudio* mpSaved = nullptr;
};

} // namespace

TEST_F(MusicPlayerTest, TheHighestPriorityAndAmongEqualsTheLaterIsOnTop)
{
    const uint32_t pause = MusicPlayer::AddMusicStatus(Kind(Status::KIND_PAUSE, 0.3f), 5);
    const uint32_t play = MusicPlayer::AddMusicStatus(Kind(Status::KIND_PLAY), 5);
    const uint32_t low = MusicPlayer::AddMusicStatus(Kind(Status::KIND_STOP, 1.0f), 1);
    // The low stop leaves no call, because with priority 1 it goes below the two statuses of
    // priority 5.
    EXPECT_EQ(mMusicCalls, (std::vector<std::string>{"pause", "play"}));
    EXPECT_EQ(MusicPlayer::GetTopStatus().mucKind, Status::KIND_PLAY);

    // Removing a status that is not on top changes nothing.
    mMusicCalls.clear();
    MusicPlayer::RemoveMusicStatus(pause);
    MusicPlayer::RemoveMusicStatus(0x12345);
    EXPECT_TRUE(mMusicCalls.empty());
    // The top goes: the low stop takes over; then none: stop, fade 0.
    MusicPlayer::RemoveMusicStatus(play);
    MusicPlayer::RemoveMusicStatus(low);
    // Removing the last status falls back to the default, which is a stop too, so no second call
    // follows "stop 1".
    EXPECT_EQ(mMusicCalls, (std::vector<std::string>{"stop 1"}));
    EXPECT_EQ(MusicPlayer::smMusicPriorityData.GetCount(), 0u);
}

TEST_F(MusicPlayerTest, AChangeOfTheSameKindAndWordIsNoChangeAndTryFormsKeepTheId)
{
    uint32_t id = MusicPlayer::kNoStatus;
    MusicPlayer::TryAddMusicStatus(id, Kind(Status::KIND_STOP, 0.5f), 3);
    EXPECT_NE(id, MusicPlayer::kNoStatus);
    const uint32_t first = id;
    // The id is already in use, so this adds nothing, and the stop of priority 3 stays as it was.
    MusicPlayer::TryAddMusicStatus(id, Kind(Status::KIND_PAUSE), 9);
    EXPECT_EQ(id, first);
    EXPECT_EQ(MusicPlayer::smMusicPriorityData.GetCount(), 1u);
    // From the default stop to a stop: nothing to apply.
    EXPECT_TRUE(mMusicCalls.empty());
    // Still a stop, but its word is 7 instead of kNoWord, so it counts as a change and is applied.
    MusicPlayer::AddMusicStatus(Kind(Status::KIND_STOP, 0.5f, 7), 4);
    EXPECT_EQ(mMusicCalls, (std::vector<std::string>{"stop 0.5"}));
    MusicPlayer::TryRemoveMusicStatus(id);
    EXPECT_EQ(id, MusicPlayer::kNoStatus);
    MusicPlayer::TryRemoveMusicStatus(id);
    EXPECT_EQ(MusicPlayer::smMusicPriorityData.GetCount(), 1u);
}

} // namespace MusicPlayersTest_cpp
