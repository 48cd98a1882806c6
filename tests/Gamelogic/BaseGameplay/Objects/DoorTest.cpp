// The door: action scripts against the states and lists they produce, the
// pending request carried out at the end of a movement (never into a locked
// door), the held poses, the collision sets of its primitives and of the
// environment, the primitive cache, the lights and a checkpoint reload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Objects/Door.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "PlacedObjFixture.h"

namespace DoorTest_cpp {

namespace {

// These two ids are registered as resources in SetUp. Args swaps in 0x5555 and 0x5556, which are
// not registered there, when a test wants a door without animations.
constexpr uint32_t kOpenAnim = 0xA0E;
constexpr uint32_t kCloseAnim = 0xAC1;
// The two durations differ, so the start time of a held pose also tells which animation's length
// was used.
constexpr float kOpenDuration = 1.5f;
constexpr float kCloseDuration = 2.5f;
// The actions each list fires at the target.
constexpr uint32_t kOpened = 0x21, kClosed = 0x22, kLocked = 0x23, kUnlocked = 0x24, kOpening = 0x25, kClosing = 0x26,
                   kOnOpen = 0x27, kOnClose = 0x28;
// The expected flag vectors list kPrimA's flags at index 0 and kPrimB's at index 1.
constexpr uint32_t kPrimA = 0x9000, kPrimB = 0x9001;
constexpr uint32_t kMaterialName = 0x3A0;
constexpr unsigned kMaterial = 7;
constexpr uint32_t kOpenLight = 0x1160, kClosedLight = 0x1161;

// Builds doors from a parameter record and drives them by actions and animation ends. Do and End
// both finish with Step, because an action or an end report requests a transition and the state is
// checked after it has run.
class DoorTest : public PlacedObjFixture {
protected:
    // The base fixture is set up first, then both animations get a resource and a duration before
    // a door is built. The duration matters even when nothing moves: a door at rest replays its
    // animation from that time to hold the end pose.
    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        Resource(CM_RESOURCE_ANIMATION_CUE, kOpenAnim);
        Resource(CM_RESOURCE_ANIMATION_CUE, kCloseAnim);
        mDurations[kOpenAnim] = kOpenDuration;
        mDurations[kCloseAnim] = kCloseDuration;
        Persistence();
    }

    // Gives each of the eight lists a single action with its own code, all aimed at kTarget, so
    // the codes returned by Fired() tell which lists ran and in what order. Passing false for
    // anims leaves the lists alone and changes only the two animation names.
    TriggerArgs Args(uint32_t initial, bool anims = true)
    {
        TriggerArgs args(84);
        args.U32(Door::kCloseAnimNameOffset, anims ? kCloseAnim : 0x5555)
            .U32(Door::kOpenAnimNameOffset, anims ? kOpenAnim : 0x5556)
            .U32(Door::kInitialStateOffset, initial)
            .List(Door::kOnOpenedOffset, {{kTarget, kOpened}})
            .List(Door::kOnClosedOffset, {{kTarget, kClosed}})
            .List(Door::kOnLockedOffset, {{kTarget, kLocked}})
            .List(Door::kOnUnlockedOffset, {{kTarget, kUnlocked}})
            .List(Door::kOnOpeningOffset, {{kTarget, kOpening}})
            .List(Door::kOnClosingOffset, {{kTarget, kClosing}})
            .List(Door::kOnOpenOffset, {{kTarget, kOnOpen}})
            .List(Door::kOnCloseOffset, {{kTarget, kOnClose}});
        return args;
    }

    // The Step after creation lets the door enter its initial state, so callers get a door already
    // at rest. Tests that build several doors pass a new name for each one, while the checkpoint
    // test reuses the default name so that the second door finds the first one's save.
    GOGameObj* MakeDoor(const TriggerArgs& args, bool physic = false, uint32_t name = kTriggerName)
    {
        GOGameObj* door = MakeObject("Door", args, physic, name);
        Step(door);
        return door;
    }

    // Runs an action and the transitions it asks for.
    void Do(GOGameObj* door, uint32_t action)
    {
        Act(door, action);
        Step(door);
    }
    // Reports the end of the given animation and runs the transitions that follow. One call may
    // cross several states: a pending open takes a closing door through closed and on into
    // opening.
    void End(GOGameObj* door, uint32_t anim)
    {
        EndAnim(door, anim);
        Step(door);
    }
    static Door* DoorOf(GOGameObj* object) { return As<Door>(object); }
};

// The initial state fires just the list of its branch, kOnOpen or kOnClose. The lists for a
// finished movement, kOpened and kClosed, stay quiet because nothing moved, and so does kLocked
// for a door that starts locked. The last case passes 7 and expects the same result as
// INITIAL_CLOSED.
TEST_F(DoorTest, ResetEntersTheInitialStateSilently)
{
    struct Case {
        uint32_t initial;
        uint32_t state;
        bool locked;
        std::vector<uint32_t> fired;
    };
    const Case cases[] = {{Door::INITIAL_OPEN, Door::STATE_OPENED, false, {kOnOpen}},
                          {Door::INITIAL_CLOSED, Door::STATE_CLOSED, false, {kOnClose}},
                          {Door::INITIAL_LOCKED, Door::STATE_CLOSED, true, {kOnClose}},
                          {7, Door::STATE_CLOSED, false, {kOnClose}}};
    uint32_t name = kTriggerName;
    // The recorded plays are cleared for each case, so the size check below counts the plays of
    // one door. Each door also gets its own name.
    for (const Case& c : cases) {
        mPlays.clear();
        GOGameObj* door = MakeDoor(Args(c.initial), false, name++);
        EXPECT_EQ(CurrentState(door), c.state) << c.initial;
        EXPECT_EQ(DoorOf(door)->IsLocked(), c.locked) << c.initial;
        EXPECT_EQ(Fired(), c.fired) << c.initial;
        // The end pose is held: the animation replayed at its end, no report.
        ASSERT_EQ(mPlays.size(), 1u) << c.initial;
        // Flags of 0 mean that no end report is asked for, unlike a real movement, which carries
        // kNotifyEnd. Starting at the full duration, 1.5 for open or 2.5 for closed, shows the
        // last pose at once.
        const bool open = c.state == Door::STATE_OPENED;
        EXPECT_EQ(mPlays[0].anim, open ? kOpenAnim : kCloseAnim);
        EXPECT_EQ(mPlays[0].flags, 0u);
        EXPECT_FLOAT_EQ(mPlays[0].start, open ? kOpenDuration : kCloseDuration);
    }
}

// Runs each script on a fresh door and compares the state and the fired lists after every step, so
// an action that must be ignored is written as an unchanged state with an empty list.
TEST_F(DoorTest, ActionScriptsGiveTheirStatesAndLists)
{
    // Inside this test the local type hides the fixture's Step method. Do and End still reach the
    // method because they are members of the fixture.
    struct Step {
        uint32_t action; // 0: the playing animation ends
        uint32_t state;
        std::vector<uint32_t> fired;
    };
    struct Script {
        const char* name;
        uint32_t initial;
        std::vector<Step> steps;
    };
    // Marks a step that ends the playing animation instead of sending an action. It relies on no
    // door action having the value 0.
    const uint32_t end = 0;
    // In the first script the open refused by the lock leaves no request behind: the unlock that
    // follows fires kUnlocked and the door stays closed. Locking an opening or opened door is
    // ignored, while locking a closing one is accepted and fires kLocked at once. When a request
    // is pending, a single end step yields the lists of both movements, such as kClosed, kOnOpen,
    // kOpening.
    const Script scripts[] = {
        {"open while locked, lock while open",
         Door::INITIAL_LOCKED,
         {{Door::kActionOpen, Door::STATE_CLOSED, {}},
          {Door::kActionUnlock, Door::STATE_CLOSED, {kUnlocked}},
          {Door::kActionOpen, Door::STATE_OPENING, {kOnOpen, kOpening}},
          {Door::kActionLock, Door::STATE_OPENING, {}},
          {end, Door::STATE_OPENED, {kOpened}},
          {Door::kActionLock, Door::STATE_OPENED, {}}}},
        {"close while locked stays closed, lock again does nothing",
         Door::INITIAL_LOCKED,
         {{Door::kActionClose, Door::STATE_CLOSED, {}}, {Door::kActionLock, Door::STATE_CLOSED, {}}}},
        {"open during closing finishes closing, then opens",
         Door::INITIAL_OPEN,
         {{Door::kActionClose, Door::STATE_CLOSING, {kOnClose, kClosing}},
          {Door::kActionOpen, Door::STATE_CLOSING, {}},
          {end, Door::STATE_OPENING, {kClosed, kOnOpen, kOpening}},
          {end, Door::STATE_OPENED, {kOpened}}}},
        {"close during opening finishes opening, then closes",
         Door::INITIAL_CLOSED,
         {{Door::kActionOpen, Door::STATE_OPENING, {kOnOpen, kOpening}},
          {Door::kActionClose, Door::STATE_OPENING, {}},
          {end, Door::STATE_CLOSING, {kOpened, kOnClose, kClosing}}}},
        {"a later request replaces the pending one",
         Door::INITIAL_OPEN,
         {{Door::kActionClose, Door::STATE_CLOSING, {kOnClose, kClosing}},
          {Door::kActionOpen, Door::STATE_CLOSING, {}},
          {Door::kActionClose, Door::STATE_CLOSING, {}},
          {end, Door::STATE_CLOSED, {kClosed}}}},
        // Open requested while closing, then locked: the locked door stays
        // closed and the request is dropped.
        {"pending open into a door locked while closing",
         Door::INITIAL_OPEN,
         {{Door::kActionClose, Door::STATE_CLOSING, {kOnClose, kClosing}},
          {Door::kActionOpen, Door::STATE_CLOSING, {}},
          {Door::kActionLock, Door::STATE_CLOSING, {kLocked}},
          {end, Door::STATE_CLOSED, {kClosed}},
          {Door::kActionOpen, Door::STATE_CLOSED, {}}}},
    };
    uint32_t name = kTriggerName;
    for (const Script& script : scripts) {
        GOGameObj* door = MakeDoor(Args(script.initial), false, name++);
        // Throws away what entering the initial state fired, so the first step is compared with
        // its own lists alone.
        Fired();
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const Step& step = script.steps[i];
            // mPlaying supplies the animation to end, so a script need not say whether the door is
            // opening or closing.
            if (step.action == end)
                End(door, mPlaying);
            else
                Do(door, step.action);
            EXPECT_EQ(CurrentState(door), step.state) << script.name << " step " << i;
            EXPECT_EQ(Fired(), step.fired) << script.name << " step " << i;
        }
    }
}

TEST_F(DoorTest, MovementsPlayTheirAnimationWithAnEndReport)
{
    GOGameObj* door = MakeDoor(Args(Door::INITIAL_CLOSED));
    // Drops the play that holds the closed pose, leaving the opening movement as the sole entry to
    // check.
    mPlays.clear();
    Do(door, Door::kActionOpen);
    ASSERT_EQ(mPlays.size(), 1u);
    EXPECT_EQ(mPlays[0].anim, kOpenAnim);
    EXPECT_EQ(mPlays[0].flags, AnimCueParams::kNotifyEnd);
    EXPECT_FLOAT_EQ(mPlays[0].start, 0.0f);
    // The end of an animation the door does not know changes nothing.
    End(door, 0x777);
    // The door still waits for kOpenAnim, so a report for 0x777 must not complete the movement.
    EXPECT_EQ(CurrentState(door), Door::STATE_OPENING);
}

// Without its animations a door would wait for an end that never comes.
TEST_F(DoorTest, MissingAnimationsMoveAtOnce)
{
    GOGameObj* door = MakeDoor(Args(Door::INITIAL_CLOSED, false));
    Fired();
    Do(door, Door::kActionOpen);
    EXPECT_EQ(CurrentState(door), Door::STATE_OPENED);
    // One Do covers the whole movement: the door enters opening, finds nothing to wait for and
    // goes on to opened in the same Step. The lists still fire in the order of a normal movement.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnOpen, kOpening, kOpened}));
    Do(door, Door::kActionClose);
    EXPECT_EQ(CurrentState(door), Door::STATE_CLOSED);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kOnClose, kClosing, kClosed}));
    // No play has been recorded since the door was built, so the held poses are skipped too when
    // the animations are missing.
    EXPECT_TRUE(mPlays.empty());
}

// The record says locked and closed, while the save is taken from an unlocked, opened door. An
// opened door after the reload can therefore not come from the record.
TEST_F(DoorTest, SavedOpenComesBackOpenedFiringOnlyOnOpen)
{
    GOGameObj* door = MakeDoor(Args(Door::INITIAL_LOCKED));
    Do(door, Door::kActionUnlock);
    Do(door, Door::kActionOpen);
    End(door, kOpenAnim);
    EXPECT_NE(Send(door, TriggerHelper::kMsgCheckpointReached, nullptr), 0u);
    // The saved state makes a full round trip: it is committed to the block, the memory is
    // cleared, and the block is loaded back. The commit has to come before the clear, or there
    // would be nothing left to load. The request holds just a pointer, so the block must stay
    // alive through all three messages.
    PersistanceSaveData block;
    PersistanceManager::CommittedBlock_MsgData request{&block};
    GOGameObj* persistence = Game("PersistanceManager");
    Send(persistence, PersistanceManager::kMsgCommitMemory, &request);
    Send(persistence, PersistanceManager::kMsgClearMemory, nullptr);
    Send(persistence, PersistanceManager::kMsgLoadCommittedMemory, &request);

    Fired();
    // Uses the same name as the saved door. The door comes back in its final state without
    // replaying how it got there: kUnlocked, kOpening and kOpened do not fire again.
    GOGameObj* reloaded = MakeDoor(Args(Door::INITIAL_LOCKED));
    EXPECT_EQ(CurrentState(reloaded), Door::STATE_OPENED);
    EXPECT_FALSE(DoorOf(reloaded)->IsLocked());
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kOnOpen});

    // The reset action of an inactive door ignores the save.
    GLAPIGameObj::Activate(reloaded->GetHandle(), nullptr, TriggerHelper::kDeactivate);
    // The door goes back to what its record asks for, closed and locked, although the save still
    // says open. The same action also turns the inactive door on again.
    Do(reloaded, Door::kActionReset);
    EXPECT_TRUE(IsOn(reloaded));
    EXPECT_EQ(CurrentState(reloaded), Door::STATE_CLOSED);
    EXPECT_TRUE(DoorOf(reloaded)->IsLocked());
}

// Each primitive entry carries a list of bit numbers that become its collision flags. The sets are
// swapped when the branch changes, which is already the case when the opening starts.
TEST_F(DoorTest, ObjectCollisionSetsFollowTheBranch)
{
    Primitives(2);
    TriggerArgs args = Args(Door::INITIAL_CLOSED);
    const uint32_t elementBytes = 20;
    // In the close set only element 0 gets bits, and in the open set only element 1, so each
    // branch tests a filled list beside an empty one. Bits 1 and 4 give 2 + 16 = 0x12, and 40 lies
    // outside a 32-bit mask.
    args.Records(Door::kCloseObjCollisionsOffset, {{elementBytes, {{Door::kObjColPrimOffset, kPrimA}}, {}},
                                                   {elementBytes, {{Door::kObjColPrimOffset, kPrimB}}, {}}})
        .ElementValues(Door::kCloseObjCollisionsOffset, 0, Door::kObjColBitsOffset, {1, 4, 40})
        .Records(Door::kOpenObjCollisionsOffset, {{elementBytes, {{Door::kObjColPrimOffset, kPrimA}}, {}},
                                                  {elementBytes, {{Door::kObjColPrimOffset, kPrimB}}, {}}})
        .ElementValues(Door::kOpenObjCollisionsOffset, 1, Door::kObjColBitsOffset, {0, 3});
    GOGameObj* door = MakeDoor(args, true);
    // Closed: bits {1, 4} (40 adds nothing) on A, the empty list's 6 on B.
    EXPECT_EQ(mPrimObjFlags, (std::vector<uint32_t>{0x12, 6}));
    EXPECT_FLOAT_EQ(mfMass, 0.0f);
    EXPECT_NE(muiBodyFlags & Door::kPhysicFlagStatic, 0u);

    // Open: A's empty list gives 6; B's list starting with 0 ends the whole
    // operation, after the flags were cleared.
    Do(door, Door::kActionOpen);
    // B held 6 while the door was closed, so its 0 proves the clearing. Without it, an operation
    // cut short by the leading 0 would leave the closed branch's flags in place.
    EXPECT_EQ(mPrimObjFlags, (std::vector<uint32_t>{6, 0}));
}

// The closed door applies two environment sets at once, the Close set of the branch and the Closed
// set of the state. They write to different materials so that each result can be read separately.
TEST_F(DoorTest, EnvironmentSetsUseTheirDefaultsAndBits)
{
    TriggerArgs args = Args(Door::INITIAL_CLOSED);
    const uint32_t elementBytes = 24;
    // The two names resolve to two neighbouring indices, 7 and 8, which are the slots read back
    // from mMaterialFlags.
    mEnvMaterials[kMaterialName] = kMaterial;
    mEnvMaterials[kMaterialName + 1] = kMaterial + 1;
    // The Close element has no bit list and so takes the default flags. In the Closed set bits 0
    // and 5 give 1 + 32 = 0x21. A leading 0 is an ordinary bit here, whereas in the object
    // collision lists it ends the operation.
    args.Records(Door::kCloseEnvCollisionsOffset,
                 {{elementBytes,
                   {{Door::kEnvColEnvironmentOffset, kEnvName}, {Door::kEnvColMaterialOffset, kMaterialName}},
                   {}}})
        .Records(Door::kClosedEnvCollisionsOffset,
                 {{elementBytes,
                   {{Door::kEnvColEnvironmentOffset, kEnvName}, {Door::kEnvColMaterialOffset, kMaterialName + 1}},
                   {}},
                  {elementBytes, {{Door::kEnvColEnvironmentOffset, 0xFFFFFFFF}}, {}},
                  {elementBytes,
                   {{Door::kEnvColEnvironmentOffset, kEnvName}, {Door::kEnvColMaterialOffset, kMaterialName}},
                   {}}})
        .ElementValues(Door::kClosedEnvCollisionsOffset, 0, Door::kEnvColBitsOffset, {0, 5, 33});
    // The door is built without a body, so the environment sets do not depend on one.
    GOGameObj* door = MakeDoor(args);
    // In Close: the default 0x80003; in Closed: bits {0, 5} (33 adds
    // nothing); the element after the -1 environment is never read.
    EXPECT_EQ(mMaterialFlags[kMaterial], Door::kCloseEnvFlags);
    EXPECT_EQ(mMaterialFlags[kMaterial + 1], 0x21u);
    Do(door, Door::kActionOpen);
    // Both materials are cleared as soon as the opening starts. No animation end has been reported
    // at this point.
    EXPECT_EQ(mMaterialFlags[kMaterial], 0u);
    EXPECT_EQ(mMaterialFlags[kMaterial + 1], 0u);
}

TEST_F(DoorTest, ClosedDoorIsInThePrimitiveCache)
{
    Primitives(1);
    TriggerArgs args = Args(Door::INITIAL_CLOSED);
    // The record asks for the cache, and the same record is used again for the door without a
    // body, so the body is what makes the difference between the two.
    args.U32(Door::kUsePrimCacheOffset, 1);
    GOGameObj* door = MakeDoor(args, true);
    EXPECT_TRUE(DoorOf(door)->UsesPrimCache());
    EXPECT_TRUE(DoorOf(door)->IsInPrimCache());
    // The door leaves the cache when it starts to move, not when it is fully open.
    Do(door, Door::kActionOpen);
    EXPECT_FALSE(DoorOf(door)->IsInPrimCache());
    // The message carries a pointer to a byte, nonzero to enter the cache and zero to leave it. It
    // works while the door is still opening, so it overrides what the state chose.
    uint8_t on = 1;
    Send(door, Door::kMsgPrimCache, &on);
    EXPECT_TRUE(DoorOf(door)->IsInPrimCache());
    on = 0;
    Send(door, Door::kMsgPrimCache, &on);
    EXPECT_FALSE(DoorOf(door)->IsInPrimCache());

    // Without a body the door never uses the cache.
    GOGameObj* plain = MakeDoor(args, false, kTriggerName + 1);
    EXPECT_FALSE(DoorOf(plain)->UsesPrimCache());
    // Asking through the message does not help either: a door that does not use the cache stays
    // out of it.
    on = 1;
    Send(plain, Door::kMsgPrimCache, &on);
    EXPECT_FALSE(DoorOf(plain)->IsInPrimCache());
}

// The lights of the current branch are switched on and those of the other branch off, both on
// entering the initial state and when a movement starts.
TEST_F(DoorTest, LightsOfTheBranchAreOn)
{
    std::vector<GOGameObj*> lights;
    for (uint32_t name : {kOpenLight, kClosedLight}) {
        // The lights are registered and named before the door is built, because its record refers
        // to them by name. Both start with the active flags set, so the open light found off below
        // was switched off by the door.
        auto* light = new GOGameObj(0, GAMEOBJ_LIGHT);
        light->GetHandle();
        light->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(light);
        Name(light, name, "light");
        lights.push_back(light);
    }
    TriggerArgs args = Args(Door::INITIAL_CLOSED);
    args.Values(Door::kOpenLightsOffset, {kOpenLight}).Values(Door::kClosedLightsOffset, {kClosedLight});
    GOGameObj* door = MakeDoor(args);
    EXPECT_FALSE(IsOn(lights[0]));
    EXPECT_TRUE(IsOn(lights[1]));
    Do(door, Door::kActionOpen);
    EXPECT_TRUE(IsOn(lights[0]));
    EXPECT_FALSE(IsOn(lights[1]));
}

} // namespace

} // namespace DoorTest_cpp
