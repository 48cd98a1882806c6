/*
 * Checks the impulse a composite object's module computes to throw its body onto a target point.
 * The fixture fakes the poses of thrower and target, the mass and the impulse call. Block encodes
 * the arguments, MakeThrower builds the object and switches the module on, and Launch sends the
 * message and captures the impulse. Fly then integrates that impulse step by step, independently
 * of the module's formula, to see where the body comes down. Tests that want gravity set it before
 * making the thrower, and a second fixture swaps the module's arguments through a named parameter
 * resource.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectArriveOnTarget.h"

#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/Physic/PSRedirector.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace CompositeObjectArriveOnTargetTest_cpp {

namespace {

using Throw = CompositeObjectArriveOnTarget;
// The arguments name the target, and the faked lookup turns this name into kTargetHandle; other
// names give no object.
constexpr uint32_t kTargetName = 0x7A6E;
constexpr GameObjHandle kTargetHandle = 0x7A60;
// Different from 1, so a throw that forgot the mass would give the wrong impulse.
constexpr float kMass = 2.0f;
constexpr float kGravity = -9.81f;
constexpr uint32_t kRecordWords = 16;
// Gravity's words in the settings record, from byte 60.
constexpr uint32_t kGravityWord = 12;
// Step of the test's integrator: fine enough for centimetres over seconds.
constexpr float kSimStep = 1.0f / 600.0f;

// One code per action list, so mFired shows which list fired and in what order.
enum Code : uint32_t { MOVING = 0x91, ARRIVAL = 0x92, LAUNCH = 0x93 };

// The defaults describe a plain throw: no offset, no randomness, no ring and no apex height. Each
// test changes just the fields it is about.
struct Fields {
    float launchSpeed = 5.0f;
    float maxSpeed = 30.0f;
    float apex = 0.0f;
    // The offset is measured along the target's own axes, which the fixture turns against the
    // world.
    float right = 0.0f, up = 0.0f, front = 0.0f;
    float rightBound = 0.0f, upBound = 0.0f, frontBound = 0.0f;
    uint32_t randomOffsets = 0;
    uint32_t ringMode = 0;
    float ringMin = 0.0f, ringMax = 0.0f;
    float spin[3] = {0.5f, 0.0f, -0.5f};
};

class CompositeObjectArriveOnTargetTest : public CompositeObjectFixture {
protected:
    static CompositeObjectArriveOnTargetTest*& Current()
    {
        static CompositeObjectArriveOnTargetTest* current = nullptr;
        return current;
    }

    // Copies the game-object table before changing it, and saves the old pointer and random state
    // for TearDown.
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Current() = this;
        muiSavedSeed = MathUtil::smRandGen.GetState();
        mpPreviousGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        // The target is turned so that its front is world +x and its right is world -z, while the
        // thrower stays aligned with the world. An offset applied along the wrong object's axes
        // would thus miss. Each output is optional.
        mGameObj.GetPos = [](GameObjHandle handle, GetObjParams*, BUVector3* right, BUVector3* up, BUVector3* at,
                             BUVector3* position) {
            const bool target = handle == kTargetHandle;
            if (right != nullptr)
                *right = target ? BUVector3(0.0f, 0.0f, -1.0f) : BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = target ? BUVector3(1.0f, 0.0f, 0.0f) : BUVector3(0.0f, 0.0f, 1.0f);
            if (position != nullptr)
                *position = target ? Current()->mTargetPos : Current()->mOwnPos;
        };
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e, unsigned int crc) -> GameObjHandle {
            return crc == kTargetName ? kTargetHandle : kNoGameObjHandle;
        };
        gpAPIGameObj = &mGameObj;
        mPhysic.GetMass = [](GameObjHandle, GetObjParams*) { return kMass; };
        // Records the throw instead of moving a body, so positions change just when a test sets
        // them. The spin is read without a check, so the module has to supply one.
        mPhysic.ApplyImpulse = [](GameObjHandle, GetObjParams*, const BUVector3& impulse, unsigned int mode,
                                  const BUVector3* spin, unsigned int spinMode) {
            Current()->mImpulses.push_back(impulse);
            Current()->mSpins.push_back(*spin);
            EXPECT_EQ(mode, 2u);
            EXPECT_EQ(spinMode, 1u);
        };
    }

    void TearDown() override
    {
        gpAPIGameObj = mpPreviousGameObj;
        MathUtil::smRandGen.SetSeed(muiSavedSeed);
        Current() = nullptr;
        CompositeObjectFixture::TearDown();
    }

    // Writes a settings record in which the vertical gravity word is the one value set. A test
    // that skips this call runs without gravity.
    void UseGravity(float gy)
    {
        std::vector<uint32_t> words(kRecordWords, 0);
        words[kGravityWord + 1] = Bits(gy);
        SetSettings(SettingsBlock({{0, words}}));
    }

    // Fills with zero words up to the offset and writes the value there. It can't go back, so the
    // offsets have to come in ascending order, which is why Block's calls must not be rearranged.
    static void Put(romwriter::ArgsRecordWriter& w, uint32_t at, uint32_t value)
    {
        while (w.Pos() < at)
            w.U32(0);
        w.U32(value);
    }

    static std::vector<uint8_t> Block(const Fields& f)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kArriveOnTargetBlock);
        Put(w, Throw::kArgTarget, kTargetName);
        Put(w, Throw::kArgLaunchSpeed, Bits(f.launchSpeed));
        // The bounds differ from the fixed spin by 1. With random spin switched off below they
        // must have no effect, which the check for a spin of 0.5 would reveal.
        for (uint32_t i = 0; i < 3; ++i)
            Put(w, Throw::kArgSpinBoundX + 4 * i, Bits(f.spin[i] + 1.0f));
        Put(w, Throw::kArgMaxSpeed, Bits(f.maxSpeed));
        Put(w, Throw::kArgRightBound, Bits(f.rightBound));
        Put(w, Throw::kArgUpBound, Bits(f.upBound));
        Put(w, Throw::kArgFrontBound, Bits(f.frontBound));
        Put(w, Throw::kArgApexHeight, Bits(f.apex));
        Put(w, Throw::kArgRight, Bits(f.right));
        Put(w, Throw::kArgUp, Bits(f.up));
        Put(w, Throw::kArgFront, Bits(f.front));
        Put(w, Throw::kArgRandomOffsets, f.randomOffsets);
        Put(w, Throw::kArgRandomSpin, 0);
        for (uint32_t i = 0; i < 3; ++i)
            Put(w, Throw::kArgSpinX + 4 * i, Bits(f.spin[i]));
        Put(w, Throw::kArgRingMin, Bits(f.ringMin));
        Put(w, Throw::kArgRingMax, Bits(f.ringMax));
        Put(w, Throw::kArgRingMode, f.ringMode);
        // Extends the record up to and including the last list field, so that all three fields
        // exist before they are patched.
        Put(w, Throw::kArgLaunchList, 0);
        const std::pair<uint32_t, uint32_t> lists[] = {
            {Throw::kArgMovingList, MOVING}, {Throw::kArgArrivalList, ARRIVAL}, {Throw::kArgLaunchList, LAUNCH}};
        // Remembers where each list entry keeps its link. The entries are written first and the
        // actions behind them, so a link can be filled in just when its action's position is
        // known.
        std::vector<std::pair<uint32_t, uint32_t>> links;
        for (const auto& [at, code] : lists) {
            // As with the links, the offset counts from the field itself; the number after it is
            // the list's length.
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.PatchU16(at + 2, 1);
            w.U32(sizeof(GLActionArgs)).U32(kArgsType).U32(1).U32(kListenerHash);
            links.push_back({w.Pos(), code});
            w.U16(0).U16(0);
        }
        // The second pass adds one action per entry and points the entry at it.
        for (const auto& [at, code] : links) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.U32(BaseArgs::kHeaderSize).U32(kActionTag | code).U32(1);
        }
        return w.Build();
    }

    GOGameObj* MakeThrower(const Fields& fields)
    {
        // The arrive block comes first, which is what Module relies on when it takes module 0. The
        // bytes are kept for as long as the fixture lives.
        mBlockLists.push_back({Block(fields), PhysicsBlock(PhysicsFields{})});
        GOGameObj* object = Make(mBlockLists.back(), 0x7E40, Args(), true, true);
        FlushAll();
        Frame(object, 0.0f);
        return object;
    }

    static Throw* Module(GOGameObj* object) { return static_cast<Throw*>(Modules(object).mapModules[0]); }

    // Forgets earlier throws, so a single impulse is expected afterwards. The flush is needed
    // because the module applies the impulse after the message, not within it.
    void Launch(GOGameObj* object)
    {
        mImpulses.clear();
        mSpins.clear();
        Send(object, Throw::kMsgLaunch, nullptr);
        FlushAll();
    }

    // The body after time t under gravity gy from the launch impulse; the
    // highest height reached on the way.
    BXVector3 Fly(float t, float gy, float* highest = nullptr) const
    {
        // Starts at the current mOwnPos, so call it before a test moves the body again. Dividing
        // the impulse by the mass gives the launch velocity of a body at rest.
        BXVector3 p(mOwnPos);
        BXVector3 v = BXVector3(mImpulses.back()) * (1.0f / kMass);
        float top = p.y;
        const int steps = static_cast<int>(std::lround(t / kSimStep));
        for (int i = 0; i < steps; ++i) {
            // Updating the velocity before the position makes the fall slightly too long, by g * t
            // * step / 2. For one second that is about 0.008, far below the 0.1 the tests allow.
            v.y += gy * kSimStep;
            p = p + v * kSimStep;
            top = std::max(top, p.y);
        }
        if (highest != nullptr)
            *highest = top;
        return p;
    }

    uint32_t muiSavedSeed = 0;
    APIGameObj mGameObj{};
    APIGameObj* mpPreviousGameObj = nullptr;
    BUVector3 mOwnPos{0.0f, 1.0f, 0.0f};
    BUVector3 mTargetPos{10.0f, 1.0f, 0.0f};
    std::vector<BUVector3> mImpulses;
    std::vector<BUVector3> mSpins;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

// Throws forward, up, backwards and sideways, and compares the simulated landing with the target
// point plus its offset.
TEST_F(CompositeObjectArriveOnTargetTest, ReachableThrowsLandOnTheTargetPoint)
{
    struct Case {
        BUVector3 target;
        float launchSpeed;
        float front, right, up;
    };
    const Case cases[] = {
        {{10.0f, 1.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0.0f},
        {{6.0f, 5.0f, 3.0f}, 12.0f, 1.0f, 0.0f, 0.5f},
        {{-8.0f, -2.0f, 2.0f}, 2.0f, 0.0f, 2.0f, 0.0f},
        {{0.0f, 1.0f, 20.0f}, 14.0f, 0.0f, 0.0f, 0.0f},
    };
    UseGravity(kGravity);
    for (const Case& c : cases) {
        mTargetPos = c.target;
        Fields fields;
        fields.launchSpeed = c.launchSpeed;
        fields.front = c.front;
        fields.right = c.right;
        fields.up = c.up;
        GOGameObj* object = MakeThrower(fields);
        Launch(object);
        ASSERT_EQ(mImpulses.size(), 1u);
        const float t = Module(object)->GetFlightTime();
        // A flight time of exactly 1 is what the module uses when it finds no solution, so any
        // other value shows that the throw was really solved.
        EXPECT_NE(t, 1.0f);
        // Target front is world x, target right world -z.
        const BXVector3 expected = BXVector3(c.target) + BXVector3(c.front, c.up, -c.right);
        // In the third case a right offset of 2 takes the target's z from 2 to 0, while x stays at
        // -8.
        EXPECT_NEAR(Module(object)->GetTargetPoint().x, expected.x, 1e-5f);
        EXPECT_NEAR(Module(object)->GetTargetPoint().z, expected.z, 1e-5f);
        const BXVector3 landed = Fly(t, kGravity);
        EXPECT_LT(std::sqrt((landed - expected).SquaredLength()), 0.1f) << c.target.x << " " << c.target.z;
        EXPECT_FLOAT_EQ(mSpins.back().x, 0.5f);
    }
}

// With a top speed of 3 the target 200 away can't be reached, so the throw falls back to a flight
// of one second, faster than the limit.
TEST_F(CompositeObjectArriveOnTargetTest, OutOfReachThrowsFlyOneSecondAndArrive)
{
    UseGravity(kGravity);
    mTargetPos = BUVector3(200.0f, 1.0f, 0.0f);
    Fields fields;
    fields.launchSpeed = 1.0f;
    fields.maxSpeed = 3.0f;
    GOGameObj* object = MakeThrower(fields);
    Launch(object);
    ASSERT_EQ(mImpulses.size(), 1u);
    EXPECT_FLOAT_EQ(Module(object)->GetFlightTime(), 1.0f);
    // d / 1 - g / 2, times the mass.
    EXPECT_NEAR(mImpulses[0].x, 200.0f * kMass, 1e-3f);
    // Half of 9.81 cancels the fall over one second; times the mass of 2 the vertical impulse is
    // 9.81.
    EXPECT_NEAR(mImpulses[0].y, -kGravity / 2.0f * kMass, 1e-3f);

    mFired.clear();
    // The launch list fires with the first update after the impulse, even when that update takes
    // no time.
    Frame(object, 0.0f);
    EXPECT_EQ(Module(object)->GetCurrentState(0), Throw::STATE_ACTIVE);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{LAUNCH}));
    // After 0.6 there is still 0.4 to fly; the second 0.6 passes the end and fires the arrival
    // list. The state is checked after one more frame.
    Frame(object, 0.6f);
    Frame(object, 0.6f);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{LAUNCH, ARRIVAL}));
    Frame(object, 0.1f);
    EXPECT_EQ(Module(object)->GetCurrentState(0), Throw::STATE_ARRIVED);
}

// A second launch must drop the running flight and solve again from where the body is now, with a
// full flight time.
TEST_F(CompositeObjectArriveOnTargetTest, ALaunchWhileFlyingRestartsFromTheCurrentPosition)
{
    UseGravity(kGravity);
    GOGameObj* object = MakeThrower(Fields{});
    Launch(object);
    Frame(object, 0.1f);
    mOwnPos = BUVector3(5.0f, 3.0f, 0.0f);
    // The launch arrives before the frame's update, its impulse at the flush after it.
    mImpulses.clear();
    Send(object, Throw::kMsgLaunch, nullptr);
    Frame(object, 0.0f);
    // Between the launch message and its impulse the module has no state, so the old flight can't
    // go on or arrive in the meantime.
    EXPECT_EQ(Module(object)->GetCurrentState(0), BaseObject::kNoState);
    FlushAll();
    ASSERT_EQ(mImpulses.size(), 1u);
    mFired.clear();
    Frame(object, 0.0f);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{LAUNCH}));
    // Fly starts from the moved position, so the landing fits just if the module used that
    // position too.
    const BXVector3 landed = Fly(Module(object)->GetFlightTime(), kGravity);
    EXPECT_LT(std::sqrt((landed - BXVector3(mTargetPos)).SquaredLength()), 0.1f);
    // The frame before took no time, so nothing has been used up yet.
    EXPECT_NEAR(Module(object)->GetFlightTimeLeft(), Module(object)->GetFlightTime(), 1e-6f);
}

TEST_F(CompositeObjectArriveOnTargetTest, RingModeLandsBetweenTheRadiiAtTheTargetsHeight)
{
    UseGravity(kGravity);
    MathUtil::smRandGen.SetSeed(1234);
    // The up offset of 3 is there to be ignored: in ring mode the landing point keeps the target's
    // height.
    Fields fields;
    fields.ringMode = 1;
    fields.randomOffsets = 1;
    fields.ringMin = 2.0f;
    fields.ringMax = 4.0f;
    fields.up = 3.0f;
    GOGameObj* object = MakeThrower(fields);
    // Launches the same object repeatedly, each time with a new random point. The small margins
    // allow for rounding at the two radii.
    for (int i = 0; i < 8; ++i) {
        Launch(object);
        const BXVector3 point = Module(object)->GetTargetPoint();
        const float radius = std::hypot(point.x - mTargetPos.x, point.z - mTargetPos.z);
        EXPECT_GE(radius, 2.0f - 1e-4f);
        EXPECT_LE(radius, 4.0f + 1e-4f);
        EXPECT_FLOAT_EQ(point.y, mTargetPos.y);
    }
    // Without random offsets ring mode picks no point on the ring and aims at the target itself,
    // not at its inner radius.
    fields.randomOffsets = 0;
    GOGameObj* fixed = MakeThrower(fields);
    Launch(fixed);
    EXPECT_FLOAT_EQ(Module(fixed)->GetTargetPoint().x, mTargetPos.x);
    EXPECT_FLOAT_EQ(Module(fixed)->GetTargetPoint().y, mTargetPos.y);
}

// A body already on its target and a body without gravity both get a finite
// throw; the apex height puts the top of the arc where it says.
TEST_F(CompositeObjectArriveOnTargetTest, GuardsKeepTheImpulseFiniteAndTheApexWhereAsked)
{
    UseGravity(kGravity);
    mTargetPos = mOwnPos;
    GOGameObj* onTarget = MakeThrower(Fields{});
    Launch(onTarget);
    ASSERT_EQ(mImpulses.size(), 1u);
    // With no distance to cover the one-second fallback applies again, and the body goes straight
    // up and comes down where it started.
    EXPECT_FLOAT_EQ(Module(onTarget)->GetFlightTime(), 1.0f);
    EXPECT_TRUE(std::isfinite(mImpulses[0].x) && std::isfinite(mImpulses[0].y) && std::isfinite(mImpulses[0].z));
    EXPECT_LT(std::fabs(mImpulses[0].y), 100.0f);

    mTargetPos = BUVector3(12.0f, 0.0f, 5.0f);
    Fields apex;
    apex.apex = 3.0f;
    // The offset lifts the landing point to height 1, while the apex of 3 is measured from the
    // target's own position at height 0.
    apex.up = 1.0f;
    GOGameObj* arc = MakeThrower(apex);
    Launch(arc);
    ASSERT_EQ(mImpulses.size(), 1u);
    float highest = 0.0f;
    const BXVector3 landed = Fly(Module(arc)->GetFlightTime(), kGravity, &highest);
    const BXVector3 point = Module(arc)->GetTargetPoint();
    EXPECT_LT(std::sqrt((landed - point).SquaredLength()), 0.1f);
    // The apex is h = 3 - 1 above the target point.
    EXPECT_NEAR(highest, point.y + 2.0f, 0.05f);
}

// No gravity is set here, so the flight time is distance over speed, 10 / 5 = 2, and the impulse
// is the launch speed times the mass, 10.
TEST_F(CompositeObjectArriveOnTargetTest, WithoutGravityTheThrowGoesStraightAtTheLaunchSpeed)
{
    mTargetPos = BUVector3(10.0f, 1.0f, 0.0f);
    GOGameObj* object = MakeThrower(Fields{});
    Launch(object);
    ASSERT_EQ(mImpulses.size(), 1u);
    EXPECT_FLOAT_EQ(Module(object)->GetFlightTime(), 2.0f);
    EXPECT_FLOAT_EQ(mImpulses[0].x, 5.0f * kMass);
    EXPECT_FLOAT_EQ(mImpulses[0].y, 0.0f);
}

// Updates from the redirector drive the moving list by the distance covered, not by their number:
// four updates over a little more than two units fire it twice.
TEST_F(CompositeObjectArriveOnTargetTest, MovingActionsFireEachUnitWithoutContact)
{
    UseGravity(kGravity);
    GOGameObj* object = MakeThrower(Fields{});
    Launch(object);
    Frame(object, 0.0f);
    mFired.clear();
    PSRedirector_Update_MsgData msg;
    msg.ownerA = 0x7E;
    for (float x : {0.5f, 1.2f, 1.6f, 2.3f}) {
        mOwnPos = BUVector3(x, 0.0f, 0.0f);
        // The message is answered with 2 each time, including the updates that fire nothing.
        EXPECT_EQ(Send(object, PSRedirector::kMsgUpdate, &msg), 2u);
    }
    EXPECT_EQ(mFired, (std::vector<uint32_t>{MOVING, MOVING}));
    mFired.clear();
    // A second owner marks the update as a contact. The body jumps far more than one unit here, so
    // distance can't be the reason that nothing fires.
    msg.ownerB = 0x55;
    mOwnPos = BUVector3(9.0f, 0.0f, 0.0f);
    Send(object, PSRedirector::kMsgUpdate, &msg);
    EXPECT_TRUE(mFired.empty());
}

TEST_F(CompositeObjectArriveOnTargetTest, AsksForTheRedirectorAndHoldsItsContext)
{
    UseGravity(kGravity);
    GOGameObj* object = MakeThrower(Fields{});
    uint32_t mask = 0;
    EXPECT_EQ(Send(object, CompositeObject::kMsgPhysicsMask, &mask), 2u);
    // Masked before the comparison, because other needs may be reported in the same word.
    EXPECT_EQ(mask & CompositeObjectPhysicHelper::kNeedRedirector, CompositeObjectPhysicHelper::kNeedRedirector);
    Launch(object);
    EXPECT_EQ(AsComposite(object)->GetPhysicHelper().GetContextCount(Throw::kRedirectorContext), 1u);
    EXPECT_EQ(muiContext & 1u, 1u);
}

} // namespace

namespace {

constexpr uint32_t kParamsName = 0xA465;
constexpr ResourceHandle kParamsHandle = 0xA46;

// Adds one named parameter resource to the thrower's fixture, with its own static pointer because
// the base's is typed for the base class.
class CompositeObjectArriveOnTargetArgsTest : public CompositeObjectArriveOnTargetTest {
protected:
    static CompositeObjectArriveOnTargetArgsTest*& Self()
    {
        static CompositeObjectArriveOnTargetArgsTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        CompositeObjectArriveOnTargetTest::SetUp();
        Self() = this;
        // Saved after the base's SetUp and before the replacement, so that the fakes can pass on
        // every request except the one for kParamsName.
        smBaseFind = mResource.FindResourceFromCRC;
        smBaseGet = mResource.GetParamBlock;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && crc == kParamsName ? kParamsHandle : smBaseFind(type, crc);
        };
        mResource.GetParamBlock = [](ResourceHandle handle, uint32_t index) -> GLParamBlock* {
            return handle == kParamsHandle && index == 0 ? &Self()->mReplacement : smBaseGet(handle, index);
        };
    }

    void TearDown() override
    {
        Self() = nullptr;
        CompositeObjectArriveOnTargetTest::TearDown();
    }

    static inline ResourceHandle (*smBaseFind)(CMResourceTypes_e, uint32_t) = nullptr;
    static inline GLParamBlock* (*smBaseGet)(ResourceHandle, uint32_t) = nullptr;
    // Declared before the block that is given a pointer to it, so it is destroyed after that
    // block.
    std::vector<uint8_t> mReplacementBytes;
    GLParamBlock mReplacement;
};

// Unknown or -1 names keep the arguments; a known one replaces them.
TEST_F(CompositeObjectArriveOnTargetArgsTest, ArgumentsComeFromANamedParameterResource)
{
    Fields fields;
    // The one difference from the default arguments, so a shift of the target point by 2 shows
    // that the new arguments are in use.
    fields.front = 2.0f;
    mReplacementBytes = Block(fields);
    mReplacement.SetParamBlock(reinterpret_cast<const BaseArgs*>(mReplacementBytes.data()));
    UseGravity(kGravity);
    GOGameObj* object = MakeThrower(Fields{});
    // Both names are answered with 1, like a message that was handled, but the target point stays
    // without an offset.
    for (uint32_t name : {0xFFFFFFFFu, 0xBAD0u}) {
        EXPECT_EQ(Send(object, Throw::kMsgSetArgs, &name), 1u);
        Launch(object);
        EXPECT_FLOAT_EQ(Module(object)->GetTargetPoint().x, mTargetPos.x);
    }
    uint32_t name = kParamsName;
    Send(object, Throw::kMsgSetArgs, &name);
    Launch(object);
    // The target's front is world x, so the front offset of 2 appears there in full.
    EXPECT_FLOAT_EQ(Module(object)->GetTargetPoint().x, mTargetPos.x + 2.0f);
}

} // namespace

} // namespace CompositeObjectArriveOnTargetTest_cpp
