// Physical debris and spawners: the physics move module (mass classes, the
// physics settings remap, breaks, the spawner told once, the sound check of
// a sliding body traced against a golden file), the physics object spawner
// (alive and total limits, box faces, empty lists, and a fixture spawner
// above a floor for 300 frames against a golden file) and the zone spawner
// (seeded weighted choice, the ring of effects, its end of life).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "../FXGolden.h"
#include "../FXMovingFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "Gamelogic/Common/FX/MovingObject/FXMovingObject.h"
#include "Gamelogic/Common/FX/MovingObject/FXPhysicsMoveModule.h"
#include "Gamelogic/Common/FX/Spawner/FXPhysicObjectSpawner.h"
#include "Gamelogic/Common/FX/Spawner/FXSimpleInZoneSpawner.h"

namespace FXPhysicsDebrisTest_cpp {

namespace {

// Thirty of these steps make one second, so the run of 300 frames covers ten seconds.
constexpr float kStep = 1.0f / 30.0f;
constexpr float kGravity = 9.8f;
// The mass hook reports this for every body, whatever mass its settings block holds. The impulse
// hook divides by the same number, so the two agree: an impulse of 6 becomes a speed of 3.
constexpr float kBodyMass = 2.0f;
constexpr uint32_t kDebris = 0xDEB;
constexpr uint32_t kImpactFx = 0x1F1;
constexpr uint32_t kBreakFx = 0x1F2;
constexpr uint32_t kZoneFxA = 0x1F3;
constexpr uint32_t kZoneFxB = 0x1F4;
using Physics = FXPhysicsMoveModule;
using Spawner = FXPhysicObjectSpawner;
using ZoneSpawner = FXSimpleInZoneSpawner;

void ExpectGolden(const std::string& name, const std::string& trace)
{
    fxgolden::Expect("FXDebris_" + name, trace);
}

// What the physics hooks know of one body. They only store and return these vectors and move
// nothing, so a test can dictate a velocity and the module reads back exactly that.
struct Body {
    BUVector3 velocity{0.0f, 0.0f, 0.0f};
    BUVector3 spin{0.0f, 0.0f, 0.0f};
};

} // namespace

class FXPhysicsDebrisTest : public FXMovingFixture {
protected:
    // The hooks are lambdas without captures, so they can only reach the fixture through this
    // static pointer. It has to be set before the first hook runs, and it is null between tests.
    static FXPhysicsDebrisTest*& Me()
    {
        static FXPhysicsDebrisTest* me = nullptr;
        return me;
    }

    void SetUp() override
    {
        FXMovingFixture::SetUp();
        Me() = this;
        TestLogicClasses::Add("FXMovingObject", &GLInstanciateFXMovingObject);
        TestLogicClasses::Add("FXPhysicObjectSpawner", &GLInstanciateFXPhysicObjectSpawner);
        TestLogicClasses::Add("FXSimpleInZoneSpawner", &GLInstanciateFXSimpleInZoneSpawner);
        // The current table pointers are kept before the swap, because TearDown has to put them
        // back. The tables installed below are members of the fixture and die with it.
        mSavedDebris = {gpAPIPhysic, gpAPIEngine};
        // The table is copied whole and then changed entry by entry, so a physics call that is not
        // replaced below behaves as it did before.
        mPhysic = *gpAPIPhysic;
        mPhysic.GetMass = [](GameObjHandle, GetObjParams*) { return kBodyMass; };
        // An impulse sets the velocity and does not add to it, so a second impulse on the same
        // body replaces the first. The body is keyed by its game object handle, the same key the
        // tests use when they write to mBodies.
        mPhysic.ApplyImpulse = [](GameObjHandle h, GetObjParams*, const BUVector3& impulse, unsigned int,
                                  const BUVector3*, unsigned int) {
            Me()->mBodies[GLAPIGameObj::GetGameObj(h, nullptr)].velocity = impulse * (1.0f / kBodyMass);
        };
        mPhysic.SetAngularVelocity = [](GameObjHandle h, GetObjParams*, const BUVector3& v) {
            Me()->mBodies[GLAPIGameObj::GetGameObj(h, nullptr)].spin = v;
        };
        mPhysic.GetLinearVelocity = [](GameObjHandle h, GetObjParams*, BUVector3& v) {
            v = Me()->mBodies[GLAPIGameObj::GetGameObj(h, nullptr)].velocity;
        };
        mPhysic.GetAngularVelocity = [](GameObjHandle h, GetObjParams*, BUVector3& v) {
            v = Me()->mBodies[GLAPIGameObj::GetGameObj(h, nullptr)].spin;
        };
        mPhysic.SetBodyActivationState = [](GameObjHandle, GetObjParams*, PSBody::ActivationState) {};
        // Each ray returns 1 and leaves the output record as the caller prepared it, so no hit
        // position or normal comes from here.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn&, PSRayIntersectionOut&) { return 1u; };
        gpAPIPhysic = &mPhysic;
        // The engine table may not exist yet at this point. Copying through a null pointer would
        // crash, so an empty table is filled in instead.
        if (gpAPIEngine != nullptr)
            mEngine = *gpAPIEngine;
        else
            mEngine.FillNotInit();
        // The engine's frame number moves only when a test raises muiFrame. Contacts sent without
        // raising it all fall in the same engine frame, which matters to the sound check.
        mEngine.GetFrameCount = [] { return Me()->muiFrame; };
        gpAPIEngine = &mEngine;
        // Counts what goes to the logic objects.
        mLogic.SendMessage = [](GameObjHandle h, GetObjParams* q, uint32_t id, void* data) {
            ++Me()->mSent[id];
            return Me()->mSavedLogicApi.SendMessage(h, q, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle h, GetObjParams* q, uint32_t id, const void* data, uint32_t size,
                                EngineStates_e phase) {
            ++Me()->mPosted[id];
            Me()->mPostedTo.emplace_back(GLAPIGameObj::GetGameObj(h, nullptr), id);
            Me()->mSavedLogicApi.PostMessage(h, q, id, data, size, phase);
        };
        // The hooks above forward through this copy, so it must be filled before any message goes
        // out. Forwarding through mLogic itself would call the hook again without end.
        mSavedLogicApi = *mSaved.logic;
        // Sound parameter changes become lines of text in the notes, which the golden trace
        // prints. The id is written in hex, so parameter 0x61 appears as "rtpc 61".
        mAudio.SetRTPCValue = [](GameObjHandle, GetObjParams*, uint32_t, uint32_t id, float value, float fade,
                                 ADAPICurveInterpolation curve) {
            char line[64];
            std::snprintf(line, sizeof(line), "rtpc %x %.2f fade %.0f curve %u", id, value, fade, unsigned(curve));
            Me()->Note(line);
        };
        mhImpactFx = EffectCopies::Template(kImpactFx, GAMEOBJ_EMITTER);
        EffectCopies::Template(kBreakFx, GAMEOBJ_EMITTER);
    }

    void TearDown() override
    {
        // These pointers lead into members of this fixture, so they are restored before it goes
        // away. Me() is cleared last, because a message sent during the base tear-down could still
        // reach a hook that dereferences it.
        gpAPIPhysic = mSavedDebris.physic;
        gpAPIEngine = mSavedDebris.engine;
        FXMovingFixture::TearDown();
        Me() = nullptr;
    }

    // Builds the settings block of one piece of debris. The fade minimum and maximum are the same
    // number, which takes the chance out of the fade time, while the life stays random unless the
    // caller passes equal limits. The impact and break lists each hold one record of size 20 with
    // the effect name at offset 12.
    static FXRecord DebrisBlock(float mass, float breakChance, float lifeMin, float lifeMax, float fade)
    {
        FXRecord block(FXMovingObject::kBlockPhysics, 132);
        block.F(Physics::kArgMass, mass).F(Physics::kArgLifeMin, lifeMin).F(Physics::kArgLifeMax, lifeMax);
        block.F(Physics::kArgFadeMin, fade).F(Physics::kArgFadeMax, fade).F(Physics::kArgBreakChance, breakChance);
        block.U(Physics::kArgDecal, kNoName).U(Physics::kArgIdleSound, kNoName);
        block.U(Physics::kArgGrindParameter, 0x61).U(Physics::kArgBounceParameter, 0x62);
        block.U(Physics::kArgBounceSound, kSound).U(Physics::kArgGrindSound, kStopSound);
        Records(block, Physics::kArgImpactEffect, 1, 20,
                [&](uint32_t at, uint32_t) { block.U(at + 12, kImpactFx).U(at + 16, kNoName); });
        Records(block, Physics::kArgBreakEffect, 1, 20,
                [&](uint32_t at, uint32_t) { block.U(at + 12, kBreakFx).U(at + 16, kNoName); });
        return block;
    }

    // The cast is unchecked, so this fits only objects built with a physics block. An object
    // without a module gives null.
    Physics* PhysicsOf(GOGameObj* object) { return static_cast<Physics*>(As<FXMovingObject>(object)->GetModule()); }

    // Delivers one collision with the surroundings. The handle is resolved at each call, so a
    // contact for an object that no longer exists is dropped silently. Fields other than the
    // position stay zero.
    void Contact(GameObjHandle object, const BUVector3& at)
    {
        PhysicPrimCollisionWithEnv_MsgData contact{};
        contact.contactPos = at;
        GOGameObj* found = GOGameObjMgrBC::ResolveHandle(object, false);
        if (found != nullptr)
            Send(found, PhysicPrimCollisionWithEnv_MsgData::kMsgId, &contact);
    }

    struct SavedDebris {
        APIPhysic* physic;
        APIEngine* engine;
    } mSavedDebris{};
    APIPhysic mPhysic{};
    APIEngine mEngine{};
    APILogic mSavedLogicApi{};
    uint32_t muiFrame = 1;
    // Looking up an unknown handle creates a body at rest, so new debris needs no registration
    // before its first impulse or velocity query.
    std::map<GameObjHandle, Body> mBodies;
    // Counts per message id since the start of the test. Reading an id that never occurred gives
    // 0, so the tests can compare directly.
    std::map<uint32_t, int> mSent;
    std::map<uint32_t, int> mPosted;
    std::vector<std::pair<GameObjHandle, uint32_t>> mPostedTo;
    GameObjHandle mhImpactFx = kNoGameObjHandle;
};

TEST_F(FXPhysicsDebrisTest, MassClassesSetTheGrindingThresholdAndBounceScales)
{
    struct Case {
        float mass;
        float threshold;
        float linear;
        float angular;
    };
    // The rows sit on the borders of the classes: 100 already has the middle bounce scales, 1500
    // still has them and 1501 has the heavy ones. The threshold falls in a straight line between
    // 100 and 1500. A mass of 800 is halfway, so it gets 7.0 - 0.5 * (7.0 - 1.6) = 4.3.
    const Case cases[] = {{50.0f, 7.0f, 60.0f, 35.0f},
                          {100.0f, 7.0f, 30.0f, 20.0f},
                          {800.0f, 4.3f, 30.0f, 20.0f},
                          {1500.0f, 1.6f, 30.0f, 20.0f},
                          {1501.0f, 1.6f, 2.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mass);
        GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF5, 12), {DebrisBlock(c.mass, 0.0f, 0, 0, 0)});
        ASSERT_NE(PhysicsOf(object), nullptr);
        EXPECT_NEAR(PhysicsOf(object)->GetGrindThreshold(), c.threshold, 1e-4f);
        EXPECT_FLOAT_EQ(PhysicsOf(object)->GetLinearScale(), c.linear);
        EXPECT_FLOAT_EQ(PhysicsOf(object)->GetAngularScale(), c.angular);
    }
}

TEST_F(FXPhysicsDebrisTest, PhysicsSettingsAreRemappedIntoTheBodyRecord)
{
    FXRecord block(FXMovingObject::kBlockPhysics, 132);
    // Each setting holds its own offset as its value, so an expected number below names the place
    // it was read from: gravity.x must be 44 because it comes from offset 44. Two swapped fields
    // would show at once. Offset 56 is filled too, but none of the checked fields takes it.
    for (uint32_t offset = 20; offset <= 64; offset += 4)
        block.F(offset, float(offset));
    PSPhysicParams params;
    // A marker that the remap must leave alone: the settings have no source for this field, so -1
    // has to survive the call.
    params.contactLimit = -1.0f;
    Physics::RemapPhysicParams(*block.Args(), params);
    EXPECT_FLOAT_EQ(params.gravity.x, 44.0f);
    EXPECT_FLOAT_EQ(params.gravity.y, 48.0f);
    EXPECT_FLOAT_EQ(params.gravity.z, 52.0f);
    EXPECT_FLOAT_EQ(params.timeToSleep, 32.0f);
    EXPECT_FLOAT_EQ(params.linearSleepSpeed, 28.0f);
    EXPECT_FLOAT_EQ(params.angularSleepSpeed, 60.0f);
    EXPECT_FLOAT_EQ(params.restitution, 40.0f);
    EXPECT_FLOAT_EQ(params.friction, 24.0f);
    EXPECT_FLOAT_EQ(params.linearDamping, 64.0f);
    EXPECT_FLOAT_EQ(params.angularDamping, 20.0f);
    EXPECT_FLOAT_EQ(params.contactLimit, -1.0f);
    EXPECT_FLOAT_EQ(params.restitutionYield, 36.0f);
}

// Three contacts must add up to one break and two decals. A break chance of 100 applies to each of
// them, so it is the module's memory of having broken, not luck, that keeps the count at 1.
TEST_F(FXPhysicsDebrisTest, ABreakChanceOfHundredBreaksOnTheFirstImpactOnly)
{
    GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF5, 12), {DebrisBlock(10.0f, 100.0f, 0, 0, 0)});
    Frame(object, 0.0f);
    Contact(object->GetHandle(), BUVector3(0.0f, 0.0f, 0.0f));
    Contact(object->GetHandle(), BUVector3(0.0f, 0.0f, 0.0f));
    Contact(object->GetHandle(), BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mPosted[Physics::kMsgKillWithChildren], 1);
    EXPECT_EQ(mPosted[Physics::kMsgDecal], 2);
}

TEST_F(FXPhysicsDebrisTest, TheSpawnerIsToldOnceWhenTheLifeEndsAndTheObjectBreaksLater)
{
    GOGameObj* owner = Built("Owner");
    GOGameObj* object =
        MakeObject("FXMovingObject", FXRecord(0xF5, 12), {DebrisBlock(10.0f, 100.0f, 0.5f, 0.5f, 5.0f)});
    GameObjHandle ownerHandle = owner->GetHandle();
    Send(object, Physics::kMsgSetOwner, &ownerHandle);
    // Thirty steps make one second. The life of exactly 0.5 seconds is over by then, but the fade
    // of 5 seconds is still running, so the object exists and can take the contact below.
    for (int i = 0; i < 30; ++i)
        Step(object, kStep);
    EXPECT_EQ(Received("Owner", Physics::kMsgUnregisterObject), 1u);
    // Fading out, the first impact breaks it: the owner hears nothing more.
    Contact(object->GetHandle(), BUVector3(0.0f, 0.0f, 0.0f));
    Flush();
    EXPECT_EQ(mPosted[Physics::kMsgKillWithChildren], 1);
    EXPECT_EQ(Received("Owner", Physics::kMsgUnregisterObject), 1u);
}

// Drives one body through 40 dictated speeds and records whether it grinds, whether the grinding
// sound is held and which audio notes appeared. The break chance is 0 and the life limits are 0,
// so neither a break nor a random life time disturbs the trace.
TEST_F(FXPhysicsDebrisTest, SoundCheckTimelineOfASlidingBody)
{
    GOGameObj* object = MakeObject("FXMovingObject", FXRecord(0xF5, 12), {DebrisBlock(10.0f, 0.0f, 0, 0, 0)});
    Frame(object, 0.0f);
    const GameObjHandle self = object->GetHandle();
    std::string trace;
    for (int frame = 0; frame < 40; ++frame) {
        // The sound check works once per engine frame, so without this step only the first contact
        // of the whole loop would be checked.
        ++muiFrame;
        // Sliding with a wobble, then settled, then a jump.
        float speed = frame < 15 ? 2.0f + (frame % 2) * 0.02f : 2.0f;
        if (frame == 32)
            speed = 14.0f;
        mBodies[self].velocity = BUVector3(speed, 0.0f, 0.0f);
        mBodies[self].spin = BUVector3(0.0f, 0.0f, frame == 36 ? 3.0f : 0.0f);
        Contact(self, BUVector3(0.0f, 0.0f, 0.0f));
        // A second contact in the same engine frame checks nothing.
        Contact(self, BUVector3(0.0f, 0.0f, 0.0f));
        Flush();
        char line[96];
        std::snprintf(line, sizeof(line), "%2d speed %5.2f grinding %d sound %s notes %zu\n", frame, speed,
                      PhysicsOf(object)->IsGrinding() ? 1 : 0,
                      PhysicsOf(object)->GetGrindSound() != kInvalidAudioHandle ? "on " : "off", mNotes.size());
        trace += line;
        for (const std::string& n : mNotes)
            trace += "   " + n + "\n";
        // Clearing here gives each frame only its own notes. Anything noted before the loop is
        // therefore listed under frame 0.
        mNotes.clear();
    }
    ExpectGolden("SlidingBodySoundCheck", trace);
}

class FXPhysicObjectSpawnerTest : public FXPhysicsDebrisTest {
protected:
    // Builds the spawner's arguments. A total of 0 sets no limit, as the tests that pass it show.
    // Passing records as false leaves out the record list, and passing names as false leaves a
    // record with an empty name list, which are two separate ways to have nothing to spawn.
    FXRecord SpawnerArgs(uint32_t mostAlive, uint32_t total, int32_t burstMin, int32_t burstMax, uint32_t kind,
                         bool surface, bool records = true, bool names = true)
    {
        FXRecord args(0xF6, 52);
        args.U(Spawner::kArgMostAlive, mostAlive).F(Spawner::kArgIntervalMin, 0.5f).F(Spawner::kArgIntervalMax, 1.0f);
        args.U(Spawner::kArgTotalLimit, total).U(Spawner::kArgBurstMin, uint32_t(burstMin));
        args.U(Spawner::kArgBurstMax, uint32_t(burstMax));
        Records(args, Spawner::kArgEffects, 1, 16, [&](uint32_t at, uint32_t) { args.U(at + 12, kImpactFx); });
        if (records) {
            Records(args, Spawner::kArgRecords, 1, 84, [&](uint32_t at, uint32_t) {
                // Ranges keep their minimum and maximum 24 apart, such as 30 at offset 20 and 60
                // at offset 44. The box size 2, 1, 4 starts at offset 64 and is a full size, so
                // positions reach 1, 0.5 and 2 from the centre.
                args.F(at + 16, 0.0f).F(at + 40, 360.0f).F(at + 20, 30.0f).F(at + 44, 60.0f);
                args.F(at + 24, 0.0f).F(at + 48, 1.0f).F(at + 28, 1.0f).F(at + 32, 3.0f);
                args.U(at + 56, kind).U(at + 60, surface).F(at + 64, 2.0f).F(at + 68, 1.0f).F(at + 72, 4.0f);
                args.F(at + 76, 1.5f);
            });
            // The low 16 bits of the list word are an offset counted from that word itself, so its
            // own position is added to reach the record. This works only after Records has written
            // the word.
            const uint32_t record = (args.W(Spawner::kArgRecords) & 0xFFFF) + Spawner::kArgRecords;
            if (names)
                Words(args, record + Spawner::kRecNames, {kDebris});
        }
        return args;
    }

    // The template carries the name that the spawner's record lists, and the copies are later
    // found through its handle. With a life of 2 to 3 seconds and a fade of 0.5, debris from the
    // floor run ends well within ten seconds.
    GOGameObj* Debris(float breakChance = 20.0f)
    {
        return MakeObject("FXMovingObject", FXRecord(0xF5, 12), {DebrisBlock(10.0f, breakChance, 2.0f, 3.0f, 0.5f)},
                          kDebris, false);
    }

    std::vector<GameObjHandle> Copies(GOGameObj* debris) { return EffectCopies::Of(debris->GetHandle()); }

    // Copies keep their template's name here, so ended debris is
    // deactivated rather than removed.
    int ActiveCopies(GOGameObj* debris)
    {
        int active = 0;
        for (GameObjHandle copy : Copies(debris))
            active += GLAPIGameObj::IsActive(copy, nullptr);
        return active;
    }
};

TEST_F(FXPhysicObjectSpawnerTest, MostAliveThreeMakesThreeOfABurstOfFiveAndFreedPlacesRefill)
{
    GOGameObj* debris = Debris();
    GOGameObj* spawner = MakeObject("FXPhysicObjectSpawner", SpawnerArgs(3, 0, 5, 5, Spawner::KIND_OWN, false));
    Send(spawner, Spawner::kMsgBurst, nullptr);
    EXPECT_EQ(Copies(debris).size(), 3u);
    EXPECT_EQ(As<Spawner>(spawner)->GetAlive(), 3u);
    // Two of the three places are given back, so one object still counts as alive. The next burst
    // of five can then make only two, which brings the copies to 3 + 2 = 5 and the alive count
    // back to 3.
    Send(spawner, Spawner::kMsgUnregisterObject, nullptr);
    Send(spawner, Spawner::kMsgUnregisterObject, nullptr);
    Send(spawner, Spawner::kMsgBurst, nullptr);
    EXPECT_EQ(Copies(debris).size(), 5u);
    EXPECT_EQ(As<Spawner>(spawner)->GetAlive(), 3u);
    // The count never drops below 0.
    for (int i = 0; i < 5; ++i)
        Send(spawner, Spawner::kMsgUnregisterObject, nullptr);
    EXPECT_EQ(As<Spawner>(spawner)->GetAlive(), 0u);
}

TEST_F(FXPhysicObjectSpawnerTest, ATotalOfTenMakesTenAndTheEleventhAttemptEndsSpawning)
{
    GOGameObj* debris = Debris();
    GOGameObj* spawner = MakeObject("FXPhysicObjectSpawner", SpawnerArgs(100, 10, 4, 4, Spawner::KIND_OWN, false));
    Frame(spawner, 0.0f);
    // Three bursts of 4 ask for 12, which is two more than the total allows. The last burst
    // therefore runs into the limit partway through.
    for (int i = 0; i < 3; ++i)
        Send(spawner, Spawner::kMsgBurst, nullptr);
    EXPECT_EQ(Copies(debris).size(), 10u);
    // The change of state shows only after another frame, so the spawner gets one before its state
    // is read.
    Frame(spawner, 0.0f);
    EXPECT_GE(CurrentState(spawner), BaseObject::kFirstSpecialState);
}

TEST_F(FXPhysicObjectSpawnerTest, TheSurfaceFlagPutsEveryBoxSpawnOnAFace)
{
    GOGameObj* debris = Debris();
    GOGameObj* spawner = MakeObject("FXPhysicObjectSpawner", SpawnerArgs(100, 0, 20, 20, Spawner::KIND_BOX, true));
    Send(spawner, Spawner::kMsgBurst, nullptr);
    const std::vector<GameObjHandle> copies = Copies(debris);
    ASSERT_EQ(copies.size(), 20u);
    for (GameObjHandle copy : copies) {
        const BXVector3 p = PosOf(copy);
        // One coordinate at its limit is enough to be on a face. The three range checks below are
        // still needed: a point at (1.0, 0.7, 0.0) lies in the plane of a face but outside the
        // box.
        const bool face = std::fabs(std::fabs(p.x) - 1.0f) < 1e-4f || std::fabs(std::fabs(p.y) - 0.5f) < 1e-4f ||
                          std::fabs(std::fabs(p.z) - 2.0f) < 1e-4f;
        EXPECT_TRUE(face) << p.x << " " << p.y << " " << p.z;
        EXPECT_LE(std::fabs(p.x), 1.0f + 1e-4f);
        EXPECT_LE(std::fabs(p.y), 0.5f + 1e-4f);
        EXPECT_LE(std::fabs(p.z), 2.0f + 1e-4f);
    }
}

TEST_F(FXPhysicObjectSpawnerTest, EmptyRecordOrNameListsSpawnNothing)
{
    GOGameObj* debris = Debris();
    for (const bool records : {false, true}) {
        GOGameObj* spawner =
            MakeObject("FXPhysicObjectSpawner", SpawnerArgs(3, 0, 2, 2, Spawner::KIND_OWN, false, records, false));
        Send(spawner, Spawner::kMsgBurst, nullptr);
        EXPECT_EQ(As<Spawner>(spawner)->GetAlive(), 0u);
    }
    // Records whose size word does not cover the fields read count as none.
    FXRecord shortRecords = SpawnerArgs(3, 0, 2, 2, Spawner::KIND_OWN, false);
    // The record's first word is its size. It is lowered from 84 to 80, one field short, while the
    // name list stays valid, so only the size can be what stops the spawn.
    shortRecords.W((shortRecords.W(Spawner::kArgRecords) & 0xFFFF) + Spawner::kArgRecords) = 80;
    GOGameObj* spawner = MakeObject("FXPhysicObjectSpawner", shortRecords);
    Send(spawner, Spawner::kMsgBurst, nullptr);
    EXPECT_EQ(As<Spawner>(spawner)->GetAlive(), 0u);
    // All three spawners share this one template, so a single check at the end covers every
    // attempt.
    EXPECT_TRUE(Copies(debris).empty());
}

// A spawner 5 above a floor at 0: bodies fall, bounce and slide, break or
// live out their life, and free their places.
TEST_F(FXPhysicObjectSpawnerTest, SpawnerAboveAFloorForThreeHundredFrames)
{
    GOGameObj* debris = Debris();
    // At most 4 alive, 12 in total and bursts of 1 to 3. The run has to reuse freed places to
    // reach its total.
    GOGameObj* spawner = MakeObject("FXPhysicObjectSpawner", SpawnerArgs(4, 12, 1, 3, Spawner::KIND_BOX, false));
    Place(spawner, BUVector3(0.0f, 5.0f, 0.0f));
    std::string trace;
    int contacts = 0;
    for (int frame = 0; frame < 300; ++frame) {
        ++muiFrame;
        Step(spawner, kStep);
        for (GameObjHandle copy : Copies(debris)) {
            GOGameObj* object = GOGameObjMgrBC::ResolveHandle(copy, false);
            if (object == nullptr || !GLAPIGameObj::IsActive(copy, nullptr))
                continue;
            // The reference stays valid even if a hook adds another body during the contact or the
            // step, because std::map does not move its elements on insertion.
            Body& body = mBodies[copy];
            // Velocity is updated before position. Swapping the two would shift every landing and
            // with it the golden trace.
            body.velocity.y -= kGravity * kStep;
            BUVector3 p;
            GLAPIGameObj::GetPos(copy, nullptr, nullptr, nullptr, nullptr, &p);
            p = p + body.velocity * kStep;
            if (p.y <= 0.0f) {
                p.y = 0.0f;
                // A bounce keeps 0.3 of the falling speed and 0.8 of the sideways speed, so
                // landing at 8 leaves at 2.4. Gravity takes about 0.33 per step, so once a body
                // lands slower than about 1.09 it touches the floor in each following frame and
                // slides.
                body.velocity = BUVector3(body.velocity.x * 0.8f, -body.velocity.y * 0.3f, body.velocity.z * 0.8f);
                // The body is put on the floor before the contact is sent, so the object's own
                // position and the contact position agree.
                GLAPIGameObj::SetPos(copy, nullptr, nullptr, nullptr, &p);
                Contact(copy, p);
                ++contacts;
            } else {
                GLAPIGameObj::SetPos(copy, nullptr, nullptr, nullptr, &p);
            }
            Step(object, kStep);
        }
        // Posted messages are delivered once per frame, after the spawner and all the bodies have
        // been stepped.
        Flush();
        if (frame % 10 == 9) {
            char line[128];
            std::snprintf(line, sizeof(line),
                          "%3d active %d alive %u made %u unregister %d contacts %d decals %d breaks %d\n", frame,
                          ActiveCopies(debris), As<Spawner>(spawner)->GetAlive(), As<Spawner>(spawner)->GetSpawned(),
                          mSent[Spawner::kMsgUnregisterObject], contacts, mPosted[Physics::kMsgDecal],
                          mPosted[Physics::kMsgKillWithChildren]);
            trace += line;
        }
    }
    ExpectGolden("SpawnerAboveFloor", trace);
    // Twelve made (the thirteenth attempt ended spawning), each told once.
    EXPECT_EQ(mSent[Spawner::kMsgUnregisterObject], 12);
    EXPECT_EQ(As<Spawner>(spawner)->GetAlive(), 0u);
}

class FXSimpleInZoneSpawnerTest : public FXPhysicsDebrisTest {
protected:
    // Equal interval limits of 1 give one event per second, and equal life limits make the end of
    // life exact. The two emitters carry weights 1 and 3 at offset 16 of their records.
    FXRecord ZoneArgs(uint32_t perEvent, float lifeMax, uint32_t kind = ZoneSpawner::ZONE_SPHERE)
    {
        FXRecord args(0xF7, 80);
        args.F(ZoneSpawner::kArgIntervalMin, 1.0f).F(ZoneSpawner::kArgIntervalMax, 1.0f);
        args.F(ZoneSpawner::kArgRadius, 2.0f).U(ZoneSpawner::kArgZoneKind, kind).U(ZoneSpawner::kArgSurfaceOnly, 1);
        args.U(ZoneSpawner::kArgEffectsPerEvent, perEvent).F(ZoneSpawner::kArgLifeMin, lifeMax);
        args.F(ZoneSpawner::kArgLifeMax, lifeMax).U(ZoneSpawner::kArgSpline, kNoName);
        Records(args, ZoneSpawner::kArgEmitters, 2, 20, [&](uint32_t at, uint32_t i) {
            args.U(at + 12, i == 0 ? kZoneFxA : kZoneFxB).F(at + 16, i == 0 ? 1.0f : 3.0f);
        });
        return args;
    }

    void SetUp() override
    {
        FXPhysicsDebrisTest::SetUp();
        mhA = EffectCopies::Template(kZoneFxA, GAMEOBJ_EMITTER);
        mhB = EffectCopies::Template(kZoneFxB, GAMEOBJ_EMITTER);
    }

    GameObjHandle mhA = kNoGameObjHandle;
    GameObjHandle mhB = kNoGameObjHandle;
};

TEST_F(FXSimpleInZoneSpawnerTest, WeightsOneAndThreeChooseTheSecondAboutThreeTimesInFour)
{
    GOGameObj* spawner = MakeObject("FXSimpleInZoneSpawner", ZoneArgs(1, 0.0f));
    constexpr int kSpawns = 400;
    int a = 0;
    int b = 0;
    for (int i = 0; i < kSpawns; ++i) {
        As<ZoneSpawner>(spawner)->SpawnEmitter();
        // The ring index names the slot to be written next, so the newest effect is one slot
        // behind it. Adding 15 modulo 16 steps back without going negative: index 0 gives slot 15.
        const GameObjHandle effect =
            As<ZoneSpawner>(spawner)->GetRingEffect((As<ZoneSpawner>(spawner)->GetRingIndex() + 15) % 16);
        const GameObjHandle source = GLAPIGameObj::GetSourceGameObj(effect, nullptr);
        a += source == mhA;
        b += source == mhB;
    }
    EXPECT_EQ(a + b, kSpawns);
    // Weights 1 and 3 make 300 the expected share of 400. The exact 307 belongs to the seeded
    // random sequence, so any change in the number or order of random draws can move it.
    EXPECT_EQ(b, 307);
}

TEST_F(FXSimpleInZoneSpawnerTest, OneEventFillsFourRingSlotsAndTheSeventeenthSpawnSwitchesOffTheFirst)
{
    GOGameObj* spawner = MakeObject("FXSimpleInZoneSpawner", ZoneArgs(4, 0.0f));
    // The set-up's spawn comes at once; the first event one second later.
    Step(spawner, 0.0f);
    Flush();
    EXPECT_EQ(As<ZoneSpawner>(spawner)->GetRingIndex(), 1u);
    Step(spawner, 1.0f);
    Flush();
    EXPECT_EQ(As<ZoneSpawner>(spawner)->GetRingIndex(), 5u);
    const GameObjHandle first = As<ZoneSpawner>(spawner)->GetRingEffect(0);
    ASSERT_NE(first, kNoGameObjHandle);
    // Five slots are filled, and these eleven spawns bring the ring to sixteen, so the next one
    // has to take slot 0 again.
    for (int i = 5; i < 16; ++i)
        As<ZoneSpawner>(spawner)->SpawnEmitter();
    // Emptied so that only the posts of the seventeenth spawn are counted: exactly one, to the
    // effect it pushes out.
    mPostedTo.clear();
    As<ZoneSpawner>(spawner)->SpawnEmitter();
    ASSERT_EQ(mPostedTo.size(), 1u);
    EXPECT_EQ(mPostedTo[0].first, first);
    EXPECT_EQ(mPostedTo[0].second, ZoneSpawner::kMsgDeActivate);
    EXPECT_NE(As<ZoneSpawner>(spawner)->GetRingEffect(0), first);
}

TEST_F(FXSimpleInZoneSpawnerTest, OutOfLifeANamedSpawnerDeactivatesAndAnUnnamedOneKillsItself)
{
    for (const uint32_t name : {kEmitterName, kNoName}) {
        SCOPED_TRACE(name);
        GOGameObj* spawner = MakeObject("FXSimpleInZoneSpawner", ZoneArgs(1, 0.5f), {}, name);
        // Four steps of 0.25 pass the life of 0.5 with room to spare. Both spawners end up
        // inactive, and only the one without a name is killed as well.
        for (int i = 0; i < 4; ++i) {
            Step(spawner, 0.25f);
            Flush();
        }
        EXPECT_FALSE(GLAPIGameObj::IsActive(spawner->GetHandle(), nullptr));
        EXPECT_EQ(GLAPIGameObj::IsKilled(spawner->GetHandle(), nullptr), name == kNoName);
    }
}

} // namespace FXPhysicsDebrisTest_cpp
