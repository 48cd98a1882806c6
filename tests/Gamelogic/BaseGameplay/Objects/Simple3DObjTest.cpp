// The plain placed object: when it resets (at once, after its respawn
// timer, on the hero entering its zone, on a level respawn), what a reset
// does (placement, sound, effects, body), the sound timer, the fade, the
// queries and the sleep notice; then the animated object's sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Objects/Simple3DObj.h"
#include "Gamelogic/BaseGameplay/Objects/Simple3DObjAnimated.h"
#include "PlacedObjFixture.h"

namespace Simple3DObjTest_cpp {

namespace {

using S3D = Simple3DObj;
using S3DA = Simple3DObjAnimated;

constexpr uint32_t kSoundName = 0x50D;
constexpr uint32_t kZoneName = 0x20E;
constexpr uint32_t kAnimZoneName = 0x20F;
constexpr uint32_t kEmitterName = 0xE70;
constexpr uint32_t kBoneName = 0xB0E;
// The bone index that kBoneName resolves to through mBones; effects are expected to start on the
// index, not on the name.
constexpr uint32_t kBone = 6;
constexpr uint32_t kIntro = 0x1A1, kLoop = 0x1A2, kOutro = 0x1A3;
constexpr uint32_t kRecordBytes = 156;
// The animated record is 28 bytes longer than the plain one, as much as the seven four-byte
// animation values that the tests write.
constexpr uint32_t kAnimatedRecordBytes = 184;

class Simple3DObjTest : public PlacedObjFixture {
protected:
    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        Resource(CM_RESOURCE_AUDIO_EVENT, kSoundName);
        for (uint32_t anim : {kIntro, kLoop, kOutro})
            Resource(CM_RESOURCE_ANIMATION_CUE, anim);
        mBones[kBoneName] = kBone;
        // This recorder stands for the zone an object is given: the tests expect GetRespawnZone
        // and GetAnimZone to return its handle, while the two shapes below are what the records
        // name.
        mpZone = Recorder("zone", 0x2E0);
        mhCopy = mpZone->GetHandle();
        Logic(mpZone)->mOnMessage = [this](TestLogic&, uint32_t id, void*) {
            mZoneMessages.push_back(id);
            return 1u;
        };
        // The zone manager handle is static, so it is saved here and put back in TearDown; in
        // between, the fixture's target object takes the manager's place.
        mSavedZoneManager = ZoneManager::smhZoneManager;
        ZoneManager::smhZoneManager = mpTarget->GetHandle();
        mpShape = Shape(kZoneName);
        mpAnimShape = Shape(kAnimZoneName);
    }

    void TearDown() override
    {
        ZoneManager::smhZoneManager = mSavedZoneManager;
        PlacedObjFixture::TearDown();
    }

    GOGameObj* Shape(uint32_t name)
    {
        auto* shape = new GOGameObj(0, GAMEOBJ_ZONE);
        // The result is not used; the call is made for its effect on the object before it is
        // registered.
        shape->GetHandle();
        shape->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(shape);
        Name(shape, name, "shape");
        return shape;
    }

    // Minimum and maximum delay are the same, so the drawn delay is exactly delayMin. The name
    // 0xFFFFFFFF means no respawn zone. A sound is always named because the tests count resets by
    // the sounds played: one reset, one sound.
    static TriggerArgs Args(float delayMin, uint32_t bytes = kRecordBytes)
    {
        TriggerArgs args(bytes);
        args.F32(S3D::kRespawnDelayMinOffset, delayMin)
            .F32(S3D::kRespawnDelayMaxOffset, delayMin)
            .U32(S3D::kRespawnZoneNameOffset, 0xFFFFFFFF)
            .U32(S3D::kSoundNameOffset, kSoundName);
        return args;
    }

    static BUVector3 Position(GOGameObj* object)
    {
        BUVector3 up, at, pos;
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, &up, &at, &pos);
        return pos;
    }
    static void Move(GOGameObj* object, float x)
    {
        // The axes describe an unrotated object, so a move changes nothing but x.
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), pos(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &pos);
    }

    // Reports the hero's entry into the zone object.
    void EnterZone(GOGameObj* object, GameObjHandle zone)
    {
        // The report carries the zone's handle, which the object compares with the zone it waits
        // for. The step afterwards gives the object a frame in which to act on it.
        ZoneManager::ZoneReport_MsgData report{0, zone};
        Send(object, S3D::kMsgZoneEntered, &report);
        Step(object);
    }

    GOGameObj* mpZone = nullptr;
    GOGameObj* mpShape = nullptr;
    GOGameObj* mpAnimShape = nullptr;
    std::vector<uint32_t> mZoneMessages;
    GameObjHandle mSavedZoneManager = kNoGameObjHandle;
};

// The respawn timer's expiry resets the object: before, it only restarted
// the same timer and a delayed reset never happened.
TEST_F(Simple3DObjTest, ResetsAtOnceOrWhenItsRespawnTimerRunsOut)
{
    struct Case {
        float delayMin;
        bool atOnce;
    };
    // The cases sit on both sides of the limit: a delay of 0.001 still resets at once, while
    // 0.0011 already starts the timer.
    const Case cases[] = {{0.001f, true}, {0.0f, true}, {0.0011f, false}, {2.0f, false}};
    uint32_t name = kTriggerName;
    for (const Case& c : cases) {
        mSounds.clear();
        // Each object gets a name of its own, so the cases do not get in each other's way.
        GOGameObj* object = MakeObject("Simple3DObj", Args(c.delayMin), false, name++);
        Step(object);
        EXPECT_EQ(mSounds.size(), c.atOnce ? 1u : 0u) << c.delayMin;
        // The timer exists exactly when the reset was put off; the object is active in both cases.
        EXPECT_EQ(As<S3D>(object)->GetRespawnTimer() != S3D::kNoTimer, !c.atOnce) << c.delayMin;
        EXPECT_EQ(CurrentState(object), S3D::STATE_ACTIVE);
        if (c.atOnce)
            continue;
        // The object is moved away first, so finding it back at x 0 proves that the reset placed
        // it again and did not merely play the sound.
        Move(object, 5.0f);
        // The reply ends the timer, since one expiry is all a respawn needs.
        EXPECT_EQ(FireTimer(object, S3D::kRespawnTimerId), GOTimer::kReplyStop) << c.delayMin;
        Step(object);
        EXPECT_EQ(mSounds.size(), 1u) << c.delayMin;
        EXPECT_FLOAT_EQ(Position(object).x, 0.0f) << c.delayMin;
    }
}

TEST_F(Simple3DObjTest, RespawnZoneDefersTheResetUntilTheHeroEnters)
{
    GOGameObj* hero = Recorder("hero", 0x4E0);
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    // A delay of 0 would reset the object at once, as the test above shows. Naming a zone takes
    // precedence over that.
    TriggerArgs args = Args(0.0f);
    args.U32(S3D::kRespawnZoneNameOffset, kZoneName);
    GOGameObj* object = MakeObject("Simple3DObj", args, false);
    Step(object);
    // Five seconds pass to show that time alone does not bring the reset on.
    for (int i = 0; i < 5; ++i)
        Step(object, 1.0f);
    EXPECT_TRUE(mSounds.empty());
    EXPECT_EQ(As<S3D>(object)->GetRespawnZone(), mpZone->GetHandle());
    // The zone is activated before the object asks to be told about it.
    EXPECT_EQ(mZoneMessages, (std::vector<uint32_t>{ZoneManager::kMsgActivate, ZoneManager::kMsgSetListener}));
    // Another zone's report changes nothing.
    EnterZone(object, 0x12345);
    EXPECT_TRUE(mSounds.empty());
    // Clearing the list leaves just the messages of letting go to be compared further down.
    mZoneMessages.clear();
    EnterZone(object, mpZone->GetHandle());
    EXPECT_EQ(mSounds.size(), 1u);
    // The zone is let go after the reset.
    EXPECT_EQ(mZoneMessages, (std::vector<uint32_t>{ZoneManager::kMsgRemoveListener, ZoneManager::kMsgRemoveZone}));
    EXPECT_EQ(As<S3D>(object)->GetRespawnZone(), kNoGameObjHandle);
}

// Each expiry of the sound timer stops the sound, plays it anew and re-arms.
TEST_F(Simple3DObjTest, SoundTimerPlaysTheSoundAtEveryExpiry)
{
    TriggerArgs args = Args(0.0f);
    // With this flag set the sound belongs to the timer, and the reset itself stays silent, which
    // is why no sound is expected after the first step. The bounds differ here, but the test fires
    // the timer by hand, so the drawn delay does not matter.
    args.U32(S3D::kSoundOnTimerOffset, 1).F32(S3D::kSoundDelayMinOffset, 1.0f).F32(S3D::kSoundDelayMaxOffset, 3.0f);
    GOGameObj* object = MakeObject("Simple3DObj", args, false);
    Step(object);
    EXPECT_TRUE(mSounds.empty());
    EXPECT_NE(As<S3D>(object)->GetSoundTimer(), S3D::kNoTimer);
    for (size_t expiry = 1; expiry <= 3; ++expiry) {
        EXPECT_EQ(FireTimer(object, S3D::kSoundTimerId), 0u);
        Step(object);
        EXPECT_EQ(mSounds.size(), expiry);
        // At the first expiry there is no earlier sound to stop, so the stops trail the plays by
        // one: after three expiries there are three plays and two stops.
        EXPECT_EQ(mStopped.size(), expiry - 1);
    }
    EXPECT_EQ(As<S3D>(object)->GetSound(), 0x503u);
}

TEST_F(Simple3DObjTest, ResetStartsAtMostFiveEffects)
{
    const GameObjHandle emitter = EffectCopies::Template(0x99, GAMEOBJ_EMITTER);
    // The counts lie on both sides of kMaxEffects. A longer list is not cut down to the limit:
    // with six entries no effect starts at all.
    for (unsigned count : {2u, 6u}) {
        mFx.mStarts.clear();
        // All entries are alike, so every recorded start can be checked against the same emitter
        // and bone.
        std::vector<SubRecordLayout> entries(
            count, SubRecordLayout{20, {{S3D::kEffectEmitterOffset, 0x99}, {S3D::kEffectBoneOffset, kBoneName}}, {}});
        TriggerArgs args = Args(0.0f);
        args.Records(S3D::kEffectsOffset, entries);
        GOGameObj* object = MakeObject("Simple3DObj", args, false, kTriggerName + count);
        // No step is needed before this check, because with a delay of 0 the reset happens while
        // the object is being made.
        EXPECT_EQ(mFx.mStarts.size(), count <= S3D::kMaxEffects ? count : 0u);
        for (const auto& start : mFx.mStarts) {
            EXPECT_EQ(start.muiEffect, emitter);
            EXPECT_EQ(start.muiObject, object->GetHandle());
            EXPECT_EQ(start.muiBone, kBone);
            EXPECT_EQ(start.mucFirst, 1);
        }
    }
}

TEST_F(Simple3DObjTest, ResetRigidBodyPhysicAppliesTheRecord)
{
    Primitives(3);
    TriggerArgs args = Args(0.0f);
    // Every physics value is different, so two values swapped on their way to the body would fail
    // a check. Gravity is set at 4 bytes into its vector, which is y.
    args.U32(S3D::kResetPhysicsOffset, 1)
        .U32(S3D::kHasMassOffset, 1)
        .F32(S3D::kMassOffset, 12.0f)
        .U32(S3D::kCollideWithAllOffset, 1)
        .F32(S3D::kGravityOffset + 4, -3.0f)
        .F32(S3D::kPhysicParamAOffset, 0.5f)
        .F32(S3D::kPhysicParamBOffset, 0.25f)
        .F32(S3D::kPhysicParamCOffset, 0.125f)
        .F32(S3D::kPhysicParamDOffset, 4.0f)
        .F32(S3D::kPhysicParamEOffset, 0.3f)
        .F32(S3D::kPhysicParamFOffset, 0.2f)
        .Values(S3D::kPrimitivesOffset, {0x9002});
    MakeObject("Simple3DObj", args, true);
    EXPECT_FLOAT_EQ(mfMass, 12.0f);
    // Of the three primitives just the last receives flags from the record's single entry; the
    // other two have to stay at 0.
    EXPECT_EQ(mPrimObjFlags, (std::vector<uint32_t>{0, 0, 0x12}));
    EXPECT_EQ(mPrimFlags, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_FLOAT_EQ(mParams.gravity.y, -3.0f);
    // These checks fix what the lettered offsets mean: A is friction, B angular damping, C
    // restitution, D the time to sleep, and E and F the linear and angular sleep speeds.
    EXPECT_FLOAT_EQ(mParams.friction, 0.5f);
    EXPECT_FLOAT_EQ(mParams.angularDamping, 0.25f);
    EXPECT_FLOAT_EQ(mParams.restitution, 0.125f);
    EXPECT_FLOAT_EQ(mParams.timeToSleep, 4.0f);
    EXPECT_FLOAT_EQ(mParams.linearSleepSpeed, 0.3f);
    EXPECT_FLOAT_EQ(mParams.angularSleepSpeed, 0.2f);
    EXPECT_EQ(mActivationStates, std::vector<unsigned>{3});
}

TEST_F(Simple3DObjTest, FadeEndsInactiveWhenAsked)
{
    TriggerArgs args = Args(0.0f);
    args.F32(S3D::kFadeTimeOffset, 1.0f);
    GOGameObj* object = MakeObject("Simple3DObj", args, false);
    Step(object);
    // The last member is mucDeactivate, which makes the object end inactive instead of active.
    S3D::Fade_MsgData fade{{7, 8, 9}, 0.0f, 1};
    Send(object, S3D::kMsgFade, &fade);
    Step(object);
    EXPECT_EQ(CurrentState(object), S3D::STATE_FADE);
    // Index 2 is the third of the three values sent, which shows that they arrive in order.
    EXPECT_EQ(As<S3D>(object)->GetFadeValue(2), 9u);
    // Six steps of 0.25 make 1.5 seconds, more than the fade time of 1. The bound keeps a fade
    // that never ends from hanging the test; the state check below then fails instead.
    for (int i = 0; i < 6 && CurrentState(object) == S3D::STATE_FADE; ++i)
        Step(object, 0.25f);
    EXPECT_EQ(CurrentState(object), S3D::STATE_INACTIVE);
    EXPECT_FALSE(IsOn(object));
    // A fade without the deactivate bit comes back active, and on.
    fade.mucDeactivate = 0;
    Send(object, S3D::kMsgFade, &fade);
    // The object is switched on by the message itself, before any step, since it could not be seen
    // fading while off.
    EXPECT_TRUE(IsOn(object));
    // Eight steps make 2 seconds, enough for the fade to finish and the state to change.
    for (int i = 0; i < 8; ++i)
        Step(object, 0.25f);
    EXPECT_EQ(CurrentState(object), S3D::STATE_ACTIVE);
}

TEST_F(Simple3DObjTest, AnswersItsQueriesAndTellsTheLinkedObject)
{
    TriggerArgs args = Args(0.0f);
    // The mass is in the record but the flag that applies it is not set, so the body gets it
    // later, through kMsgSetHasMass.
    args.U32(S3D::kQueryValueOffset, 0x77).U32(S3D::kQueryFlagOffset, 1).F32(S3D::kMassOffset, 9.0f);
    GOGameObj* object = MakeObject("Simple3DObj", args, false);
    uint32_t value = 0;
    // The answer is written through the pointer sent with the message, so the variable starts with
    // a different value.
    Send(object, S3D::kMsgQueryValue, &value);
    EXPECT_EQ(value, 0x77u);
    bool flag = false;
    Send(object, S3D::kMsgQueryFlag, &flag);
    EXPECT_TRUE(flag);
    bool hasMass = true;
    Send(object, S3D::kMsgSetHasMass, &hasMass);
    // Turning the mass on uses the 9 from the record, and turning it off sets 0. The record's
    // value is kept, not lost.
    EXPECT_FLOAT_EQ(mfMass, 9.0f);
    hasMass = false;
    Send(object, S3D::kMsgSetHasMass, &hasMass);
    EXPECT_FLOAT_EQ(mfMass, 0.0f);

    size_t notices = 0;
    Logic(mpTarget)->mOnMessage = [&notices](TestLogic&, uint32_t id, void*) {
        // The comparison adds 1 for the sleep notice and 0 for other messages, so unrelated
        // traffic to the target is not counted.
        notices += id == S3D::kMsgLinkedAsleep;
        return 1u;
    };
    GameObjHandle linked = mpTarget->GetHandle();
    Send(object, S3D::kMsgSetLinkedObject, &linked);
    // The sleep timer is fired by hand. Its expiry both tells the linked object and changes the
    // body's activation state.
    FireTimer(object, S3D::kSleepTimerId);
    EXPECT_EQ(notices, 1u);
    EXPECT_EQ(mActivationStates, std::vector<unsigned>{4});
}

TEST_F(Simple3DObjTest, LevelRespawnKillsUnnamedCopiesOrRespawns)
{
    TriggerArgs kill = Args(0.0f);
    // Both objects use the same record, so the name alone decides: the named one survives and the
    // unnamed copy is killed.
    kill.U32(S3D::kKillCopiesOnLevelRespawnOffset, 1);
    GOGameObj* named = MakeObject("Simple3DObj", kill, false, kTriggerName);
    GOGameObj* copy = MakeObject("Simple3DObj", kill, false, 0xFFFFFFFF);
    // Send addresses the object directly, so its membership of the level respawn group has to be
    // checked separately.
    EXPECT_NE(Groups(copy) & S3D::kGroupLevelRespawn, 0u);
    Send(named, S3D::kMsgLevelRespawn, nullptr);
    Send(copy, S3D::kMsgLevelRespawn, nullptr);
    EXPECT_FALSE(Killed(named));
    EXPECT_TRUE(Killed(copy));

    TriggerArgs respawn = Args(0.0f);
    respawn.U32(S3D::kRespawnOnLevelRespawnOffset, 1);
    GOGameObj* object = MakeObject("Simple3DObj", respawn, false, kTriggerName + 1);
    Step(object);
    // The reset at creation has already played the sound once. Clearing the list makes the single
    // sound below belong to the respawn.
    mSounds.clear();
    Send(object, S3D::kMsgLevelRespawn, nullptr);
    Step(object);
    EXPECT_EQ(mSounds.size(), 1u);
}

// Adds the animated record and a way to follow its animations to the plain object's fixture. The
// shapes, the zone recorder and EnterZone are used as they are.
class Simple3DObjAnimatedTest : public Simple3DObjTest {
protected:
    static TriggerArgs Anims(uint32_t intro, uint32_t loop, uint32_t outro, uint32_t holdMode)
    {
        // A delay of 0 makes the object reset at once, so its first animation starts during
        // creation. Sound and animation zone are switched off by the name 0xFFFFFFFF; a test that
        // needs the zone overwrites it.
        TriggerArgs args = Args(0.0f, kAnimatedRecordBytes);
        args.U32(S3D::kSoundNameOffset, 0xFFFFFFFF)
            .U32(S3DA::kIntroAnimNameOffset, intro)
            .U32(S3DA::kLoopAnimNameOffset, loop)
            .U32(S3DA::kOutroAnimNameOffset, outro)
            .F32(S3DA::kAnimSpeedOffset, 1.5f)
            .U32(S3DA::kAnimZoneNameOffset, 0xFFFFFFFF)
            .U32(S3DA::kHoldModeOffset, holdMode);
        return args;
    }

    // The animations played, following each end's reply.
    std::vector<std::pair<ResourceHandle, uint32_t>> Sequence(GOGameObj* object, int ends)
    {
        // The list begins with what has been played so far and must not be empty, because the loop
        // takes the animation that ends from its last entry.
        std::vector<std::pair<ResourceHandle, uint32_t>> played;
        for (const Play& play : mPlays)
            played.push_back({play.anim, play.flags});
        for (int i = 0; i < ends; ++i) {
            const AnimCueEnd_MsgData end = EndAnim(object, played.back().first);
            // An end without a following cue stops the walk, so the result holds at most one entry
            // more than the ends asked for, and fewer if the sequence runs out.
            if (end.muiNextCue == kNoResourceHandle)
                break;
            played.push_back({end.muiNextCue, end.muiFlags});
        }
        return played;
    }
};

TEST_F(Simple3DObjAnimatedTest, SequencesFollowTheHoldMode)
{
    constexpr uint32_t kNone = 0xFFFFFFFF;
    // Flag that asks for a message when the animation ends. Without it the object is not told, so
    // an animation meant to be followed by another has to carry it.
    constexpr uint32_t kEnd = AnimCueParams::kNotifyEnd;
    struct Case {
        const char* name;
        uint32_t intro, loop, outro, holdMode;
        std::vector<std::pair<ResourceHandle, uint32_t>> played;
    };
    // Four ends after the first play give five entries per case. Cycling goes back to the start
    // after the last animation present, skipping a missing outro: intro, loop, intro, loop, intro.
    // With HOLD_LOOP the loop is played with the looping flag and no end message, and the test
    // forces its end to show that the outro comes next. A held outro has no flags and is answered
    // with itself whenever its end is reported. In the last case the loop runs once and then gives
    // way to the outro.
    const Case cases[] = {
        {"intro and loop, cycling",
         kIntro,
         kLoop,
         kNone,
         S3DA::HOLD_CYCLE,
         {{kIntro, kEnd}, {kLoop, kEnd}, {kIntro, kEnd}, {kLoop, kEnd}, {kIntro, kEnd}}},
        {"all three, cycling",
         kIntro,
         kLoop,
         kOutro,
         S3DA::HOLD_CYCLE,
         {{kIntro, kEnd}, {kLoop, kEnd}, {kOutro, kEnd}, {kIntro, kEnd}, {kLoop, kEnd}}},
        {"intro then a looping loop",
         kIntro,
         kLoop,
         kOutro,
         S3DA::HOLD_LOOP,
         {{kIntro, kEnd}, {kLoop, AnimCueParams::kLoop}, {kOutro, 0}, {kOutro, 0}, {kOutro, 0}}},
        {"only an outro, held",
         kNone,
         kNone,
         kOutro,
         S3DA::HOLD_LOOP,
         {{kOutro, 0}, {kOutro, 0}, {kOutro, 0}, {kOutro, 0}, {kOutro, 0}}},
        {"loop then the outro held",
         kNone,
         kLoop,
         kOutro,
         2,
         {{kLoop, kEnd}, {kOutro, 0}, {kOutro, 0}, {kOutro, 0}, {kOutro, 0}}},
    };
    uint32_t name = kTriggerName;
    for (const Case& c : cases) {
        mPlays.clear();
        GOGameObj* object =
            MakeObject("Simple3DObjAnimated", Anims(c.intro, c.loop, c.outro, c.holdMode), false, name++);
        // One animation has started before any step. Sequence relies on it for its first entry.
        ASSERT_EQ(mPlays.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(mfCueSpeed, 1.5f) << c.name;
        EXPECT_EQ(Sequence(object, 4), c.played) << c.name;
    }
}

TEST_F(Simple3DObjAnimatedTest, IntroAndLoopHeldStopsAfterTheLoop)
{
    GOGameObj* object = MakeObject("Simple3DObjAnimated", Anims(kIntro, kLoop, 0xFFFFFFFF, 2), false);
    // One end leads from the intro to the loop. Both ask for an end message, so the object will
    // hear when the loop is over.
    EXPECT_EQ(Sequence(object, 1), (std::vector<std::pair<ResourceHandle, uint32_t>>{{kIntro, 0x10}, {kLoop, 0x10}}));
    // No outro and a holding mode: nothing follows the loop, the cue pauses.
    const AnimCueEnd_MsgData end = EndAnim(object, kLoop);
    EXPECT_EQ(end.muiNextCue, kNoResourceHandle);
    EXPECT_TRUE(mbCuePaused);
    // The object also forgets its current animation, so that nothing is taken as still playing
    // while the cue is paused.
    EXPECT_EQ(As<S3DA>(object)->GetCurrentAnim(), kNoResourceHandle);
}

TEST_F(Simple3DObjAnimatedTest, AnimationZoneStartsTheOutro)
{
    // Left alone, HOLD_LOOP would keep the loop running; entering the zone is what moves the
    // object on to its outro.
    TriggerArgs args = Anims(kIntro, kLoop, kOutro, S3DA::HOLD_LOOP);
    args.U32(S3DA::kAnimZoneNameOffset, kAnimZoneName);
    GOGameObj* object = MakeObject("Simple3DObjAnimated", args, false);
    Step(object);
    EXPECT_EQ(As<S3DA>(object)->GetAnimZone(), mpZone->GetHandle());
    // This drops the intro started at creation, so the next entry must come from entering the
    // zone.
    mPlays.clear();
    EnterZone(object, mpZone->GetHandle());
    ASSERT_EQ(mPlays.size(), 1u);
    // The outro starts directly, although neither the intro nor the loop has ended. It carries no
    // flags because nothing follows it.
    EXPECT_EQ(mPlays[0].anim, kOutro);
    EXPECT_EQ(mPlays[0].flags, 0u);
    // The zone has done its work and is let go, so a second entry cannot start the outro again.
    EXPECT_EQ(As<S3DA>(object)->GetAnimZone(), kNoGameObjHandle);
}

TEST_F(Simple3DObjAnimatedTest, RandomStartTimeLiesInTheAnimation)
{
    // The start time is drawn from the length of the first animation, so the intro needs a known
    // duration for the bounds below.
    mDurations[kIntro] = 4.0f;
    TriggerArgs args = Anims(kIntro, kLoop, kOutro, S3DA::HOLD_CYCLE);
    args.U32(S3DA::kRandomStartTimeOffset, 1);
    // The fixed seed makes the drawn time repeatable. The strict lower bound depends on it, since
    // a start at exactly 0 could not be told from no random start at all.
    MathUtil::smRandGen.SetSeed(12345);
    MakeObject("Simple3DObjAnimated", args, false);
    EXPECT_GT(mfCueTime, 0.0f);
    EXPECT_LT(mfCueTime, 4.0f);
    EXPECT_EQ(muiTrees, 1u);
}

TEST_F(Simple3DObjAnimatedTest, WithoutAnimationsNoTreeIsBuilt)
{
    // These names are set, unlike 0xFFFFFFFF, but no such animations were registered in SetUp, so
    // every lookup fails. The object must then build no tree and play nothing.
    GOGameObj* object = MakeObject("Simple3DObjAnimated", Anims(0x1, 0x2, 0x3, S3DA::HOLD_CYCLE), false);
    EXPECT_EQ(muiTrees, 0u);
    EXPECT_TRUE(mPlays.empty());
    EXPECT_EQ(As<S3DA>(object)->GetAnimCount(), 0u);
}

} // namespace

} // namespace Simple3DObjTest_cpp
