// Auto-deactivation: registration by distances, logic and physics ranges
// with the margin on the way out, the reference object, the dense record
// array and records that outlive neither their object nor the manager.
#include <cfloat>
#include <thread>
#include <vector>

#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/GameObj/GODeactivableItem.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "GOGameObjTestFixture.h"

namespace GOAutoDeactivationMgrTest_cpp {

namespace {

// Records the value of every auto-deactivation message.
class RangeReceiver : public LogicRecorder {
public:
    // The payload is read as a single byte, and only for this message id, since other messages may
    // carry something else or nothing. The base class still receives each message, so its own
    // recording goes on working.
    int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL) override
    {
        if (id == GOAutoDeactivationMgr::kMsgAutoDeactivation)
            mValues.push_back(*static_cast<const uint8_t*>(payload));
        return LogicRecorder::SendMessage(instance, id, payload, fromGL);
    }

    // In order of arrival: 0 when an object leaves its range, 1 when it comes back.
    std::vector<int> mValues;
};

// Gives each test a manager, a receiver for logic messages and a listed reference object from
// which distances are measured. The base SetUp has to run first, as the manager used here comes
// from it.
class GOAutoDeactivationMgrTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        GOLogicStandIn::SetHooks(&mReceiver);
        mReference = Listed();
        Deactivation().SetReferenceGameObject(mReference);
    }

    GOAutoDeactivationMgr& Deactivation() { return *mManager->GetAutoDeactivationMgr(); }
    void Update() { Deactivation().Update(1.0f / 30.0f); }

    // A listed, fully active object with logic, at x on the x axis.
    GOGameObj* Watched(float x, GODeactivableDistances distances)
    {
        // Listed and active are both required for switching, and the logic is what receives the
        // message; an object lacking one of them would not show the effects that the tests look
        // for.
        GOGameObj* object = Listed();
        AddLogic(object);
        Place(object, x, 0.0f, 0.0f);
        object->SetDeactivableDistances(distances);
        return object;
    }

    RangeReceiver mReceiver;
    GOGameObj* mReference = nullptr;
};

TEST_F(GOAutoDeactivationMgrTest, DistancesDecideRegistration)
{
    struct Case {
        GODeactivableDistances set;
        bool registered;
        GODeactivableDistances read;
    };
    // Zero means no distance and reads back as FLT_MAX. A million or more in both has the same
    // effect, so no record is made. One distance below that is enough to register, and the other
    // is then kept as given, even at 2000000.
    const Case cases[] = {
        {{0.0f, 0.0f}, false, {FLT_MAX, FLT_MAX}},
        {{40.0f, 0.0f}, true, {40.0f, FLT_MAX}},
        {{0.0f, 30.0f}, true, {FLT_MAX, 30.0f}},
        {{2000000.0f, 1000000.0f}, false, {FLT_MAX, FLT_MAX}},
        {{999999.0f, 2000000.0f}, true, {999999.0f, 2000000.0f}},
    };
    for (const Case& c : cases) {
        GOGameObj* object = Loose();
        object->SetDeactivableDistances(c.set);
        EXPECT_EQ(object->deactivableItem != nullptr, c.registered) << c.set.logic << " " << c.set.physics;
        GODeactivableDistances read;
        object->GetDeactivableDistances(read);
        EXPECT_EQ(read.logic, c.read.logic) << c.set.logic;
        EXPECT_EQ(read.physics, c.read.physics) << c.set.physics;
        if (c.registered) {
            EXPECT_EQ(object->deactivableItem->mpObject, object);
        }
    }
    // Three of the five cases made a record; the other two must not have taken up space in the
    // array.
    EXPECT_EQ(Deactivation().GetCount(), 3u);
}

TEST_F(GOAutoDeactivationMgrTest, RegisteredObjectKeepsItsDistancesUntilCleared)
{
    GOGameObj* object = Loose();
    object->SetDeactivableDistances({40.0f, 0.0f});
    // A record already exists, so this call changes nothing, neither the logic distance nor the
    // unset physics one. New distances take effect only after clearing with two zeros.
    object->SetDeactivableDistances({10.0f, 5.0f});
    GODeactivableDistances read;
    object->GetDeactivableDistances(read);
    EXPECT_EQ(read.logic, 40.0f);
    EXPECT_EQ(read.physics, FLT_MAX);
    EXPECT_EQ(Deactivation().GetCount(), 1u);
    object->SetDeactivableDistances({0.0f, 0.0f});
    EXPECT_EQ(object->deactivableItem, nullptr);
    EXPECT_EQ(Deactivation().GetCount(), 0u);
}

// The object is in range at exactly its distance and leaves only beyond the
// distance plus the margin; each change is told once.
TEST_F(GOAutoDeactivationMgrTest, LogicLeavesBeyondTheMarginAndEntersAtTheDistance)
{
    struct Step {
        float x;
        bool inRange;
        std::vector<int> told;
    };
    // With a distance of 40 the object is still in at 45 and out at 45.5, so the margin is 5. Once
    // out, 40.5 is not enough to return; it takes 40. Between the two limits the previous state
    // stands, which prevents flicker at the border.
    const Step steps[] = {
        {10.0f, true, {}},  {40.0f, true, {}},  {45.0f, true, {}},  {45.5f, false, {0}},
        {45.5f, false, {}}, {40.5f, false, {}}, {40.0f, true, {1}}, {40.0f, true, {}},
    };
    GOGameObj* object = Watched(10.0f, {40.0f, 0.0f});
    for (const Step& step : steps) {
        // Emptied for each step, so the comparison below sees only what this one update sent.
        mReceiver.mValues.clear();
        Place(object, step.x, 0.0f, 0.0f);
        Update();
        EXPECT_EQ((object->flags & GOGameObj::kFlagInRange) != 0, step.inRange) << step.x;
        EXPECT_EQ((object->flags & GOGameObj::kFlagRegistered) != 0, step.inRange) << step.x;
        // Range and activation are separate flags: leaving the range does not clear this one, so
        // the object's own activation is still known when it returns.
        EXPECT_TRUE(object->flags & GOGameObj::kFlagActive) << step.x;
        EXPECT_EQ(mReceiver.mValues, step.told) << step.x;
    }
}

TEST_F(GOAutoDeactivationMgrTest, DistanceIsMeasuredFromTheReferenceToTheSphere)
{
    // Moving the reference away from the origin makes the two measures disagree. From 100 the
    // objects are 40 and 80 away, so the first is in and the second out; measured from the origin
    // it would be the other way round.
    Place(mReference, 100.0f, 0.0f, 0.0f);
    GOGameObj* near = Watched(60.0f, {40.0f, 0.0f});
    GOGameObj* far = Watched(20.0f, {40.0f, 0.0f});
    Update();
    EXPECT_TRUE(near->IsActive());
    EXPECT_FALSE(far->IsActive());
}

TEST_F(GOAutoDeactivationMgrTest, OnlyListedActiveObjectsAreSwitched)
{
    // Listed below, so the manager deletes it.
    GOGameObj* unlisted = new GOGameObj(0, GAMEOBJ_BASE);
    unlisted->flags |= GOGameObj::kFlagsFullyActive;
    AddLogic(unlisted);
    Place(unlisted, 500.0f, 0.0f, 0.0f);
    unlisted->SetDeactivableDistances({40.0f, 0.0f});
    GOGameObj* inactive = Watched(500.0f, {40.0f, 0.0f});
    inactive->DeActivate(false);
    Update();
    // Both objects are far beyond 40 + 5, yet one is not listed and the other not active, so the
    // update leaves them alone and sends nothing.
    EXPECT_TRUE(unlisted->flags & GOGameObj::kFlagInRange);
    EXPECT_TRUE(mReceiver.mValues.empty());

    // Listing and activation reach the record, so both are switched now.
    mManager->Register(unlisted);
    inactive->Activate();
    Update();
    EXPECT_FALSE(unlisted->flags & GOGameObj::kFlagInRange);
    EXPECT_FALSE(inactive->flags & GOGameObj::kFlagInRange);
    EXPECT_EQ(mReceiver.mValues, (std::vector<int>{0, 0}));
}

// An object that follows its parent keeps its range flag but still hears of
// every update in which the test triggers.
TEST_F(GOAutoDeactivationMgrTest, FollowerKeepsItsRangeFlagButIsTold)
{
    GOGameObj* object = Watched(100.0f, {40.0f, 0.0f});
    object->flags |= GOGameObj::kFlagFollowParent;
    // The range flag never clears, so the next update again finds the object in range by its flag
    // but too far away, and sends another 0. Two updates therefore give two messages, where an
    // ordinary object would get one.
    Update();
    Update();
    EXPECT_TRUE(object->flags & GOGameObj::kFlagInRange);
    EXPECT_TRUE(object->flags & GOGameObj::kFlagRegistered);
    EXPECT_EQ(mReceiver.mValues, (std::vector<int>{0, 0}));
}

TEST_F(GOAutoDeactivationMgrTest, PhysicsRangeTogglesTheBodysEntityFlag)
{
    struct Step {
        float x;
        bool switchedOff;
    };
    // The same rule as for logic, with a distance of 20 and the margin of 5: 25 is still in, 25.5
    // is out, 22 stays out and 20 is in again.
    const Step steps[] = {{20.0f, false}, {25.0f, false}, {25.5f, true}, {22.0f, true}, {20.0f, false}};
    GOGameObj* object = Listed();
    auto* body = new PSRigidBodyGO;
    object->SetPhysic(body);
    Place(object, 0.0f, 0.0f, 0.0f);
    // The zero leaves the logic distance unset, so only the body is switched and the object itself
    // stays active at each step.
    object->SetDeactivableDistances({0.0f, 20.0f});
    for (const Step& step : steps) {
        Place(object, step.x, 0.0f, 0.0f);
        Update();
        EXPECT_EQ((body->GetEntityFlags() & PSCollidable::kEntityDeactivated) != 0, step.switchedOff) << step.x;
        EXPECT_TRUE(object->IsActive()) << step.x;
    }
}

TEST_F(GOAutoDeactivationMgrTest, ReferenceThatResolvesToNothingSwitchesNothing)
{
    // This special handle has no object to resolve to here, so the reference is set but leads
    // nowhere.
    GOGameObj* cached = Loose();
    cached->handle = GOGameObjMgrBC::kHandleQueryLast;
    // At 500 it would be switched off by the first update that found a usable reference near the
    // origin, so its staying active shows that all three updates did nothing.
    GOGameObj* object = Watched(500.0f, {40.0f, 0.0f});

    Deactivation().SetReferenceGameObject(cached);
    Update();
    Deactivation().RemoveReferenceGameObject();
    Update();
    mReference->Kill();
    Deactivation().SetReferenceGameObject(mReference);
    Update();
    EXPECT_TRUE(object->IsActive());
    EXPECT_TRUE(mReceiver.mValues.empty());
}

TEST_F(GOAutoDeactivationMgrTest, SelfReferenceIsTheObjectOfTheRunningLogic)
{
    GOGameObj* self = Listed();
    GLLogicInstance* logic = AddLogic(self);
    Place(self, 500.0f, 0.0f, 0.0f);
    GOGameObj* placeholder = Loose();
    placeholder->handle = GOGameObjMgrBC::kHandleCurrentLogic;
    Deactivation().SetReferenceGameObject(placeholder);
    GOGameObj* object = Watched(0.0f, {40.0f, 0.0f});

    // No logic is running yet, so the placeholder's handle resolves to nothing and the object
    // stays active.
    Update();
    EXPECT_TRUE(object->IsActive());
    // While this logic is on the stack, its owner at x 500 is the reference, and the object at 0
    // is then out of range. The pop must follow so that the stack is left as it was found.
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(logic));
    Update();
    GLLogicMgrBC::PopLogicInstance();
    EXPECT_FALSE(object->IsActive());
}

TEST_F(GOAutoDeactivationMgrTest, CopiesTakeTheSourcesDistances)
{
    GOGameObj* watched = Loose();
    watched->SetDeactivableDistances({40.0f, 0.0f});
    GOGameObj* plain = Loose();
    GOGameObj* watchedCopy = watched->Copy(nullptr, false, 0, nullptr);
    mLoose.push_back(watchedCopy);
    GOGameObj* plainCopy = plain->Copy(nullptr, false, 0, nullptr);
    mLoose.push_back(plainCopy);

    ASSERT_NE(watchedCopy->deactivableItem, nullptr);
    // The copy has a record of its own that points back to it, not a share in the source's record;
    // the count of 2 below confirms it.
    EXPECT_EQ(watchedCopy->deactivableItem->mpObject, watchedCopy);
    GODeactivableDistances read;
    watchedCopy->GetDeactivableDistances(read);
    EXPECT_EQ(read.logic, 40.0f);
    EXPECT_EQ(read.physics, FLT_MAX);
    EXPECT_EQ(plainCopy->deactivableItem, nullptr);
    EXPECT_EQ(Deactivation().GetCount(), 2u);
}

// Growth by 128 at a full array; a mostly empty one shrinks at the next
// update, and every object still finds its own record.
TEST_F(GOAutoDeactivationMgrTest, ArrayGrowsAndShrinksAndObjectsFollowTheirRecords)
{
    std::vector<GOGameObj*> objects;
    // One more than the 128 records of a single block, so the last registration forces the array
    // to 256.
    for (int i = 0; i < 129; ++i) {
        GOGameObj* object = Loose();
        // The distance doubles as a name: each object has a different one, so a mix-up of records
        // after moving them would show. Adding 1 avoids zero, which would not register.
        object->SetDeactivableDistances({static_cast<float>(i + 1), 0.0f});
        objects.push_back(object);
    }
    EXPECT_EQ(Deactivation().GetCapacity(), 256u);
    // The index runs 0, 1, 3, 5 and so on up to 127 without repeating, so the 69 removals leave
    // holes all over the array and not just at one end. Of 129 records 60 remain.
    for (int i = 0; i < 69; ++i)
        objects[i * 129 / 69]->SetDeactivableDistances({0.0f, 0.0f});
    EXPECT_EQ(Deactivation().GetCount(), 60u);
    EXPECT_EQ(Deactivation().GetCapacity(), 256u);

    // Removing records does not shrink the array, as the capacity of 256 above shows; the update
    // does it and moves records, so a record pointer held across an update can go stale.
    Update();
    EXPECT_EQ(Deactivation().GetCapacity(), 128u);
    for (int i = 0; i < 129; ++i) {
        GOGameObj* object = objects[i];
        if (!object->deactivableItem)
            continue;
        EXPECT_EQ(object->deactivableItem->mpObject, object) << i;
        GODeactivableDistances read;
        object->GetDeactivableDistances(read);
        EXPECT_EQ(read.logic, static_cast<float>(i + 1)) << i;
    }
}

// Records freed at the front leave live ones beyond the count; the update
// closes the holes so that the walk still reaches every object.
TEST_F(GOAutoDeactivationMgrTest, UpdateReachesEveryObjectAfterRemovals)
{
    std::vector<GOGameObj*> objects;
    for (int i = 0; i < 10; ++i)
        objects.push_back(Watched(500.0f + i, {40.0f, 0.0f}));
    // The first five records are freed, so the live ones sit at positions 5 to 9 while the count
    // is 5. A walk over the first five places without closing the holes would miss them all.
    for (int i = 0; i < 5; ++i)
        objects[i]->SetDeactivableDistances({0.0f, 0.0f});
    Update();
    EXPECT_EQ(Deactivation().GetCapacity(), 128u);
    for (int i = 5; i < 10; ++i) {
        EXPECT_FALSE(objects[i]->flags & GOGameObj::kFlagInRange) << i;
        EXPECT_EQ(objects[i]->deactivableItem->mpObject, objects[i]) << i;
    }
    EXPECT_EQ(mReceiver.mValues.size(), 5u);
}

TEST_F(GOAutoDeactivationMgrTest, DestroyedObjectsLeaveNoRecordBehind)
{
    GOGameObj* killed = Watched(10.0f, {40.0f, 0.0f});
    GOGameObj* kept = Watched(500.0f, {40.0f, 0.0f});
    killed->Kill();
    // Kill only files a request; the object and its record go here, leaving the other object's
    // record as the single one.
    mManager->ProcessKillRequests(false);
    EXPECT_EQ(Deactivation().GetCount(), 1u);
    Update();
    EXPECT_FALSE(kept->IsActive());
    EXPECT_EQ(kept->deactivableItem->mpObject, kept);
}

TEST_F(GOAutoDeactivationMgrTest, ObjectsOutlivingTheManagerForgetTheirRecords)
{
    GOGameObj* object = Loose();
    object->SetDeactivableDistances({40.0f, 0.0f});
    // The loose object outlives the manager, whose records vanish with it, so the object's pointer
    // must be cleared or it would refer to freed memory.
    mManager.reset();
    gpGameObjMgrPtr = nullptr;
    EXPECT_EQ(object->deactivableItem, nullptr);
}

// A loading thread registers and leaves, growing and shrinking the array,
// while the main thread moves its own objects and updates.
TEST_F(GOAutoDeactivationMgrTest, RegistrationFromAnotherThreadWhileUpdating)
{
    std::vector<GOGameObj*> mine;
    for (int i = 0; i < 20; ++i)
        mine.push_back(Watched(10.0f * i, {40.0f, 0.0f}));
    std::vector<GOGameObj*> loaded;
    // Created on the main thread before the loader starts, so the loader changes only
    // registrations and does not create objects.
    for (int i = 0; i < 300; ++i)
        loaded.push_back(Loose());

    // Each round takes the array from the main thread's 20 records to 320 and back, crossing both
    // 128 and 256. A last registration after the rounds leaves all 300 in place for the count at
    // the end.
    std::thread loader([&] {
        for (int round = 0; round < 5; ++round) {
            for (GOGameObj* object : loaded)
                object->SetDeactivableDistances({30.0f, 0.0f});
            for (GOGameObj* object : loaded)
                object->SetDeactivableDistances({0.0f, 0.0f});
        }
        for (GOGameObj* object : loaded)
            object->SetDeactivableDistances({30.0f, 0.0f});
    });
    // Positions run from 0 to 99, crossing the limits at 40 and 45 both ways, so the updates
    // switch objects while the array is being moved by the other thread.
    for (int frame = 0; frame < 200; ++frame) {
        for (size_t i = 0; i < mine.size(); ++i)
            Place(mine[i], static_cast<float>((frame * 7 + i * 13) % 100), 0.0f, 0.0f);
        Update();
    }
    // The checks below read data that the loader writes, and its lambda refers to local variables,
    // so it has to finish first.
    loader.join();
    // At 0 an object is in range and at 100 it is out, whatever its state was before, since
    // neither lies between 40 and 45. The final state therefore does not depend on how the threads
    // interleaved.
    for (size_t i = 0; i < mine.size(); ++i)
        Place(mine[i], i % 2 ? 100.0f : 0.0f, 0.0f, 0.0f);
    Update();

    EXPECT_EQ(Deactivation().GetCount(), 320u);
    for (GOGameObj* object : mine) {
        ASSERT_NE(object->deactivableItem, nullptr);
        EXPECT_EQ(object->deactivableItem->mpObject, object);
        const float x = object->worldMatrix.GetRow(3).x;
        // The record keeps its own copy of the sphere. It must hold the last position even if the
        // record was moved while the array changed size.
        EXPECT_EQ(object->deactivableItem->mSphere.mCenter.x, x);
        EXPECT_EQ((object->flags & GOGameObj::kFlagInRange) != 0, x == 0.0f) << x;
    }
    for (GOGameObj* object : loaded)
        EXPECT_EQ(object->deactivableItem->mpObject, object);
}

} // namespace

} // namespace GOAutoDeactivationMgrTest_cpp
