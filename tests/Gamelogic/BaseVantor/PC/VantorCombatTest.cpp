// The hero's combat module in a level with three scripted enemies (group
// 15, listed with the combat table, filling their combat record and
// answering their reported state): activation and release with the combat
// camera, the message table, animation sets, the stand flag, timers,
// dampers, target weighing and choice, combat sync requests and the
// look-at turn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

#include "VantorCombatFixture.h"

namespace VantorCombatTest_cpp {

namespace {

using VantorCombatTest = VantorCombatFixture;

// Drives the module through three activations and two departures by SwitchTo and reads the effects
// from the posted messages, the enemy's received messages and the timers. The steps build on one
// another: the streak timer handle taken after the first activation is what the later activations
// are compared with.
TEST_F(VantorCombatTest, ActivationRegistersTheCombatCameraAndDeactivationReleasesTargetAndCamera)
{
    // Dropping earlier posts makes the exact count below speak of this switch alone.
    mPosted.clear();
    SwitchTo(&Combat());
    // No wanted state: no state is entered, the camera is still registered.
    EXPECT_EQ(Combat().GetCurrentState(0), BaseObject::kNoState);
    const std::vector<RegisterCamData> registered = Camera(CameraMsg::kRegister);
    ASSERT_EQ(registered.size(), 1u);
    // The registration mixes two sources: the handle is the replacement camera's, while priority
    // and layer come from the hero's camera table entry 1.
    EXPECT_EQ(registered[0].mhCamera, mpCamera->GetHandle());
    EXPECT_EQ(registered[0].muiPriority, mpHero->GetCameraData(1).muiPriority);
    EXPECT_EQ(registered[0].muiLayer, mpHero->GetCameraData(1).muiLayer);
    EXPECT_EQ(registered[0].muiTransition, CAMERA_TRANSITION_NEGOTIATE);
    const uint32_t streakTimer = Combat().GetTimer(VC::TIMER_STREAK_DECREMENT);
    EXPECT_NE(streakTimer, 0u);

    Enemy& target = *mEnemies[0];
    // Main and previous target are the same enemy on purpose. Leaving combat has no next state,
    // and in that case the previous target is told of the aborted attack even though it is also
    // the main target, so this one enemy receives both messages.
    Combat().SetMainTarget(target.Handle());
    Combat().SetPreviousTarget(target.Handle());
    mPosted.clear();
    SwitchTo(&mpHero->GetGroundMove());
    EXPECT_EQ(target.Count(VC::kMsgReleaseEnemy), 1u);
    // The target switch of the clear tells the previous target its attack ended.
    EXPECT_EQ(target.Count(VC::kMsgCurrentAttackAborted), 1u);
    const std::vector<RegisterCamData> released = Camera(CameraMsg::kUnregister);
    ASSERT_EQ(released.size(), 1u);
    // The release names the camera by its handle and carries the ANY values for priority and
    // layer, unlike the registration, which carried those of the table entry.
    EXPECT_EQ(released[0].muiPriority, static_cast<uint32_t>(Enums::CAMERA_PRIORITY_ANY));
    EXPECT_EQ(released[0].muiLayer, static_cast<uint32_t>(Enums::CAMERA_LAYER_ANY));
    EXPECT_EQ(released[0].mhCamera, mpCamera->GetHandle());
    EXPECT_EQ(released[0].muiTransition, CAMERA_TRANSITION_NEGOTIATE);
    // Out of combat, the end of combat starts its timer.
    EXPECT_TRUE(Running(Combat().GetTimer(VC::TIMER_END_OF_COMBAT)));
    EXPECT_EQ(PostedCount(VC::kMsgCollidedWithEnemy, kSelf), 1u);
    // Leaving resets the wanted state, so the next activation enters no state unless a new one is
    // set in between.
    EXPECT_EQ(Combat().GetWantedState(), VC::kNoCombatState);
    // The clear restarted the streak timer.
    EXPECT_TRUE(Running(streakTimer));

    // A second activation makes no second streak timer and stops the running
    // one; wanted state 4 (dodge whiff) leaves it running.
    SwitchTo(&Combat());
    EXPECT_EQ(Combat().GetTimer(VC::TIMER_STREAK_DECREMENT), streakTimer);
    EXPECT_FALSE(Running(streakTimer));
    SwitchTo(&mpHero->GetGroundMove());
    EXPECT_TRUE(Running(streakTimer));
    // This has to come after the switch to ground movement, because leaving combat wipes the
    // wanted state, and before the activation that reads it.
    Combat().SetWantedState(VC::VNCOMBAT_DODGEATTACKWHIFF);
    SwitchTo(&Combat());
    EXPECT_TRUE(Running(streakTimer));
    EXPECT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_DODGEATTACKWHIFF);
}

// The camera handle has two sources, the hero's override for slot 1 and the table entry with the
// same index. The test makes the first one unusable and checks that the module drops it and falls
// back to the second.
TEST_F(VantorCombatTest, AKilledReplacementCameraIsForgottenAndTheTableCameraUsed)
{
    // Only the flag is raised. The test still holds the object and its handle, so the flag is what
    // marks the camera as unusable.
    mpCamera->flags |= GOGameObj::kFlagKilled;
    SwitchTo(&Combat());
    EXPECT_EQ(mpHero->GetCameraOverride(1), kNoGameObjHandle);
    EXPECT_EQ(Combat().GetRegisteredCamera(), mpHero->GetCameraData(1).mhCamera);
    // Both outcomes are accepted, no registration or one with another camera. The emptiness test
    // must stay first, as it keeps the index from reading an empty vector.
    EXPECT_TRUE(Camera(CameraMsg::kRegister).empty() ||
                Camera(CameraMsg::kRegister)[0].mhCamera != mpCamera->GetHandle());
}

// Sends messages straight to the module, first while it is not the main module and then after
// switching to it. The order matters: kMsgIsMainModule answers 0 in the table and 1 after the
// switch.
TEST_F(VantorCombatTest, MessageTable)
{
    Enemy& enemy = *mEnemies[0];
    GOGameObj* plain = Plain();
    // Start value for the streak steps further down. It is set on the helper directly, so those
    // steps do not depend on any combat having taken place.
    Combat().GetCombatHelper().mfCombatStreak = 10.0f;
    Combat().SetMainTarget(enemy.Handle());
    // Matches the layout the impact message is read with: the object handle follows three words.
    // The words are zero, so a handler reading at a wrong offset would not find the enemy.
    struct ProjImpact {
        uint32_t words[3];
        GameObjHandle object;
    };
    // preset is the word's content before the call and answer its content afterwards. A preset of
    // 7 with an answer of 0 shows that the handler really wrote a zero and did not just leave the
    // word alone. With payload false the handler gets a null pointer.
    struct Case {
        const char* name;
        uint32_t id;
        bool payload;
        uint32_t preset;
        uint32_t result;
        uint32_t answer;
    };
    // The rows without payload expect result 0, meaning a null pointer is turned down without
    // being read. The exception is the swallowed message, which returns 1 and needs no payload.
    const Case inactive[] = {
        {"in web-rush state, inactive", VC::kMsgIsInWebRushState, true, 7, 1, 0},
        {"is main module, not main", VC::kMsgIsMainModule, true, 7, 0, 0},
        {"mini-boss anims without payload", VC::kMsgSetDodgeMiniBossAnims, false, 0, 0, 0},
        {"web-rush land without payload", VC::kMsgWebRushLand, false, 0, 0, 0},
        {"web-rush land answers 2", VC::kMsgWebRushLand, true, 0, 1, 2},
        {"next move without payload", VC::kMsgSetNextMove, false, 0, 0, 0},
        {"forced block without payload", VC::kMsgForceBlockedAttack, false, 0, 0, 0},
        {"clear forced block without payload", VC::kMsgClearForceBlockedAttack, false, 0, 0, 0},
        {"close-up node without payload", VC::kMsgIsCloseUpNode, false, 0, 0, 0},
        {"close-up node, no move", VC::kMsgIsCloseUpNode, true, 7, 1, 0},
        {"main target", VC::kMsgGetMainTarget, true, 0, 1, enemy.Handle()},
        {"hero state flags", VC::kMsgGetHeroStateFlags, true, 0, 1, 0},
        {"dodge target set", VC::kMsgTakeDodgeTarget, true, 0, 2, 1},
        {"wanted state not a dodge", VC::kMsgIsWantedNotDodge, true, 0, 1, 1},
        {"signature prompt with no move", VC::kMsgIsSignaturePromptAllowed, true, 0, 1, 1},
        {"swallowed", VC::kMsgSwallowed, false, 0, 1, 0},
    };
    for (const Case& c : inactive) {
        uint32_t word = c.preset;
        uint32_t result = 0;
        AsHero([&](Vantor&) { result = Combat().HandleMessage(c.id, c.payload ? &word : nullptr); });
        EXPECT_EQ(result, c.result) << c.name;
        if (c.payload) {
            // A handle or a flag word is compared in full, the other answers in their low byte
            // only, since a handler that writes one byte leaves the upper three as they were. With
            // preset 7 and a zero byte written, the masked word is 0.
            EXPECT_EQ(word & (c.id == VC::kMsgGetMainTarget || c.id == VC::kMsgGetHeroStateFlags ? ~0u : 0xFFu),
                      c.answer)
                << c.name;
        }
    }

    // The streak: read, lowered, never below 0.
    float streak = -1.0f;
    Combat().HandleMessage(VC::kMsgGetStreak, &streak);
    EXPECT_EQ(streak, 10.0f);
    // From 10 the first message takes 4 and leaves 6. The second asks for 100, more than is left,
    // and the streak stops at 0 instead of going to -94.
    uint32_t lower = 4;
    Combat().HandleMessage(VC::kMsgLowerStreak, &lower);
    lower = 100;
    Combat().HandleMessage(VC::kMsgLowerStreak, &lower);
    EXPECT_EQ(Combat().GetCombatHelper().mfCombatStreak, 0.0f);

    // A dodge target set, then taken outside a dodge state.
    const uint16_t kinds[2] = {4, 1};
    DodgeAttackData dodge{enemy.Handle(), kinds};
    EXPECT_EQ(Combat().HandleMessage(VC::kMsgSetDodgeTarget, &dodge), 2u);
    // This compares addresses, not contents: the module keeps the pointer it was given, so the
    // array has to outlive the dodge target.
    EXPECT_EQ(Combat().GetDodgeAttackKinds(), kinds);
    GameObjHandle attacked = kNoGameObjHandle;
    Combat().HandleMessage(VC::kMsgGetAttackedEnemy, &attacked);
    EXPECT_EQ(attacked, enemy.Handle());
    // A clear request counts only if it names the stored target. The plain object's handle leaves
    // the enemy in place, and the enemy's own handle then removes it.
    GameObjHandle other = plain->GetHandle();
    Combat().HandleMessage(VC::kMsgClearDodgeTarget, &other);
    EXPECT_EQ(Combat().GetDodgeTargetData().mhTarget, enemy.Handle());
    other = enemy.Handle();
    Combat().HandleMessage(VC::kMsgClearDodgeTarget, &other);
    EXPECT_EQ(Combat().GetDodgeTargetData().mhTarget, kNoGameObjHandle);

    // Projectile impacts count only for enemies.
    ProjImpact onEnemy{{0, 0, 0}, enemy.Handle()};
    ProjImpact onPlain{{0, 0, 0}, plain->GetHandle()};
    EXPECT_EQ(Combat().HandleMessage(VC::kMsgProjNotifyObjImpact, &onEnemy), 1u);
    EXPECT_EQ(Combat().HandleMessage(VC::kMsgProjNotifyObjImpact, &onPlain), 0u);
    EXPECT_EQ(Combat().HandleMessage(VC::kMsgProjNotifyObjImpact, nullptr), 0u);

    // Running as the main module.
    SwitchTo(&Combat());
    uint8_t answer = 0;
    AsHero([&](Vantor&) { EXPECT_EQ(Combat().HandleMessage(VC::kMsgIsMainModule, &answer), 1u); });
    EXPECT_EQ(answer, 1u);
    uint32_t any = 0;
    EXPECT_EQ(Combat().HandleMessageWhenActive(VC::kMsgNotPassedOn, &any), 0u);
    // The variable still holds 1 from the previous question, so without this reset the check below
    // would pass even if nothing were written.
    answer = 0;
    EXPECT_EQ(Combat().HandleMessageWhenActive(VC::kMsgIsInCombatModule, &answer), 1u);
    EXPECT_EQ(answer, 1u);
    // Leaving through the rope message asks for ground movement.
    AsHero([&](Vantor&) { Combat().HandleMessageWhenActive(VC::kMsgDestroyRopesAndLeave, nullptr); });
    EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetGroundMove());
}

// Requests are counted. The message and HandleAnimationSet(true) each add one, the release message
// and HandleAnimationSet(false) each take one away. The count runs 0, 1, 2, 1, 0, and the set is
// drawn on the step to 1 and dropped to 0 on the step back to 0.
TEST_F(VantorCombatTest, AnimationSetIsDrawnOnceAndReleasedWithTheLastRequest)
{
    for (uint32_t seed : {0u, 1u, 12345u}) {
        MathUtil::smRandGen.SetSeed(seed);
        // A second generator with the same seed predicts the draw. An even number gives set 2 and
        // an odd one set 3, so 0 stays free to mean that no set is chosen.
        RandGen expected(seed);
        const uint32_t set = 2 + expected.Rand() % 2;
        // A release with no request open must leave the unsigned count at 0. If it wrapped round,
        // the next request would not be seen as the first one.
        Combat().HandleAnimationSet(false);
        EXPECT_EQ(PlayerData::smuiCombatAnimSet, 0u);
        EXPECT_EQ(Combat().GetAnimSetRequests(), 0u);
        Combat().HandleMessage(VC::kMsgRequestAnimSet, nullptr);
        EXPECT_EQ(PlayerData::smuiCombatAnimSet, set) << seed;
        Combat().HandleAnimationSet(true);
        EXPECT_EQ(PlayerData::smuiCombatAnimSet, set) << "no second draw";
        // Equal generator states prove that exactly one number was taken. Comparing the sets alone
        // could miss a second draw that happened to give the same set.
        EXPECT_EQ(MathUtil::smRandGen.GetState(), expected.GetState());
        Combat().HandleMessage(VC::kMsgReleaseAnimSet, nullptr);
        EXPECT_EQ(PlayerData::smuiCombatAnimSet, set);
        Combat().HandleAnimationSet(false);
        EXPECT_EQ(PlayerData::smuiCombatAnimSet, 0u);
    }
}

// A word other than kAskGround is returned unchanged. With kAskGround the combat node is decisive
// first: 294 and 482 give 1 even at height 3. For node 547 the distance to the ground decides,
// with 0.05 still giving 1 and 0.2 giving 8.
TEST_F(VantorCombatTest, StateFlagTable)
{
    struct Case {
        const char* name;
        uint32_t askGround;
        uint32_t node;
        float heroHeight;
        uint32_t flag;
    };
    const Case cases[] = {
        {"word kept as is", 0x4000, 547, 3.0f, 0x4000},       {"grounded node 294", VC::kAskGround, 294, 3.0f, 1},
        {"grounded node 482", VC::kAskGround, 482, 3.0f, 1},  {"ground 0.2 below", VC::kAskGround, 547, 0.2f, 8},
        {"ground 0.05 below", VC::kAskGround, 547, 0.05f, 1},
    };
    for (const Case& c : cases) {
        ++muiFrame;
        PlaceHero(BXVector3(0.0f, c.heroHeight, 0.0f));
        Combat().SetAskGround(c.askGround);
        Combat().GetCurrentMove().muiCombatNode = c.node;
        uint32_t flag = 0;
        AsHero([&](Vantor&) { flag = Combat().GetStateFlag(); });
        EXPECT_EQ(flag, c.flag) << c.name;
    }
}

// The handler reports through the message's reply field, which starts at 0, so the return value of
// HandleMessage is not looked at in the table.
TEST_F(VantorCombatTest, TimerDispatch)
{
    struct Case {
        const char* name;
        uint32_t handle;
        uint32_t id;
        bool handled;
    };
    // Activation must come before the table is built, because the rows copy the timer handles and
    // the streak timer is made on activation. Activate is called directly, without a switch of the
    // main module.
    AsHero([](Vantor& hero) {
        LogicModuleEnabled_MsgData enabled{};
        hero.GetCombat().Activate(enabled);
    });
    const Case cases[] = {
        {"end of combat", Combat().GetTimer(VC::TIMER_END_OF_COMBAT), VC::TIMER_END_OF_COMBAT, true},
        {"after clear", 0xABCD, VC::kAfterClearTimerId, true},
        {"streak", Combat().GetTimer(VC::TIMER_STREAK_DECREMENT), VC::TIMER_STREAK_DECREMENT, true},
        {"unknown", 0xABCE, 77, false},
    };
    // The after-clear row carries a handle that was not asked from the module and is still
    // handled, so its id is what identifies it. Id 77 matches nothing and leaves the reply at 0.
    for (const Case& c : cases) {
        mPosted.clear();
        GOTimer::Message message{c.handle, c.id, 1.0f, 0, 0};
        AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgTimer, &message); });
        EXPECT_EQ(message.reply, c.handled ? 1u : 0u) << c.name;
    }
    // The end-of-combat timer posted the reward, the after-clear timer fired
    // its action list.
    GOTimer::Message end{Combat().GetTimer(VC::TIMER_END_OF_COMBAT), VC::TIMER_END_OF_COMBAT, 1.0f, 0, 0};
    mPosted.clear();
    Combat().HandleMessage(VC::kMsgTimer, &end);
    EXPECT_EQ(PostedCount(VC::kMsgEndOfCombatReward, kCurrency), 1u);
    // The fired lists are not cleared between rows. A count of 1 therefore also shows that the
    // other timers, including the end-of-combat timer sent twice, fired no list.
    ASSERT_EQ(Combat().GetFiredActionLists().GetCount(), 1u);
    EXPECT_EQ(Combat().GetFiredActionLists()[0], VC::ACTIONS_AFTER_CLEAR);
}

TEST_F(VantorCombatTest, CombatOverWithTheAreaClearStartsTheAfterClearTimer)
{
    // Taken by value, since the entry is put back after the table has been cleared.
    const CombatTableManager::CombatTableInfo remaining = CombatTableManager::smEnemiesArray[0];
    CombatTableManager::smEnemiesArray.Clear();
    AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgCombatOver, nullptr); });
    const auto& lists = Combat().GetFiredActionLists();
    ASSERT_EQ(lists.GetCount(), 2u);
    EXPECT_EQ(lists[0], VC::ACTIONS_COMBAT_OVER);
    EXPECT_EQ(lists[1], VC::ACTIONS_AREA_CLEAR);
    // The module is not the main module: the end of combat starts its timer.
    EXPECT_TRUE(Running(Combat().GetTimer(VC::TIMER_END_OF_COMBAT)));
    // An enemy left: no area-clear list.
    CombatTableManager::smEnemiesArray.PushBack(remaining);
    AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgCombatOverKeepStreak, nullptr); });
    // lists is a reference to the module's own list and still holds the first two entries. One
    // enemy in the table means that the second message adds one entry, from 2 to 3, and not two.
    EXPECT_EQ(lists.GetCount(), 3u);
    EXPECT_EQ(lists[2], VC::ACTIONS_COMBAT_OVER);
}

// The result depends on the other body. None at all and the main target are refused. Another enemy
// is damped only while the list of touched enemies is empty. A body that is not an enemy is damped
// whatever that list holds.
TEST_F(VantorCombatTest, DamperTable)
{
    Enemy& target = *mEnemies[0];
    Enemy& other = *mEnemies[1];
    GOGameObj* crate = Plain();
    Combat().SetMainTarget(target.Handle());
    struct Case {
        const char* name;
        GameObjHandle with;
        bool touched;
        uint32_t result;
        uint8_t damped;
    };
    const Case cases[] = {
        {"no other body", kNoGameObjHandle, false, 0, 0},
        {"the main target", target.Handle(), false, 0, 0},
        {"an enemy while enemies are touched", other.Handle(), true, 0, 0},
        {"an enemy", other.Handle(), false, 1, 1},
        {"a crate while enemies are touched", crate->GetHandle(), true, 1, 1},
    };
    for (const Case& c : cases) {
        Combat().GetTouchedEnemies().Clear();
        // The list gets the main target, not the enemy of the row, so any entry is enough to
        // refuse another enemy.
        if (c.touched)
            Combat().GetTouchedEnemies().PushBack(target.Handle());
        PSDamper_Update_MsgData damper;
        damper.ownerA = HeroHandle();
        damper.ownerB = c.with;
        uint32_t result = 0;
        AsHero([&](Vantor&) { result = Combat().HandleDamper(&damper); });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(damper.result, c.damped) << c.name;
        // The factor is checked only for damped rows, as a refused damper promises no value there.
        if (c.damped != 0) {
            EXPECT_EQ(damper.factor, 1.0f) << c.name;
        }
    }
}

TEST_F(VantorCombatTest, MasksAndArchetypeSets)
{
    struct Case {
        uint32_t mask;
        std::vector<uint32_t> members;
    };
    const Case cases[] = {
        {VC::kVNCombatDodgeStates, {2, 3, 6}},
        {VC::kVNCombatWR, {7, 8, 9, 10, 11, 12, 13, 14, 20}},
        {VC::kVNCombatWRNotAllowedStates, {7, 8, 9, 10, 11, 13, 14, 15, 17, 18, 20, 21, 22, 23, 25}},
        {VC::kVNCombatWREngagement, {15, 16, 17, 18}},
        {VC::kVNCombatFinisher, {14, 16}},
        {VC::kVNCombatImmuneMoves, {4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 17, 18, 28, 29, 30, 31}},
        {VC::kVNCombatSignatureMovePromptNotAllowed, {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 29, 31}},
        {VC::kVNCombatDodgeAttackNotAllowed, {1, 14, 16, 17, 18, 28, 29}},
        {VC::kVNCombatOutScaled, {1, 20, 21, 22, 23, 24, 25}},
    };
    for (const Case& c : cases) {
        // The indices run to 39, past the 32 bits of the mask's type. No set has a member above
        // 31, so a lookup there must answer false and not wrap round: 34 must not be taken for
        // member 2 of the dodge states.
        for (uint32_t index = 0; index < 40; ++index) {
            const bool member = std::find(c.members.begin(), c.members.end(), index) != c.members.end();
            EXPECT_EQ(VC::IsInMask(c.mask, index), member) << std::hex << c.mask << std::dec << " " << index;
        }
    }
    for (uint32_t archetype = 0; archetype < 40; ++archetype) {
        // The two ranges differ at their ends: archetypes 20 and 26 are mini-bosses that cannot
        // evade, while 21 to 25 are both.
        EXPECT_EQ(VC::IsArchetypeCanEvade(archetype), archetype >= 21 && archetype <= 25) << archetype;
        EXPECT_EQ(VC::IsArchetypeMiniBoss(archetype), archetype >= 20 && archetype <= 26) << archetype;
    }
    // The lookup can return null, for indices within the table's range such as 13 as well as for
    // 32, one past the highest state in the masks, so the result has to be tested before it is
    // called. States may share a function, as 4 and 11 do.
    EXPECT_EQ(VC::GetCheckCombatFunction(0), nullptr);
    EXPECT_EQ(VC::GetCheckCombatFunction(13), nullptr);
    EXPECT_EQ(VC::GetCheckCombatFunction(32), nullptr);
    EXPECT_NE(VC::GetCheckCombatFunction(1), nullptr);
    EXPECT_EQ(VC::GetCheckCombatFunction(4), VC::GetCheckCombatFunction(11));
    EXPECT_NE(VC::GetCheckCombatFunction(17), VC::GetCheckCombatFunction(1));
    EXPECT_EQ(VC::GetOverrideCamera(3), 2u);
    EXPECT_EQ(VC::GetOverrideCamera(12), 3u);
    EXPECT_EQ(VC::GetOverrideCamera(29), 3u);
    // An index without an override camera gives 0, also when it is far beyond the states.
    EXPECT_EQ(VC::GetOverrideCamera(40), 0u);
}

// Follows a target through three calls that must keep this order: GetCombatTargets sorts the
// candidates, FillCombatData asks the first one to fill the main target record, and
// InitCombatTarget takes main and secondary target from that record.
TEST_F(VantorCombatTest, TargetsAreWeighedAgainstTheStickAndFilledByTheEnemy)
{
    // Stick toward +x: the enemy on the right comes first.
    Combat().SetOrientationInputVector(BXVector3(1.0f, 0.0f, 0.0f));
    AsHero([&](Vantor&) { Combat().GetCombatTargets(); });
    auto& candidates = Combat().GetCandidates();
    ASSERT_EQ(candidates.GetCount(), 3u);
    EXPECT_EQ(candidates[0].mhEnemy, mEnemies[1]->Handle());
    EXPECT_GE(candidates[0].mfWeight, candidates[1].mfWeight);
    EXPECT_GE(candidates[1].mfWeight, candidates[2].mfWeight);

    // The enemy fills its record and reports its state.
    Enemy& right = *mEnemies[1];
    // The callback has to be in place before FillCombatData, which sends the message that runs it.
    // The partner is an arbitrary number, carried through the record to the secondary target.
    right.mFill = [](CombatHelperData& data) {
        data.muiArchetype = 7;
        data.mhPartner = 0x1234;
    };
    right.muiReportedState = 9;
    AsHero([&](Vantor&) { Combat().FillCombatData(); });
    EXPECT_EQ(right.Count(VC::kMsgFillCombatData), 1u);
    EXPECT_EQ(Combat().GetMainTargetData().mhTarget, right.Handle());
    EXPECT_EQ(Combat().GetMainTargetData().muiArchetype, 7u);
    // The callback does not touch this field, so it shows the value the record holds before the
    // enemy fills it.
    EXPECT_EQ(Combat().GetMainTargetData().mucEnvironment, CombatHelperData::kNoEnvironment);
    EXPECT_EQ(Combat().GetEnemyReportedState(), 9u);
    EXPECT_EQ(Combat().GetCombatHelper().mbNewTarget, 1u);
    // An attack state takes its targets from the record, whereas the dodge roll below leaves the
    // module with no main target.
    Combat().InitCombatTarget(VC::VNCOMBAT_SINGLETARGETATTACK);
    EXPECT_EQ(Combat().GetMainTarget(), right.Handle());
    EXPECT_EQ(Combat().GetSecondaryTarget(), 0x1234u);
    Combat().InitCombatTarget(VC::VNCOMBAT_DODGEROLL);
    EXPECT_EQ(Combat().GetMainTarget(), kNoGameObjHandle);
}

TEST_F(VantorCombatTest, IdleStickWithNoCandidateWithinEightClearsTheFirst)
{
    for (auto& enemy : mEnemies) {
        // The pointer difference is the enemy's index, which puts the three at 20, 21 and 22
        // behind, all well beyond the reach of 8. It relies on mEnemies being stored contiguously.
        const BUVector3 far(0.0f, 0.0f, -20.0f - static_cast<float>(&enemy - &mEnemies[0]));
        GLAPIGameObj::SetPos(enemy->Handle(), nullptr, nullptr, nullptr, &far);
    }
    Combat().SetOrientationInputVector(BXVector3(0.0f, 0.0f, 0.0f));
    AsHero([&](Vantor&) { Combat().GetCombatTargets(); });
    // The list keeps its entries and only the handle of the first is emptied. A caller must
    // therefore test that handle, as a count above 0 does not mean there is a target.
    ASSERT_FALSE(Combat().GetCandidates().IsEmpty());
    EXPECT_EQ(Combat().GetCandidates()[0].mhEnemy, kNoGameObjHandle);
    // One within reach ahead is kept and moved to the front.
    const BUVector3 near(0.0f, 0.0f, 5.0f);
    GLAPIGameObj::SetPos(mEnemies[2]->Handle(), nullptr, nullptr, nullptr, &near);
    AsHero([&](Vantor&) { Combat().GetCombatTargets(); });
    EXPECT_EQ(Combat().GetCandidates()[0].mhEnemy, mEnemies[2]->Handle());
}

TEST_F(VantorCombatTest, TwoTargetAssignmentTakesTheOneFartherAlongTheSide)
{
    // Both ahead and to the left of the line to their midpoint...: side s of
    // the midpoint direction (0, 0, 1) is (1, 0, 0).
    const BUVector3 a(1.0f, 0.0f, 4.0f), b(3.0f, 0.0f, 4.0f);
    // Point b lies farther along +x than a, 3 against 1. Node 460 makes the enemy at b the main
    // target, nodes 461 and 466 the one at a.
    GLAPIGameObj::SetPos(mEnemies[0]->Handle(), nullptr, nullptr, nullptr, &a);
    GLAPIGameObj::SetPos(mEnemies[1]->Handle(), nullptr, nullptr, nullptr, &b);
    struct Case {
        uint32_t node;
        GameObjHandle main;
    };
    const Case cases[] = {{460, mEnemies[1]->Handle()}, {461, mEnemies[0]->Handle()}, {466, mEnemies[0]->Handle()}};
    for (const Case& c : cases) {
        Combat().GetCurrentMove().muiCombatNode = c.node;
        // The argument order does not decide.
        for (bool swapped : {false, true}) {
            const GameObjHandle first = swapped ? mEnemies[1]->Handle() : mEnemies[0]->Handle();
            const GameObjHandle second = swapped ? mEnemies[0]->Handle() : mEnemies[1]->Handle();
            // One call sets four things that must agree: the main target, the secondary target,
            // the previous target, which becomes the new main one, and the partner in the main
            // target's record.
            Combat().AssignMainAndSecondaryTargets(first, second);
            EXPECT_EQ(Combat().GetMainTarget(), c.main) << c.node;
            EXPECT_NE(Combat().GetSecondaryTarget(), c.main) << c.node;
            EXPECT_EQ(Combat().GetPreviousTarget(), c.main) << c.node;
            EXPECT_EQ(Combat().GetMainTargetData().mhPartner, Combat().GetSecondaryTarget()) << c.node;
        }
    }
    // Halfway between the x values 1 and 3.
    EXPECT_NEAR(Combat().GetTargetsMidpoint().x, 2.0f, 1e-6f);
}

// A sync request normally goes to the main target and, if there is one, to the partner. An
// excluded attack type sends no request to either of them, and the main target gets the exclusion
// message and a hold instead. Nodes 480 and 483 send nothing at all, and the excluded row for 483
// shows that the node is decisive before the exclusion.
TEST_F(VantorCombatTest, SyncRequestTraces)
{
    Enemy& main = *mEnemies[0];
    Enemy& second = *mEnemies[1];
    struct Case {
        const char* name;
        uint32_t node;
        bool excluded;
        bool partner;
        size_t mainSyncs;
        size_t partnerSyncs;
        uint32_t excludedSent;
        size_t holdPosts;
    };
    const Case cases[] = {
        {"plain move", 100, false, false, 1, 0, 0, 0},       {"two-target move", 100, false, true, 1, 1, 0, 0},
        {"sync-excluded type", 100, true, true, 0, 0, 1, 1}, {"node 480", 480, false, true, 0, 0, 0, 0},
        {"node 483", 483, true, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        main.mReceived.clear();
        main.mSyncs.clear();
        second.mSyncs.clear();
        mPosted.clear();
        CombatHelperData data;
        data.mhTarget = main.Handle();
        data.mhPartner = c.partner ? second.Handle() : kNoGameObjHandle;
        // The environment in the request comes from the target's record, while attack type, node
        // and speed come from the move. The values differ from one another, so a mix-up of the
        // fields would show.
        data.mucEnvironment = 2;
        data.mSyncExclusions.meKind = c.excluded ? CombatSyncExclusions::kAll : CombatSyncExclusions::kNone;
        CombatData move;
        move.muiAttackType = 3;
        move.muiCombatNode = c.node;
        move.mfPlaybackSpeed = 1.5f;
        AsHero([&](Vantor&) { Combat().SetupCombatSync(data, &move); });
        EXPECT_EQ(main.mSyncs.size(), c.mainSyncs) << c.name;
        EXPECT_EQ(second.mSyncs.size(), c.partnerSyncs) << c.name;
        EXPECT_EQ(main.Count(VC::kMsgSyncExcluded), c.excludedSent) << c.name;
        EXPECT_EQ(PostedCount(VC::kMsgHoldEnemy, main.Handle()), c.holdPosts) << c.name;
        if (!main.mSyncs.empty()) {
            const VC::CombatSyncRequest& request = main.mSyncs[0];
            EXPECT_EQ(request.muiRole, VC::SYNC_MAIN) << c.name;
            EXPECT_EQ(request.muiAttackType, 3u) << c.name;
            EXPECT_EQ(request.muiNode, c.node) << c.name;
            EXPECT_EQ(request.mucEnvironment, 2u) << c.name;
            EXPECT_EQ(request.mfSpeed, 1.5f) << c.name;
        }
        if (!second.mSyncs.empty()) {
            EXPECT_EQ(second.mSyncs[0].muiRole, VC::SYNC_SECOND) << c.name;
        }
    }
}

TEST_F(VantorCombatTest, TargetSwitchTellsTheOldTargetUnlessTheNewOneIsTheSame)
{
    Enemy& old = *mEnemies[0];
    struct Case {
        const char* name;
        uint32_t nextState;
        GameObjHandle main;
        uint32_t told;
    };
    // The old target is told when there is no next state, even if it is still the main target.
    // With a next state it is told only if another valid target replaces it; an empty main target
    // stays silent.
    const Case cases[] = {
        {"no next state", VC::kNoCombatState, old.Handle(), 1},
        {"same target", VC::VNCOMBAT_SINGLETARGETATTACK, old.Handle(), 0},
        {"no new target", VC::VNCOMBAT_SINGLETARGETATTACK, kNoGameObjHandle, 0},
        {"another target", VC::VNCOMBAT_SINGLETARGETATTACK, mEnemies[1]->Handle(), 1},
    };
    for (const Case& c : cases) {
        old.mReceived.clear();
        // Both targets are set anew for each row, so no row depends on what the call before left
        // behind.
        Combat().SetPreviousTarget(old.Handle());
        Combat().SetMainTarget(c.main);
        AsHero([&](Vantor&) { Combat().NotifyTargetSwitch(c.nextState); });
        EXPECT_EQ(old.Count(VC::kMsgCurrentAttackAborted), c.told) << c.name;
    }
}

TEST_F(VantorCombatTest, LookAtWithoutDurationTurnsAtOnceInsteadOfDividingByZero)
{
    // Facing +z, the target on the right: a quarter turn.
    Enemy& right = *mEnemies[1];
    // With no animation resource there is no length to spread the turn over, so the duration is 0.
    // The angle's sign is left open by the check, which looks at its size only.
    AsHero([&](Vantor&) { Combat().InitLookAtData(kNoResourceHandle, right.Handle()); });
    EXPECT_NEAR(std::fabs(Combat().GetLookAtAngle()), 1.5707963f, 1e-5f);
    EXPECT_EQ(Combat().GetLookAtDuration(), 0.0f);
    // Step and duration are both 0, so a share computed as time over duration would be 0/0, a NaN
    // that would spread into the hero's orientation. The whole quarter turn has to happen in this
    // one call, from +z to +x.
    AsHero([&](Vantor&) { Combat().UpdateLookAt(0.0f, false); });
    BUVector3 at;
    GLAPIGameObj::GetPos(HeroHandle(), nullptr, nullptr, nullptr, &at, nullptr);
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);
}

TEST_F(VantorCombatTest, OrientationCorrectionByRelativePosition)
{
    const BXVector3 d(0.0f, 0.0f, 1.0f), s(1.0f, 0.0f, 0.0f);
    struct Case {
        uint32_t position;
        BXVector3 expected;
    };
    // Position 1 gives the direction itself, 2 and 3 the two sides, 4 the opposite direction.
    // Position 0 must leave the vector alone, which the start value of 5, matching none of the
    // other results, makes visible.
    const Case cases[] = {{1, d}, {2, -s}, {3, s}, {4, -d}, {0, BXVector3(5.0f, 5.0f, 5.0f)}};
    for (const Case& c : cases) {
        BXVector3 v(5.0f, 5.0f, 5.0f);
        VC::CorrectOrientationUsingPosition(v, d, s, c.position);
        // Exact comparison works here because the results are copies or negations of 0 and 1, and
        // a negated zero still compares equal to 0.
        EXPECT_EQ(v.x, c.expected.x) << c.position;
        EXPECT_EQ(v.z, c.expected.z) << c.position;
    }
}

} // namespace

} // namespace VantorCombatTest_cpp
