// The Physic family's primitive slots through its table: the object-wide
// primitive numbering over own primitives and ragdoll parts, the filter
// words with the marks and contact refreshes their changes bring, the key
// primitive, shapes and every default for a missing primitive.
#include <cfloat>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "GLAPIPhysicFixture.h"

namespace GLAPIPhysicPrimsTest_cpp {

namespace {

// Reads and changes collision primitives through the function table and checks that each call
// reached the right body, model or ragdoll part. The fixture gives own primitives distinct masks,
// so an answer tells which primitive it came from, and can plant a contact whose disappearance
// shows that a call refreshed the contacts. The tests go from numbering to filter words, flags,
// the key primitive and shapes, and end with the answers for primitives that do not exist. Several
// of them write to a body or model directly to set up the state before a call, then read the same
// field afterwards.
constexpr uint32_t kStale = PSRigidBody::kPhysicPrimsOutOfDate;
// Serves both as an argument that names no primitive and as the answer when there is no index to
// give.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

class GLAPIPhysicPrimsTest : public GLAPIPhysicFixture {
protected:
    // Own primitive i has object collision mask 0x10 + i.
    GOGameObj* WithOwnPrims(unsigned count)
    {
        std::vector<romwriter::ColVolume> volumes = Spheres(count);
        // Three primitives get 0x10, 0x11 and 0x12.
        for (unsigned i = 0; i < count; ++i)
            volumes[i].collisionMask = 0x10 + i;
        return WithBody(volumes);
    }

    // An environment contact of own primitive 0, which a refresh drops.
    PSManifold& EnvContactOfPrim0(GOGameObj* object)
    {
        // Both tests that use this activate the object first, so its body is already in the world
        // when the manifold is taken.
        PSManifold* manifold = object->physicBody->TakeEnvManifold(0);
        EXPECT_NE(manifold, nullptr);
        PSManifoldPoint point;
        point.Clear();
        // Side A names the body's primitive 0, and side B has no primitive because the environment
        // is on that side.
        point.primIndexA = 0;
        point.primIndexB = PSManifoldPoint::kNoPrimitive;
        EXPECT_TRUE(manifold->AddNewContactPoint(point));
        return *manifold;
    }
};

TEST_F(GLAPIPhysicPrimsTest, AnIndexPastTheOwnPrimitivesNamesARagdollPartsFirstPrimitive)
{
    GOGameObj* object = WithOwnPrims(3);
    // With three own primitives, indices 0 to 2 are the object's and part i answers to 3 + i. The
    // parts cover one primitive, several, and no model at all.
    GiveParts(object, {1, 2, 0});
    // The masks are written straight into the part models because the volumes from Spheres are
    // identical and could not be told apart.
    mPartModels[0]->GetPrim(0)->collisionMask = 0x100;
    mPartModels[1]->GetPrim(0)->collisionMask = 0x101;
    const GameObjHandle handle = object->GetHandle();
    struct Case {
        unsigned prim;
        unsigned mask;
    };
    // Index 4 is the first primitive of the second part, not the second primitive of the first.
    // The second part's other primitive has no index at all. Index 5 finds a part without a model,
    // and 6 and kNoIndex lie past the last part; these three answer 0.
    for (const Case& c :
         {Case{1, 0x11}, Case{2, 0x12}, Case{3, 0x100}, Case{4, 0x101}, Case{5, 0}, Case{6, 0}, Case{kNoIndex, 0}})
        EXPECT_EQ(mpAPI->ColPrimCollisionFlagsObjGet(handle, nullptr, c.prim), c.mask) << c.prim;
    EXPECT_EQ(mpAPI->ColPrimGetNb(handle, nullptr), 3u) << "parts are not counted";

    // Index 4 minus three own primitives is part 1, whose mask goes from 0x101 to 0x109. The stale
    // mark has to land on the part's own body, since that is the body whose filter changed.
    mpAPI->ColPrimCollisionFlagsObjAdd(handle, nullptr, 4, 0x8);
    EXPECT_EQ(mPartModels[1]->GetPrim(0)->collisionMask, 0x109u);
    EXPECT_NE(object->GetPhysicPrim(1)->muiPhysicFlags & kStale, 0u) << "the part's body is marked";
}

TEST_F(GLAPIPhysicPrimsTest, FilterChangesMarkTheBodyAndRefreshItsContactsAsEachSlotDoes)
{
    using Edit = void (*)(GameObjHandle, GetObjParams*, unsigned int, unsigned int);
    struct Case {
        const char* name;
        // A pointer to a member of the table, so one loop can call a different slot for each row.
        // The member below does the same for the mask word that the slot edits.
        Edit APIPhysic::*slot;
        uint32_t PSObjColPrim::*word;
        // Whether the call alters the word; the next two say whether it sets the stale mark on the
        // body and whether it drops the planted contact.
        bool changes;
        bool marks;
        bool refreshes;
    };
    // The three outcomes do not follow from one another. A disable add refreshes even when the bit
    // was already there, and an object remove refreshes even when it was not. A disable remove
    // changes its word yet neither marks nor refreshes. In these rows the mark appears only
    // together with a change, but a change does not always bring it.
    const Case cases[] = {
        {"object add, changed", &APIPhysic::ColPrimCollisionFlagsObjAdd, &PSObjColPrim::collisionMask, true, true,
         false},
        {"object add, same", &APIPhysic::ColPrimCollisionFlagsObjAdd, &PSObjColPrim::collisionMask, false, false,
         false},
        {"disable add, same", &APIPhysic::ColPrimDisableCollisionFlagsAdd, &PSObjColPrim::groupMask, false, false,
         true},
        {"no-response add, changed", &APIPhysic::ColPrimNoCRFlagsObjAdd, &PSObjColPrim::noResponseMask, true, true,
         true},
        {"no-response add, same", &APIPhysic::ColPrimNoCRFlagsObjAdd, &PSObjColPrim::noResponseMask, false, false,
         false},
        {"object remove, changed", &APIPhysic::ColPrimCollisionFlagsObjRemove, &PSObjColPrim::collisionMask, true, true,
         true},
        {"object remove, same", &APIPhysic::ColPrimCollisionFlagsObjRemove, &PSObjColPrim::collisionMask, false, false,
         true},
        {"disable remove, changed", &APIPhysic::ColPrimDisableCollisionFlagsRemove, &PSObjColPrim::groupMask, true,
         false, false},
        {"no-response remove, changed", &APIPhysic::ColPrimNoCRFlagsObjRemove, &PSObjColPrim::noResponseMask, true,
         true, false},
        {"env add, changed", &APIPhysic::ColPrimCollisionFlagsEnvAdd, &PSObjColPrim::typeMask, true, true, false},
        {"env no-response add, changed", &APIPhysic::ColPrimNoCRFlagsEnvAdd, &PSObjColPrim::envNoResponseMask, true,
         true, true},
        {"env remove, same", &APIPhysic::ColPrimCollisionFlagsEnvRemove, &PSObjColPrim::typeMask, false, false, true},
        {"env no-response remove, changed", &APIPhysic::ColPrimNoCRFlagsEnvRemove, &PSObjColPrim::envNoResponseMask,
         true, true, false},
    };
    // Primitive 0 starts with object mask 0x10, so this bit can be set and cleared in that word
    // without touching the value the fixture gave it.
    constexpr uint32_t kBit = 0x1000;
    GOGameObj* object = WithOwnPrims(1);
    object->Activate();
    const GameObjHandle handle = object->GetHandle();
    PSRigidBodyGO& body = *object->physicBody;
    // A reference to the live primitive, so the loop can prepare a word before the call and see
    // the slot's edit after it.
    PSObjColPrim& prim = *body.mpColModel->GetPrim(0);
    for (const Case& c : cases) {
        // The direction of the edit is worked out from the slot, which decides both the starting
        // bit and the bit expected at the end.
        const bool removes = c.slot == &APIPhysic::ColPrimCollisionFlagsObjRemove ||
                             c.slot == &APIPhysic::ColPrimDisableCollisionFlagsRemove ||
                             c.slot == &APIPhysic::ColPrimNoCRFlagsObjRemove ||
                             c.slot == &APIPhysic::ColPrimCollisionFlagsEnvRemove ||
                             c.slot == &APIPhysic::ColPrimNoCRFlagsEnvRemove;
        // A remove changes the word when the bit is there, an add when it is not.
        prim.*c.word = (removes == c.changes) ? (prim.*c.word | kBit) : (prim.*c.word & ~kBit);
        // The mark is cleared after the word is prepared and before the call, so a mark found
        // afterwards was made by this row and not by an earlier one.
        body.muiPhysicFlags &= ~kStale;
        PSManifold& contacts = EnvContactOfPrim0(object);
        (mpAPI->*c.slot)(handle, nullptr, 0, kBit);
        // The final bit depends on the direction alone: set after an add, clear after a remove,
        // whether or not the call had anything to change.
        EXPECT_EQ((prim.*c.word & kBit) != 0, !removes) << c.name;
        EXPECT_EQ((body.muiPhysicFlags & kStale) != 0, c.marks) << c.name;
        EXPECT_EQ(contacts.GetNumContacts() == 0, c.refreshes) << c.name;
        // Rows that do not refresh leave their contact behind. It is taken out here so that the
        // next row starts with just its own contact and a count of zero means what it should.
        while (contacts.GetNumContacts() != 0)
            contacts.RemoveContactPoint(0);
    }
}

TEST_F(GLAPIPhysicPrimsTest, PrimitiveFlagsFollowTheEnabledBitIntoTheActiveMask)
{
    GOGameObj* object = WithOwnPrims(2);
    object->Activate();
    const GameObjHandle handle = object->GetHandle();
    PSColModelBC& model = *object->physicBody->mpColModel;
    // One bit for each enabled primitive: two primitives give binary 11, which is 0x3.
    ASSERT_EQ(model.activeMask, 0x3u);
    PSManifold& contacts = EnvContactOfPrim0(object);
    // Clearing the enabled bit of primitive 0 takes bit 0 out of the mask, 0x3 to 0x2, and leaves
    // primitive 1 alone.
    mpAPI->ColPrimFlagsRemove(handle, nullptr, 0, PSObjColPrim::kFlagEnabled);
    EXPECT_EQ(mpAPI->ColPrimGetFlags(handle, nullptr, 0), 0u);
    EXPECT_EQ(model.activeMask, 0x2u);
    EXPECT_EQ(contacts.GetNumContacts(), 0u) << "a removal refreshes the own contacts";
    // The extra 0x40 is stored in the primitive's flags, giving 0x41, but does not show in the
    // active mask, which follows the enabled bit alone.
    mpAPI->ColPrimFlagsAdd(handle, nullptr, 0, PSObjColPrim::kFlagEnabled | 0x40);
    EXPECT_EQ(mpAPI->ColPrimGetFlags(handle, nullptr, 0), 0x41u);
    EXPECT_EQ(model.activeMask, 0x3u);
    mpAPI->ColPrimFlagsRemoveFromAllPrimitives(handle, nullptr, PSObjColPrim::kFlagEnabled);
    EXPECT_EQ(model.activeMask, 0u);
    mpAPI->ColPrimFlagsAddToAllPrimitives(handle, nullptr, PSObjColPrim::kFlagEnabled);
    EXPECT_EQ(model.activeMask, 0x3u);
    // Primitive 1 is asked because it was never given the 0x40, so the enabled bit is its whole
    // value.
    EXPECT_EQ(mpAPI->ColPrimGetFlags(handle, nullptr, 1), 0x1u);
}

TEST_F(GLAPIPhysicPrimsTest, TheKeyPrimitiveTakesAnOwnIndexOrNone)
{
    // The object with one primitive is made first because the walk at the end has to meet it
    // before the one with three.
    GOGameObj* one = WithOwnPrims(1);
    GOGameObj* three = WithOwnPrims(3);
    const GameObjHandle handle = one->GetHandle();
    constexpr uint32_t kKeyChanged = PSRigidBody::kPhysicNoKeyPhysicsFrame | kStale;

    mpAPI->SetKeyColPrimID(handle, nullptr, 0);
    EXPECT_EQ(mpAPI->GetKeyColPrimID(handle, nullptr), 0u);
    // Setting the key left marks behind. They are removed so that the marks checked next can only
    // come from clearing the key.
    one->physicBody->muiPhysicFlags &= ~kKeyChanged;
    mpAPI->SetKeyColPrimID(handle, nullptr, kNoIndex);
    EXPECT_EQ(mpAPI->GetKeyColPrimID(handle, nullptr), kNoIndex);
    EXPECT_EQ(one->physicBody->muiPhysicFlags & kKeyChanged, kKeyChanged) << "clearing the key still marks";

    one->physicBody->muiPhysicFlags &= ~kKeyChanged;
    // The key is written directly as 1, a value that differs from the 2 requested below. Index 2
    // is valid on this body but not on the other, so an unchanged 1 shows that the walk never got
    // this far.
    three->physicBody->miKeyPrimIndex = 1;
    GetObjParams query;
    mpAPI->SetKeyColPrimID(GOGameObjMgrBC::kHandleQueryFirst, &query, 2);
    EXPECT_EQ(one->physicBody->muiPhysicFlags & kKeyChanged, 0u);
    EXPECT_EQ(three->physicBody->miKeyPrimIndex, 1) << "the walk ends at the first body without the index";
    EXPECT_EQ(mpAPI->GetKeyColPrimID(kNone, nullptr), kNoIndex);
}

TEST_F(GLAPIPhysicPrimsTest, ShapesAnswerTheirSizeAndPlacement)
{
    romwriter::ColVolume box;
    box.kind = romwriter::kShapeBox;
    box.values = {1.0f, 2.0f, 3.0f};
    box.tag = 0x1234;
    romwriter::ColVolume shapeless;
    // A primitive that exists but has no shape, to be told apart from an index that finds no
    // primitive.
    shapeless.kind = romwriter::ColVolume::kKindNone;
    shapeless.values.clear();
    GOGameObj* object = WithBody({box, shapeless});
    Place(object, 5.0f, 0.0f, 0.0f);
    // The placement has to be set before this call, since the world positions and transforms read
    // below are expected to reflect x = 5.
    object->physicBody->PrecalcData();
    const GameObjHandle handle = object->GetHandle();

    BUVector3 dim(9, 9, 9);
    mpAPI->ColPrimGetDim(handle, nullptr, 0, dim);
    EXPECT_EQ(dim, BUVector3(1, 2, 3));
    // The vector still holds 1, 2, 3 from the call above, so the zeros must have been written and
    // are not left over.
    mpAPI->ColPrimGetDim(handle, nullptr, 1, dim);
    EXPECT_EQ(dim, BUVector3(0, 0, 0)) << "a primitive without a shape has no size";
    EXPECT_EQ(mpAPI->ColPrimGetShape(handle, nullptr, 0), COLPRIM_BOX);
    EXPECT_EQ(mpAPI->ColPrimSurfaceTypeGet(handle, nullptr, 0), 0x1234u);

    BUVector3 position;
    mpAPI->ColPrimGetWorldPos(handle, nullptr, 0, position);
    EXPECT_NEAR(position.x, 5.0f, 1e-5f);
    BUMatrix world;
    EXPECT_TRUE(mpAPI->ColPrimGetTransform(handle, nullptr, 0, world));
    // Row 3 of the matrix holds the translation, so its first element is the primitive's world x.
    EXPECT_NEAR(world.m[3][0], 5.0f, 1e-5f);
    BUMatrix computed;
    EXPECT_TRUE(mpAPI->ColPrimCalculateTransform(handle, nullptr, 0, computed));
    EXPECT_NEAR(computed.m[3][0], 5.0f, 1e-5f);

    mpAPI->ColPrimFlagsRemove(handle, nullptr, 0, PSObjColPrim::kFlagEnabled);
    BUVector3 kept(7, 7, 7);
    mpAPI->ColPrimGetWorldPos(handle, nullptr, 0, kept);
    EXPECT_EQ(kept, BUVector3(7, 7, 7)) << "a disabled primitive leaves the vector";
    // The marker value shows whether the matrix is written. For a disabled primitive the call
    // still returns true but leaves the matrix as it was, so a true result alone does not mean
    // fresh data.
    world.m[3][0] = -1.0f;
    EXPECT_TRUE(mpAPI->ColPrimGetTransform(handle, nullptr, 0, world));
    EXPECT_EQ(world.m[3][0], -1.0f);

    BUVector3 x, pos;
    // Outputs that are not wanted may be null, as the other two axes are here. The position is
    // local, so it is zero although the object stands at x = 5.
    mpAPI->ColPrimGetLocalPosWithParentBone(handle, nullptr, 0, &x, nullptr, nullptr, &pos);
    EXPECT_EQ(x, BUVector3(1, 0, 0));
    EXPECT_EQ(pos, BUVector3(0, 0, 0));
    EXPECT_EQ(mpAPI->ColPrimGetParentBoneID(handle, nullptr, 0), 255u) << "the primitive hangs from no bone";

    mpAPI->ColPrimAddExtraRadiusToCacheBSphere(handle, nullptr, 0.5f);
    // The negative value must not lower the radius: the result stays at 0.5 and is neither the
    // sum, -0.5, nor the last value passed.
    mpAPI->ColPrimAddExtraRadiusToCacheBSphere(handle, nullptr, -1.0f);
    EXPECT_EQ(object->physicBody->ColPrimCache().extraRadius, 0.5f);
}

TEST_F(GLAPIPhysicPrimsTest, AMissingPrimitiveAnswersEveryDefault)
{
    const GameObjHandle bodiless = Listed()->GetHandle();
    const GameObjHandle small = WithOwnPrims(1)->GetHandle();
    // Three ways to miss: no object, an object without a body, and a body whose single primitive
    // is index 0 while index 1 is asked.
    for (GameObjHandle handle : {kNone, bodiless, small}) {
        const unsigned prim = 1;
        EXPECT_EQ(mpAPI->ColPrimGetFlags(handle, nullptr, prim), 0u);
        EXPECT_EQ(mpAPI->ColPrimCollisionFlagsEnvGet(handle, nullptr, prim), 0u);
        EXPECT_EQ(mpAPI->ColPrimDisableCollisionFlagsGet(handle, nullptr, prim), 0u);
        EXPECT_EQ(mpAPI->ColPrimNoCRFlagsObjGet(handle, nullptr, prim), 0u);
        EXPECT_EQ(mpAPI->ColPrimNoCRFlagsEnvGet(handle, nullptr, prim), 0u);
        // The default is a real shape, so a plane as answer does not prove that the primitive
        // exists. The surface type below answers 0xFFFF instead of 0.
        EXPECT_EQ(mpAPI->ColPrimGetShape(handle, nullptr, prim), COLPRIM_PLANE);
        EXPECT_EQ(mpAPI->ColPrimGetParentBoneID(handle, nullptr, prim), 255u);
        EXPECT_EQ(mpAPI->ColPrimSurfaceTypeGet(handle, nullptr, prim), 0xFFFFu);
        EXPECT_EQ(mpAPI->ColPrimFindIndexFromCRC(handle, nullptr, 0xFFFFFFFFu), kNoIndex);
        BUVector3 dim(9, 9, 9);
        mpAPI->ColPrimGetDim(handle, nullptr, prim, dim);
        EXPECT_EQ(dim, BUVector3(0, 0, 0));
        mpAPI->ColPrimGetWorldPos(handle, nullptr, prim, dim);
        EXPECT_EQ(dim, BUVector3(0, 0, 0));
        BUMatrix matrix;
        // The identity is there to be kept: both transform calls must return false and leave the
        // matrix alone, unlike the size query, which writes zeros.
        matrix.SetIdentity();
        EXPECT_FALSE(mpAPI->ColPrimGetTransform(handle, nullptr, prim, matrix));
        EXPECT_FALSE(mpAPI->ColPrimCalculateTransform(handle, nullptr, prim, matrix));
        EXPECT_EQ(matrix.m[0][0], 1.0f);
        // Edits of a missing primitive have nothing to report and must just return.
        mpAPI->ColPrimCollisionFlagsObjAdd(handle, nullptr, prim, 0x1);
        mpAPI->ColPrimFlagsRemove(handle, nullptr, prim, 0x1);
    }
    EXPECT_EQ(mpAPI->ColPrimGetNb(kNone, nullptr), 0u);
    EXPECT_EQ(mpAPI->ColPrimFindIndexFromCRC(small, nullptr, 0x5), kNoIndex);
}

} // namespace

} // namespace GLAPIPhysicPrimsTest_cpp
