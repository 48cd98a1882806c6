/*
 * Runs the static player record and its helpers against two engine function tables that the
 * fixture replaces with its own. Calls that leave PlayerData land in recording lambdas, and tests
 * compare the recorded lists, order included, with the expected ones. The record, the combat flags
 * and the table pointers are all shared static state, so SetUp resets and installs them before a
 * test body runs and TearDown puts them back afterwards.
 */
#include "Gamelogic/Common/Util/PlayerData.h"

#include <gtest/gtest.h>

#include <vector>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPILogic.h"

namespace PlayerDataTest_cpp {

namespace {

// The fixture creates no objects for these handles; the tests only store, pass on and compare
// them, so it is enough that they differ.
constexpr GameObjHandle kCameraA = 0x00010001;
constexpr GameObjHandle kCameraB = 0x00020001;
constexpr GameObjHandle kBackpackA = 0x00030001;
constexpr GameObjHandle kBackpackB = 0x00040001;
constexpr GameObjHandle kHero = 0x00050001;

struct MaskCall {
    GameObjHandle object;
    bool on;
    // Memberwise equality lets EXPECT_EQ compare whole vectors of calls, so a lost, extra or
    // reordered call fails the test.
    bool operator==(const MaskCall&) const = default;
};

struct MessageCall {
    GameObjHandle target;
    uint32_t id;
    // True for a call through PostMessage, false for one through SendMessage.
    bool posted;
    bool operator==(const MessageCall&) const = default;
};

// The player record back at its start values around every test, with the
// camera-velocity mask calls and the messages recorded.
class PlayerDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerData::smPlayerInfo = {};
        PlayerData::smHeroCombatStateFlags = 0;
        smMaskCalls.clear();
        smMessages.clear();
        // The table is filled before the recorder goes in, because filling it afterwards could
        // overwrite the recorder.
        m3dObj.FillNotInit();
        m3dObj.SetCamVelocityMaskObj = [](GameObjHandle object, GetObjParams*, bool on) {
            smMaskCalls.push_back({object, on});
        };
        mpPrevious3dObj = gpAPI3dObj;
        gpAPI3dObj = &m3dObj;
        mLogic.FillNotInit();
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void*) -> uint32_t {
            smMessages.push_back({target, id, false});
            return 1;
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void*, uint32_t,
                                EngineStates_e) {
            smMessages.push_back({target, id, true});
        };
        mpPreviousLogic = gpAPILogic;
        gpAPILogic = &mLogic;
    }

    void TearDown() override
    {
        // Both tables are members of the fixture and die with it, so the globals must not keep
        // pointing at them after the test.
        gpAPI3dObj = mpPrevious3dObj;
        gpAPILogic = mpPreviousLogic;
        PlayerData::smPlayerInfo = {};
        PlayerData::smHeroCombatStateFlags = 0;
    }

    // The recorders capture nothing and reach these lists only because they are static. Static
    // lists outlive a test, which is why SetUp clears them.
    static inline std::vector<MaskCall> smMaskCalls;
    static inline std::vector<MessageCall> smMessages;
    API3dObj m3dObj{};
    API3dObj* mpPrevious3dObj = nullptr;
    APILogic mLogic{};
    APILogic* mpPreviousLogic = nullptr;
};

// Looks at a fresh local record, not the shared one. Several start values are not zero, for
// example context 3 and a suit hash with all bits set, so clearing the record's bytes is no
// substitute for assigning a default one.
TEST_F(PlayerDataTest, StartValues)
{
    const PlayerDataInfo info;
    EXPECT_EQ(info.mahCameras[0], kNoGameObjHandle);
    EXPECT_EQ(info.mahCameras[1], kNoGameObjHandle);
    for (uint8_t bone : info.mauiBoneIndices)
        EXPECT_EQ(bone, PlayerData::kNoBone);
    EXPECT_EQ(info.mhHero, kNoGameObjHandle);
    EXPECT_EQ(info.mhCameraHolder, kNoGameObjHandle);
    EXPECT_EQ(info.mhCameraManager, kNoGameObjHandle);
    EXPECT_EQ(info.muiPlayerContext, 3u);
    EXPECT_EQ(info.muiPowerState, 4u);
    EXPECT_EQ(info.muiSuitHash, 0xFFFFFFFFu);
    EXPECT_EQ(info.muiSuitValue, 0u);
    EXPECT_EQ(info.mhBackPack, kNoGameObjHandle);
    EXPECT_EQ(info.muiExperienceLevel, 0u);
    EXPECT_EQ(info.mfGroundReference, 0.0f);
}

TEST_F(PlayerDataTest, HeroPosIsHandedOutAsACopy)
{
    // The fixture does not reset smHeroPos, so this test has to put the matrix back itself.
    const BXMatrix4 saved = PlayerData::smHeroPos;
    PlayerData::smHeroPos.m[3][0] = 5.0f;
    BXMatrix4 copy = PlayerData::GetHeroPos();
    EXPECT_EQ(copy.m[3][0], 5.0f);
    copy.m[3][0] = 6.0f;
    EXPECT_EQ(PlayerData::smHeroPos.m[3][0], 5.0f);
    PlayerData::smHeroPos = saved;
}

TEST_F(PlayerDataTest, SecondLensFallsBackToTheFirstUntilWritten)
{
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = kCameraA;
    // While the second entry holds no handle, asking for it yields the default camera. Asking for
    // no lens yields the default one too.
    EXPECT_EQ(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_SECOND, 0), kCameraA);
    EXPECT_EQ(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_NONE, 0), kCameraA);
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = kCameraB;
    EXPECT_EQ(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_SECOND, 0), kCameraB);
    EXPECT_EQ(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), kCameraA);
}

TEST_F(PlayerDataTest, CombatFlagsChangeOnlyTheirBit)
{
    struct Case {
        uint32_t flag;
        bool on;
        uint8_t before;
        uint8_t after;
    };
    // Flag n stands for bit n of one byte: flag 3 on turns 0x00 into 0x08, and flag 3 off turns
    // 0x0F into 0x07. Flags 8 and 40 lie outside the byte and must change nothing, even when
    // switched off. The 40 also covers a shift wider than 32 bits, which C++ leaves undefined for
    // a 32-bit value.
    const Case cases[] = {
        {3, true, 0x00, 0x08}, {3, false, 0x0F, 0x07}, {0, true, 0x02, 0x03},  {7, true, 0x00, 0x80},
        {8, true, 0x00, 0x00}, {40, true, 0x11, 0x11}, {8, false, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        PlayerData::smHeroCombatStateFlags = c.before;
        PlayerData::SetHeroCombatFlagState(static_cast<VNCombatStateFlag_e>(c.flag), c.on);
        EXPECT_EQ(PlayerData::smHeroCombatStateFlags, c.after) << "flag " << c.flag;
    }
}

TEST_F(PlayerDataTest, BackpackMovesTheCameraVelocityMask)
{
    PlayerData::SetHumanBackPackOn(true, kBackpackA, 0);
    PlayerData::SetHumanBackPackOn(true, kBackpackB, 0);
    EXPECT_EQ(PlayerData::smPlayerInfo.mhBackPack, kBackpackB);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBackPackOn, 1u);
    PlayerData::SetHumanBackPackOn(false, kNoGameObjHandle, 0);
    EXPECT_EQ(PlayerData::smPlayerInfo.mhBackPack, kNoGameObjHandle);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBackPackOn, 0u);
    // Off again with none recorded touches no object.
    PlayerData::SetHumanBackPackOn(false, kNoGameObjHandle, 0);
    // The second call finds A recorded, so A loses its mask before B gains one. The third call
    // passes no handle, so B's release must come from the recorded handle.
    const std::vector<MaskCall> expected = {
        {kBackpackA, true}, {kBackpackA, false}, {kBackpackB, true}, {kBackpackB, false}};
    EXPECT_EQ(smMaskCalls, expected);
}

TEST_F(PlayerDataTest, ContextNoticeIsSentOrPostedToTheHero)
{
    PlayerData::smPlayerInfo.mhHero = kHero;
    PlayerData::NotifyPlayerContextHasChanged(0, false);
    PlayerData::NotifyPlayerContextHasChanged(0, true);
    // The boolean picks the route: false sends at once, true posts. The target comes from the hero
    // handle in the record.
    const std::vector<MessageCall> expected = {{kHero, PlayerData::kMsgPlayerContextChanged, false},
                                               {kHero, PlayerData::kMsgPlayerContextChanged, true}};
    EXPECT_EQ(smMessages, expected);
}

TEST_F(PlayerDataTest, ResetsClearCharacterDataAndKeepProgression)
{
    // Both resets must meet the same expectations. The record is dirtied again in each round, so
    // the second reset has something of its own to clear.
    for (auto reset : {&PlayerData::ResetCharacterData, &PlayerData::ResetAllData}) {
        PlayerDataInfo& info = PlayerData::smPlayerInfo;
        info.mauiBoneIndices[1] = 7;
        info.mauiBoneIndices[5] = 9;
        info.mabSightFlags[0] = 1;
        info.mabSightFlags[1] = 1;
        info.mfGroundReference = 12.5f;
        info.muiExperiencePoints = 300;
        info.mhHero = kHero;
        reset();
        for (uint8_t bone : info.mauiBoneIndices)
            EXPECT_EQ(bone, PlayerData::kNoBone);
        EXPECT_EQ(info.mabSightFlags[0], 0u);
        EXPECT_EQ(info.mabSightFlags[1], 0u);
        EXPECT_EQ(info.mfGroundReference, 0.0f);
        EXPECT_EQ(info.muiExperiencePoints, 300u);
        EXPECT_EQ(info.mhHero, kHero);
    }
}

} // namespace

} // namespace PlayerDataTest_cpp
