// The GameObj family beyond placement: the table, the defaults of a missing
// object, the walks, names and killing, the hierarchy, groups, time scale,
// activation, pausing, packages, automatic deactivation and parameter blocks.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "../GameObj/GOGameObjTestFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace GLAPIGameObjTest_cpp {

namespace {

// All bits set: passed in where no object is meant, and expected back where a handle resolves to
// nothing.
constexpr GameObjHandle kNone = 0xFFFFFFFFu;
// Passed together with a GetObjParams, so that the call takes its objects from the query instead
// of from a handle.
constexpr GameObjHandle kQueryFirst = GOGameObjMgrBC::kHandleQueryFirst;
constexpr uint32_t kHeld = GOGameObj::kFlagPauseHeld;

class GLAPIGameObjTest : public GOGameObjTestFixture {
protected:
    // The base fixture is set up first, and the family is initialised before its table is taken,
    // because every test calls through mpAPI.
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    // The slot at position k of the table.
    const void* Slot(unsigned k) const
    {
        // Reads the table as a plain run of pointers: with 8-byte pointers, k = 13 reads the 8
        // bytes at offset 104. memcpy avoids reading the struct through an unrelated pointer type.
        // There is no bounds check, so k must stay below GetAPISize().
        const void* slot = nullptr;
        std::memcpy(&slot, reinterpret_cast<const char*>(mpAPI) + k * sizeof(void*), sizeof(slot));
        return slot;
    }

    // A walk over the objects whose group mask has bit.
    static GetObjParams GroupQuery(uint32_t bit)
    {
        // The flag and the mask are set together: the flag tells the walk to apply the mask.
        GetObjParams query;
        query.muiFlags |= GetObjParams::kFlagGroupMask;
        query.muiGroupMask = bit;
        return query;
    }

    GLAPIGameObj mFamily;
    APIGameObj* mpAPI = nullptr;
};

// Turns functions of different signatures into one pointer type, so that they can share an array
// and be compared with Slot(). Going from a function pointer to void* is only conditionally
// supported in C++, so the target platform has to allow it.
template <class F>
const void* Address(F* function)
{
    return reinterpret_cast<const void*>(function);
}

TEST_F(GLAPIGameObjTest, TheTableHoldsEverySlotInItsPlace)
{
    // Fatal on a mismatch, because the loop below trusts this count when it reads the raw table.
    ASSERT_EQ(mFamily.GetAPISize(), 79u);
    for (unsigned k = 0; k < mFamily.GetAPISize(); ++k)
        EXPECT_NE(Slot(k), nullptr) << k;
    // The samples are spread over the table because one slot added or dropped shifts all those
    // after it. Losing slot 20, for instance, would still match at 0 and 13 but fail from 29 on.
    const std::pair<unsigned, const void*> places[] = {
        {0, Address(&GLAPIGameObj::Copy)},
        {13, Address(&GLAPIGameObj::AddChild)},
        {29, Address(&GLAPIGameObj::Activate)},
        {41, Address(&GLAPIGameObj::TimerCreate)},
        {50, Address(&GLAPIGameObj::FindGameObjFromCRC)},
        {57, Address(&GLAPIGameObj::SafeSetPosAt)},
        {59, Address(&GLAPIGameObj::AutoDeactivationRemoveReferenceObject)},
        {72, Address(&GLAPIGameObj::GetParamBlock)},
        {78, Address(&GLAPIGameObj::SetEnableRenderPosOverride)},
    };
    for (const auto& [k, function] : places)
        EXPECT_EQ(Slot(k), function) << k;
    // The loop above only shows that the slots are not null; this one is also called, through its
    // member, and has to answer 0.
    EXPECT_EQ(mpAPI->Unfilled58(), 0u);
    EXPECT_EQ(gpGameObjMgrPtr->GetObjCount(GAMEOBJ_BASE), 0u);
}

TEST_F(GLAPIGameObjTest, AMissingObjectAnswersTheFixedDefaults)
{
    // With kNone and a null query, neither argument can name an object. The answers follow the
    // return type: handles give kNone, masks and counts give 0, and pointers give null.
    EXPECT_EQ(mpAPI->Copy(kNone, nullptr, nullptr, 0), kNone);
    EXPECT_EQ(mpAPI->GetGameObj(kNone, nullptr), kNone);
    EXPECT_EQ(mpAPI->GetObjName(kNone, nullptr), nullptr);
    // A missing object counts as killed, so callers can use this one test for both.
    EXPECT_TRUE(mpAPI->IsKilled(kNone, nullptr));
    EXPECT_EQ(mpAPI->GetParent(kNone, nullptr), kNone);
    // 255 is the answer for "no bone"; a parent without a skeleton gives it as well.
    EXPECT_EQ(mpAPI->GetParentBone(kNone, nullptr), 255u);
    EXPECT_EQ(mpAPI->GetGroupMask(kNone, nullptr), 0u);
    EXPECT_EQ(mpAPI->GetGroupId(kNone, nullptr), 0u);
    // 1 is the neutral factor: a caller that multiplies time by it sees no change.
    EXPECT_EQ(mpAPI->GetTimeScale(kNone, nullptr), 1.0f);
    EXPECT_FALSE(mpAPI->GetScaleWithEngine(kNone, nullptr));
    EXPECT_FALSE(mpAPI->GetScaleWithPackage(kNone, nullptr));
    EXPECT_FALSE(mpAPI->IsActive(kNone, nullptr));
    EXPECT_EQ(mpAPI->GetActivationState(kNone, nullptr), 0u);
    EXPECT_EQ(mpAPI->GetPackage(kNone, nullptr), 0u);
    EXPECT_FALSE(mpAPI->IsPaused(kNone, nullptr));
    EXPECT_FALSE(mpAPI->HasPhysic(kNone, nullptr));
    EXPECT_EQ(mpAPI->TimerCreate(kNone, nullptr, 1), 0u);
    EXPECT_EQ(mpAPI->TimerSingleShot(kNone, nullptr, 1, 1.0f, true), 0u);
    EXPECT_EQ(mpAPI->GetGameObjCRC(kNone, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(mpAPI->GetPackagePausableMask(kNone, nullptr), 0u);
    EXPECT_FALSE(mpAPI->IsUsedResourcesDiscardableDataLoaded(kNone, nullptr));
    EXPECT_EQ(mpAPI->GetParamBlock_Deprecated1(kNone, nullptr), 0u);
    EXPECT_EQ(mpAPI->GetParamBlock_Deprecated(kNone, nullptr, 0), 0u);
    EXPECT_EQ(mpAPI->GetParamBlockCount(kNone, nullptr), 0u);
    // Not found is all bits set and not 0, since 0 is a valid index.
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(kNone, nullptr, 5), 0xFFFFFFFFu);
    EXPECT_EQ(mpAPI->GetParamBlock(kNone, nullptr, 0), nullptr);
    // The seeds are neither 0 nor FLT_MAX, so any default written into the output would show. A
    // missing object has to leave the caller's values alone.
    GODeactivableDistances distances = {7.0f, 8.0f};
    mpAPI->GetAutoDeactivationDistances(kNone, nullptr, distances);
    EXPECT_EQ(distances.logic, 7.0f);
    EXPECT_EQ(distances.physics, 8.0f);

    // Without a game-object manager nothing resolves and nothing breaks.
    gpGameObjMgrPtr = nullptr;
    // Only the global is cleared; mManager still holds the manager, and the pointer is put back at
    // the end of the test for the code that runs after it.
    EXPECT_EQ(mpAPI->GetGameObj(kNone, nullptr), kNone);
    mpAPI->Kill(kNone, nullptr);
    mpAPI->AutoDeactivationRemoveReferenceObject();
    mpAPI->SetRenderPosOverrideMgr(kNone, nullptr);
    gpGameObjMgrPtr = mManager.get();
}

TEST_F(GLAPIGameObjTest, NamesAreEmptyAndOnlyTheEmptyNameFindsAnObject)
{
    // The only object listed here, so a lookup by the empty name has one possible answer.
    GOGameObj* object = Listed();
    EXPECT_EQ(mpAPI->GetGameObj(object->handle, nullptr), object->handle);
    // An existing object gives an empty string, while a missing one gives null.
    EXPECT_STREQ(mpAPI->GetObjName(object->handle, nullptr), "");
    EXPECT_EQ(mpAPI->GetObjByName(""), object->handle);
    EXPECT_EQ(mpAPI->GetObjByName("object"), kNone);
    // A null name finds nothing; it is not treated as the empty name.
    EXPECT_EQ(mpAPI->GetObjByName(nullptr), kNone);
    char name[] = "renamed";
    mpAPI->SetObjName(object->handle, nullptr, name);
    // The call is accepted, but the name read back is still empty, so the lookup by "" does not
    // depend on earlier renames.
    EXPECT_STREQ(mpAPI->GetObjName(object->handle, nullptr), "");
}

TEST_F(GLAPIGameObjTest, KilledIsTrueForTheNullHandlesAndForKilledObjects)
{
    GOGameObj* object = Listed();
    // Both 0 and all bits set count as null handles.
    EXPECT_TRUE(mpAPI->IsKilled(0, nullptr));
    EXPECT_TRUE(mpAPI->IsKilled(kNone, nullptr));
    EXPECT_FALSE(mpAPI->IsKilled(object->handle, nullptr));
    mpAPI->Kill(object->handle, nullptr);
    // Kill marks the object and does not free it at once: the pointer is still read here, and the
    // handle is queried once more below.
    EXPECT_NE(object->flags & GOGameObj::kFlagKilled, 0u);
    EXPECT_TRUE(mpAPI->IsKilled(object->handle, nullptr));
}

TEST_F(GLAPIGameObjTest, EachMatchChangesEveryObjectOfTheQueryAndFirstObjectAnswersFromOne)
{
    GOGameObj* first = Listed();
    GOGameObj* second = Listed();
    GOGameObj* outside = Listed();
    // Only these two carry bit 0x1. The third object keeps a mask of 0, so the walk has to pass it
    // by.
    first->groupMask = second->groupMask = 0x1;
    GetObjParams query = GroupQuery(0x1);

    // The member pointer lets one loop check both groupMask and groupId. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers.
    struct Case {
        const char* what;
        void (*apply)(APIGameObj&, GetObjParams&);
        uint32_t GOGameObj::*field;
        uint32_t expected;
    };
    // The rows build on each other: 0x1 | 0x6 = 0x7, then 0x7 without 0x2 = 0x5. Bit 0x1 has to
    // survive each row, because the same query selects the objects again in the next one.
    const Case cases[] = {
        {"add mask", [](APIGameObj& api, GetObjParams& q) { api.AddGroupMask(kQueryFirst, &q, 0x6); },
         &GOGameObj::groupMask, 0x7},
        {"remove mask", [](APIGameObj& api, GetObjParams& q) { api.RemoveGroupMask(kQueryFirst, &q, 0x2); },
         &GOGameObj::groupMask, 0x5},
        {"group id", [](APIGameObj& api, GetObjParams& q) { api.SetGroupId(kQueryFirst, &q, 42); }, &GOGameObj::groupId,
         42},
    };
    for (const Case& c : cases) {
        c.apply(*mpAPI, query);
        EXPECT_EQ(first->*c.field, c.expected) << c.what;
        EXPECT_EQ(second->*c.field, c.expected) << c.what;
        // The untouched object expects 0 in either field, whichever one the row names.
        EXPECT_EQ(outside->*c.field, 0u) << c.what;
    }
    // Reads back by handle with a null query, which shows that the walk wrote to the same objects
    // the handles name.
    EXPECT_EQ(mpAPI->GetGroupId(first->handle, nullptr), 42u);
    EXPECT_EQ(mpAPI->GetGroupMask(second->handle, nullptr), 0x5u);
}

TEST_F(GLAPIGameObjTest, TimeScaleRefusesNonFiniteValuesAndNegativeOnesBesidesEmitters)
{
    struct Case {
        GameObjectTypes_e type;
        float value;
        float expected;
    };
    // Neither value may reach the object: every later product with such a scale would be NaN or
    // infinite too.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A negative scale is kept for an emitter but refused for a 3D object, 0 is accepted, and NaN
    // is refused even for an emitter. A refused value leaves the scale at 1, so -0.5 on a
    // GAMEOBJ_3DOBJ reads back as 1.
    const Case cases[] = {
        {GAMEOBJ_EMITTER, -0.5f, -0.5f}, {GAMEOBJ_3DOBJ, -0.5f, 1.0f}, {GAMEOBJ_3DOBJ, 0.0f, 0.0f},
        {GAMEOBJ_BASE, 2.5f, 2.5f},      {GAMEOBJ_EMITTER, nan, 1.0f}, {GAMEOBJ_BASE, inf, 1.0f},
    };
    for (const Case& c : cases) {
        // A new object for each row, so that the 1 expected after a refusal is the starting value
        // and not left over from the row before.
        GOGameObj* object = Listed(c.type);
        mpAPI->SetTimeScale(object->handle, nullptr, c.value);
        EXPECT_EQ(mpAPI->GetTimeScale(object->handle, nullptr), c.expected) << c.type << " " << c.value;
    }
}

TEST_F(GLAPIGameObjTest, ScaleFlagsAndPausesFollowTheirSlots)
{
    GOGameObj* object = Listed();
    // before is planted in the watched flags, and after is what they must hold once the slot has
    // run.
    struct Case {
        const char* what;
        void (*apply)(APIGameObj&, GameObjHandle);
        uint32_t before;
        uint32_t after;
    };
    // The scale bits are inverted: 0x40 and 0x10 are set when scaling is off, so passing true
    // clears them. The pause bit 0x2 is direct. When kHeld is set beside it, unpausing changes
    // neither bit.
    const Case cases[] = {
        {"engine off", [](APIGameObj& api, GameObjHandle h) { api.SetScaleWithEngine(h, nullptr, false); }, 0, 0x40},
        {"engine on", [](APIGameObj& api, GameObjHandle h) { api.SetScaleWithEngine(h, nullptr, true); }, 0x40, 0},
        {"package off", [](APIGameObj& api, GameObjHandle h) { api.SetScaleWithPackage(h, nullptr, false); }, 0, 0x10},
        {"package on", [](APIGameObj& api, GameObjHandle h) { api.SetScaleWithPackage(h, nullptr, true); }, 0x10, 0},
        {"pause", [](APIGameObj& api, GameObjHandle h) { api.Pause(h, nullptr, true); }, 0, 0x2},
        {"unpause", [](APIGameObj& api, GameObjHandle h) { api.Pause(h, nullptr, false); }, 0x2, 0},
        {"held pause stays", [](APIGameObj& api, GameObjHandle h) { api.Pause(h, nullptr, false); }, 0x2 | kHeld,
         0x2 | kHeld},
    };
    // Limits the comparison to the bits under test, so the object's other flags do not matter.
    constexpr uint32_t kWatched = 0x2 | 0x10 | 0x40 | kHeld;
    for (const Case& c : cases) {
        // Replaces only the watched bits, which makes each row independent of the one before while
        // the other flags stay as they were.
        object->flags = (object->flags & ~kWatched) | c.before;
        c.apply(*mpAPI, object->handle);
        EXPECT_EQ(object->flags & kWatched, c.after) << c.what;
    }
    // Relies on the held pause being the last row, since its bits are still on the object. A row
    // added after it could break this check.
    EXPECT_TRUE(mpAPI->IsPaused(object->handle, nullptr));
    object->flags &= ~kWatched;
    // With the watched bits cleared both getters answer true, the same inversion seen from the
    // reading side.
    EXPECT_TRUE(mpAPI->GetScaleWithEngine(object->handle, nullptr));
    EXPECT_TRUE(mpAPI->GetScaleWithPackage(object->handle, nullptr));
}

TEST_F(GLAPIGameObjTest, ActivateActsAtOnceOrQueuesForAnObjectBetweenStates)
{
    // The false lists the object as inactive, so the first state read is 0 and the activation has
    // something to change.
    GOGameObj* object = Listed(GAMEOBJ_BASE, false);
    EXPECT_EQ(mpAPI->GetActivationState(object->handle, nullptr), 0u);
    mpAPI->Activate(object->handle, nullptr, GLAPIGameObj::kActivateOn);
    EXPECT_TRUE(mpAPI->IsActive(object->handle, nullptr));
    // An active object reports state 3, an inactive one 0.
    EXPECT_EQ(mpAPI->GetActivationState(object->handle, nullptr), 3u);
    mpAPI->Activate(object->handle, nullptr, GLAPIGameObj::kActivateOffUnregister);
    EXPECT_FALSE(mpAPI->IsActive(object->handle, nullptr));
    EXPECT_EQ(object->flags & GOGameObj::kFlagActive, 0u);

    // Between states: the activation waits for the manager's pass.
    object->flags |= GOGameObj::kFlagDeactivatePending;
    // Taken as a baseline, so the check below asks for exactly one more request without assuming
    // an empty queue.
    const unsigned queued = mManager->GetActivationRequestCount();
    mpAPI->Activate(object->handle, nullptr, GLAPIGameObj::kActivateOn);
    EXPECT_EQ(object->flags & GOGameObj::kFlagActive, 0u) << "queued, not applied";
    EXPECT_EQ(mManager->GetActivationRequestCount(), queued + 1);
    // The pending bit is set while the active bit stays clear: the request is recorded on the
    // object as well as in the manager's queue.
    EXPECT_NE(object->flags & GOGameObj::kFlagActivatePending, 0u);
    // Withdraws the request, so that none naming this object is still queued when the test ends.
    mManager->RemoveObjActivateRequests(object);
}

TEST_F(GLAPIGameObjTest, PackageMembershipFollowsThePackagesPause)
{
    // The package is constructed from this manager, so the manager has to be declared first and,
    // as a local, is destroyed last.
    PKPackageMgr packages;
    PKPackage package(packages);
    constexpr unsigned kIndex = 3;
    package.Preload(kIndex, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL, 0);
    // Puts the package into slot 3, the one slot of this table the test fills.
    packages.EnterPackage(kIndex, &package);
    package.Pause(0x4);
    gpPackageMgrPtr = &packages;
    GOGameObj* object = Listed();
    // Reads the flag from the object itself, so each check sees what the last call left there.
    const auto packagePaused = [object] { return (object->flags & GOGameObj::kFlagPackagePaused) != 0; };

    // An index outside the table is refused: the object keeps its package,
    // even one the index would name once cut to 16 bits.
    constexpr unsigned kEmptySlot = 7;
    // stored is the index the object must report afterwards, which differs from package when the
    // call is refused.
    struct Case {
        const char* what;
        uint32_t pausable;
        unsigned package;
        bool paused;
        unsigned stored;
    };
    // The package is paused with 0x4, so a pausable mask of 0x6 meets it (0x6 & 0x4 = 0x4) and 0x1
    // does not. The last three rows expect the 7 stored by the third, so their order matters.
    // 0x10000 + 3 is 65539, which cut to 16 bits would be 3 and would wrongly pause the object.
    const Case cases[] = {
        {"masks meet", 0x6, kIndex, true, kIndex},
        {"masks apart", 0x1, kIndex, false, kIndex},
        {"empty slot", 0x6, kEmptySlot, false, kEmptySlot},
        {"past the table", 0x6, 5000, false, kEmptySlot},
        {"cut to a package", 0x6, 0x10000 + kIndex, false, kEmptySlot},
        {"no package", 0x6, 0xFFFFFFFFu, false, kEmptySlot},
    };
    for (const Case& c : cases) {
        // The mask is written directly, before the call, because SetPackage works out the pause
        // from the mask the object has at that moment.
        object->pausableMask = c.pausable;
        mpAPI->SetPackage(object->handle, nullptr, c.package);
        EXPECT_EQ(packagePaused(), c.paused) << c.what;
        EXPECT_EQ(mpAPI->GetPackage(object->handle, nullptr), c.stored) << c.what;
    }
    // Returns from the empty slot to the paused package, so that the mask calls below have a pause
    // to follow.
    mpAPI->SetPackage(object->handle, nullptr, kIndex);
    EXPECT_EQ(mpAPI->GetPackage(object->handle, nullptr), kIndex);

    // Changing the mask settles the pause again without another SetPackage: 0x4 meets the
    // package's 0x4, and the 0x8 set below does not, which clears the flag.
    mpAPI->SetPackagePausableMask(object->handle, nullptr, 0x4);
    EXPECT_TRUE(packagePaused());
    EXPECT_EQ(mpAPI->GetPackagePausableMask(object->handle, nullptr), 0x4u);
    mpAPI->SetPackagePausableMask(object->handle, nullptr, 0x8);
    EXPECT_FALSE(packagePaused());

    // The boolean form stands for a whole mask: true gives all bits, which meet any non-zero pause
    // mask, and false gives none.
    mpAPI->SetPackagePausable_Deprecated(object->handle, nullptr, true);
    EXPECT_EQ(object->pausableMask, 0xFFFFFFFFu);
    EXPECT_TRUE(packagePaused());
    mpAPI->SetPackagePausable_Deprecated(object->handle, nullptr, false);
    EXPECT_EQ(object->pausableMask, 0u);
    EXPECT_FALSE(packagePaused());

    // The manager and the package are locals of this test, so neither the global nor the object's
    // index may go on naming them after it returns.
    gpPackageMgrPtr = nullptr;
    object->packageIndex = GOGameObj::kNoPackage;
}

TEST_F(GLAPIGameObjTest, HierarchySlotsMoveChildrenAndReportTheirBone)
{
    UseResources();
    BUMatrix identity;
    identity.SetIdentity();
    // Two matrices make a skeleton of two bones, so 0 and 1 are the valid bone indices.
    GO3dObj* model = Boned({identity, identity});
    GOGameObj* plain = Listed();
    GOGameObj* child = Listed();

    mpAPI->AddChild(plain->handle, nullptr, child->handle, nullptr);
    // The link is checked from both ends, child to parent and parent to first child.
    EXPECT_EQ(mpAPI->GetParent(child->handle, nullptr), plain->handle);
    EXPECT_EQ(mpAPI->GetChild(plain->handle, nullptr), child->handle);
    EXPECT_EQ(mpAPI->GetParentBone(child->handle, nullptr), 255u) << "a plain parent has no bones";

    // Moving to another parent leaves the first one.
    model->AddChild(child, 1);
    // The same getter now reports the index given to AddChild, because this parent has a bone 1.
    EXPECT_EQ(mpAPI->GetParentBone(child->handle, nullptr), 1u);
    mpAPI->AddChild(plain->handle, nullptr, child->handle, nullptr);
    EXPECT_EQ(mpAPI->GetParent(child->handle, nullptr), plain->handle);
    // The model was the previous parent, and its child list has to be empty: the move unlinks the
    // old side too.
    EXPECT_EQ(model->firstChild, nullptr);

    // A bone index past the skeleton is no bone.
    model->AddChild(child, 1);
    // Written straight into the field to get an index AddChild was not given. The getter has to
    // check it against the parent's two bones and answer 255, not 7.
    child->parentBone = 7;
    EXPECT_EQ(mpAPI->GetParentBone(child->handle, nullptr), 255u);

    // After leaving, the bone reads as 255 again, although the parent last had bones.
    mpAPI->LeaveParent(child->handle, nullptr);
    EXPECT_EQ(mpAPI->GetParent(child->handle, nullptr), kNone);
    EXPECT_EQ(mpAPI->GetParentBone(child->handle, nullptr), 255u);
}

TEST_F(GLAPIGameObjTest, AddChildThatWouldCloseACycleChangesNothing)
{
    // root <- middle <- leaf; making root a child of leaf, or middle a child of
    // itself, is refused and every link stays as it was.
    GOGameObj* root = Listed();
    GOGameObj* middle = Listed();
    GOGameObj* leaf = Listed();
    Place(root, 1, 0, 0);
    mpAPI->AddChild(root->handle, nullptr, middle->handle, nullptr);
    mpAPI->AddChild(middle->handle, nullptr, leaf->handle, nullptr);
    // Gives root a parent of its own, so that a wrongly accepted move would also show as root
    // leaving it.
    GOGameObj* outside = Listed();
    mpAPI->AddChild(outside->handle, nullptr, root->handle, nullptr);

    struct Case {
        const char* what;
        GOGameObj* parent;
        GOGameObj* child;
    };
    // The parent links run from leaf to middle, root and outside. In the first two rows the new
    // child is already above the new parent, and in the third both are the same object, so
    // accepting any of them would make a walk up the parents endless.
    const Case cases[] = {
        {"an ancestor under its descendant", leaf, root},
        {"a parent under its child", leaf, middle},
        {"an object under itself", middle, middle},
    };
    // The tree is not rebuilt between rows; that works because a refused call leaves each link in
    // place.
    for (const Case& c : cases) {
        mpAPI->AddChild(c.parent->handle, nullptr, c.child->handle, nullptr);
        // Parent and first-child links are checked together, since a refusal that came too late
        // could have cut one side already.
        EXPECT_EQ(root->parent, outside) << c.what;
        EXPECT_EQ(outside->firstChild, root) << c.what;
        EXPECT_EQ(middle->parent, root) << c.what;
        EXPECT_EQ(root->firstChild, middle) << c.what;
        EXPECT_EQ(leaf->parent, middle) << c.what;
        EXPECT_EQ(middle->firstChild, leaf) << c.what;
        EXPECT_EQ(leaf->firstChild, nullptr) << c.what;
    }
}

TEST_F(GLAPIGameObjTest, AutoDeactivationDistancesAreSetReadAndRemoved)
{
    GOGameObj* object = Listed();
    // The two distances are given in the order logic, physics.
    mpAPI->AutoDeactivationAddDeactivableObjects(object->handle, nullptr, GODeactivableDistances{10.0f, 20.0f});
    GODeactivableDistances read = {};
    mpAPI->GetAutoDeactivationDistances(object->handle, nullptr, read);
    EXPECT_EQ(read.logic, 10.0f);
    EXPECT_EQ(read.physics, 20.0f);
    mpAPI->AutoDeactivationRemoveDeactivableObjects(object->handle, nullptr);
    mpAPI->GetAutoDeactivationDistances(object->handle, nullptr, read);
    // After removal the object still exists but has no distances, and FLT_MAX is written: no
    // finite distance is greater. A missing object, by contrast, leaves the output untouched.
    EXPECT_EQ(read.logic, FLT_MAX);
    EXPECT_EQ(read.physics, FLT_MAX);

    mpAPI->AutoDeactivationSetReferenceObject(object->handle, nullptr);
    // The reference is kept as a handle, and removing it puts back the null handle.
    EXPECT_EQ(mManager->GetAutoDeactivationMgr()->GetReference(), object->handle);
    mpAPI->AutoDeactivationRemoveReferenceObject();
    EXPECT_EQ(mManager->GetAutoDeactivationMgr()->GetReference(), kNone);
}

// A parameter block holding a record of the given size and type, or none.
struct TestBlock {
    // The size must be 0 or large enough for the BaseArgs fields written below. With 0 no record
    // is attached, which gives the test a block that is present but empty.
    explicit TestBlock(uint32_t size, uint32_t typeId)
    {
        if (size == 0)
            return;
        // The trailing parentheses zero the bytes, so whatever lies beyond the three fields has a
        // known value.
        uint8_t* bytes = new uint8_t[size]();
        auto* record = reinterpret_cast<BaseArgs*>(bytes);
        record->muiSize = size;
        record->muiTypeId = typeId;
        record->muiThirdWord = 1;
        block.mpData = record;
    }
    GLParamBlock block;
};

TEST_F(GLAPIGameObjTest, ParameterBlocksAreReadWithinTheirCountOnly)
{
    GOGameObj* object = Listed();
    TestBlock first(16, 0xA1);
    TestBlock empty(0, 0);
    TestBlock third(20, 0xA3);
    // The middle entry is a real block without a record, which is a different case from an index
    // past the end.
    GLParamBlock* pointers[] = {&first.block, &empty.block, &third.block};
    GLParamBlockArray array;
    // With a count above 1 the blocks are reached through this list of pointers; the single-block
    // case below uses mpBlock instead.
    array.mppBlocks = pointers;
    array.muiCount = 3;
    // The object only points at this local array, so the pointer is swapped further down and
    // cleared before the test returns.
    object->paramBlocks = &array;
    const GameObjHandle h = object->handle;

    struct Case {
        unsigned index;
        const void* block;
        unsigned firstWord;
    };
    // Index 1 is within the count but has no record, so it answers like the out-of-range 3. The
    // deprecated getter returns the first word of the record, its size: 16 for block 0 and 20 for
    // block 2.
    const Case cases[] = {
        {0, &first.block, 16}, {1, nullptr, 0}, {2, &third.block, 20}, {3, nullptr, 0}, {0xFFFFFFFFu, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mpAPI->GetParamBlock(h, nullptr, c.index), c.block) << c.index;
        EXPECT_EQ(mpAPI->GetParamBlock_Deprecated(h, nullptr, c.index), c.firstWord) << c.index;
    }
    // Takes no index and answers for block 0, hence 16.
    EXPECT_EQ(mpAPI->GetParamBlock_Deprecated1(h, nullptr), 16u);
    EXPECT_EQ(mpAPI->GetParamBlockCount(h, nullptr), 3u);
    // The search compares the type id of each record. It has to get past the empty block at index
    // 1 to find 0xA3 at 2.
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(h, nullptr, 0xA3), 2u);
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(h, nullptr, 0xFF), 0xFFFFFFFFu);

    // A single block is held in place; only index 0 reaches it.
    GLParamBlockArray single;
    single.mpBlock = &third.block;
    single.muiCount = 1;
    object->paramBlocks = &single;
    // The block itself comes back, not the address of the array member that holds it.
    EXPECT_EQ(mpAPI->GetParamBlock(h, nullptr, 0), &third.block);
    EXPECT_EQ(mpAPI->GetParamBlock(h, nullptr, 1), nullptr);

    // An array that counts no block gives none, whatever it holds.
    single.muiCount = 0;
    // mpBlock is still set here, so the null answer shows that the count decides before the
    // pointer is used.
    EXPECT_EQ(mpAPI->GetParamBlock(h, nullptr, 0), nullptr);
    object->paramBlocks = nullptr;
}

TEST_F(GLAPIGameObjTest, PlacementByAnglesAxisScaleAndGivenRows)
{
    // The float nearest to a quarter turn has a cosine of about -4e-8 and not 0, so turned rows
    // cannot be compared exactly.
    constexpr float kEps = 1e-5f;
    const auto near = [&](const BUVector3& a, const BUVector3& b) {
        return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps && std::fabs(a.z - b.z) < kEps;
    };
    GOGameObj* object = Listed();
    Place(object, 1, 2, 3);
    const GameObjHandle h = object->handle;

    mpAPI->Rotate(h, nullptr, BUVector3(0, 1, 0), 0.0f);
    EXPECT_TRUE(near(object->localMatrix.GetRow(0), BUVector3(1, 0, 0))) << "an angle of 0 leaves it";

    // A quarter turn about up takes right to -at and keeps the position.
    mpAPI->Rotate(h, nullptr, BUVector3(0, 2, 0), static_cast<float>(M_PI / 2));
    // The axis has length 2, yet the turned row has length 1: the axis is normalised before use.
    // Rows 0 to 3 are right, up, at and position.
    EXPECT_TRUE(near(object->worldMatrix.GetRow(0), BUVector3(0, 0, -1)));
    EXPECT_TRUE(near(object->worldMatrix.GetRow(3), BUVector3(1, 2, 3)));

    // Sets the angles instead of adding to them. The object was already turned a quarter about up,
    // so a further quarter would take at to (0, 0, -1) and not to (1, 0, 0).
    mpAPI->SetYawPitchRoll(h, nullptr, static_cast<float>(M_PI / 2), 0.0f, 0.0f);
    EXPECT_TRUE(near(object->worldMatrix.GetRow(2), BUVector3(1, 0, 0)));
    EXPECT_TRUE(near(object->worldMatrix.GetRow(3), BUVector3(1, 2, 3)));

    mpAPI->Scale(h, nullptr, BUVector3(2, 3, 4));
    // Each row takes its own factor: at was (1, 0, 0) and the third factor is 4, which gives (4,
    // 0, 0).
    EXPECT_TRUE(near(object->worldMatrix.GetRow(2), BUVector3(4, 0, 0)));
    EXPECT_EQ(object->scale[1], 3.0f);
    // Rows scaled to nothing get their direction back from the identity.
    mpAPI->Scale(h, nullptr, BUVector3(0, 0, 0));
    // Scaling by 1 sets the length and does not multiply the current one, which is 0 and would
    // stay 0.
    mpAPI->Scale(h, nullptr, BUVector3(1, 1, 1));
    EXPECT_TRUE(near(object->worldMatrix.GetRow(1), BUVector3(0, 1, 0)));

    // Both rows have length 2, so that a function that normalised them would be noticed.
    const BUVector3 up(0, 2, 0);
    const BUVector3 at(0, 0, 2);
    const BUVector3 zero(0, 0, 0);
    const BUVector3 position(5, 6, 7);
    // One missing row cancels the whole call: the position stays at (1, 2, 3) although it was
    // given.
    mpAPI->SetScaledPos(h, nullptr, &up, &at, nullptr, &position);
    EXPECT_TRUE(near(object->worldMatrix.GetRow(3), BUVector3(1, 2, 3))) << "needs all three rows";
    mpAPI->SetScaledPos(h, nullptr, &up, &at, &zero, &position);
    // A right row that is given but has no length is accepted and comes out as (1, 0, 0), unlike
    // the null pointer above.
    EXPECT_TRUE(near(object->worldMatrix.GetRow(0), BUVector3(1, 0, 0)));
    EXPECT_TRUE(near(object->worldMatrix.GetRow(1), up)) << "the rows keep their scale";
    EXPECT_TRUE(near(object->worldMatrix.GetRow(3), position));

    // The first vector is the new facing and the second the move. The move is added along the
    // fixed axes, (5, 6, 7) + (1, 1, 1) = (6, 7, 8); along the object's own scaled rows it would
    // come out differently. The right row follows as up cross at, (0, 0, -1) at length 1, while up
    // keeps its length of 2.
    mpAPI->TranslateGOWithUpAndAtLimitations(h, nullptr, BUVector3(1, 0, 0), BUVector3(1, 1, 1));
    EXPECT_TRUE(near(object->worldMatrix.GetRow(3), BUVector3(6, 7, 8)));
    EXPECT_TRUE(near(object->worldMatrix.GetRow(0), BUVector3(0, 0, -1)));
    EXPECT_TRUE(near(object->worldMatrix.GetRow(1), up));
}

TEST_F(GLAPIGameObjTest, RotateAboutAnAxisWithNoDirectionLeavesTheObject)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    GOGameObj* object = Listed();
    Place(object, 1, 2, 3);
    // The object has no parent, so its local and world matrices agree and this one copy serves for
    // both comparisons.
    const BUMatrix before = object->localMatrix;

    struct Case {
        const char* what;
        BUVector3 axis;
    };
    // None of these can be normalised: zero would divide by zero, infinity over infinity is NaN,
    // and a NaN length slips past a plain "too small" test because its comparisons are false.
    const Case cases[] = {
        {"zero", BUVector3(0, 0, 0)},
        {"not a number", BUVector3(0, kNaN, 0)},
        {"infinite", BUVector3(kInf, 0, 0)},
    };
    for (const Case& c : cases) {
        // The angle is not 0, so an unchanged object is due to the axis and not to the early way
        // out for a zero angle.
        mpAPI->Rotate(object->handle, nullptr, c.axis, 1.0f);
        for (int row = 0; row < 4; ++row) {
            const BUVector3 local = object->localMatrix.GetRow(row);
            const BUVector3 world = object->worldMatrix.GetRow(row);
            const BUVector3 expected = before.GetRow(row);
            // Compared exactly, since nothing should have been written. A NaN that reached the
            // matrix would fail too, as it equals nothing.
            EXPECT_TRUE(local.x == expected.x && local.y == expected.y && local.z == expected.z)
                << c.what << " local row " << row;
            EXPECT_TRUE(world.x == expected.x && world.y == expected.y && world.z == expected.z)
                << c.what << " world row " << row;
        }
    }
}

TEST_F(GLAPIGameObjTest, RenderPositionOverrideTakesAndDropsObjects)
{
    GOGameObj* object = Listed();
    // The flag records that the object is on the override list. Turning the override off takes it
    // out again, so the list does not hold it after the test.
    mpAPI->SetEnableRenderPosOverride(object->handle, nullptr, true);
    EXPECT_NE(object->flags & GOGameObj::kFlagRenderPosOverrideListed, 0u);
    mpAPI->SetEnableRenderPosOverride(object->handle, nullptr, false);
    EXPECT_EQ(object->flags & GOGameObj::kFlagRenderPosOverrideListed, 0u);
}

TEST_F(GLAPIGameObjTest, CopyMakesTheObjectAndOnRequestItsChildren)
{
    PKPackageMgr packages;
    PKPackage package(packages);
    constexpr uint16_t kIndex = 3;
    package.Preload(kIndex, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL, 0);
    package.ClearState(PKPackage::kStateQueued);
    // The copies below are expected to report this package, so it has to be in the table before
    // Copy runs.
    packages.EnterPackage(kIndex, &package);
    gpPackageMgrPtr = &packages;
    GOGameObj* source = Listed();
    GOGameObj* child = Listed();
    // Both source objects belong to the package, as Copy is also asked for the child in the second
    // round.
    for (GOGameObj* object : {source, child})
        object->packageIndex = kIndex;
    source->AddChild(child);

    struct Case {
        unsigned int flags;
        bool children;
    };
    // The first round copies the object alone even though it has a child; the second asks for the
    // children as well. The source is the same in both, so a copy must not disturb it.
    for (const Case c : {Case{0, false}, Case{GLAPIGameObj::kCopyChildren, true}}) {
        const GameObjHandle copied = mpAPI->Copy(source->handle, nullptr, nullptr, c.flags);
        // Resolves the handle through the manager, which shows that Copy returned a live object
        // and not just a number.
        GOGameObj* copy = gpGameObjMgrPtr->GetObj(copied, nullptr, nullptr, GAMEOBJ_ALL, false, false);
        ASSERT_NE(copy, nullptr) << c.flags;
        EXPECT_NE(copy, source);
        // The copy remembers which object it was made from, and so does a copied child below.
        EXPECT_EQ(mpAPI->GetSourceGameObj(copied, nullptr), source->handle);
        EXPECT_EQ(mpAPI->GetPackage(copied, nullptr), kIndex);
        const GameObjHandle copiedChild = mpAPI->GetChild(copied, nullptr);
        // Holds in both directions: no child without the flag, and one with it.
        EXPECT_EQ(copiedChild != kNone, c.children) << c.flags;
        if (c.children) {
            // The child is a new object too; the source's own child was not moved under the copy.
            EXPECT_NE(copiedChild, child->handle);
            EXPECT_EQ(mpAPI->GetSourceGameObj(copiedChild, nullptr), child->handle);
        }
    }
    // The manager is a local, so the global must not point to it after the test returns.
    gpPackageMgrPtr = nullptr;
}

} // namespace

} // namespace GLAPIGameObjTest_cpp
