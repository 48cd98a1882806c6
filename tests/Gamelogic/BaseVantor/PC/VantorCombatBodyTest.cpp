// The body settings of a combat move (friction saved and restored, gravity
// with its move-by-animation bit, the body's collision-disable flag, the
// freeze-frame time scale stopped) and the enemies the hero's body
// touches during a move.
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "VantorCombatFixture.h"

namespace VantorCombatBodyTest_cpp {

namespace {

constexpr uint32_t kMsgGetBodyPrimitive = 0x7DF0F766;
constexpr uint32_t kMsgTouchedByHero = 0x0C6ADE5B;
constexpr uint32_t kPrimitive = 7;

// The physics hooks are captureless lambdas that find the running test through Test(). They keep
// the move-by-animation record and the disable flags in the members below, where the tests compare
// them.
class VantorCombatBodyTest : public VantorCombatFixture {
protected:
    static VantorCombatBodyTest* Test() { return static_cast<VantorCombatBodyTest*>(Current()); }

    void SetUp() override
    {
        // Must come first, since the lines below change the physics API and walk over the enemies.
        VantorCombatFixture::SetUp();
        // The module number is ignored: there is one record, and every read or write of module
        // parameters goes to it.
        gpAPIPhysic->ModuleGetParams = [](unsigned int, void* out) {
            *static_cast<PSMoveByAnimationParams*>(out) = Test()->mMoveByAnim;
        };
        gpAPIPhysic->ModuleSetParams = [](unsigned int, const void* in) {
            Test()->mMoveByAnim = *static_cast<const PSMoveByAnimationParams*>(in);
        };
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd = [](GameObjHandle object, GetObjParams*, unsigned int prim,
                                                          unsigned int flags) {
            // A pair not seen before starts at 0 in the map. Bits gather, so adding the same flag
            // twice changes nothing and one removal clears it.
            Test()->mDisabled[{object, prim}] |= flags;
        };
        gpAPIPhysic->ColPrimDisableCollisionFlagsRemove = [](GameObjHandle object, GetObjParams*, unsigned int prim,
                                                             unsigned int flags) {
            Test()->mDisabled[{object, prim}] &= ~flags;
        };
        for (auto& enemy : mEnemies) {
            Enemy* self = enemy.get();
            // The callback holds a bare pointer to the enemy, which has to live as long as its
            // object can receive messages.
            Logic(enemy->mpObject)->mOnMessage = [self](TestLogic&, uint32_t id, void* data) -> uint32_t {
                self->mReceived.push_back(id);
                if (id == kMsgGetBodyPrimitive)
                    *static_cast<uint32_t*>(data) = kPrimitive;
                if (id == kMsgTouchedByHero)
                    Test()->mToldPositions.push_back(*static_cast<const BXVector3*>(data));
                return 1;
            };
        }
        // A plain object takes the manager's place so that the stop message has a target. The
        // handle is static, so TearDown resets it for the tests that follow.
        mTimeScale = Plain();
        TimeScaleManager::smhTimeScaleManager = mTimeScale->GetHandle();
    }
    void TearDown() override
    {
        TimeScaleManager::smhTimeScaleManager = kNoGameObjHandle;
        VantorCombatFixture::TearDown();
    }

    // Looking up an unknown pair adds it with 0, so an untouched body reads as having no flags;
    // this is also why the method is not const.
    uint32_t Disabled(GameObjHandle object, uint32_t prim) { return mDisabled[{object, prim}]; }
    // The handle is passed by address, as the message data. kNoGameObjHandle is not a touch but
    // tells the module that the move has ended.
    void Collided(GameObjHandle enemy)
    {
        AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgCollidedWithEnemy, &enemy); });
    }

    PSMoveByAnimationParams mMoveByAnim;
    std::map<std::pair<GameObjHandle, uint32_t>, uint32_t> mDisabled;
    std::vector<BXVector3> mToldPositions;
    GOGameObj* mTimeScale = nullptr;
};

TEST_F(VantorCombatBodyTest, ActivationSavesTheFrictionAndTheClearRestoresIt)
{
    // 0.8 differs from the 0 that combat sets, so the later check can tell a restored value from
    // one left alone.
    mBody.mParams.friction = 0.8f;
    SwitchTo(&Combat());
    EXPECT_FLOAT_EQ(mBody.mParams.friction, 0.0f);
    const uint32_t body = mpHero->GetMainColPrim();
    // Two flags are set, 17 in all; combat may take away only its own 16, which leaves 1.
    mDisabled[{kSelf, body}] = 16 | 1;
    // Drops what the activation posted, so the stop message found below belongs to the
    // deactivation.
    mPosted.clear();
    LogicModuleDisabled_MsgData disabled{nullptr};
    AsHero([&](Vantor&) { Combat().Deactivate(disabled); });
    EXPECT_FLOAT_EQ(mBody.mParams.friction, 0.8f);
    // The body's collision-disable flag of the combat is cleared, others stay.
    EXPECT_EQ(Disabled(kSelf, body), 1u);
    // Leaving combat restores gravity and the standard move-by-animation
    // values, and stops the combat's time scale.
    EXPECT_FLOAT_EQ(mBody.mParams.gravity.y, -30.0f);
    EXPECT_EQ(mMoveByAnim.modeFlags, 137u);
    const Posted* stop = FindPosted(TimeScaleManager::kMsgStopTimeScale);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->mhTarget, mTimeScale->GetHandle());
    TimeScaleManager::StopTimeScale_MsgData record;
    ASSERT_EQ(stop->mBytes.size(), sizeof(record));
    std::memcpy(&record, stop->mBytes.data(), sizeof(record));
    EXPECT_EQ(record.mhKey, 0xBEEFCAFEu);
    EXPECT_FLOAT_EQ(record.mfBlendOut, 1e-6f);
    EXPECT_EQ(record.muiZero, 0u);
}

TEST_F(VantorCombatBodyTest, TouchedEnemiesStopBlockingUntilTheMoveEnds)
{
    Enemy& main = *mEnemies[0];
    Enemy& other = *mEnemies[1];
    // The main target has to be known before the end of the move, because it decides which enemy
    // keeps its flag.
    Combat().SetMainTarget(main.Handle());
    PlayerData::smHeroPos.SetRow(3, BXVector3(1.0f, 2.0f, 3.0f));
    Collided(main.Handle());
    Collided(other.Handle());
    // A second touch by the same enemy must add neither a list entry nor another message, so the
    // counts below stay at two and one.
    Collided(other.Handle());
    // A prop is not an enemy.
    GOGameObj* prop = Plain();
    Collided(prop->GetHandle());
    ASSERT_EQ(Combat().GetTouchedEnemies().GetCount(), 2u);
    EXPECT_EQ(Disabled(main.Handle(), kPrimitive), 16u);
    EXPECT_EQ(Disabled(other.Handle(), kPrimitive), 16u);
    EXPECT_EQ(main.Count(kMsgTouchedByHero), 1u);
    EXPECT_EQ(other.Count(kMsgTouchedByHero), 1u);
    ASSERT_EQ(mToldPositions.size(), 2u);
    EXPECT_FLOAT_EQ(mToldPositions[0].y, 2.0f);
    // The end of the move: all but the main target block again.
    Collided(kNoGameObjHandle);
    // The list is emptied completely, although the main target keeps flag 16 on its body.
    EXPECT_TRUE(Combat().GetTouchedEnemies().IsEmpty());
    EXPECT_EQ(Disabled(main.Handle(), kPrimitive), 16u);
    EXPECT_EQ(Disabled(other.Handle(), kPrimitive), 0u);
}

} // namespace

} // namespace VantorCombatBodyTest_cpp
