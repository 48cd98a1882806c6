// The Stingtail: its two health thresholds and the phase effect, the
// melee and hiding cycle with its hiding zone, the leap store of its leap
// sequence, the physics switch around the hero's scripted web rush and the
// damage that rush deals, its blast, its synchronisation filter and the
// web-rush tap zone it sets while it lives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Skink/CreatureBossRig.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/StingtailLeapSequence.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossUtil.h"
#include "Gamelogic/BossesEnemy/Stingtail/Stingtail.h"

namespace StingtailTest_cpp {

namespace {

using namespace creaturebossrig;

// The same name goes into the parameter block and into the object manager, which lets the
// Stingtail find its web-rush object during set-up.
constexpr uint32_t kWebRushObjectName = 0x57100001;
constexpr uint32_t kZoneResource = 0x57100002;
constexpr uint32_t kZoneName = 0x57100003;
// The phase material's name is mapped to this index in SetUp, and the play and stop counters
// ignore every other material.
constexpr uint32_t kPhaseMaterialIndex = 5;
// Life percentages. The first threshold is the higher one, so a Stingtail losing life step by step
// reaches 60 before 30.
constexpr float kFirstThreshold = 60.0f;
constexpr float kSecondThreshold = 30.0f;
// The three times differ, so a check of the timer also shows which of them was loaded.
constexpr float kMeleeTime = 2.0f;
constexpr float kHidingTime = 1.0f;
constexpr float kRecheckTime = 0.5f;
constexpr float kGravity = 25.0f;
constexpr int32_t kWebRushDamage = 15;

// Adds a web-rush object and manager, plus call tables for materials and zones, to the rig. Enter
// and Step call the phase methods directly, so a test plays the part of the state machine and
// decides itself when a state is entered.
class StingtailTest : public CreatureBossRig {
protected:
    void SetUp() override
    {
        CreatureBossRig::SetUp();
        mSavedAspect = WebRushGhostManager::smfCamAspectRatio;
        // A fixed aspect ratio makes the default tap zone checked in TearDown come out as known
        // numbers.
        WebRushGhostManager::smfCamAspectRatio = 2.0f;
        mPrevious3dObj = gpAPI3dObj;
        // Copied whole, so the calls that are not replaced keep their functions. The counters are
        // static because the lambdas capture nothing.
        m3dObj = *gpAPI3dObj;
        sPlays = 0;
        sStops = 0;
        // Adds the result of the comparison, so the counter grows by 1 for the phase material and
        // by 0 for any other.
        m3dObj.MaterialAnimPlay = [](GameObjHandle, GetObjParams*, uint32_t material, MaterialAnimHandle, uint32_t,
                                     GameObjHandle, GetObjParams*) { sPlays += material == kPhaseMaterialIndex; };
        m3dObj.MaterialAnimStop = [](GameObjHandle, GetObjParams*, uint32_t material) {
            sStops += material == kPhaseMaterialIndex;
        };
        gpAPI3dObj = &m3dObj;
        mMaterials[Stingtail::kPhaseMaterial] = kPhaseMaterialIndex;
        mPreviousZone = gpAPIZone;
        // The zone table may not exist yet. An empty one is then used, in which only IsPointInZone
        // is filled in here.
        mZone = gpAPIZone != nullptr ? *gpAPIZone : APIZone{};
        sbHeroInZone = false;
        // Answers for whatever zone and point are asked about, so a test moves the hero in or out
        // with one flag.
        mZone.IsPointInZone = [](GameObjHandle, GetObjParams*, const BUVector3&) -> bool { return sbHeroInZone; };
        gpAPIZone = &mZone;
        // This gravity comes back as -25 on the y axis when the physics is switched on again.
        mSlotBlocks[EnemyParamsHelper::SLOT_PHYSICS] = {Block(kPlainType, {F(kGravity)})};
        mpWebRushObject = Built("web rush object");
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kWebRushObjectName, mpWebRushObject->GetHandle());
        mpWebRushManager = Built("web rush manager");
        // The previous manager handle is saved, as the static one would otherwise keep naming an
        // object of this test.
        mhSavedWebRushManager = PlayerData::smhWebRushManager;
        PlayerData::smhWebRushManager = mpWebRushManager->GetHandle();
    }

    void TearDown() override
    {
        gpAPI3dObj = mPrevious3dObj;
        gpAPIZone = mPreviousZone;
        PlayerData::smhWebRushManager = mhSavedWebRushManager;
        CreatureBossRig::TearDown();
        // Runs after the base tear-down because the checks are about what the Stingtail's end
        // does. A test that made no boss has nothing to check.
        if (mbMade) {
            // The Stingtail's end gave the tap zone back its default.
            EXPECT_EQ(WebRushGhostManager::smuiMinTapGhostPriority, 0u);
            // At an aspect ratio of 2 the width of 0.05 goes with a height of 0.1. Centred on 0.5,
            // that puts the left edge at 0.475, the right at 0.525 and the lower y bound at 0.45.
            EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterTapZoneWidth, 0.05f);
            EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterTapZoneMinX, 0.475f);
            EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterZoneMaxX, 0.525f);
            EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterTapZoneMinY, 0.45f);
            EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterZoneHeight, 0.1f);
        }
        // Put back only now, since the defaults checked above were worked out while the ratio was
        // still 2.
        WebRushGhostManager::smfCamAspectRatio = mSavedAspect;
        // Resets the zone values by hand as well, so a failed check in one test does not carry a
        // wide zone into the next.
        WebRushGhostManager::smuiMinTapGhostPriority = 0;
        WebRushGhostManager::smfCenterTapZoneMinX = WebRushGhostManager::kDefaultZoneMinX;
        WebRushGhostManager::smfCenterTapZoneMaxX = WebRushGhostManager::kDefaultZoneMaxX;
        WebRushGhostManager::smfCenterTapZoneMinY = WebRushGhostManager::kDefaultZoneMinY;
        WebRushGhostManager::smfCenterTapZoneMaxY = WebRushGhostManager::kDefaultZoneMaxY;
        WebRushGhostManager::smfCenterTapZoneWidth = WebRushGhostManager::kDefaultZoneWidth;
        WebRushGhostManager::smfCenterTapZoneHeight = WebRushGhostManager::kDefaultZoneHeight;
        WebRushGhostManager::smfCenterZoneMinX = WebRushGhostManager::kDefaultZoneMinX;
        WebRushGhostManager::smfCenterZoneMaxX = WebRushGhostManager::kDefaultZoneMaxX;
        WebRushGhostManager::smfCenterZoneMinY = WebRushGhostManager::kDefaultZoneMinY;
        WebRushGhostManager::smfCenterZoneMaxY = WebRushGhostManager::kDefaultZoneMaxY;
        WebRushGhostManager::smfCenterZoneWidth = WebRushGhostManager::kDefaultZoneWidth;
        WebRushGhostManager::smfCenterZoneHeight = WebRushGhostManager::kDefaultZoneHeight;
    }

    static Bytes StingBlock(uint32_t noTarget = 0)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(0).F32(kRecheckTime).U32(noTarget).U32(kWebRushObjectName).U16(0).U16(0);
        // The second threshold is stored ahead of the first. Swapping the two here would give the
        // Stingtail 30 as its first threshold and 60 as its second.
        w.F32(kMeleeTime).F32(kHidingTime).F32(kSecondThreshold).F32(kFirstThreshold).U16(0).U16(0);
        // Both damage records go behind the fixed fields. Each offset counts from its own field,
        // so the second record is reached correctly although the first lies in between.
        Embed(w, Stingtail::kParamsWebRushDamage, HitDamageBlock(2, 1.0f, kWebRushDamage));
        Embed(w, Stingtail::kParamsBlast, HitDamageBlock(9, 3.5f, 40));
        return w.Build();
    }

    GOGameObj* Ready(bool withZone = false)
    {
        std::map<uint32_t, uint32_t> fields;
        if (withZone) {
            // The hiding zone is found in steps: the combat-zone field names a resource, the
            // resource holds the zone's name, and the name leads to the registered zone object.
            AddResource(kZoneResource, {Block(kPlainType, {kZoneName})});
            mpZone = new GOGameObj(kZoneName, GAMEOBJ_ZONE);
            // Marked fully active before it is registered, as nothing else in the test switches it
            // on.
            mpZone->flags |= GOGameObj::kFlagsFullyActive;
            gpGameObjMgrPtr->Register(mpZone);
            gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_ZONE, kZoneName, mpZone->GetHandle());
            fields[BaseEnemy::kArgCombatZone] = kZoneResource;
        }
        // Tells TearDown that there is a boss whose end it should check.
        mbMade = true;
        return ReadyBoss("Stingtail", {StingBlock()}, fields);
    }

    static Stingtail& S(GOGameObj* object) { return Boss<Stingtail>(object); }

    static void Step(GOGameObj* object, uint32_t state, float dt = kFrame)
    {
        // Anything other than the melee state runs the hiding update. The update may ask for
        // another state but this does not enter it, so tests read GetNextState and call Enter
        // themselves.
        Run<Stingtail>(object, [state, dt](Stingtail& s) {
            if (state == Stingtail::STATE_MELEE)
                s.UpdateMelee(dt);
            else
                s.UpdateHiding(dt);
        });
    }
    static void Enter(GOGameObj* object, uint32_t state)
    {
        // Runs the entry code alone. The requested state of the phase slot is whatever it was
        // before, unless a test sets it.
        Run<Stingtail>(object, [state](Stingtail& s) {
            if (state == Stingtail::STATE_MELEE)
                s.EnterMelee(BaseObject::kNoState);
            else
                s.EnterHiding(BaseObject::kNoState);
        });
    }
    static uint32_t Act(GOGameObj* object, uint32_t action)
    {
        // The action id is the second word. The context refers to the vector by address, so the
        // vector has to outlive the HandleAction call below.
        const std::vector<uint32_t> words{12, action, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words.data());
        uint32_t answer = 0;
        Run<Stingtail>(object, [&](Stingtail& s) { answer = s.HandleAction(&context); });
        return answer;
    }

    static inline uint32_t sPlays = 0;
    static inline uint32_t sStops = 0;
    static inline bool sbHeroInZone = false;
    API3dObj m3dObj{};
    API3dObj* mPrevious3dObj = nullptr;
    APIZone mZone{};
    APIZone* mPreviousZone = nullptr;
    GOGameObj* mpZone = nullptr;
    GOGameObj* mpWebRushObject = nullptr;
    GOGameObj* mpWebRushManager = nullptr;
    GameObjHandle mhSavedWebRushManager = kNoGameObjHandle;
    float mSavedAspect = 0.0f;
    bool mbMade = false;
};

TEST_F(StingtailTest, SetUpRegistersItsWebRushObjectAndWidensTheTapZone)
{
    GOGameObj* object = ReadyBoss("Stingtail", {StingBlock()});
    // This test calls ReadyBoss itself, so it has to set the flag that Ready would have set, or
    // TearDown would skip its checks.
    mbMade = true;
    Stingtail& s = S(object);
    EXPECT_EQ(s.GetWebRushObject(), mpWebRushObject->GetHandle());
    // No combat-zone field was given, so there is no hiding zone.
    EXPECT_EQ(s.GetHidingZone(), kNoGameObjHandle);
    EXPECT_TRUE(s.GetForceDontSync());
    EXPECT_EQ(s.mbWebShotHitsEnabled, 0);
    EXPECT_EQ(s.mCombatBank.mbSpecialEvadeComplete, 1);
    // The counter was reset before the boss was made, so this one stop comes from its set-up.
    EXPECT_EQ(sStops, 1u);
    EXPECT_EQ(WebRushGhostManager::smuiMinTapGhostPriority, Stingtail::kTapPriority);
    // While the Stingtail lives the tap zone covers the full range from 0 to 1 in place of the
    // narrow default.
    EXPECT_EQ(WebRushGhostManager::smfCenterTapZoneMinX, 0.0f);
    EXPECT_EQ(WebRushGhostManager::smfCenterTapZoneMaxY, 1.0f);
    EXPECT_EQ(WebRushGhostManager::smfCenterTapZoneWidth, 1.0f);
    EXPECT_EQ(s.GetNextState(Stingtail::kSlotPhase), static_cast<uint32_t>(Stingtail::STATE_MELEE));
}

TEST_F(StingtailTest, ThresholdsOpenTheSpecialThenTheGrenadeAndTheEffectPlaysOnce)
{
    // One update: the life percentage set beforehand, the two bank flags expected after it, and
    // how many events it throws. The same number of prompt messages is expected.
    struct Frame {
        float life;
        int special, grenade;
        size_t events;
    };
    // Falling to 50 and then 25 opens the special and then the grenade, with an event each time.
    // Dropping straight to 20 opens the special alone, and later updates at 10 and 5 do not open
    // the grenade. Exactly 60 already counts as reaching the first threshold.
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        uint32_t plays;
    } const cases[] = {
        {"one at a time", {{80, 0, 0, 0}, {50, 1, 0, 1}, {40, 1, 0, 0}, {25, 1, 1, 1}, {10, 1, 1, 0}}, 1},
        {"both at once", {{20, 1, 0, 1}, {10, 1, 0, 0}, {5, 1, 0, 0}}, 1},
        {"exactly on the first", {{60, 1, 0, 1}, {60, 1, 0, 0}}, 1},
    };
    for (const Case& c : cases) {
        // Each case makes a new Stingtail, so the count starts over with it.
        sPlays = 0;
        GOGameObj* object = Ready();
        Stingtail& s = S(object);
        for (const Frame& f : c.frames) {
            // The life is written straight into the bank, which saves dealing damage. The phase
            // change works from this percentage.
            s.mCombatBank.mfLifePercentageLeft = f.life;
            mPrompts.clear();
            Run<Stingtail>(object, [](Stingtail& boss) { boss.UpdatePhaseChange(); });
            EXPECT_EQ(s.mCombatBank.mbCanUseSpecial, f.special) << c.name << " " << f.life;
            EXPECT_EQ(s.mCombatBank.mbCanUseStunGrenade, f.grenade) << c.name << " " << f.life;
            // Counted before the flush, which then empties the queue so that the next frame counts
            // its own events alone.
            EXPECT_EQ(PostedWith(BaseEnemy::kMsgThrowEvent).size(), f.events) << c.name << " " << f.life;
            EXPECT_EQ(mPrompts.size(), f.events) << c.name << " " << f.life;
            FlushAll();
        }
        // Two thresholds crossed in the first case still play the effect a single time.
        EXPECT_EQ(sPlays, c.plays) << c.name;
        EXPECT_TRUE(s.IsPhaseEffectPlayed());
    }
}

TEST_F(StingtailTest, MeleeAndHidingAlternateOnlyBelowTheSecondThreshold)
{
    GOGameObj* object = Ready();
    Stingtail& s = S(object);
    Enter(object, Stingtail::STATE_MELEE);
    EXPECT_EQ(s.GetPhaseTimer(), kMeleeTime);
    // Above the threshold the timer does not run.
    s.mCombatBank.mfLifePercentageLeft = 50.0f;
    // Twice the melee time passes at 50 percent without touching the timer, so time spent above
    // the threshold does not shorten the first melee phase below it.
    Step(object, Stingtail::STATE_MELEE, kMeleeTime * 2.0f);
    EXPECT_EQ(s.GetPhaseTimer(), kMeleeTime);
    EXPECT_EQ(s.GetNextState(Stingtail::kSlotPhase), static_cast<uint32_t>(Stingtail::STATE_MELEE));

    // Exactly 30 is low enough for the timer to start running.
    s.mCombatBank.mfLifePercentageLeft = 30.0f;
    // The timer goes from 2 to 1, which is not enough, and then to 0, at which point hiding is
    // requested.
    Step(object, Stingtail::STATE_MELEE, kMeleeTime * 0.5f);
    EXPECT_EQ(s.GetNextState(Stingtail::kSlotPhase), static_cast<uint32_t>(Stingtail::STATE_MELEE));
    Step(object, Stingtail::STATE_MELEE, kMeleeTime * 0.5f);
    EXPECT_EQ(s.GetNextState(Stingtail::kSlotPhase), static_cast<uint32_t>(Stingtail::STATE_HIDING));

    // Entered by hand, because the update only asked for the state. Entering loads the hiding time
    // and clears the evade-complete flag.
    Enter(object, Stingtail::STATE_HIDING);
    EXPECT_EQ(s.GetPhaseTimer(), kHidingTime);
    EXPECT_EQ(s.mCombatBank.mbSpecialEvadeComplete, 0);
    // Without a hiding zone, hiding ends with its timer.
    Step(object, Stingtail::STATE_HIDING, kHidingTime);
    EXPECT_EQ(s.GetNextState(Stingtail::kSlotPhase), static_cast<uint32_t>(Stingtail::STATE_MELEE));
}

// Below the second threshold a living Stingtail moves on when its timer
// runs out; a dead one stays in the phase it was in: it no longer hides,
// nor comes back out as a web-shot target.
TEST_F(StingtailTest, TheCycleStopsOnceItIsDead)
{
    // Pairs each phase with a living and a dead Stingtail and runs its full time, so the two
    // outcomes differ by the death alone.
    struct Case {
        uint32_t state;
        float time;
        bool dead;
        uint32_t next;
    };
    const Case cases[] = {{Stingtail::STATE_MELEE, kMeleeTime, false, Stingtail::STATE_HIDING},
                          {Stingtail::STATE_MELEE, kMeleeTime, true, Stingtail::STATE_MELEE},
                          {Stingtail::STATE_HIDING, kHidingTime, false, Stingtail::STATE_MELEE},
                          {Stingtail::STATE_HIDING, kHidingTime, true, Stingtail::STATE_HIDING}};
    GOGameObj* object = Ready();
    Stingtail& s = S(object);
    // One Stingtail goes through all the cases, so each round enters its phase again and sets the
    // requested state back to it. Otherwise the result of the round before could pass for this
    // one's.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.dead ? " dead" : " living"));
        Enter(object, c.state);
        s.SetNextState(c.state, Stingtail::kSlotPhase);
        // Life is 0 in the living cases too. What stops the cycle is therefore the current death
        // event and not the life percentage.
        s.mCombatBank.mfLifePercentageLeft = 0.0f;
        s.muiCurrentEvent = c.dead ? BaseEnemy::EVENT_DEATH : 0;
        Step(object, c.state, c.time);
        EXPECT_EQ(s.GetNextState(Stingtail::kSlotPhase), c.next);
    }
}

TEST_F(StingtailTest, WhileTheHeroIsOutsideTheHidingZoneItStaysHidden)
{
    GOGameObj* object = Ready(true);
    Stingtail& s = S(object);
    // Without the zone the hiding phase would end with its timer, so the rest of the test would
    // check something else.
    ASSERT_EQ(s.GetHidingZone(), mpZone->GetHandle());
    Enter(object, Stingtail::STATE_HIDING);
    s.SetNextState(Stingtail::STATE_HIDING, Stingtail::kSlotPhase);
    sbHeroInZone = false;
    // The hiding time runs out with the hero outside. The Stingtail stays hidden and the timer is
    // loaded with the shorter recheck time of 0.5.
    Step(object, Stingtail::STATE_HIDING, kHidingTime);
    EXPECT_EQ(s.GetPhaseTimer(), kRecheckTime);
    EXPECT_EQ(s.GetNextState(Stingtail::kSlotPhase), static_cast<uint32_t>(Stingtail::STATE_HIDING));
    sbHeroInZone = true;
    // After another 0.5 the hero is inside the zone, and the Stingtail asks for melee.
    Step(object, Stingtail::STATE_HIDING, kRecheckTime);
    EXPECT_EQ(s.GetNextState(Stingtail::kSlotPhase), static_cast<uint32_t>(Stingtail::STATE_MELEE));
}

TEST_F(StingtailTest, TheLeapStoreAnswersWhatWasStored)
{
    GOGameObj* object = Ready();
    // Each row stores a value with one message and reads it with another. The value sent when a
    // segment is over comes back as the start state.
    struct Case {
        uint32_t set, get;
        int32_t value;
    } const cases[] = {{StingtailLeapSequence::kMsgSetLeapCount, StingtailLeapSequence::kMsgGetLeapCount, 2},
                       {StingtailLeapSequence::kMsgSetLeapLimit, StingtailLeapSequence::kMsgGetLeapLimit, 5},
                       {StingtailLeapSequence::kMsgSegmentOver, StingtailLeapSequence::kMsgGetStartState, 2},
                       {StingtailLeapSequence::kMsgSetNode, StingtailLeapSequence::kMsgGetNode, 7}};
    for (const Case& c : cases) {
        int32_t value = c.value;
        EXPECT_EQ(Send(object, c.set, &value), 1u);
        // -1 is none of the stored values, so a getter that writes nothing is noticed.
        int32_t answer = -1;
        EXPECT_EQ(Send(object, c.get, &answer), 1u);
        EXPECT_EQ(answer, c.value);
    }
    // Takes no payload and adds one to the stored count, so the 2 from the table becomes 3.
    EXPECT_EQ(Send(object, StingtailLeapSequence::kMsgAddLeap, nullptr), 1u);
    int32_t count = 0;
    Send(object, StingtailLeapSequence::kMsgGetLeapCount, &count);
    EXPECT_EQ(count, 3);

    // The end of the web rush clears the store but the limit.
    S(object).mHealth.muiMaximum = 100;
    // With full health at 100, the web rush's 15 leaves 85, which the last check of this test
    // expects.
    S(object).mHealth.muiCurrent = 100;
    EXPECT_EQ(Act(object, Stingtail::kActionWebRushEnd), 1u);
    for (uint32_t get : {StingtailLeapSequence::kMsgGetLeapCount, StingtailLeapSequence::kMsgGetStartState,
                         StingtailLeapSequence::kMsgGetNode}) {
        // Starts at -1 so that the expected 0 must have been written by the answer and cannot be a
        // leftover.
        int32_t answer = -1;
        Send(object, get, &answer);
        EXPECT_EQ(answer, 0) << std::hex << get;
    }
    int32_t limit = 0;
    Send(object, StingtailLeapSequence::kMsgGetLeapLimit, &limit);
    // The limit of 5 survives the reset, unlike the count, the start state and the node.
    EXPECT_EQ(limit, 5);
    EXPECT_EQ(S(object).mHealth.muiCurrent, 100u - kWebRushDamage);
}

TEST_F(StingtailTest, ThePhysicsSwitchesOffAndBackOnOnceEach)
{
    GOGameObj* object = Ready();
    // Set after Ready, because the record is shared and set-up may have written to it. The values
    // are non-zero so that clearing them can be seen.
    sPhysicParams = PSPhysicParams();
    sPhysicParams.gravity = BUVector3(0.0f, -10.0f, 0.0f);
    sPhysicParams.linearSleepSpeed = 0.8f;
    sPhysicParams.friction = 0.75f;
    sPhysicParams.linearDamping = 0.3f;
    sPhysicParams.angularDamping = 0.2f;
    suiContext = kStartContext;
    EXPECT_EQ(Send(object, StingtailLeapSequence::kMsgPhysicsOff, nullptr), 1u);
    EXPECT_FALSE(S(object).IsPhysicsActive());
    // Gravity, sleep speed, friction and linear damping go to zero, while angular damping keeps
    // its 0.2.
    EXPECT_EQ(sPhysicParams.gravity.y, 0.0f);
    EXPECT_EQ(sPhysicParams.linearSleepSpeed, 0.0f);
    EXPECT_EQ(sPhysicParams.friction, 0.0f);
    EXPECT_EQ(sPhysicParams.linearDamping, 0.0f);
    EXPECT_EQ(sPhysicParams.angularDamping, 0.2f);
    EXPECT_EQ(suiContext, Stingtail::kScriptedContext);
    // Off again: nothing; the saved context stays the first one.
    Send(object, StingtailLeapSequence::kMsgPhysicsOff, nullptr);
    EXPECT_EQ(suiContext, Stingtail::kScriptedContext);

    // Switching on does not bring back the old parameters. Gravity comes from the physics block as
    // -25, not the -10 from before, friction takes its active value, and sleep speed and linear
    // damping stay at zero. Only the context returns to the one saved.
    EXPECT_EQ(Send(object, StingtailLeapSequence::kMsgPhysicsOn, nullptr), 1u);
    EXPECT_TRUE(S(object).IsPhysicsActive());
    EXPECT_EQ(suiContext, kStartContext);
    EXPECT_EQ(sPhysicParams.friction, Stingtail::kfActiveFriction);
    EXPECT_EQ(sPhysicParams.gravity.y, -kGravity);
    EXPECT_EQ(sPhysicParams.linearSleepSpeed, 0.0f);
    EXPECT_EQ(sPhysicParams.linearDamping, 0.0f);
    // A changed friction makes a repeated switch visible: a second message while the physics is
    // already on must leave the 0.1 alone.
    sPhysicParams.friction = 0.1f;
    Send(object, StingtailLeapSequence::kMsgPhysicsOn, nullptr);
    EXPECT_EQ(sPhysicParams.friction, 0.1f);
}

TEST_F(StingtailTest, OnlyTheInterludeSynchronisationReachesTheMiniBoss)
{
    GOGameObj* object = Ready();
    for (uint32_t type : {0u, 13u, 12u}) {
        // Put back before each request, so that a value left by an earlier one cannot decide the
        // result.
        S(object).mCombatSync.mRequest.muiAttackType = CombatSyncRequest::kNoAttackType;
        SyncRequest request;
        request.muiType = type;
        EXPECT_EQ(Send(object, BaseEnemyCombatSync::kMsgSyncRequest, &request), 1u);
        // All three requests are answered with 1, but only type 12 is stored.
        EXPECT_EQ(S(object).mCombatSync.mRequest.muiAttackType, type == 12 ? 12u : CombatSyncRequest::kNoAttackType);
    }
}

TEST_F(StingtailTest, TheBlastHitsAroundItWithItsBlock)
{
    GOGameObj* object = Ready();
    AnimEvent_MsgData event = Event(Stingtail::kAnimEventBlast);
    Run<Stingtail>(object, [&](Stingtail& s) { EXPECT_TRUE(s.HandleAnimEvent(&event)); });
    // Delivers anything the event posted, so the area has arrived before the count is checked.
    FlushAll();
    ASSERT_EQ(mAreas.size(), 1u);
    EXPECT_EQ(mAreas[0].mCast.objectMask, Stingtail::kBlastMask);
    // The radius of 3.5, type 9 and damage of 40 are those of the blast record embedded in
    // StingBlock. The web-rush record beside it has other values, so reading the wrong one would
    // fail.
    EXPECT_EQ(mAreas[0].mCast.radius, 3.5f);
    EXPECT_EQ(mAreas[0].mHit.muiType, 9u);
    EXPECT_EQ(mAreas[0].mHit.miMinDamage, 40);
    EXPECT_EQ(mAreas[0].mHit.muiHitFlags, Stingtail::kBlastRequestKind);
    EXPECT_EQ(mAreas[0].mCast.requester, object->GetHandle());
}

TEST_F(StingtailTest, AnimationEventsSetItsBankFlagsAndInvulnerability)
{
    GOGameObj* object = Ready();
    Stingtail& s = S(object);
    // The flags start at the opposite of what the events should leave behind, so an event that
    // does nothing cannot pass.
    s.mCombatBank.mbCanUseStunGrenade = 1;
    s.mCombatBank.mbCanUseSpecial = 1;
    s.mCombatBank.mbSpecialEvadeComplete = 0;
    struct Case {
        uint32_t event;
        // Points into the boss's own bank, so the value is read after the event and not when the
        // table is built.
        const int* field;
        int value;
    } const cases[] = {{Stingtail::kAnimEventNoStunGrenade, &s.mCombatBank.mbCanUseStunGrenade, 0},
                       {Stingtail::kAnimEventNoSpecial, &s.mCombatBank.mbCanUseSpecial, 0},
                       {Stingtail::kAnimEventHide, &s.mCombatBank.mbTryingToHide, 1},
                       {Stingtail::kAnimEventHidden, &s.mCombatBank.mbTryingToHide, 0}};
    // The order matters: the hide event sets the flag that the hidden event after it has to clear.
    for (const Case& c : cases) {
        AnimEvent_MsgData event = Event(c.event);
        Run<Stingtail>(object, [&](Stingtail& boss) { EXPECT_TRUE(boss.HandleAnimEvent(&event)); });
        EXPECT_EQ(*c.field, c.value) << std::hex << c.event;
    }
    // Read after the whole table has run, having been set to 0 before it.
    EXPECT_EQ(s.mCombatBank.mbSpecialEvadeComplete, 1);
    // The names refer to vulnerability: this event makes the Stingtail ignore hits, and the next
    // one makes it take them again.
    AnimEvent_MsgData off = Event(Stingtail::kAnimEventInvulnerable);
    Run<Stingtail>(object, [&](Stingtail& boss) { boss.HandleAnimEvent(&off); });
    EXPECT_EQ(s.mbIgnoringHits, 1);
    AnimEvent_MsgData on = Event(Stingtail::kAnimEventVulnerable);
    Run<Stingtail>(object, [&](Stingtail& boss) { boss.HandleAnimEvent(&on); });
    EXPECT_EQ(s.mbIgnoringHits, 0);
}

TEST_F(StingtailTest, ThePerchMessagePlacesTheWebRushObjectAsTheLeapSequenceSendsIt)
{
    GOGameObj* object = Ready();
    // Switched off first, so that finding it active later proves the perch message switched it on.
    GLAPIGameObj::Activate(mpWebRushObject->GetHandle(), nullptr, GLAPIGameObj::kActivateOffUnregister);
    // The frame is given as up, facing and position. It faces +x, unlike the +z used for placing
    // objects in the other tests, so a facing that was not applied would show.
    StingtailLeapSequence::PerchFrame perch{BXVector3(0.0f, 1.0f, 0.0f), BXVector3(1.0f, 0.0f, 0.0f),
                                            BXVector3(4.0f, 5.0f, 6.0f)};
    EXPECT_EQ(Send(object, StingtailLeapSequence::kMsgPerchAt, &perch), 1u);
    BUVector3 at, pos;
    GLAPIGameObj::GetPos(mpWebRushObject->GetHandle(), nullptr, nullptr, nullptr, &at, &pos);
    EXPECT_NEAR(pos.x, 4.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 5.0f, 1e-5f);
    EXPECT_NEAR(pos.z, 6.0f, 1e-5f);
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_TRUE(GLAPIGameObj::IsActive(mpWebRushObject->GetHandle(), nullptr));
    // Needs no payload and switches the object off again.
    EXPECT_EQ(Send(object, StingtailLeapSequence::kMsgPerchOff, nullptr), 1u);
    EXPECT_FALSE(GLAPIGameObj::IsActive(mpWebRushObject->GetHandle(), nullptr));
}

} // namespace

} // namespace StingtailTest_cpp
