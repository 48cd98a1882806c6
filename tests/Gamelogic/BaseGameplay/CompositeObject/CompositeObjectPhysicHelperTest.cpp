// The physics set-up of a composite object as the physics family of the
// test receives it: modules and contexts asked for by the modules, the body
// settings chosen by physics type, collision flags from the params, damping
// by object group, and the avoidance and path-radius set-up.
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectPhysicHelper.h"

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUBox.h"
#include "CompositeObjectFixture.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"

namespace CompositeObjectPhysicHelperTest_cpp {

namespace {

using Helper = CompositeObjectPhysicHelper;
// The three primitive names map to indices 0, 1 and 2 of mPrims through mPrimIndex, so a test can
// name a primitive by value and check it by position.
constexpr uint32_t kPrimA = 0xA1;
constexpr uint32_t kPrimB = 0xB2;
constexpr uint32_t kPrimC = 0xC3;
// Sixteen words starting at byte 12 end with the one at byte 12 + 4 x 15 = 72, which is why the
// last word of a record is the never-sleeps word.
constexpr uint32_t kRecordWords = 16;
constexpr float kMinusOne = -1.0f;

// Each test fills a PhysicsFields, turns it into a block, builds an object from it and then reads
// what the fixture recorded: primitive flags, body params, module types and contexts. That
// recorded state is shared by all objects built in one test, so loops over cases reset the parts
// they compare.
class CompositeObjectPhysicHelperTest : public CompositeObjectFixture {
protected:
    // The base set-up has to run first, because the lines after it replace state of the fixture.
    // The settings table holds types 3 and 7 in that order, with tags 0 and 1, so a value read
    // back shows which entry it came from: below 1000 for type 3, above 1000 for type 7.
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        // Framework tests: the test modules of slot 1 stand in for every
        // block, whichever gameplay modules are built.
        mGameplay.reset();
        // Three primitives with leftover flags, named A, B and C.
        mPrims.assign(3, PrimFlags{0x30, 0, 0, 0, 0, 0});
        mPrimIndex = {{kPrimA, 0}, {kPrimB, 1}, {kPrimC, 2}};
        SetSettings(SettingsBlock({{3, Record(0)}, {7, Record(1)}}));
    }

    // A settings record whose word at byte b holds 1000 x tag + b, with the
    // flag at 12 and the never-sleeps word at 72 given.
    static std::vector<uint32_t> Record(uint32_t tag, uint32_t flag = 0, uint32_t neverSleeps = 0)
    {
        std::vector<uint32_t> words;
        // Each word holds the bit pattern of a float that encodes its own byte offset. For tag 1
        // the word at byte 24 (i = 3) is 1024.0, so a value copied from the wrong place shows
        // where it was taken from.
        for (uint32_t i = 0; i < kRecordWords; ++i)
            words.push_back(Bits(1000.0f * static_cast<float>(tag) + static_cast<float>(12 + 4 * i)));
        // The first and last words are overwritten with plain integers, not float bits, so bytes
        // 12 and 72 don't follow the offset pattern.
        words.front() = flag;
        words.back() = neverSleeps;
        return words;
    }

    // A named object with a body, the blocks given, set up.
    GOGameObj* Body(const std::vector<std::vector<uint8_t>>& blocks, bool physic = true)
    {
        // With physic false the same path builds the object without a body, which lets a test
        // compare the two situations with identical blocks.
        GOGameObj* object = Make(blocks, 0xB0D1, Args(), true, physic);
        FlushAll();
        return object;
    }

    Helper& HelperOf(GOGameObj* object) { return AsComposite(object)->GetPhysicHelper(); }

    // Reads a float at a raw byte offset, so that the tests can pin the layout of the params. The
    // copy avoids reading through a wrongly typed pointer; the offset must leave four bytes inside
    // the struct.
    static float At(const PSPhysicParams& params, uint32_t offset)
    {
        float value = 0.0f;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(&params) + offset, sizeof(value));
        return value;
    }
};

TEST_F(CompositeObjectPhysicHelperTest, SettingsOfThePhysicsTypeFillTheBodyParams)
{
    // Every body value is -1 until the settings say otherwise.
    for (uint32_t offset = 8; offset < sizeof(PSPhysicParams); offset += 4)
        std::memcpy(reinterpret_cast<uint8_t*>(&mBodyParams) + offset, &kMinusOne, sizeof(float));
    // Replaces the table from SetUp with one whose type 7 entry has both integer words at 1, which
    // the body flag and activation state checks below depend on.
    SetSettings(SettingsBlock({{3, Record(0)}, {7, Record(1, 1, 1)}}));
    PhysicsFields fields;
    fields.type = 7;
    GOGameObj* object = Body({PhysicsBlock(fields)});
    // Pairs a byte offset in the settings record with the byte offset in the params that receives
    // it. The first pair expects the word at byte 60, which is 1060.0, to arrive at params byte 8.
    struct Case {
        uint32_t from;
        uint32_t to;
    } const cases[] = {{60, 8},  {64, 12}, {68, 16}, {48, 20}, {40, 24}, {44, 28},
                       {36, 32}, {16, 36}, {28, 40}, {20, 44}, {32, 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(At(mBodyParams, c.to), 1000.0f + static_cast<float>(c.from));
    }
    // Offset 48 is the gap between the targets 44 and 52: no setting is written there, so the -1
    // put in beforehand must survive.
    EXPECT_EQ(At(mBodyParams, 48), kMinusOne);
    // The mass is taken from byte 24 of the record, 1000 + 24, and reaches the body separately
    // from the params checked above.
    EXPECT_EQ(mfMass, 1024.0f);
    EXPECT_EQ(muiBodyFlags, 0x82u);
    EXPECT_EQ(miActivationState, PSBody::kStateNeverSleeps);
    EXPECT_EQ(HelperOf(object).GetFlags() & Helper::kFlagHasCollision, Helper::kFlagHasCollision);
}

TEST_F(CompositeObjectPhysicHelperTest, AnUnknownTypeTakesTheFirstEntry)
{
    // Type 9 matches neither 3 nor 7, so the entry for type 3 is used. Its tag is 0, which makes
    // the mass 24 instead of 1024, and with both integer words at 0 the body flags stay at 0x80
    // and the activation state at -1.
    PhysicsFields fields;
    fields.type = 9;
    Body({PhysicsBlock(fields)});
    EXPECT_EQ(mfMass, 24.0f);
    EXPECT_EQ(muiBodyFlags, 0x80u);
    EXPECT_EQ(miActivationState, -1);
}

TEST_F(CompositeObjectPhysicHelperTest, CollisionFlagsFollowTheParamsAndThePhysicsType)
{
    struct Case {
        const char* what;
        uint32_t type;
        uint32_t env;
        uint32_t obj;
        std::vector<uint32_t> primitives;
        std::vector<PrimFlags> expected;
    };
    // Where expected starts with 3, it means three copies of the flags that follow; the last case
    // lists each primitive on its own. Types 0, 1 and 2 have no settings entry, yet they still
    // choose different object flags: 0x28116 for type 0, with 0x10000 added for type 1 to give
    // 0x38116.
    const Case cases[] = {
        {"type 7, objects on, every primitive", 7, 0, 1, {}, {3, {1, 0x20106, 0}}},
        {"both words off, every primitive", 0, 0, 0, {}, {3, {1, 0, 0}}},
        {"type 0, both on", 0, 1, 1, {}, {3, {1, 0x28116, 3}}},
        {"type 1 adds 0x10000", 1, 0, 1, {}, {3, {1, 0x38116, 0}}},
        {"type 2 adds 0x10000 with objects off", 2, 0, 0, {}, {3, {1, 0x10000, 0}}},
        {"listed primitives only", 7, 1, 1, {kPrimC, kPrimA}, {{0x31, 0x20106, 3}, {0x30, 0, 0}, {0x31, 0x20106, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags are put back for each case because they outlive the object. The leftover 0x30
        // tells the two paths apart: without a list it is replaced and prim becomes 1, with a list
        // bit 0 is added to give 0x31, and the unlisted B keeps 0x30.
        mPrims.assign(3, PrimFlags{0x30, 0, 0, 0, 0, 0});
        PhysicsFields fields;
        fields.type = c.type;
        fields.collideEnvironment = c.env;
        fields.collideObjects = c.obj;
        fields.primitives = c.primitives;
        Body({PhysicsBlock(fields)});
        ASSERT_EQ(mPrims.size(), c.expected.size());
        for (size_t i = 0; i < mPrims.size(); ++i) {
            EXPECT_EQ(mPrims[i].prim, c.expected[i].prim) << i;
            EXPECT_EQ(mPrims[i].obj, c.expected[i].obj) << i;
            EXPECT_EQ(mPrims[i].env, c.expected[i].env) << i;
        }
    }
}

TEST_F(CompositeObjectPhysicHelperTest, BitListsKeyAndNamedPrimitivesAndBodyFlag)
{
    PhysicsFields fields;
    // Bit 40 doesn't fit a 32-bit word and must be dropped. If it wrapped round, it would turn up
    // as bit 8 (40 - 32) and the exact comparison with 1u << 3 would fail.
    fields.disableBits = {3, 40};
    fields.objectBits = {5};
    // Bits 0 and 31 are the two ends of the valid range, and both have to be set.
    fields.environmentBits = {0, 31};
    fields.key = kPrimB;
    fields.named = kPrimC;
    fields.bodyFlag8 = 1;
    GOGameObj* object = Body({PhysicsBlock(fields)});
    for (const PrimFlags& prim : mPrims) {
        EXPECT_EQ(prim.disable, 1u << 3);
        EXPECT_EQ(prim.obj, 1u << 5);
        EXPECT_EQ(prim.env, 1u | 1u << 31);
    }
    // The key is given as a name but reaches the physics as an index: kPrimB is entry 1. The
    // helper keeps the name for the key primitive and the index, 2, for the named one.
    EXPECT_EQ(muiKeyPrim, 1u);
    EXPECT_EQ(HelperOf(object).GetKeyPrimitiveCRC(), kPrimB);
    EXPECT_EQ(HelperOf(object).GetNamedPrimitiveIndex(), 2u);
    EXPECT_EQ(muiBodyFlags, 0x80u | 0x8u);
}

TEST_F(CompositeObjectPhysicHelperTest, WithoutABodyNothingTouchesTheCollisions)
{
    // Both fields would change collisions or body flags on an object with a body, so zero flags
    // and an untouched 0x30 show that the missing body stops the set-up.
    PhysicsFields fields;
    fields.collideObjects = 1;
    fields.bodyFlag8 = 1;
    GOGameObj* object = Body({PhysicsBlock(fields)}, false);
    EXPECT_EQ(HelperOf(object).GetFlags(), 0u);
    EXPECT_EQ(muiBodyFlags, 0u);
    EXPECT_EQ(muiParamsSet, 0u);
    for (const PrimFlags& prim : mPrims)
        EXPECT_EQ(prim.prim, 0x30u);
    // The helper is called directly here, so the test makes the object's instance the current one
    // itself. Every push needs its pop, or the instance would remain current for whatever runs
    // next.
    GLLogicMgrBC::PushLogicInstance(Instance(object));
    HelperOf(object).ActivateAllCollisions(3, 5);
    HelperOf(object).DeactivateAllCollisions();
    GLLogicMgrBC::PopLogicInstance();
    for (const PrimFlags& prim : mPrims)
        EXPECT_EQ(prim.prim, 0x30u);
}

TEST_F(CompositeObjectPhysicHelperTest, BlanketCollisionChanges)
{
    GOGameObj* object = Body({PhysicsBlock(PhysicsFields{})});
    GLLogicMgrBC::PushLogicInstance(Instance(object));
    // The starting values are distinct single bits apart from prim, so it shows which fields are
    // merged and which are replaced.
    mPrims.assign(3, PrimFlags{0x30, 0x1, 0x2, 0x4, 0x8, 0x10});
    // The first argument goes to the environment flags and the second to the object flags. Both
    // are merged with what is there, 0x2 | 0x40 = 0x42 and 0x1 | 0x80 = 0x81, while prim is
    // replaced, 0x30 becoming 1.
    HelperOf(object).ActivateAllCollisions(0x40, 0x80);
    EXPECT_EQ(mPrims[1].prim, 1u);
    EXPECT_EQ(mPrims[1].obj, 0x81u);
    EXPECT_EQ(mPrims[1].env, 0x42u);
    HelperOf(object).DeactivateAllCollisions();
    for (const PrimFlags& prim : mPrims) {
        // Joining the six fields with OR checks them all at once: a single bit left in any of them
        // makes the result non-zero.
        EXPECT_EQ(prim.prim | prim.obj | prim.env | prim.noCRObj | prim.noCREnv | prim.disable, 0u);
    }
    HelperOf(object).SetDisableFlagOnAllCollision(0x200);
    EXPECT_EQ(mPrims[2].disable, 0x200u);
    GLLogicMgrBC::PopLogicInstance();
}

TEST_F(CompositeObjectPhysicHelperTest, TheLastMatchingDamperEntryDecides)
{
    GOGameObj* other = Built("Other");
    // Damping is looked up by the group of the other object in the contact. Group 42 has entries
    // in the table below, group 43 has none.
    GLAPIGameObj::SetGroupId(other->GetHandle(), nullptr, 42);
    GOGameObj* stranger = Built("Stranger");
    GLAPIGameObj::SetGroupId(stranger->GetHandle(), nullptr, 43);

    struct Case {
        const char* what;
        uint32_t enabled;
        GOGameObj* contact;
        bool otherFirst;
        uint8_t result;
        float factor;
        uint8_t side;
    };
    const Case cases[] = {
        {"later entry of the group", 1, other, false, 1, 0.75f, 0},
        {"other object given first", 1, other, true, 1, 0.75f, 0},
        {"no entry for the group: default", 1, stranger, false, 1, 0.5f, 0},
        {"disabled table: no answer", 0, other, false, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds another object and expects exactly one damper module or none, so the
        // types recorded by the case before have to go.
        mModuleTypes.clear();
        PhysicsFields fields;
        fields.damperEnabled = c.enabled;
        fields.defaultDamping = 0.5f;
        // Group 42 matches the first and third entries. The third wins, giving factor 0.75 and
        // side 0 rather than 0.25 and side 1; the entry for group 7 must not affect the outcome.
        fields.dampers = {{42, 0.25f, 1}, {7, 0.9f, 1}, {42, 0.75f, 0}};
        GOGameObj* object = Body({PhysicsBlock(fields)});
        PSDamper_Update_MsgData msg;
        // The object may stand on either side of the contact. The helper has to find the other one
        // whichever owner comes first, so swapping them gives the same answer.
        msg.ownerA = c.otherFirst ? c.contact->GetHandle() : object->GetHandle();
        msg.ownerB = c.otherFirst ? object->GetHandle() : c.contact->GetHandle();
        // The send returns 1 even when the table is disabled; only the result field of the message
        // tells whether a damping factor was given.
        EXPECT_EQ(Send(object, PSDamper_Update_MsgData::kMsgId, &msg), 1u);
        EXPECT_EQ(msg.result, c.result);
        EXPECT_EQ(msg.factor, c.factor);
        EXPECT_EQ(msg.side, c.side);
        // The damper module, context bit 4 and the context count go together: an enabled table
        // brings all three, a disabled one none of them.
        const bool damper = c.enabled != 0;
        EXPECT_EQ(std::count(mModuleTypes.begin(), mModuleTypes.end(), PSMODULE_COLLISION_DAMPER), damper ? 1 : 0);
        EXPECT_EQ(muiContext & 4u, damper ? 4u : 0u);
        EXPECT_EQ(HelperOf(object).GetContextCount(Helper::kDamperContext), damper ? 1u : 0u);
    }
    // The first entry's mode decides when only it matches.
    PhysicsFields fields;
    fields.damperEnabled = 1;
    fields.dampers = {{42, 0.25f, 1}};
    GOGameObj* object = Body({PhysicsBlock(fields)});
    PSDamper_Update_MsgData msg;
    msg.ownerA = object->GetHandle();
    msg.ownerB = other->GetHandle();
    Send(object, PSDamper_Update_MsgData::kMsgId, &msg);
    EXPECT_EQ(msg.factor, 0.25f);
    EXPECT_EQ(msg.side, 1u);
}

TEST_F(CompositeObjectPhysicHelperTest, ModulesAskForThePhysicsModulesTheyNeed)
{
    // The needs of both blocks are gathered, whether the block stands before or after the physics
    // block. The modules are then created in a fixed order, with the damper last.
    mMasks[Gameplay::kNPCModelBlock] = Helper::kNeedRedirector;
    mMasks[Gameplay::kMultiMaterialBlock] = Helper::kNeedMoveByAnimation | Helper::kNeedFollowPosition;
    PhysicsFields fields;
    fields.damperEnabled = 1;
    GOGameObj* object =
        Body({ModuleBlock(Gameplay::kNPCModelBlock), PhysicsBlock(fields), ModuleBlock(Gameplay::kMultiMaterialBlock)});
    EXPECT_EQ(mModuleTypes, (std::vector<uint32_t>{PSMODULE_REDIRECTOR, PSMODULE_MOVE_BY_ANIMATION,
                                                   PSMODULE_FOLLOW_POSITION, PSMODULE_COLLISION_DAMPER}));
    const Helper& helper = HelperOf(object);
    const uint32_t redirector = helper.GetModuleId(Helper::kRedirectorModule);
    const uint32_t moveByAnimation = helper.GetModuleId(Helper::kMoveByAnimationModule);
    // Context bits don't follow the order of creation: follow-position is created before the
    // damper but has bit 8, while the damper has bit 4.
    EXPECT_EQ(mModuleContexts[redirector], 1u);
    EXPECT_EQ(mModuleContexts[moveByAnimation], 2u);
    EXPECT_EQ(mModuleContexts[helper.GetModuleId(Helper::kDamperModule)], 4u);
    EXPECT_EQ(mModuleContexts[helper.GetModuleId(Helper::kFollowPositionModule)], 8u);
    const std::vector<uint32_t> redirectorRecord = {0x4E3F0017, 12, 2};
    ASSERT_EQ(mModuleParams[redirector].size(), 12u);
    EXPECT_EQ(std::memcmp(mModuleParams[redirector].data(), redirectorRecord.data(), 12), 0);
    // The move-by-animation record goes back as the module gave it.
    const PSMoveByAnimationParams defaults;
    ASSERT_EQ(mModuleParams[moveByAnimation].size(), sizeof(defaults));
    EXPECT_EQ(std::memcmp(mModuleParams[moveByAnimation].data(), &defaults, sizeof(defaults)), 0);
    // Modules heard the physics being ready after the set-up.
    EXPECT_EQ(Events("physics").size(), 2u);
}

TEST_F(CompositeObjectPhysicHelperTest, AnAvoidanceAgentRegistersAndTakesContextTwoAtEveryReset)
{
    // Primitive i is 0.1 (i + 1) wide; the body's box has half extents 0.3 by 0.4.
    static constexpr float kPrimWidthStep = 0.1f;
    // Only the first component of the size matters for the expected radius. Primitive C has index
    // 2, so it is 0.1 x 3 = 0.3 wide.
    mPhysic.ColPrimGetDim = [](GameObjHandle, GetObjParams*, unsigned int prim, BUVector3& size) {
        size = BUVector3(kPrimWidthStep * static_cast<float>(prim + 1), 1.0f, 1.0f);
    };
    // The middle extent of 2.0 is deliberately much larger than the others: the radius must come
    // from the first and third only, sqrt(0.3² + 0.4²) = 0.5.
    mPhysic.CalculateBoundingBox = [](GameObjHandle, GetObjParams*, BUBox& box) {
        box = BUBox(BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.3f, 2.0f, 0.4f));
        return true;
    };
    // The first case has a key primitive, and the radius is its width plus the pathfinding margin.
    // The second key names no primitive, so the radius falls back to the bounding box.
    struct Case {
        uint32_t key;
        float pathRadius;
    } const cases[] = {{kPrimC, 0.3f + PathfindingModule::kColPrimMargin}, {0xFFFFFFFF, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        PhysicsFields fields;
        fields.damperEnabled = 1;
        fields.key = c.key;
        GOGameObj* object = Body({ModuleBlock(Gameplay::kHumanPatrolBlock), PhysicsBlock(fields)});
        const CompositeObjectModuleData& data = Modules(object);
        ASSERT_NE(data.mpPathfinding, nullptr);
        EXPECT_NEAR(data.mpPathfinding->mfPathRadius, c.pathRadius, 1e-6f);
        EXPECT_EQ(data.mpAvoidance->GetOwner(), object->GetHandle());
        // The agent is registered under the object's handle, so each pass finds its own entry even
        // though the object of the earlier pass was built in the same test.
        auto agent = VelocityObstacleAvoidance::smRegisteredAgentList.Find(object->GetHandle());
        ASSERT_NE(agent, VelocityObstacleAvoidance::smRegisteredAgentList.end());
        EXPECT_EQ(agent->mValue.mucUseVelocity, 1);
        // Activation reset the contexts: damper and avoidance.
        EXPECT_EQ(muiContext, 4u | 2u);
        // Both contexts are held once each, so resetting them must not leave an extra count
        // behind.
        EXPECT_EQ(HelperOf(object).GetContextCount(Helper::kAvoidanceContext), 1u);
        EXPECT_EQ(HelperOf(object).GetContextCount(Helper::kDamperContext), 1u);
    }
}

TEST_F(CompositeObjectPhysicHelperTest, ParamsComeFromTheGeometryWhenTheObjectHasNone)
{
    PhysicsFields fields;
    // Type 7 gives object flags 0x20106 and the default type of the second half gives 0x28116, so
    // the flags alone show which block was used.
    fields.type = 7;
    fields.collideObjects = 1;
    // An unrelated block comes first in the geometry, so the search has to go past it to reach the
    // physics block.
    AddGeometryBlock(ModuleBlock(0x1234));
    AddGeometryBlock(PhysicsBlock(fields));
    GOGameObj* object = Body({ModuleBlock(Gameplay::kNPCModelBlock)});
    ASSERT_NE(AsComposite(object)->GetPhysicsParams(), nullptr);
    EXPECT_EQ(mPrims[0].obj, 0x20106u);

    // A block of the object itself comes first.
    PhysicsFields own;
    own.collideObjects = 1;
    // Clears the flags set through the geometry's block. That block is still present when the next
    // object is built, so the object's own one has to take precedence.
    mPrims.assign(3, PrimFlags{});
    Body({PhysicsBlock(own)});
    EXPECT_EQ(mPrims[0].obj, 0x28116u);
}

TEST_F(CompositeObjectPhysicHelperTest, ABrokenDamperTableOffsetIsIgnored)
{
    PhysicsFields fields;
    fields.damperEnabled = 1;
    std::vector<uint8_t> block = PhysicsBlock(fields);
    // The table's offset now points past the block's end.
    block[40] = 0xF0;
    // Read low byte first, bytes 40 and 41 now give 0x00F0, or 240.
    block[41] = 0x00;
    GOGameObj* object = Body({block});
    // The block asks for damping, but without a usable table the damper counts as disabled and no
    // physics module is requested. The rest of the object is still built.
    EXPECT_FALSE(HelperOf(object).IsDamperEnabled());
    EXPECT_TRUE(mModuleTypes.empty());
}

TEST_F(CompositeObjectPhysicHelperTest, ADynamicObstacleWithABodyIsUnregisteredAtDestruction)
{
    for (bool physic : {true, false}) {
        SCOPED_TRACE(physic);
        // The registry is static and outlives the objects, so it is emptied before each pass to
        // keep entries from earlier runs out of the result.
        VelocityObstacleAvoidance::Reset();
        GOGameObj* object = Body({PhysicsBlock(PhysicsFields{})}, physic);
        // The helper's mark and the registry entry are set separately: the mark is what the helper
        // holds, the entry below is what destruction may remove.
        HelperOf(object).SetDynamicObstacle(true);
        const GameObjHandle handle = object->GetHandle();
        VelocityObstacleAvoidance::RegisterDynamicObstacle(handle, VelocityObstacleAvoidance::kWholeObject);
        // Termination removes the entry only for an object with a body. Without one the entry
        // stays, even though the obstacle mark was set, hence the comparison with !physic.
        Instance(object)->Terminate();
        const bool registered = VelocityObstacleAvoidance::smRegisteredDynamicObstacle.Find(handle) !=
                                VelocityObstacleAvoidance::smRegisteredDynamicObstacle.end();
        EXPECT_EQ(registered, !physic);
    }
}

} // namespace

} // namespace CompositeObjectPhysicHelperTest_cpp
