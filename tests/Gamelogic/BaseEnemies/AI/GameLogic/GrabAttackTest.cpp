/*
 * Drives the grab attack through its build-up, leap, contact and clinging, up to the release,
 * refusal or switch-off that ends it. The fixture writes the move list and the grab tuning as
 * binary records and plays the hero's part in mHeroAnswer, which replies to the enemy's question
 * and to its grab message. The helpers build on one another: ReadyGrab makes the enemy, Launch
 * takes it into the leap, Contact reports the touch and GrabTheHero goes on until it clings. Tests
 * then read the hero's message ids, the recorded animations and the messages received by the
 * damage and token objects.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/GrabAttack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "AttackLeafRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseVantor/PC/GrabAttackData.h"

namespace GrabAttackTest_cpp {

namespace {

constexpr uint32_t kGrabLeafType = 0x9BC9B561;
constexpr uint32_t kGrabParamsName = 0x6AB1;
constexpr uint32_t kIdleName = 0x6AB2;
constexpr uint32_t kMoveListName = 0x6AB3;
constexpr uint32_t kGrabAnimsName = 0x6AB4;
// These three cues belong to the move list, while the cues from 0xA01 on belong to the grab
// itself. The separate ranges show which record an animation came from.
constexpr uint32_t kIdleCue = 0xB04;
constexpr uint32_t kBuildUpCue = 0xB01;
constexpr uint32_t kLaunchCue = 0xB02;
constexpr uint32_t kRecoveryCue = 0xB03;
// The grab animation cues in block order (A01 on, A02 hero A, ...).
constexpr uint32_t kGrabCueFirst = 0xA01;
constexpr float kfBuildUpRange = 3.0f;
constexpr float kfHeroDistance = 2.0f;
// The grab hit and tuning, by difficulty.
constexpr uint32_t kHitType = 4;
constexpr uint32_t kHitElement = 2;
constexpr int32_t kDamage[3] = {3, 5, 9};
// Value A reaches the hero as mfDecayRate and value B as mfImpulse. At difficulty 0.5 the middle
// entries count, 0.75 and 3.
constexpr float kfValueA[3] = {0.5f, 0.75f, 1.0f};
constexpr float kfValueB[3] = {2.0f, 3.0f, 4.0f};

uint32_t GrabCue(GrabAttack::GrabAnim_e anim)
{
    return kGrabCueFirst + anim;
}

class GrabAttackTest : public AttackLeafRig {
protected:
    void SetUp() override
    {
        AttackLeafRig::SetUp();
        mSavedDifficulty = DDT::smfDDTValue;
        DDT::smfDDTValue = 0.5f;
        mSavedProgression = PlayerData::smPlayerInfo.muiProgression;
        // Exactly the progression from which the counter prompt is shown; the prompt test also
        // goes one below it.
        PlayerData::smPlayerInfo.muiProgression = MeleeAttack::kProgressionPrompts;
        PlayerData::smHeroCombatStateFlags = MeleeCombatHelper::kHeroAttackableFlags;
        mpDoT = Built("dot");
        DoTManager::smhMyHandle = mpDoT->GetHandle();
        Logic(mpDoT)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // Keeps the last request. An empty optional means that no damage over time was asked
            // for, which several tests rely on.
            if (id == DoTManager::kMsgAdd)
                static_cast<GrabAttackTest*>(Current())->mDoT = *static_cast<const DoTDataIn*>(data);
            return 1;
        };
        AddResource(kIdleName, {Block(kPlainType, {kIdleCue})});
        // The cue at index i is 0xA01 + i, in the order of the enum, so GrabCue can work out the
        // cue from the enum value alone.
        std::vector<uint32_t> anims;
        for (uint32_t i = 0; i < GrabAttack::GRABANIM_COUNT; ++i)
            anims.push_back(kGrabCueFirst + i);
        AddResource(kGrabAnimsName, {Block(kPlainType, anims)});
        AddResource(kMoveListName, {MoveList()});
        mHeroAnswer = [this](uint32_t id, void* data) -> uint32_t {
            // The hero writes one byte of answer, as his handler does.
            if (id == GrabAttack::kMsgCanBeGrabbed)
                *static_cast<uint8_t*>(data) = muiGrabbable;
            // Both replies are sent from inside the handling of the grab message, started before
            // accepted. A hero who does not accept still reports the start, so the enemy gets as
            // far as clinging without ever being accepted.
            if (id == GrabAttack::kMsgGrabAttack) {
                mGrab = *static_cast<const GrabAttackData*>(data);
                gpAPILogic->SendMessage(mpEnemy->mhSelf, nullptr, GrabAttack::kMsgGrabStarted, nullptr);
                if (mbHeroAccepts)
                    gpAPILogic->SendMessage(mpEnemy->mhSelf, nullptr, GrabAttack::kMsgGrabAccepted, nullptr);
            }
            return 1;
        };
    }

    void TearDown() override
    {
        DoTManager::smhMyHandle = kNoGameObjHandle;
        DDT::smfDDTValue = mSavedDifficulty;
        PlayerData::smPlayerInfo.muiProgression = mSavedProgression;
        AttackLeafRig::TearDown();
    }

    // One move: build-up, launch and recovery cues, choose distances 1 to 5,
    // build-up range 3, build-up speed 1 at every difficulty.
    static Bytes MoveList()
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        // The link at 0x0C leads to the single move at 0x18, which makes its offset 12. The two
        // zero words fill the gap between them.
        w.U16(static_cast<uint16_t>(0x18 - 0x0C)).U16(1).U32(0).U32(0);
        const uint32_t entry = w.Pos();
        // Points a field of the move at the current write position, so it has to be called right
        // before the data of that field is written.
        const auto link = [&](uint32_t field) {
            w.PatchU16(entry + field, static_cast<uint16_t>(w.Pos() - (entry + field)));
        };
        // The size is not known yet and is filled in at the end.
        w.U32(0).U32(kPlainType).U32(1);
        w.U16(0).U16(0);               // +0x0c hero reactions: none
        w.U16(0).U16(0).U16(0).U16(0); // +0x10 anims, +0x14 hit
        w.U32(0);                      // +0x18 style
        w.U16(0).U16(0).U32(0);        // +0x1c distances
        for (int i = 0; i < 4; ++i)
            w.U16(0).U16(0); // +0x24 .. +0x30
        link(MeleeAttack::kMoveAnims);
        // 24 bytes are a header of 12 and three cues of 4. The distance block below is 36 for the
        // same reason: 12 and six floats.
        w.U32(24).U32(kPlainType).U32(1).U32(kBuildUpCue).U32(kLaunchCue).U32(kRecoveryCue);
        link(MeleeAttack::kMoveDistances);
        w.U32(36).U32(kPlainType).U32(1);
        // The hero stands at 2, which is inside the choose distances of 1 to 5 and the build-up
        // range of 3, so this move can be picked and started.
        w.F32(3.5f).F32(2.0f).F32(1.0f).F32(5.0f).F32(kfBuildUpRange).F32(1.0f);
        link(MeleeAttack::kMoveBuildUpAnimSpeed);
        w.F32(1.0f).F32(1.0f).F32(1.0f);
        // The size covers the fixed part and everything linked from it: 52 + 24 + 36 + 12 = 124
        // bytes.
        w.PatchU16(entry, static_cast<uint16_t>(w.Pos() - entry));
        return w.Build();
    }

    // The grab tuning: hit, tick interval, hero values A and B by
    // difficulty, every action list empty.
    static Bytes GrabParams(float tickInterval)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        // Zeroes the whole fixed part up to 0x44. A link that is not patched afterwards keeps
        // offset and count zero and so reads as an empty list.
        while (w.Pos() < 0x44)
            w.U32(0);
        w.PatchU16(GrabAttack::kParamsHit, static_cast<uint16_t>(w.Pos() - GrabAttack::kParamsHit));
        const uint32_t hit = w.Pos();
        // The size of 48 is the header of 12, five words, the link of 4 and three damages: 12 + 20
        // + 4 + 12.
        w.U32(48).U32(kPlainType).U32(1).U32(kHitType).U32(kHitElement).U32(1).F32(1.0f).U32(0).U16(0).U16(0);
        // The link is found from the start of the hit block, not of the whole record, because the
        // block is embedded here.
        w.PatchU16(hit + 0x20, static_cast<uint16_t>(w.Pos() - (hit + 0x20)));
        for (int32_t damage : kDamage)
            w.U32(static_cast<uint32_t>(damage));
        // Writes one value per difficulty behind the record and links the field to it. Taking the
        // array by reference to exactly three floats makes a table of another length fail to
        // compile.
        const auto values = [&](uint32_t field, const float(&v)[3]) {
            w.PatchU16(field, static_cast<uint16_t>(w.Pos() - field));
            w.F32(v[0]).F32(v[1]).F32(v[2]);
        };
        const float tick[3] = {tickInterval, tickInterval, tickInterval};
        values(GrabAttack::kParamsTickInterval, tick);
        values(GrabAttack::kParamsHeroValueB, kfValueB);
        values(GrabAttack::kParamsHeroValueA, kfValueA);
        return w.Build();
    }

    // Replaces the enemy of an earlier call, so a GrabAttack pointer from before must not be used
    // afterwards. The records go in before the leaf that names them, and the enemy is readied
    // last.
    GrabAttack* ReadyGrab(float tickInterval = 0.5f)
    {
        DropEnemy();
        AddResource(kGrabParamsName, {GrabParams(tickInterval)});
        SetLeaves({Block(kGrabLeafType, {0, kGrabParamsName, kIdleName, kMoveListName, kGrabAnimsName})});
        ReadyEnemy(kfHeroDistance);
        return Module<GrabAttack>(Enums::ENEMYCOMBATMODULE_GRAB_ATTACK);
    }

    // With the token held, through the build-up into the leap.
    void Launch(GrabAttack& grab)
    {
        // The flag is written straight into the enemy's bank, so the build-up does not depend on a
        // token being granted.
        mpEnemy->mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        Fight();
        ASSERT_TRUE(RunUntil(grab, GrabAttack::kStateAttackBuildUp));
        // Cleared before the build-up ends, so that what is recorded afterwards belongs to the
        // leap.
        mScales.clear();
        AnimEnd(grab, kBuildUpCue);
        Think(0.0f);
        ASSERT_EQ(grab.GetCurrentState(0), GrabAttack::kStateAttackLaunch);
    }

    // Tells the module that the enemy's body has touched the hero. Apart from the other object the
    // message is zero.
    void Contact(GrabAttack& grab)
    {
        PhysicPrimCollision_MsgData contact{};
        contact.otherObject = Hero();
        Active(grab, PhysicPrimCollision_MsgData::kMsgId, &contact);
    }

    // From the leap to the enemy clinging to the hero.
    void GrabTheHero(GrabAttack& grab)
    {
        Launch(grab);
        Contact(grab);
        Think(0.0f);
        ASSERT_EQ(grab.GetCurrentState(0), GrabAttack::kStateGrabTransition);
        // The transition has two animations: the jump on ends in the alignment, and the end of the
        // alignment asks for the loop. The clinging state is entered in the think after that.
        AnimEnd(grab, GrabCue(GrabAttack::GRABANIM_GRAB_ON));
        EXPECT_EQ(AnimEnd(grab, GrabCue(GrabAttack::GRABANIM_ALIGN)), GrabCue(GrabAttack::GRABANIM_LOOP));
        Think(0.0f);
        ASSERT_EQ(grab.GetCurrentState(0), GrabAttack::kStateGrabbing);
    }

    GameObjHandle Parent() const { return GLAPIGameObj::GetParent(mpEnemy->mhSelf, nullptr); }

    GOGameObj* mpDoT = nullptr;
    std::optional<DoTDataIn> mDoT;
    GrabAttackData mGrab;
    uint8_t muiGrabbable = 1;
    // Read when the grab message arrives, so a test can change it at any time before the contact.
    bool mbHeroAccepts = true;
    float mSavedDifficulty = 0.0f;
    uint8_t mSavedProgression = 0;
};

// Checks the loaded values right after the enemy is ready, without a fight. The hit and the tick
// are already resolved for the difficulty at that point, and the attacker is already the enemy
// itself.
TEST_F(GrabAttackTest, TheGrabLeafReadsItsAnimationsHitAndTuningByDifficulty)
{
    GrabAttack* grab = ReadyGrab();
    ASSERT_NE(grab, nullptr);
    for (uint32_t i = 0; i < GrabAttack::GRABANIM_COUNT; ++i)
        EXPECT_EQ(grab->GetGrabAnim(static_cast<GrabAttack::GrabAnim_e>(i)), kGrabCueFirst + i) << i;
    const HitData& hit = grab->GetGrabHit();
    EXPECT_EQ(hit.type, kHitType);
    EXPECT_EQ(hit.element, kHitElement);
    EXPECT_EQ(hit.damage, kDamage[1]);
    EXPECT_EQ(hit.flags, 1u);
    EXPECT_EQ(hit.attacker, mpEnemy->mhSelf);
    EXPECT_FLOAT_EQ(grab->GetTickInterval(), 0.5f);
}

// The leap is stretched to reach the hero only when it falls short.
TEST_F(GrabAttackTest, TheLeapIsStretchedOnlyWhenItFallsShort)
{
    // The square of the leap is compared with the wanted 6. A leap of 2.5 gives 6.25 and is left
    // alone, while a leap of 1 gives 1 and is scaled by the root of 6 / 1, about 2.45. A leap of 0
    // cannot be stretched by any factor, so no scale is expected.
    const struct {
        const char* name;
        float root;
        std::optional<float> scale;
    } cases[] = {
        // Wanted: 2² + 2 = 6 squared metres.
        {"stationary leap", 0.0f, std::nullopt},
        {"leap long enough", 2.5f, std::nullopt},
        {"short leap", 1.0f, std::sqrt(6.0f)},
    };
    for (const auto& c : cases) {
        // The height of 0.5 must not count towards the length. If it did, the short leap would
        // have a square of 1.25 and a scale of about 2.19. The height itself keeps the scale 1.
        mRoots[kLaunchCue] = BUVector3(0.0f, 0.5f, c.root);
        GrabAttack* grab = ReadyGrab();
        ASSERT_NE(grab, nullptr) << c.name;
        Launch(*grab);
        if (c.scale) {
            ASSERT_EQ(mScales.size(), 1u) << c.name;
            EXPECT_FLOAT_EQ(mScales[0].x, *c.scale) << c.name;
            EXPECT_EQ(mScales[0].y, 1.0f) << c.name;
            EXPECT_FLOAT_EQ(mScales[0].z, *c.scale) << c.name;
        } else {
            EXPECT_TRUE(mScales.empty()) << c.name;
        }
    }
}

// The whole grab with a hero that accepts it: the question, the grab
// record, the hero's two answers, the jump on, the damage over time, the
// struggle and the release.
// From the prompt progression on, the build-up against the hero holds the
// counter prompt and the leap takes it down; before it, no prompt.
TEST_F(GrabAttackTest, TheBuildUpHoldsTheCounterPromptUntilTheLeap)
{
    const ButtonPromptsScreen::Texts counter =
        ButtonPromptsScreen::Prompt(MeleeAttack::kPromptText, MeleeAttack::kPromptSecondText);
    // One step below the threshold and the threshold itself, which shows that the limit is
    // included.
    for (uint8_t progression : {uint8_t(MeleeAttack::kProgressionPrompts - 1), MeleeAttack::kProgressionPrompts}) {
        SCOPED_TRACE(progression);
        PlayerData::smPlayerInfo.muiProgression = progression;
        GrabAttack* grab = ReadyGrab();
        ASSERT_NE(grab, nullptr);
        mpEnemy->mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        Fight();
        ASSERT_TRUE(RunUntil(*grab, GrabAttack::kStateAttackBuildUp));
        const bool prompted = progression >= MeleeAttack::kProgressionPrompts;
        EXPECT_EQ(PromptAt(MeleeAttack::kPromptPriority), prompted ? counter : ButtonPromptsScreen::kNothing);
        AnimEnd(*grab, kBuildUpCue);
        Think(0.0f);
        ASSERT_EQ(grab->GetCurrentState(0), GrabAttack::kStateAttackLaunch);
        // Holds for both progressions: the prompt is either taken down by the leap or was never
        // there.
        EXPECT_EQ(PromptAt(MeleeAttack::kPromptPriority), ButtonPromptsScreen::kNothing);
    }
}

TEST_F(GrabAttackTest, AnAcceptedGrabClingsHurtsFollowsTheStruggleAndLetsGo)
{
    GrabAttack* grab = ReadyGrab();
    ASSERT_NE(grab, nullptr);
    Launch(*grab);
    // Forgets the messages of the build-up and the leap, so the list below holds those of the
    // contact alone.
    mHeroIds.clear();
    Contact(*grab);
    // The question comes first, and the grab message follows because the hero answered with 1.
    EXPECT_EQ(mHeroIds, (std::vector<uint32_t>{GrabAttack::kMsgCanBeGrabbed, GrabAttack::kMsgGrabAttack}));
    EXPECT_EQ(mpEnemy->muiCurrentEvent, GrabAttack::kGrabEvent);
    EXPECT_EQ(mGrab.mhIntroAnim, GrabCue(GrabAttack::GRABANIM_HERO_A));
    EXPECT_EQ(mGrab.mhHoldAnim, GrabCue(GrabAttack::GRABANIM_HERO_B));
    EXPECT_EQ(mGrab.mhStruggleAnim, GrabCue(GrabAttack::GRABANIM_HERO_C));
    EXPECT_EQ(mGrab.mhEscapeAnim, GrabCue(GrabAttack::GRABANIM_HERO_D));
    EXPECT_EQ(mGrab.muiButtonKind, 0u);
    EXPECT_EQ(mGrab.mhEnemy, mpEnemy->mhSelf);
    // Picked by difficulty like the damage: 0.75 and 3.
    EXPECT_FLOAT_EQ(mGrab.mfDecayRate, kfValueA[1]);
    EXPECT_FLOAT_EQ(mGrab.mfImpulse, kfValueB[1]);
    EXPECT_TRUE(grab->IsGrabAccepted());

    // The jump on: the key primitive stops colliding, the enemy plays its
    // way onto the hero, then aligns with his back.
    Think(0.0f);
    ASSERT_EQ(grab->GetCurrentState(0), GrabAttack::kStateGrabTransition);
    EXPECT_EQ(mDisabled[mpEnemy->muiKeyPrimitive], GrabAttack::kKeyPrimDisableFlags);
    EXPECT_EQ(mPlays.back().muiCue, GrabCue(GrabAttack::GRABANIM_GRAB_ON));
    EXPECT_EQ(mPlays.back().muiFlags, 0x200010u);
    AnimEnd(*grab, GrabCue(GrabAttack::GRABANIM_GRAB_ON));
    EXPECT_EQ(mPlays.back().muiCue, GrabCue(GrabAttack::GRABANIM_ALIGN));
    EXPECT_EQ(AnimEnd(*grab, GrabCue(GrabAttack::GRABANIM_ALIGN)), GrabCue(GrabAttack::GRABANIM_LOOP));
    EXPECT_EQ(mLastEnd.mfTransitionTime, 0.25f);
    Think(0.0f);
    ASSERT_EQ(grab->GetCurrentState(0), GrabAttack::kStateGrabbing);
    EXPECT_EQ(mpEnemy->muiCurrentEvent, BaseEnemy::EVENT_NONE);
    ASSERT_TRUE(mDoT.has_value());
    EXPECT_FLOAT_EQ(mDoT->mfInterval, 0.5f);
    EXPECT_EQ(mDoT->mhTarget, Hero());
    EXPECT_EQ(mDoT->mhSource, mpEnemy->mhSelf);
    EXPECT_EQ(mDoT->mHit.damage, kDamage[1]);

    // Half-way through the struggle the grab animation holds at half its length.
    mPlaying[EnemyCombatModule::kCombatCue] = GrabCue(GrabAttack::GRABANIM_LOOP);
    // The animation is 2 seconds long, so a progress of 0.5 must set the cue to 0.5 * 2 = 1
    // second. It is paused there, as the struggle and not the clock decides how far it goes.
    mDurations[GrabCue(GrabAttack::GRABANIM_LOOP)] = 2.0f;
    float fraction = 0.5f;
    Active(*grab, GrabAttack::kMsgGrabProgress, &fraction);
    EXPECT_FLOAT_EQ(mfCueTimeSet, 1.0f);
    EXPECT_TRUE(mbPaused);

    // Thrown off: the release plays, the enemy lets go and the damage ends.
    GLAPIGameObj::AddChild(Hero(), nullptr, mpEnemy->mhSelf, nullptr);
    // Empties the log, so that the counts below start at the escape.
    TakeLogicLog();
    Active(*grab, GrabAttack::kMsgGrabEscaped, nullptr);
    EXPECT_EQ(mPlays.back().muiCue, GrabCue(GrabAttack::GRABANIM_RELEASE));
    Think(0.0f);
    FlushAll();
    EXPECT_EQ(Parent(), kNoGameObjHandle);
    EXPECT_EQ(Received("dot", DoTManager::kMsgRemoveSource), 1u);
    EXPECT_EQ(Received("tokens", TokenManager::kMsgMeleeTokenBack), 1u);
    // The token is already back and the enemy detached by now, but the behaviour is checked as
    // complete once the release has played to its end.
    AnimEnd(*grab, GrabCue(GrabAttack::GRABANIM_RELEASE));
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
}

TEST_F(GrabAttackTest, ARefusedGrabFinishesTheLeapAndRecovers)
{
    muiGrabbable = 0;
    GrabAttack* grab = ReadyGrab();
    ASSERT_NE(grab, nullptr);
    Launch(*grab);
    mHeroIds.clear();
    Contact(*grab);
    // The grab message is missing from the list: after a refusal the enemy asks nothing more of
    // the hero.
    EXPECT_EQ(mHeroIds, (std::vector<uint32_t>{GrabAttack::kMsgCanBeGrabbed}));
    EXPECT_NE(mpEnemy->muiCurrentEvent, GrabAttack::kGrabEvent);
    Think(0.0f);
    // The refusal does not cut the leap short. The state stays until the launch animation ends,
    // and the recovery comes after it.
    EXPECT_EQ(grab->GetCurrentState(0), GrabAttack::kStateAttackLaunch);
    EXPECT_EQ(AnimEnd(*grab, kLaunchCue), kRecoveryCue);
    TakeLogicLog();
    AnimEnd(*grab, kRecoveryCue);
    Think(0.0f);
    FlushAll();
    EXPECT_EQ(grab->GetCurrentState(0), GrabAttack::kStateWait);
    EXPECT_EQ(mPlays.back().muiCue, kIdleCue);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
    // Without a grab the token goes back exactly once too, here at the end of the recovery.
    EXPECT_EQ(Received("tokens", TokenManager::kMsgMeleeTokenBack), 1u);
    EXPECT_FALSE(mDoT.has_value());
}

// Switched off while it clings to the hero, the enemy lets go, the damage
// over time ends and the token goes back.
TEST_F(GrabAttackTest, DeactivationWhileAttachedDetachesAndEndsTheDamage)
{
    GrabAttack* grab = ReadyGrab();
    ASSERT_NE(grab, nullptr);
    GrabTheHero(*grab);
    // The fixture's hero has no bones to hang the enemy on: it is hung on
    // the hero himself.
    GLAPIGameObj::AddChild(Hero(), nullptr, mpEnemy->mhSelf, nullptr);
    ASSERT_EQ(Parent(), Hero());
    // The event is already back to none while the enemy clings, so it is set again by hand.
    // Otherwise the check at the end would pass even if switching off left the event alone.
    mpEnemy->muiCurrentEvent = GrabAttack::kGrabEvent;
    TakeLogicLog();
    // Asks for no attack at all; the module is shut down in the think that follows.
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
    Think(0.0f);
    FlushAll();
    EXPECT_EQ(mpEnemy->mCombat.GetCurrentAttack(), nullptr);
    EXPECT_EQ(Parent(), kNoGameObjHandle);
    EXPECT_EQ(Received("dot", DoTManager::kMsgRemoveSource), 1u);
    EXPECT_EQ(Received("tokens", TokenManager::kMsgMeleeTokenBack), 1u);
    // Besides handing the token back, the enemy also signs off from the token manager, which a
    // normal release is not checked for here.
    EXPECT_EQ(Received("tokens", TokenManager::kMsgUnregister), 1u);
    EXPECT_EQ(mpEnemy->muiCurrentEvent, BaseEnemy::EVENT_NONE);
}

// Without the hero's acceptance, or with too short a tick, the enemy does
// not hurt him over time.
TEST_F(GrabAttackTest, NoDamageOverTimeWithoutAcceptanceOrWithTooShortATick)
{
    // All three cases reach the clinging state and differ only in the damage. A tick exactly at
    // the limit counts as too short.
    const struct {
        const char* name;
        bool accepts;
        float tick;
        bool damage;
    } cases[] = {
        {"accepted", true, 0.5f, true},
        {"never accepted", false, 0.5f, false},
        {"tick at the limit", true, GrabAttack::kfMinTickInterval, false},
    };
    for (const auto& c : cases) {
        mbHeroAccepts = c.accepts;
        // The request of the case before would otherwise still be there and hide a missing one.
        mDoT.reset();
        GrabAttack* grab = ReadyGrab(c.tick);
        ASSERT_NE(grab, nullptr) << c.name;
        GrabTheHero(*grab);
        EXPECT_EQ(mDoT.has_value(), c.damage) << c.name;
        // Ends the grab of this case before the next one builds a new enemy.
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
        Think(0.0f);
    }
}

} // namespace

} // namespace GrabAttackTest_cpp
