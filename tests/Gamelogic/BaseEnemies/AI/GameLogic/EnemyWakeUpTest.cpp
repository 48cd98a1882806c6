// Waking up (the look at the hero, awareness, confusion and the squad's
// one alert signal) and the scan after the hero vanished.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"
#include "ReactionRig.h"
#include "support/writer/ParamBlockWriter.h"

namespace EnemyWakeUpTest_cpp {

namespace {

constexpr ResourceHandle kWakingUpAnim = 0xA0001;
// The clip the cue played, as an end reports it beside the cue.
constexpr ResourceHandle kPlayedClip = 0xC1001;
constexpr ResourceHandle kPointingAnim = 0xA0002;
constexpr ResourceHandle kSignalingAnim = 0xA0003;

// The tests call the wake-up and scan modules' enter, update and exit methods directly instead of
// running frames, so each step of time is exact and a state can be tried without playing the ones
// before it.
class EnemyWakeUpTest : public ReactionRig {
protected:
    static bool Aware(const FixtureEnemy& e)
    {
        return (e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero) != 0;
    }

    // Seconds until the enemy becomes aware, in steps of a quarter second.
    float SecondsToAwareness(GOGameObj* object, float delay)
    {
        // The negative value means not yet aware. It keeps the loop below running, and it is what
        // the caller gets if the enemy is still unaware after 40 steps, which is 10 seconds.
        float seconds = -1.0f;
        AsEnemy(object, [&](FixtureEnemy& e) {
            e.mWakeUp.mahAnims[EnemyWakeUp::ANIM_WAKING_UP] = kWakingUpAnim;
            e.mWakeUp.mfWakeUpDelay = delay;
            // The state is written by hand because EnterWakingUp is called directly, without the
            // state change that would normally lead to it.
            e.mWakeUp.GetStateInfo(0)->muiCurrentState = EnemyWakeUp::STATE_WAKING_UP;
            e.mWakeUp.EnterWakingUp(0);
            AnimCueEnd_MsgData end;
            // Only the cue equals the animation stored in mahAnims; the ended clip has another
            // handle. The module therefore has to recognise the end by its cue.
            end.muiCue = kWakingUpAnim;
            end.muiEndedAnim = kPlayedClip;
            e.mWakeUp.HandleAnimEnd(&end);
            for (int step = 1; step <= 40 && seconds < 0.0f; ++step) {
                e.mWakeUp.UpdateWakingUp(0.25f);
                if (Aware(e))
                    seconds = 0.25f * static_cast<float>(step);
            }
        });
        FlushAll();
        return seconds;
    }
};

TEST_F(EnemyWakeUpTest, TheDelayGrowsWithTheDistanceAndASneakAttackTakesOneSecond)
{
    AddEnemyPackage();
    GOGameObj* far = Ready({}, ActionListWords(0));
    GOGameObj* sneaked = Ready({}, ActionListWords(0));
    // Seen at the vision's full reach: the far delay of 2 s; a sneak attack's 1 s.
    EXPECT_FLOAT_EQ(SecondsToAwareness(far, 2.0f), 2.25f);
    // Awareness comes one step after the delay is reached. Here 1.0 s has passed at step 4 and
    // step 5 reports 1.25; with the 2 s delay above, step 8 reaches 2.0 and step 9 reports 2.25.
    EXPECT_FLOAT_EQ(SecondsToAwareness(sneaked, 1.0f), 1.25f);
    // The start and woke-up lists fired for each.
    const std::vector<uint32_t> lists = ListsFired();
    // The count is over both enemies, so each has fired each list exactly once.
    EXPECT_EQ(std::count(lists.begin(), lists.end(), EnemyActionLists::WakeUpStartActions), 2);
    EXPECT_EQ(std::count(lists.begin(), lists.end(), EnemyActionLists::WokeUpActions), 2);
}

TEST_F(EnemyWakeUpTest, AHeroWhoVanishedLeavesTheEnemyConfused)
{
    AddEnemyPackage();
    GOGameObj* object = Ready({}, ActionListWords(0));
    // The hero's state is static player data and not part of the enemy, so it is set before the
    // module looks for him at the end of the delay.
    PlayerData::smuiHeroStateFlags = EnemyUtil::kHeroHiddenFlag;
    AsEnemy(object, [](FixtureEnemy& e) {
        e.mWakeUp.mahAnims[EnemyWakeUp::ANIM_WAKING_UP] = kWakingUpAnim;
        e.mWakeUp.mfWakeUpDelay = 0.5f;
        e.mWakeUp.GetStateInfo(0)->muiCurrentState = EnemyWakeUp::STATE_WAKING_UP;
        e.mWakeUp.EnterWakingUp(0);
        AnimCueEnd_MsgData end;
        end.muiCue = kWakingUpAnim;
        end.muiEndedAnim = kPlayedClip;
        e.mWakeUp.HandleAnimEnd(&end);
        // One step of 1.0 s goes well past the delay of 0.5 s, so this single update has to decide
        // between awareness and confusion.
        e.mWakeUp.UpdateWakingUp(1.0f);
        EXPECT_EQ(e.mWakeUp.GetNextState(0), EnemyWakeUp::STATE_CONFUSED);
        EXPECT_FALSE(Aware(e));
    });
    FlushAll();
}

// All three enemies stand at the same distance, so only the order in which they ask decides who
// signals. The first sets the squad's flag, and the others find it set and go to no further state.
TEST_F(EnemyWakeUpTest, OnlyTheFirstOfASquadSignalsAndOnlyWhenTheHeroIsFar)
{
    AddEnemyPackage();
    std::vector<GOGameObj*> squad;
    for (int i = 0; i < 3; ++i) {
        squad.push_back(Ready({{BaseEnemy::kArgSquads, kOneSquad}}, ActionListWords(kSquad)));
        // A squad member is a handle together with a pointer to that enemy's own knowledge bank,
        // so the entry refers to the live bank, including the distance set later.
        SquadManager::mSquadArray[kSquad].mMembers.PushBack(
            {squad.back()->GetHandle(), &Enemy(squad.back())->mEnemyBank});
    }
    const struct {
        float distanceSq;
        uint32_t state;
    } cases[] = {
        {100.0f, EnemyWakeUp::STATE_SIGNALING}, {100.0f, BaseObject::kNoState}, {100.0f, BaseObject::kNoState}};
    for (size_t i = 0; i < squad.size(); ++i) {
        AsEnemy(squad[i], [&](FixtureEnemy& e) {
            e.mEnemyBank.mfDistanceToHeroSq = cases[i].distanceSq;
            e.mWakeUp.mahAnims[EnemyWakeUp::ANIM_POINTING] = kPointingAnim;
            e.mWakeUp.mahAnims[EnemyWakeUp::ANIM_SIGNALING] = kSignalingAnim;
            e.mWakeUp.DoWakeUp();
            e.mWakeUp.HandleMessageWhenActive(EnemyWakeUp::kMsgSquadSignal, nullptr);
            EXPECT_EQ(e.mWakeUp.GetNextState(0), cases[i].state) << i;
        });
        // Read once per enemy, which also empties the record: the third enemy shows 1 again and
        // not 2. The count is 0 for the one that signals and 1 for each that does not.
        const auto posts = TakeEventPosts(BaseEnemy::EVENT_WAKE_UP);
        EXPECT_EQ(posts.second, i == 0 ? 0u : 1u) << i;
    }
    // The flag belongs to the squad and not to the enemy, which is how the later members learn
    // that the signal is taken.
    EXPECT_NE(SquadManager::mSquadArray[kSquad].muiKnowledgeFlags & EnemyWakeUp::kSquadSignalTaken, 0);
    // Leaving the signal clears the squad's flag.
    AsEnemy(squad[0], [](FixtureEnemy& e) { e.mWakeUp.ExitAlertSignalAnimTaken(0); });
    EXPECT_EQ(SquadManager::mSquadArray[kSquad].muiKnowledgeFlags & EnemyWakeUp::kSquadSignalTaken, 0);
}

// With a second member in the squad, the missing signal cannot be put down to the enemy having
// nobody to alert.
TEST_F(EnemyWakeUpTest, ANearHeroGetsNoSignal)
{
    AddEnemyPackage();
    GOGameObj* first = Ready({{BaseEnemy::kArgSquads, kOneSquad}}, ActionListWords(kSquad));
    GOGameObj* second = Ready({{BaseEnemy::kArgSquads, kOneSquad}}, ActionListWords(kSquad));
    for (GOGameObj* object : {first, second})
        SquadManager::mSquadArray[kSquad].mMembers.PushBack({object->GetHandle(), &Enemy(object)->mEnemyBank});
    AsEnemy(first, [](FixtureEnemy& e) {
        // This is 8 m squared. At 100, or 10 m, the first enemy of the squad signals in the test
        // above, so the limit lies between the two.
        e.mEnemyBank.mfDistanceToHeroSq = 64.0f;
        e.mWakeUp.HandleMessageWhenActive(EnemyWakeUp::kMsgSquadSignal, nullptr);
        EXPECT_EQ(e.mWakeUp.GetNextState(0), BaseObject::kNoState);
    });
    EXPECT_EQ(TakeEventPosts(BaseEnemy::EVENT_WAKE_UP).second, 1u);
    // An enemy that gives no signal must leave the flag clear, or it would use up the squad's one
    // signal.
    EXPECT_EQ(SquadManager::mSquadArray[kSquad].muiKnowledgeFlags & EnemyWakeUp::kSquadSignalTaken, 0);
}

// A hero the enemies cannot reach is pointed at with a lamp, once per squad,
// however near he is; an enemy without a lamp for pointing gives no signal.
TEST_F(EnemyWakeUpTest, AHeroOutOfReachIsPointedAtWithTheLampOncePerSquad)
{
    // One of the hero's states the enemies cannot reach.
    constexpr uint32_t kHeroOutOfReach = 0x10;
    // The same 8 m at which the test above gives no signal, so a signal here is owed to the hero
    // being out of reach.
    constexpr float kfNearSq = 64.0f;
    // A lamp vision listed for pointing: reach, close range, near delay,
    // light source, not held, then its vision states.
    romwriter::ArgsRecordWriter lamp(kPlainType);
    // Builds the vision record by hand in the binary layout the game reads: five plain fields,
    // then a list reached through an offset.
    lamp.F32(10.0f).F32(2.0f).F32(1.0f).U32(1).U32(0);
    const uint32_t states = lamp.Pos();
    // Ties the hand-written fields to the layout the reader uses. If a field before the list is
    // added or resized, the test stops here instead of feeding the module a shifted record.
    ASSERT_EQ(states, ParamDescBlocks::VisionParamsArgs::kVisionStates);
    // The offset is written as 0 first and the list's count as 1. Once both 16-bit fields are in
    // place the offset is patched to the distance from itself to the first entry, here 4 bytes.
    lamp.U16(0).U16(1);
    lamp.PatchU16(states, static_cast<uint16_t>(lamp.Pos() - states));
    lamp.U32(Enums::VISIONSTATE_POINTING);
    const Bytes record = lamp.Build();

    AddEnemyPackage();
    GOGameObj* first = Ready({{BaseEnemy::kArgSquads, kOneSquad}}, ActionListWords(kSquad));
    GOGameObj* second = Ready({{BaseEnemy::kArgSquads, kOneSquad}}, ActionListWords(kSquad));
    GOGameObj* unlit = Ready({}, ActionListWords(0));
    for (GOGameObj* object : {first, second})
        SquadManager::mSquadArray[kSquad].mMembers.PushBack({object->GetHandle(), &Enemy(object)->mEnemyBank});
    PlayerData::smuiHeroStateFlags = kHeroOutOfReach;
    // Empties the message log, so the count of messages to the hero covers only the three enemies
    // asked below.
    TakeLogicLog();
    // The enemy without a lamp belongs to no squad, so it is turned down for the missing lamp and
    // has no effect on the other two. The first squad member then takes the signal, and the second
    // has a lamp as well but finds the signal taken.
    const struct {
        GOGameObj* object;
        bool lit;
        uint32_t state;
    } cases[] = {{unlit, false, BaseObject::kNoState},
                 {first, true, EnemyWakeUp::STATE_POINTING},
                 {second, true, BaseObject::kNoState}};
    for (const auto& c : cases) {
        AsEnemy(c.object, [&](FixtureEnemy& e) {
            if (c.lit) {
                EnemyDetection::VisionEntry vision;
                // The vision only points at the record, so both lit enemies share the one built
                // above.
                vision.mpParams = reinterpret_cast<const BaseArgs*>(record.data());
                e.mDetection.mVisions.PushBack(vision);
            }
            e.mEnemyBank.mfDistanceToHeroSq = kfNearSq;
            e.mWakeUp.HandleMessageWhenActive(EnemyWakeUp::kMsgSquadSignal, nullptr);
            EXPECT_EQ(e.mWakeUp.GetNextState(0), c.state);
        });
        EXPECT_EQ(TakeEventPosts(BaseEnemy::EVENT_WAKE_UP).second, c.state == BaseObject::kNoState ? 1u : 0u);
    }
    // Three enemies were asked but the hero is told once, by the one that points at him.
    EXPECT_EQ(Received("hero", EnemyWakeUp::kMsgHeroSpotted), 1u);
    EXPECT_NE(SquadManager::mSquadArray[kSquad].muiKnowledgeFlags & EnemyWakeUp::kSquadSignalTaken, 0);
}

TEST_F(EnemyWakeUpTest, AWebRushEscapeMakesTheEnemyForgetAndScan)
{
    AddEnemyPackage();
    GOGameObj* object = Ready({}, ActionListWords(0));
    AsEnemy(object, [](FixtureEnemy& e) {
        // The enemy is not aware of the hero yet, so there is nothing to forget and the call must
        // change nothing. The second call, after the awareness flag is set, clears it and starts
        // the scan.
        e.mWakeUp.HandleHeroWebRushAway();
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);
        e.FlagAwareOfHero();
        e.mWakeUp.HandleHeroWebRushAway();
        EXPECT_FALSE(Aware(e));
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_SCAN);
    });
    // A single entry after two calls: the call made while unaware fired no list.
    EXPECT_EQ(ListsFired(), std::vector<uint32_t>{EnemyActionLists::WebRushAwayActions});
    FlushAll();
}

TEST_F(EnemyWakeUpTest, AScanStartsGivesUpOrSpotsTheHero)
{
    // Gives the enemy a vision, without which it could not spot the hero. It is listed before the
    // package is added.
    AddVisionList({}, 1, 1.0f);
    AddEnemyPackage();
    GOGameObj* object = Ready({}, ActionListWords(0));
    AsEnemy(object, [](FixtureEnemy& e) {
        // Already aware: the scan ends at once.
        e.FlagAwareOfHero();
        e.ThrowEvent(BaseEnemy::EVENT_SCAN, false);
        LogicModuleEnabled_MsgData on{nullptr};
        e.mScan.Activate(on);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);

        // Unaware: it scans and spots the hero after its detect time.
        e.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagsAware;
        e.ThrowEvent(BaseEnemy::EVENT_SCAN, false);
        e.mScan.Activate(on);
        EXPECT_EQ(e.mScan.GetNextState(0), EnemyScan::STATE_PLAYING_IN);
        // The scanning state is entered directly, so the animation leading into it need not end
        // first. A length of 5 s is far more than the 1.5 s of updates below, so the scan can only
        // end by spotting the hero.
        e.mScan.mfScanDuration = 5.0f;
        e.mScan.EnterScanning(0);
        e.mScan.UpdateScanning(0.5f);
        e.mScan.UpdateScanning(0.5f);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_SCAN);
        // After two steps exactly 1.0 s has passed and the scan still runs; the third step, at 1.5
        // s, spots him.
        e.mScan.UpdateScanning(0.5f);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);
        EXPECT_TRUE(Aware(e));
        LogicModuleDisabled_MsgData off{nullptr};
        e.mScan.Deactivate(off);
    });
    // The start list appears once although the module was activated twice, so the activation of
    // the already aware enemy fired none.
    EXPECT_EQ(ListsFired(),
              (std::vector<uint32_t>{EnemyActionLists::ScanStartActions, EnemyActionLists::ScanningActions,
                                     EnemyActionLists::ScanEndActions}));
    FlushAll();
}

// No vision list is added here, unlike in the test above, so the scan can end only by running out
// of time.
TEST_F(EnemyWakeUpTest, AScanWithoutDetectionGivesUpAfterItsAnimation)
{
    AddEnemyPackage();
    GOGameObj* object = Ready({}, ActionListWords(0));
    AsEnemy(object, [](FixtureEnemy& e) {
        e.ThrowEvent(BaseEnemy::EVENT_SCAN, false);
        LogicModuleEnabled_MsgData on{nullptr};
        e.mScan.Activate(on);
        e.mScan.mfScanDuration = 1.0f;
        e.mScan.EnterScanning(0);
        e.mScan.UpdateScanning(0.75f);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_SCAN);
        // The scan lasts 1.0 s: at 0.75 s it still runs, and this step brings it to 1.25 s, where
        // it gives up.
        e.mScan.UpdateScanning(0.5f);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);
        EXPECT_FALSE(Aware(e));
    });
    // The third list tells the two endings apart: the give-up list here, the end list where the
    // hero was spotted.
    EXPECT_EQ(ListsFired(),
              (std::vector<uint32_t>{EnemyActionLists::ScanStartActions, EnemyActionLists::ScanningActions,
                                     EnemyActionLists::ScanGiveUpActions}));
    FlushAll();
}

} // namespace

} // namespace EnemyWakeUpTest_cpp
