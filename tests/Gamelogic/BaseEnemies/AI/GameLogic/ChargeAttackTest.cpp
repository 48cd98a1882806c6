/*
 * Takes a charging enemy through build-up, run, strike, wall hit, trap and web rush, and checks
 * states, animations, hits and counts on the way. ReadyCharge writes the tuning, rebuilds the
 * enemy and returns its charge module; Launch then brings it to the run, where the tests feed it
 * contacts, messages and time. A change of state asked for by a message or an animation's end is
 * taken up by the next Think, and queued hits and messages by FlushAll, so those calls come before
 * the checks. The charge and web-rush counts live on the owner, and gravity in the fixture.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/ChargeAttack.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AttackLeafRig.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

namespace ChargeAttackTest_cpp {

namespace {

constexpr uint32_t kChargeLeafType = 0x6B4F501D;
constexpr uint32_t kParamsName = 0x2CA1;
constexpr uint32_t kAnimsName = 0x2CA2;
constexpr uint32_t kHitName = 0x2CA3;
constexpr uint32_t kTrapsName = 0x2CA4;
constexpr uint32_t kFirstCue = 0xD01;
constexpr uint32_t kTrapObjectBase = 0x7A00;
constexpr uint32_t kTrapListBase = 0x7B00;
constexpr uint32_t kHitType = 9;
// The difficulty is pinned at 0.5 in SetUp, which makes the middle value, 10, the damage a hit is
// expected to do.
constexpr int32_t kDamage[3] = {5, 10, 20};
constexpr float kfOvershootTime = 0.5f;
constexpr float kfBuildUpTime = 2.0f;
constexpr float kfStrikeRange = 2.0f;
constexpr float kfTrappedTime = 3.0f;

// Cue numbers follow the enum from kFirstCue, in step with the list SetUp writes. A change to one
// needs the same change in the other.
uint32_t Cue(ChargeAttack::Anim_e anim)
{
    return kFirstCue + anim;
}

// The values that differ between tests. With no trap objects, Params leaves that list's offset and
// count at 0.
struct ChargeTuning {
    int32_t maxCharges = 2;
    int32_t webRushHits = 2;
    uint32_t trapObjects = 0;
};

// Stand-in: a Tusker, the charger that keeps the charge and web-rush counts
// and names the trap block.
class TuskerStandIn : public FixtureEnemy {
public:
    explicit TuskerStandIn(const BaseArgs* args) : FixtureEnemy(args) {}

    // The charge module reads and writes its counts through these messages, with data pointing at
    // an int32_t. Keeping them on the enemy lets a test preset a count before the launch and read
    // it afterwards. Other ids go on to the base class.
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        switch (id) {
        case ChargeAttack::kMsgGetChargeCount:
            *static_cast<int32_t*>(data) = miCharges;
            return 1;
        case ChargeAttack::kMsgSetChargeCount:
            miCharges = *static_cast<int32_t*>(data);
            return 1;
        case ChargeAttack::kMsgGetWebRushHits:
            *static_cast<int32_t*>(data) = miWebRushHits;
            return 1;
        case ChargeAttack::kMsgSetWebRushHits:
            miWebRushHits = *static_cast<int32_t*>(data);
            return 1;
        default:
            return FixtureEnemy::HandleMessage(id, data);
        }
    }
    uint32_t GetTrapParamsCRC() override { return suiTraps; }

    int32_t miCharges = 0;
    int32_t miWebRushHits = 0;
    // Static, so a test can set the trap block's name before ReadyCharge creates the enemy. SetUp
    // and TearDown put it back to kNone, or it would carry over into the next test.
    static inline uint32_t suiTraps = EnemyRig::kNone;
};

class ChargeAttackTest : public AttackLeafRig {
protected:
    void SetUp() override
    {
        AttackLeafRig::SetUp();
        TestLogicClasses::Add("TuskerStandIn", &GLInstanciate<TuskerStandIn>);
        TuskerStandIn::suiTraps = kNone;
        // The difficulty is a global value, so the old one is kept and TearDown restores it for
        // other tests.
        mSavedDifficulty = DDT::smfDDTValue;
        DDT::smfDDTValue = 0.5f;
        std::vector<uint32_t> cues;
        for (uint32_t i = 0; i < ChargeAttack::AnimCount; ++i)
            cues.push_back(kFirstCue + i);
        AddResource(kAnimsName, {Block(kPlainType, cues)});
        AddResource(kHitName, {HitBlock()});
        // The hooks capture nothing and find the running fixture through Current(), so the gravity
        // the module sets lands in mGravity, where a test can read it.
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& params) {
            params.gravity = static_cast<ChargeAttackTest*>(Current())->mGravity;
        };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& params) {
            static_cast<ChargeAttackTest*>(Current())->mGravity = params.gravity;
        };
    }

    void TearDown() override
    {
        TuskerStandIn::suiTraps = kNone;
        DDT::smfDDTValue = mSavedDifficulty;
        AttackLeafRig::TearDown();
    }

    static Bytes HitBlock()
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(kHitType).U32(1).U32(2).F32(1.0f).U32(1).U16(0).U16(0);
        // The header's 12 bytes and five 4-byte fields put the offset field at 32, or 0x20. The
        // damages start right after its two halves, at 36, so the stored offset is 4.
        w.PatchU16(0x20, static_cast<uint16_t>(w.Pos() - 0x20));
        for (int32_t damage : kDamage)
            w.U32(static_cast<uint32_t>(damage));
        return w.Build();
    }

    // Appends three values at the end of the block and stores their distance from the offset field
    // at the given position. It must run after the fixed fields are written, or the values would
    // land among them.
    static void Multi(romwriter::ArgsRecordWriter& w, uint32_t at, uint32_t a, uint32_t b, uint32_t c)
    {
        w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
        w.U32(a).U32(b).U32(c);
    }

    // Keeps the float's bit pattern: 3.0f becomes 0x40400000, where a plain cast would give the
    // integer 3.
    static uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    static Bytes Params(const ChargeTuning& t)
    {
        // The words follow the block's layout, with zeros where offsets are patched in later.
        // Adding or dropping one moves the words after it away from the positions the module
        // reads.
        romwriter::ArgsRecordWriter w(kPlainType);
        w.F32(90.0f).F32(kfOvershootTime).F32(kfBuildUpTime).F32(1.25f).U32(kHitName).F32(1.0f);
        w.F32(kfStrikeRange).U32(0).F32(1.5f).F32(10.0f).U32(0).F32(6.0f);
        w.U32(kNone).U32(kNone).U32(kNone).F32(4.0f).U32(kNone);
        w.U32(0).U32(0).U32(0).U32(0).U32(0).U32(kNone).U32(kNone);
        // Three equal values make the result the same whatever the difficulty picks.
        Multi(w, ChargeAttack::kParamsTrappedTime, Bits(kfTrappedTime), Bits(kfTrappedTime), Bits(kfTrappedTime));
        Multi(w, ChargeAttack::kParamsBreathlessTime, Bits(1.0f), Bits(1.0f), Bits(1.0f));
        Multi(w, ChargeAttack::kParamsMaxCharges, static_cast<uint32_t>(t.maxCharges),
              static_cast<uint32_t>(t.maxCharges), static_cast<uint32_t>(t.maxCharges));
        Multi(w, ChargeAttack::kParamsWebRushHitsToDefeat, static_cast<uint32_t>(t.webRushHits),
              static_cast<uint32_t>(t.webRushHits), static_cast<uint32_t>(t.webRushHits));
        if (t.trapObjects != 0) {
            w.PatchU16(ChargeAttack::kParamsTrapObjects,
                       static_cast<uint16_t>(w.Pos() - ChargeAttack::kParamsTrapObjects));
            w.PatchU16(ChargeAttack::kParamsTrapObjects + 2, static_cast<uint16_t>(t.trapObjects));
            for (uint32_t i = 0; i < t.trapObjects; ++i)
                w.U32(kTrapListBase + i);
        }
        return w.Build();
    }

    // A trap block of the records, each naming the trap object of its index.
    static Bytes Traps(uint32_t records)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(static_cast<uint16_t>(records)).U32(0).U32(kNone);
        w.PatchU16(ChargeAttack::kTrapsRecords, static_cast<uint16_t>(w.Pos() - ChargeAttack::kTrapsRecords));
        for (uint32_t i = 0; i < records; ++i)
            w.U32(ChargeAttack::kTrapRecordSize).U32(kPlainType).U32(1).U32(kTrapObjectBase + i).U32(0).U32(0).U32(0);
        return w.Build();
    }

    // Drops the old enemy first, so a loop can call it again with other tuning; a module pointer
    // from an earlier call must not be used after that. The parameters are in place before
    // ReadyEnemy, since the leaf names them. Callers check the result for null.
    ChargeAttack* ReadyCharge(float distance, const ChargeTuning& tuning = {})
    {
        DropEnemy();
        AddResource(kParamsName, {Params(tuning)});
        SetLeaves({Block(kChargeLeafType, {0, kParamsName, kAnimsName})});
        ReadyEnemy(distance, "TuskerStandIn");
        return Module<ChargeAttack>(Enums::ENEMYCOMBATMODULE_CHARGE_ATTACK);
    }

    TuskerStandIn& Tusker() const { return *static_cast<TuskerStandIn*>(static_cast<BaseEnemy*>(mpEnemy)); }

    // The charge built up and launched: running its loop.
    void Launch(ChargeAttack& charge)
    {
        Fight();
        // GoogleTest's fatal assertions need a void function and leave just this helper, not the
        // calling test.
        ASSERT_TRUE(RunUntil(charge, ChargeAttack::kStateAttackBuildUp));
        // The end of this animation is what ends the build-up; the Think after it makes the switch
        // with no time passing.
        AnimEnd(charge, Cue(ChargeAttack::BuildUpAnim));
        Think(0.0f);
        ASSERT_EQ(charge.GetCurrentState(0), ChargeAttack::kStateLaunchedAttack);
    }

    uint32_t Contact(ChargeAttack& charge, GameObjHandle other)
    {
        PhysicPrimCollision_MsgData contact{};
        contact.otherObject = other;
        contact.pointOnOther = BUVector3(0.0f, 1.0f, 1.0f);
        return Active(charge, PhysicPrimCollision_MsgData::kMsgId, &contact);
    }

    // An environment contact has no other object, so the normal alone decides. The enemy runs
    // along +z, so a wall straight ahead has the normal (0, 0, -1).
    uint32_t Wall(ChargeAttack& charge, const BXVector3& normal)
    {
        PhysicPrimCollision_MsgData contact{};
        contact.normal = normal;
        contact.otherObject = kNoGameObjHandle;
        return Active(charge, ChargeAttack::kMsgEnvCollision, &contact);
    }

    uint32_t PlayCount(ChargeAttack::Anim_e anim) const
    {
        uint32_t count = 0;
        for (const AnimCuePlayParams& play : mPlays)
            count += play.muiCue == Cue(anim) ? 1 : 0;
        return count;
    }

    // The trap's 3D object at the position, and the plain object the enemy
    // hides while it is stuck; the plain one comes back.
    GOGameObj* TrapObject(uint32_t index, const BXVector3& position)
    {
        // The trap block's records name this object, and the charge's parameters name the other
        // one. Both stand at the same place, but the caller gets the one that is hidden.
        Named(kTrapObjectBase + index, GAMEOBJ_3DOBJ, position);
        return Named(kTrapListBase + index, GAMEOBJ_BASE, position);
    }

    GOGameObj* Named(uint32_t name, GameObjectTypes_e type, const BXVector3& position)
    {
        auto* object = new GOGameObj(0, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->nameCrc = name;
        mGameObjMgr->Register(object);
        mGameObjMgr->SetObjectHandle(type, name, object->GetHandle());
        const BXVector3 up(0.0f, 1.0f, 0.0f);
        const BXVector3 at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &position);
        return object;
    }

    BUVector3 mGravity{0.0f, -9.8f, 0.0f};
    float mSavedDifficulty = 0.0f;
};

// A target straight ahead is thrown 27 degrees aside; dot 0 goes to the
// positive side; a target off to the side keeps its direction.
TEST_F(ChargeAttackTest, AHeadOnTargetIsThrownAsideAndOthersKeepTheirDirection)
{
    const BXVector3 axisX(1.0f, 0.0f, 0.0f);
    const struct {
        const char* name;
        BXVector3 toTarget;
        float turn;
    } cases[] = {
        {"dead ahead", BXVector3(0.0f, 0.0f, 5.0f), ChargeAttack::kfDeflectAngle},
        {"slightly right", BXVector3(1.0f, 0.0f, 5.0f), ChargeAttack::kfDeflectAngle},
        {"slightly left", BXVector3(-1.0f, 0.0f, 5.0f), -ChargeAttack::kfDeflectAngle},
        {"well to the right", BXVector3(3.0f, 0.0f, 3.0f), 0.0f},
        {"on the spot", BXVector3(0.0f, 0.0f, 0.0f), ChargeAttack::kfDeflectAngle},
    };
    for (const auto& c : cases) {
        // The product of two vectors is their dot product. The row on the spot has length 0 and
        // can't be normalised, so straight ahead, (0, 0, 1), is taken and turned like the others.
        // For slightly right, (1, 0, 5) is about 11 degrees off the axis and still counts as
        // head-on; (3, 0, 3) is 45 degrees off and isn't turned.
        BXVector3 expected = c.toTarget * c.toTarget < 1e-12f
                                 ? BXVector3(0.0f, 0.0f, 1.0f)
                                 : c.toTarget * (1.0f / std::sqrt(c.toTarget * c.toTarget));
        expected.RotateY(c.turn);
        const BXVector3 got = ChargeAttack::DeflectedDirection(c.toTarget, axisX);
        EXPECT_NEAR(got.x, expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(got.z, expected.z, 1e-5f) << c.name;
        EXPECT_NEAR(got * got, 1.0f, 1e-5f) << c.name;
    }
}

// A first charge builds up in BuildUpTime, later ones 1.5 times faster.
TEST_F(ChargeAttackTest, LaterChargesBuildUpFaster)
{
    for (int32_t charges : {0, 2}) {
        ChargeAttack* charge = ReadyCharge(10.0f);
        ASSERT_NE(charge, nullptr);
        Tusker().miCharges = charges;
        // A one-second animation makes the expected speed easy to trace: 1 / 2.0 = 0.5 for a first
        // charge and 1.5 / 2.0 = 0.75 for a later one.
        mDurations[Cue(ChargeAttack::BuildUpAnim)] = 1.0f;
        mPlays.clear();
        Fight();
        ASSERT_TRUE(RunUntil(*charge, ChargeAttack::kStateAttackBuildUp));
        ASSERT_EQ(PlayCount(ChargeAttack::BuildUpAnim), 1u);
        const float scale = charges != 0 ? ChargeAttack::kfLaterChargeScale : 1.0f;
        EXPECT_FLOAT_EQ(mPlays.back().mfSpeed, scale / kfBuildUpTime) << charges;
        EXPECT_EQ(muiContext, ChargeAttack::kChargeContext);
    }
}

// The launch counts the charge, the run hits the same object at most once
// per 0.75 s, and a hero hit carries the charge's flags.
TEST_F(ChargeAttackTest, TheRunHitsAnObjectAtMostOncePerHitListPeriod)
{
    ChargeAttack* charge = ReadyCharge(10.0f);
    ASSERT_NE(charge, nullptr);
    Launch(*charge);
    EXPECT_EQ(Tusker().miCharges, 1);
    EXPECT_EQ(Contact(*charge, Hero()), 1u);
    EXPECT_EQ(Contact(*charge, Hero()), 1u);
    FlushAll();
    ASSERT_EQ(mHits.size(), 1u);
    EXPECT_EQ(mHits[0].type, kHitType);
    EXPECT_EQ(mHits[0].damage, kDamage[1]);
    EXPECT_EQ(mHits[0].flags, ChargeAttack::kHitFlags | ChargeAttack::kHitFlagMove);
    EXPECT_EQ(mHits[0].attacker, mpEnemy->mhSelf);
    // 0.5 s after the hit is inside the 0.75 s period, so the contact adds no hit. The next 0.3 s
    // bring it to 0.8 s, and the hero can be hit again.
    Step(0.5f);
    Contact(*charge, Hero());
    FlushAll();
    EXPECT_EQ(mHits.size(), 1u);
    Step(0.3f);
    Contact(*charge, Hero());
    FlushAll();
    EXPECT_EQ(mHits.size(), 2u);
}

// A target that slips behind starts the overshoot timer; back in front the
// charge goes on, but the timer stays and the close-range strike is off;
// behind again past OvershootTime the charge brakes.
TEST_F(ChargeAttackTest, AnOvershootDisablesTheStrikeAndBrakesOnceItLastsTooLong)
{
    ChargeAttack* charge = ReadyCharge(10.0f);
    ASSERT_NE(charge, nullptr);
    Launch(*charge);
    TargetAt(-3.0f);
    Step(0.3f);
    EXPECT_FLOAT_EQ(charge->GetOvershootTimer(), 0.3f);
    EXPECT_FALSE(charge->IsStopping());
    // At 1.0 the target is well inside the strike range of 2.0, so the overshoot already counted
    // is what holds the strike back.
    TargetAt(1.0f);
    Step(0.1f);
    EXPECT_FALSE(charge->IsStrikeDone());
    EXPECT_EQ(PlayCount(ChargeAttack::StrikeAnim), 0u);
    EXPECT_FLOAT_EQ(charge->GetOvershootTimer(), 0.3f);
    TargetAt(-3.0f);
    // The timer goes on from the 0.3 it kept: 0.3 + 0.3 = 0.6, past the 0.5 allowed.
    Step(0.3f);
    EXPECT_TRUE(charge->IsStopping());
    EXPECT_EQ(PlayCount(ChargeAttack::ChargeStopAnim), 1u);
}

// In range with no overshoot the enemy strikes and holds itself in the air;
// leaving the run gives its gravity back, also when it is cut off.
TEST_F(ChargeAttackTest, TheStrikeZeroesGravityAndAnyExitFromTheRunRestoresIt)
{
    ChargeAttack* charge = ReadyCharge(10.0f);
    ASSERT_NE(charge, nullptr);
    Launch(*charge);
    TargetAt(1.5f);
    Step(0.1f);
    EXPECT_TRUE(charge->IsStrikeDone());
    EXPECT_EQ(PlayCount(ChargeAttack::StrikeAnim), 1u);
    EXPECT_EQ(mGravity.y, 0.0f);
    // Clearing the attack layer's next module cuts the charge off in mid-run, so the gravity has
    // to come back from leaving the state and not from the strike's own end.
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
    Think(0.0f);
    EXPECT_FLOAT_EQ(mGravity.y, -9.8f);
}

// Only a steep contact ahead is a wall; with MaxCharges 2 the third wall hit
// leaves the enemy out of breath and the count starts over.
TEST_F(ChargeAttackTest, WallsStunAndTheChargeAfterMaxChargesEndsBreathless)
{
    // The first normal faces the enemy but leans too far upward, and the second points almost
    // entirely sideways. The last is flat and straight against the run.
    const struct {
        const char* name;
        BXVector3 normal;
        bool wall;
    } contacts[] = {
        {"floor-like", BXVector3(0.0f, 0.3f, -0.95f), false},
        {"glancing", BXVector3(1.0f, 0.0f, -0.1f), false},
        {"head-on", BXVector3(0.0f, 0.0f, -1.0f), true},
    };
    for (const auto& c : contacts) {
        ChargeAttack* charge = ReadyCharge(10.0f);
        ASSERT_NE(charge, nullptr);
        Launch(*charge);
        EXPECT_EQ(Wall(*charge, c.normal), 1u) << c.name;
        EXPECT_EQ(charge->IsWallHit(), c.wall) << c.name;
        EXPECT_EQ(PlayCount(ChargeAttack::WallHitAnim), c.wall ? 1u : 0u) << c.name;
    }

    // The launch adds one before the wall is hit, giving 1, 2 and 3. Against a maximum of 2 the
    // last is over, so that round ends breathless.
    const struct {
        int32_t before;
        bool breathless;
    } rounds[] = {{0, false}, {1, false}, {2, true}};
    for (const auto& r : rounds) {
        ChargeAttack* charge = ReadyCharge(10.0f);
        ASSERT_NE(charge, nullptr);
        Tusker().miCharges = r.before;
        Launch(*charge);
        ASSERT_EQ(Tusker().miCharges, r.before + 1);
        Wall(*charge, BXVector3(0.0f, 0.0f, -1.0f));
        AnimEnd(*charge, Cue(ChargeAttack::WallHitAnim));
        Think(0.0f);
        EXPECT_EQ(charge->GetCurrentState(0) == ChargeAttack::kStateBreathless, r.breathless) << r.before;
        EXPECT_EQ(Tusker().miCharges, r.breathless ? 0 : r.before + 1) << r.before;
        // An ordinary wall hit completes the behaviour once its animation ends. The breathless one
        // goes on until its 1.0 s are over, hence the 1.1 s step below.
        EXPECT_EQ(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted(), !r.breathless) << r.before;
        if (r.breathless) {
            Step(1.1f);
            EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
        }
    }
}

// A charge through a trap's box is caught: the trap objects hide, the stun
// runs out once (timer parked at 1000) and they come back.
TEST_F(ChargeAttackTest, ATrapCatchesTheChargeAndReleasesItOnce)
{
    TuskerStandIn::suiTraps = kTrapsName;
    AddResource(kTrapsName, {Traps(1)});
    GOGameObj* trap = TrapObject(0, BXVector3(0.0f, 0.0f, 0.5f));
    ChargeTuning tuning;
    tuning.trapObjects = 1;
    ChargeAttack* charge = ReadyCharge(10.0f, tuning);
    ASSERT_NE(charge, nullptr);
    ASSERT_EQ(charge->GetTrapObjectCount(), 1u);
    Launch(*charge);
    // Both calls pass no time, so the trapped time is still whole when the step further down runs
    // it out.
    Step(0.0f);
    Think(0.0f);
    ASSERT_EQ(charge->GetCurrentState(0), ChargeAttack::kStateTrapped);
    EXPECT_EQ(charge->GetTrapIndex(), 0u);
    EXPECT_EQ(PlayCount(ChargeAttack::TrappedAnim), 1u);
    FlushAll();
    EXPECT_FALSE(GLAPIGameObj::IsActive(trap->GetHandle(), nullptr));
    EXPECT_EQ(charge->GetTrapObject(0).mbWasActive, 1);

    Step(kfTrappedTime + 0.1f);
    EXPECT_FLOAT_EQ(charge->GetStunTimer(), ChargeAttack::kfReleasedTimer);
    EXPECT_EQ(PlayCount(ChargeAttack::TrappedExitAnim), 1u);
    // The timer is parked far above 0, so another second can't run it out again and replay the
    // exit.
    Step(1.0f);
    EXPECT_EQ(PlayCount(ChargeAttack::TrappedExitAnim), 1u);
    FlushAll();
    EXPECT_TRUE(GLAPIGameObj::IsActive(trap->GetHandle(), nullptr));
    AnimEnd(*charge, Cue(ChargeAttack::TrappedExitAnim));
    Think(0.0f);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
}

// A heavy object met on the run stops the charge: the enemy carries it while
// stuck, tells it it is held, and its blast drops it again.
TEST_F(ChargeAttackTest, AHeavyObjectIsCarriedWhileStuckAndDroppedByTheBlast)
{
    GOGameObj* crate = Built("crate");
    // The crate belongs to a group that can be hit, so the empty hit list below comes from its
    // heavy kind and not from the group.
    crate->groupMask = HitData::kGroupCanBeHit;
    uint32_t held = 0;
    Logic(crate)->mOnMessage = [&held](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == ChargeAttack::kMsgGetObjectKind && data != nullptr)
            *static_cast<int32_t*>(data) = ChargeAttack::kHeavyKindA;
        if (id == ChargeAttack::kMsgHeld)
            ++held;
        return 1;
    };
    ChargeAttack* charge = ReadyCharge(10.0f);
    ASSERT_NE(charge, nullptr);
    Launch(*charge);
    EXPECT_EQ(Contact(*charge, crate->GetHandle()), 1u);
    Think(0.0f);
    ASSERT_EQ(charge->GetCurrentState(0), ChargeAttack::kStateTrapped);
    EXPECT_EQ(charge->GetCarried(), crate->GetHandle());
    FlushAll();
    EXPECT_EQ(held, 1u);
    // The crate is no target of the charge's hits.
    EXPECT_TRUE(mHits.empty());
    Event(*charge, ChargeAttack::kEventBlast);
    FlushAll();
    EXPECT_EQ(charge->GetCarried(), kNoGameObjHandle);
}

// The lists from data keep to their capacity: a ninth trap object is not
// listed, and a ninth trap record is no trap even when the enemy stands in
// its box.
TEST_F(ChargeAttackTest, TrapListsBeyondTheirCapacityAreIgnored)
{
    TuskerStandIn::suiTraps = kTrapsName;
    AddResource(kTrapsName, {Traps(9)});
    for (uint32_t i = 0; i < 8; ++i)
        TrapObject(i, BXVector3(100.0f, 0.0f, 0.0f));
    // This ninth trap stands where the trap test's single one catches the charge, while the other
    // eight are 100 away. If its record were read, the enemy would be trapped.
    TrapObject(8, BXVector3(0.0f, 0.0f, 0.5f));
    ChargeTuning tuning;
    tuning.trapObjects = 10;
    ChargeAttack* charge = ReadyCharge(10.0f, tuning);
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->GetTrapObjectCount(), ChargeAttack::kMaxTrapObjects);
    Launch(*charge);
    Step(0.0f);
    Think(0.0f);
    EXPECT_EQ(charge->GetCurrentState(0), ChargeAttack::kStateLaunchedAttack);
    EXPECT_EQ(charge->GetTrapIndex(), ChargeAttack::kNoTrap);
}

// Scripted web-rush blows count on the owner; the last one defeats it.
TEST_F(ChargeAttackTest, WebRushBlowsDefeatTheEnemyAtTheirCount)
{
    ChargeAttack* charge = ReadyCharge(10.0f);
    ASSERT_NE(charge, nullptr);
    Launch(*charge);
    // The default tuning needs two blows. The first moves the charge into the scripted state and
    // counts 1; the second reaches 2 and gives the experience.
    Active(*charge, ChargeAttack::kMsgWebRushHit, nullptr);
    Think(0.0f);
    EXPECT_EQ(charge->GetCurrentState(0), ChargeAttack::kStateWebRushScripted);
    EXPECT_EQ(Tusker().miWebRushHits, 1);
    EXPECT_EQ(mpEnemy->mbExperienceGiven, 0);
    Active(*charge, ChargeAttack::kMsgWebRushHit, nullptr);
    EXPECT_EQ(Tusker().miWebRushHits, 2);
    EXPECT_EQ(mpEnemy->mbExperienceGiven, 1);
}

// The hero answers the warning and the call-off through their payloads.
TEST_F(ChargeAttackTest, EveryWarningAndCallOffGivesTheHeroAnAnswerToWrite)
{
    ChargeAttack* charge = ReadyCharge(10.0f);
    ASSERT_NE(charge, nullptr);
    uint32_t withPayload = 0;
    uint32_t without = 0;
    // Sorts the two kinds of message by whether they bring a payload, and writes the hero's answer
    // into it as one byte.
    mHeroAnswer = [&](uint32_t id, void* data) -> uint32_t {
        if (id == MeleeAttack::kMsgWarningOver || id == MeleeAttack::kMsgCalledOff) {
            (data != nullptr ? withPayload : without) += 1;
            if (data != nullptr)
                *static_cast<uint8_t*>(data) = 1;
        }
        return 1;
    };
    EXPECT_EQ(Any(*charge, MeleeAttack::kMsgCallOff, nullptr), 1u);
    // A build-up called off by the end of the attack.
    Fight();
    ASSERT_TRUE(RunUntil(*charge, ChargeAttack::kStateAttackBuildUp));
    Active(*charge, ChargeAttack::kMsgEndAttack, nullptr);
    Think(0.0f);
    // The total covers the explicit call-off and the build-up that was stopped; a message sent
    // with a null payload would be counted in the other total.
    EXPECT_EQ(withPayload, 3u);
    EXPECT_EQ(without, 0u);
}

} // namespace

} // namespace ChargeAttackTest_cpp
