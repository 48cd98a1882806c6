// The manager's per-frame passes over 3D objects (cutscene exception of the
// walk, post-passes of instances and static hierarchies), the animation
// lists around the physics step and the zones waiting for the frame's end.
#include <deque>
#include <vector>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GOZone.h"
#include "GOGameObjTestFixture.h"

namespace GOGameObjPassesTest_cpp {

namespace {

constexpr uint32_t kFullyActive = GOGameObj::kFlagsFullyActive;
constexpr uint32_t kPaused = GOGameObj::kFlagPaused;
constexpr uint32_t kPackagePaused = GOGameObj::kFlagPackagePaused;
constexpr uint32_t kKilled = GOGameObj::kFlagKilled;
constexpr uint32_t kInstance = GO3dObjBC::kFlags3dInstance;
constexpr uint32_t kStatic = GO3dObjBC::kFlags3dStaticHierarchy;
// Negative on purpose: cutscene states fit a uint8_t and 0 is used by the tables as a real state
// (present but not playing), so "no cutscene object" needs a value that no state can take.
constexpr int kNoCutscene = -1;

// A child that reports every refresh of its world frame: which parent it
// hangs from, whether that parent was held and whether the animation frame
// was open at that moment.
struct FrameRefresh {
    const GOGameObj* parent;
    // Sampled inside the callback because the held flag is gone again once the manager's Update
    // returns; a check after the frame could not tell whether the parent had been held.
    bool parentHeld;
    bool animFrameOpen;
};

class RefreshedChild : public GOGameObj {
public:
    // The log is kept by reference and written from the callback, so it must be declared before
    // the children and outlive them.
    explicit RefreshedChild(std::vector<FrameRefresh>& log) : GOGameObj(0, GAMEOBJ_BASE), mLog(log) {}

    void NotifyUpdateFrame() override
    {
        // The parent is dereferenced without a check. A child must therefore be hung from its
        // parent before kFlagNotifyUpdateFrame is set on it, which is the order the test below
        // follows.
        mLog.push_back({parent, (parent->flags & kFlagHeld) != 0, gpAnimationMgrPtr->IsInUpdate()});
    }

private:
    std::vector<FrameRefresh>& mLog;
};

// A procedural in both physics lists of a handler, counting its steps.
class CountingProcedural : public ANProcedural {
public:
    CountingProcedural() : ANProcedural(ANIMTYPE_PROC_USER) {}

    int UpdatePrePhysic(ANAnimationHandler&, float) override
    {
        ++muiPre;
        return 0;
    }
    int UpdatePostPhysic(ANAnimationHandler&, float) override
    {
        ++muiPost;
        return 0;
    }

    // Public and separate, so that a test can pick the counter of one list through a pointer to
    // member and see that the other list's update did not step it.
    uint32_t muiPre = 0;
    uint32_t muiPost = 0;
};

// Objects get their animation parts from the helpers here, while the fixture itself keeps the
// procedurals and cutscene objects those parts point to. GoogleTest destroys the fixture's members
// only after TearDown, so handlers torn down there still point to live procedurals and cutscene
// objects.
class GOGameObjPassesTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        // RefreshedChild reads this global in its callback, so it has to be set before a test
        // creates objects that can be refreshed.
        gpAnimationMgrPtr = &mAnimationMgr;
    }

    void TearDown() override
    {
        gpAnimationMgrPtr = nullptr;
        GOGameObjTestFixture::TearDown();
    }

    static CountingProcedural& Steps(ANAnimationHandler& handler)
    {
        // The cast holds only for handlers made by GiveHandler, which puts a CountingProcedural at
        // the head of the list. Any other handler would be read as the wrong type.
        return *static_cast<CountingProcedural*>(handler.mpPrePhysicList);
    }

    // A 3D object listed in the manager, registered when its flags make it
    // fully active.
    GO3dObj* Listed3d(uint32_t flags3d, uint32_t flags = kFullyActive)
    {
        GO3dObj* object = new GO3dObj(0);
        object->flags3d = flags3d;
        // The flags go on before Register, since registration depends on them. Passing 0 gives an
        // object that is in the manager's lists without being fully active.
        object->flags |= flags;
        object->GetHandle();
        mManager->Register(object);
        return object;
    }

    GOZone* ListedZone(bool active = true)
    {
        GOZone* zone = new GOZone(0);
        zone->GetHandle();
        // Without the flags the zone is listed but does not ask to be registered, so it does not
        // enter the pending zones by itself. The pending-zone test uses this to queue a zone
        // through a special handle instead.
        if (active)
            zone->flags |= kFullyActive;
        mManager->Register(zone);
        return zone;
    }

    // Gives the object its own source info with a handler, driving a
    // cutscene object in the given state unless kNoCutscene.
    ANAnimationHandler& GiveHandler(GO3dObjBC* object, int cutsceneState = kNoCutscene)
    {
        // The object owns both and deletes them with itself.
        ANAnimationHandler& handler = *new ANAnimationHandler;
        GO3dObjSourceInfo& info = *new GO3dObjSourceInfo;
        info.animHandler = &handler;
        // A deque keeps the addresses of its elements when more are added at the end. A vector
        // could move them and leave earlier handlers with dangling list heads.
        CountingProcedural& steps = mProcedurals.emplace_back();
        // One procedural heads both lists. The two updates call different methods on it, so muiPre
        // and muiPost still tell which list was run.
        handler.mpPrePhysicList = &steps;
        handler.mpPostPhysicList = &steps;
        // Both pointers are set: ownSourceInfo is the object's own record, sourceInfo the one in
        // use. An instance can later borrow this record by copying ownSourceInfo into its
        // sourceInfo.
        object->ownSourceInfo = &info;
        object->sourceInfo = &info;
        object->flags3d |= GO3dObjBC::kFlags3dOwnsHandler;
        // State 0 still creates a cutscene object. "Has one that is not playing" and "has none"
        // are different cases: the physics step treats them differently, the walk does not.
        if (cutsceneState != kNoCutscene) {
            ANCutSceneObject& cutscene = mCutscenes.emplace_back();
            cutscene.mucState = static_cast<uint8_t>(cutsceneState);
            handler.mpCutSceneObject = &cutscene;
        }
        return handler;
    }

    // A running timer without interval counts the steps its object gets.
    static GOTimer* StepCounter(GOGameObj* object)
    {
        GOTimer* timer = object->CreateTimer(1);
        timer->flags |= GOTimer::kFlagRunning;
        return timer;
    }

    // A child hung from the first bone of the parent.
    static void HangFromBone(GOGameObj* parent, GOGameObj* child)
    {
        parent->AddChild(child);
        // Bone 0 is a real bone. A child that is linked without this assignment is a plain child,
        // and the post-passes leave it out, as plainChild shows below.
        child->parentBone = 0;
    }

    std::deque<ANCutSceneObject> mCutscenes;
    std::deque<CountingProcedural> mProcedurals;
    ANAnimationMgr mAnimationMgr;
};

// Every case becomes one object in the same frame, and its timer tells whether the walk reached
// it. A playing cutscene lifts only the object's own pause: with kPackagePaused or kKilled set the
// object is still passed over.
TEST_F(GOGameObjPassesTest, WalkPassesOverPausedObjectsUnlessACutscenePlaysThem)
{
    struct Case {
        const char* name;
        GameObjectTypes_e type;
        uint32_t flags;
        int cutsceneState;
        bool updated;
    };
    const Case cases[] = {
        {"running 3D object", GAMEOBJ_3DOBJ, 0, kNoCutscene, true},
        {"paused 3D object", GAMEOBJ_3DOBJ, kPaused, kNoCutscene, false},
        {"paused 3D object, cutscene playing", GAMEOBJ_3DOBJ, kPaused, ANCutSceneObject::kStatePlaying, true},
        {"paused 3D object, cutscene not playing", GAMEOBJ_3DOBJ, kPaused, 0, false},
        {"package-paused 3D object, cutscene playing", GAMEOBJ_3DOBJ, kPackagePaused, ANCutSceneObject::kStatePlaying,
         false},
        {"killed paused 3D object, cutscene playing", GAMEOBJ_3DOBJ, kPaused | kKilled, ANCutSceneObject::kStatePlaying,
         false},
        {"paused plain object", GAMEOBJ_BASE, kPaused, kNoCutscene, false},
        {"running plain object", GAMEOBJ_BASE, 0, kNoCutscene, true},
    };
    std::vector<GOTimer*> counters;
    for (const Case& c : cases) {
        GOGameObj* object = nullptr;
        if (c.type == GAMEOBJ_3DOBJ) {
            GO3dObj* object3d = Listed3d(0);
            // The handler is given in the rows without a cutscene too, so those rows differ from
            // the cutscene ones only by the missing cutscene object and not by a missing handler.
            GiveHandler(object3d, c.cutsceneState);
            object = object3d;
        } else {
            object = Listed(c.type);
        }
        // Added after registration, so the object is already listed as a running one and it is the
        // walk that has to notice the pause or the kill.
        object->flags |= c.flags;
        counters.push_back(StepCounter(object));
    }

    mManager->Update(0.25f);

    EXPECT_FALSE(mAnimationMgr.IsInUpdate());
    // One step of 0.25 is exactly representable in a float, so comparing for equality is sound: a
    // timer holds either 0.25 or its starting 0.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(counters[i]->elapsed, cases[i].updated ? 0.25f : 0.0f) << cases[i].name;
}

// Registered objects are walked newest first; instances are refreshed before
// static hierarchies, each held from its listing to its refresh.
TEST_F(GOGameObjPassesTest, PostPassesRefreshBoneChildrenOfInstancesThenStaticHierarchies)
{
    std::vector<FrameRefresh> log;
    // The parents keep pointers to these children, so the container must not move them as it
    // grows.
    std::deque<RefreshedChild> children;
    auto withBoneChild = [&](GO3dObj* parent) {
        RefreshedChild& child = children.emplace_back(log);
        HangFromBone(parent, &child);
        child.flags |= GOGameObj::kFlagNotifyUpdateFrame;
        return parent;
    };
    GO3dObj* staticFirst = withBoneChild(Listed3d(kStatic));
    GO3dObj* instanceFirst = withBoneChild(Listed3d(kInstance));
    GO3dObj* staticSecond = withBoneChild(Listed3d(kStatic));
    GO3dObj* instanceSecond = withBoneChild(Listed3d(kInstance));
    // Neither an instance nor a static hierarchy, so its bone child must be missing from the log
    // although the parent is fully active. The paused instance that follows has the right kind but
    // the wrong state.
    GO3dObj* animated = withBoneChild(Listed3d(0));
    GO3dObj* pausedInstance = withBoneChild(Listed3d(kInstance, kFullyActive | kPaused));
    GO3dObj* instanceWithoutBoneChild = Listed3d(kInstance);
    RefreshedChild& plainChild = children.emplace_back(log);
    instanceWithoutBoneChild->AddChild(&plainChild);
    plainChild.flags |= GOGameObj::kFlagNotifyUpdateFrame;
    // Linking and placing may already have refreshed children; only what the coming frame reports
    // is compared.
    log.clear();

    mManager->Update(0.1f);

    // Registered as static 1, instance 1, static 2, instance 2. Newest first gives instance 2
    // before instance 1, and the statics follow as 2, 1 because the instance pass is finished
    // before theirs begins.
    const std::vector<const GOGameObj*> expected = {instanceSecond, instanceFirst, staticSecond, staticFirst};
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log[i].parent, expected[i]) << i;
        EXPECT_TRUE(log[i].parentHeld) << i;
        EXPECT_TRUE(log[i].animFrameOpen) << i;
    }
    // The hold must be released for listed parents, and the parents that were never listed must
    // not have been left with one.
    for (const GO3dObj* object :
         {staticFirst, instanceFirst, staticSecond, instanceSecond, animated, pausedInstance, instanceWithoutBoneChild})
        EXPECT_FALSE(object->flags & GOGameObj::kFlagHeld);
}

// The lists hold as many objects as the pass can take; the surplus is left
// unlisted, neither held nor refreshed.
TEST_F(GOGameObjPassesTest, PostPassBeyondItsCapacityLeavesTheSurplusUnlisted)
{
    // One object more than the list takes is enough to reach the overflow, and it makes the
    // surplus exactly one known object.
    const unsigned total = GOGameObjMgrImp::kPostPassCapacity + 1;
    std::vector<GO3dObj*> parents;
    std::vector<GOGameObj*> children;
    for (unsigned i = 0; i < total; ++i) {
        parents.push_back(Listed3d(kInstance));
        children.push_back(Loose());
        HangFromBone(parents.back(), children.back());
        Place(children.back(), 1.0f, 0.0f, 0.0f);
        // Place has already computed the world matrix, so its translation is wiped while the local
        // one stays at x = 1. A refresh brings the 1 back; without this line every child would
        // look refreshed, the surplus one included.
        children.back()->worldMatrix.SetRow(3, BUVector3(0.0f, 0.0f, 0.0f));
    }

    mManager->Update(0.1f);

    // Walked newest first: the first registered is the one left over.
    EXPECT_EQ(children.front()->worldMatrix.m[3][0], 0.0f);
    for (unsigned i = 1; i < total; ++i)
        ASSERT_EQ(children[i]->worldMatrix.m[3][0], 1.0f) << i;
    for (const GO3dObj* parent : parents)
        ASSERT_FALSE(parent->flags & GOGameObj::kFlagHeld);
}

// The two lists have the same interface under different names. Pointers to members let one test
// body run on both, each with the counter that belongs to its update.
struct PhysicAnimApi {
    const char* name;
    bool (GOGameObjMgrImp::*add)(GO3dObjBC*);
    bool (GOGameObjMgrImp::*remove)(GO3dObjBC*);
    void (GOGameObjMgrImp::*update)(float);
    uint32_t CountingProcedural::*count;
};

const PhysicAnimApi kPhysicAnimApis[] = {
    {"pre-physics", &GOGameObjMgrImp::AddPrePhysicAnim, &GOGameObjMgrImp::RemovePrePhysicAnim,
     &GOGameObjMgrImp::UpdatePrePhysicAnim, &CountingProcedural::muiPre},
    {"post-physics", &GOGameObjMgrImp::AddPostPhysicAnim, &GOGameObjMgrImp::RemovePostPhysicAnim,
     &GOGameObjMgrImp::UpdatePostPhysicAnim, &CountingProcedural::muiPost},
};

// An update stops at the first empty slot, so an object behind a gap would
// not be animated.
TEST_F(GOGameObjPassesTest, PhysicAnimListsTakeEachObjectOnceRefuseTheSeventeenthAndCompact)
{
    for (const PhysicAnimApi& api : kPhysicAnimApis) {
        GOGameObjMgrImp& manager = *mManager;
        std::vector<GO3dObj*> objects;
        std::vector<ANAnimationHandler*> handlers;
        // The bound is inclusive, so there is one object more than there are slots. The last one
        // is the candidate that a full list has to refuse.
        for (unsigned i = 0; i <= GOGameObjMgrImp::kPhysicAnimSlots; ++i) {
            objects.push_back(Listed3d(0));
            handlers.push_back(&GiveHandler(objects.back()));
        }
        for (unsigned i = 0; i < GOGameObjMgrImp::kPhysicAnimSlots; ++i)
            EXPECT_TRUE((manager.*api.add)(objects[i])) << api.name << i;
        // The list is full at this point, yet adding a listed object again succeeds. The duplicate
        // must therefore be recognised before the lack of a free slot is, and the counts of 1
        // below show it took no second slot.
        EXPECT_TRUE((manager.*api.add)(objects[3])) << api.name;
        EXPECT_FALSE((manager.*api.add)(objects.back())) << api.name;
        (manager.*api.update)(0.1f);
        for (unsigned i = 0; i < GOGameObjMgrImp::kPhysicAnimSlots; ++i)
            EXPECT_EQ(Steps(*handlers[i]).*api.count, 1u) << api.name << i;
        EXPECT_EQ(Steps(*handlers.back()).*api.count, 0u) << api.name;

        // The first removal succeeds and the second finds nothing. Taking out an object from the
        // middle and then the last one covers both positions that compacting has to handle.
        EXPECT_TRUE((manager.*api.remove)(objects[3])) << api.name;
        EXPECT_FALSE((manager.*api.remove)(objects[3])) << api.name;
        EXPECT_TRUE((manager.*api.remove)(objects[15])) << api.name;
        EXPECT_TRUE((manager.*api.add)(objects.back())) << api.name;
        (manager.*api.update)(0.1f);
        // Objects 3 and 15 missed the second update and stay at 1, the others reach 2. Had slot 3
        // been left empty, the update would have stopped there and objects 4 to 14 would also show
        // 1.
        for (unsigned i = 0; i < GOGameObjMgrImp::kPhysicAnimSlots; ++i)
            EXPECT_EQ(Steps(*handlers[i]).*api.count, i == 3 || i == 15 ? 1u : 2u) << api.name << i;
        EXPECT_EQ(Steps(*handlers.back()).*api.count, 1u) << api.name;
        // Empties the list before the next round. The results are ignored because objects 3 and 15
        // are already out and their removal returns false.
        for (GO3dObj* object : objects)
            (manager.*api.remove)(object);
    }
}

// Stepping needs both kFlagActive and kFlagInRange and none of paused, package-paused or killed.
// Having a cutscene object overrides this, and state 0 is enough, whereas the walk asks for
// kStatePlaying. The row with the registered and held flags shows that unrelated bits do not
// matter.
TEST_F(GOGameObjPassesTest, PhysicAnimStepsOnlyRunningObjectsOrCutsceneDrivenOnes)
{
    struct Case {
        const char* name;
        uint32_t flags;
        int cutsceneState;
        bool stepped;
    };
    const Case cases[] = {
        {"fully active", kFullyActive, kNoCutscene, true},
        {"fully active, registered and held", kFullyActive | GOGameObj::kFlagRegistered | GOGameObj::kFlagHeld,
         kNoCutscene, true},
        {"active, out of range", GOGameObj::kFlagActive, kNoCutscene, false},
        {"in range, switched off", GOGameObj::kFlagInRange, kNoCutscene, false},
        {"paused", kFullyActive | kPaused, kNoCutscene, false},
        {"package-paused", kFullyActive | kPackagePaused, kNoCutscene, false},
        {"killed", kFullyActive | kKilled, kNoCutscene, false},
        {"switched off, driving a cutscene object", 0, 0, true},
        {"paused, driving a cutscene object", kFullyActive | kPaused, 0, true},
    };
    for (const Case& c : cases) {
        // Listed without activity flags, so that each row starts from nothing and adds exactly the
        // bits it names.
        GO3dObj* object = Listed3d(0, 0);
        ANAnimationHandler& handler = GiveHandler(object, c.cutsceneState);
        object->flags |= c.flags;
        ASSERT_TRUE(mManager->AddPrePhysicAnim(object));
        ASSERT_TRUE(mManager->AddPostPhysicAnim(object));
        mManager->UpdatePrePhysicAnim(0.1f);
        mManager->UpdatePostPhysicAnim(0.1f);
        EXPECT_EQ(Steps(handler).muiPre, c.stepped ? 1u : 0u) << c.name;
        EXPECT_EQ(Steps(handler).muiPost, c.stepped ? 1u : 0u) << c.name;
        // Each case leaves the lists empty again, so a later update steps one object and the slots
        // do not fill up over the table.
        mManager->RemovePrePhysicAnim(object);
        mManager->RemovePostPhysicAnim(object);
    }
}

// An instance animates through its source's handler; an object without a
// handler is passed over and the ones behind it still run.
TEST_F(GOGameObjPassesTest, PhysicAnimTakesTheHandlerOfTheSourceInfoInUse)
{
    GO3dObj* source = Listed3d(0);
    ANAnimationHandler& shared = GiveHandler(source);
    GO3dObj* instance = Listed3d(kInstance);
    // The instance borrows the record and does not own it. The source itself is never added to the
    // list, so the single step counted on the shared handler can only have come through the
    // instance.
    instance->sourceInfo = source->ownSourceInfo;
    GO3dObj* bare = Listed3d(0);
    GO3dObj* last = Listed3d(0);
    ANAnimationHandler& own = GiveHandler(last);
    for (GO3dObj* object : {instance, bare, last})
        ASSERT_TRUE(mManager->AddPrePhysicAnim(object));

    mManager->UpdatePrePhysicAnim(0.1f);

    // bare sits between the other two and has been given no handler. That last was stepped shows
    // the update went past it, unlike an empty slot, which ends the update.
    EXPECT_EQ(Steps(shared).muiPre, 1u);
    EXPECT_EQ(Steps(own).muiPre, 1u);
}

TEST_F(GOGameObjPassesTest, ZoneRegisteringIsPendingUntilTheEndOfTheFrame)
{
    GOZone* zone = ListedZone();
    EXPECT_TRUE(zone->zoneFlags & GOZone::kZoneFlagPendingRegister);
    EXPECT_EQ(mManager->GetPendingZoneCount(), 1u);
    // A second request while the first is pending must not queue the zone twice, so the count
    // stays at 1.
    zone->Register();
    EXPECT_EQ(mManager->GetPendingZoneCount(), 1u);

    mManager->ProcessZonePendingRegister();

    EXPECT_FALSE(zone->zoneFlags & GOZone::kZoneFlagPendingRegister);
    EXPECT_TRUE(zone->flags & GOGameObj::kFlagRegistered);
    EXPECT_EQ(mManager->GetPendingZoneCount(), 0u);
}

// Handles that name no zone any more, or no zone at all, are passed over;
// the special handles name the running logic's zone or nothing.
TEST_F(GOGameObjPassesTest, PendingZonesPassOverWhatIsNoLongerAZone)
{
    GOZone* killed = ListedZone();
    // Copied now because processing the kill request deletes the zone, after which its handle
    // field can no longer be read.
    const GameObjHandle stale = killed->handle;
    mManager->PushObjKillRequest(killed);
    mManager->ProcessKillRequests(false);
    GOGameObj* plain = Listed();
    GOZone* running = ListedZone(false);
    // Set by hand since this inactive zone was never queued. When the flag is found cleared, the
    // zone must have been reached through kHandleCurrentLogic.
    running->zoneFlags |= GOZone::kZoneFlagPendingRegister;
    GOZone* queued = ListedZone();
    GLLogicInstance* logic = AddLogic(running);
    for (GameObjHandle handle : {stale, plain->handle, GOGameObjMgrBC::kHandleQueryLast,
                                 GOGameObjMgrBC::kHandleCurrentLogic, GOGameObjMgrBC::kNoHandle})
        mManager->AddPendingZoneToRegister(handle);

    // kHandleCurrentLogic names the running logic's object, so the pending zones have to be
    // processed between BeginCall and EndCall for it to lead to this zone.
    ASSERT_TRUE(logic->BeginCall());
    mManager->ProcessZonePendingRegister();
    logic->EndCall();

    // Its handle comes after the stale one, the plain object's and kHandleQueryLast, so clearing
    // the flag also proves that those three did not stop the loop.
    EXPECT_FALSE(running->zoneFlags & GOZone::kZoneFlagPendingRegister);
    EXPECT_FALSE(queued->zoneFlags & GOZone::kZoneFlagPendingRegister);
    EXPECT_EQ(mManager->GetPendingZoneCount(), 0u);
}

// The array grows in whole steps rather than to the exact need: 20 pending zones give a capacity
// of 32. Processing empties it and returns it to the starting capacity, so one crowded frame has
// no lasting cost.
TEST_F(GOGameObjPassesTest, PendingZonesGrowBySixteenAndGoBackAfterProcessing)
{
    EXPECT_EQ(mManager->GetPendingZoneCapacity(), GOGameObjMgrImp::kPendingZonesCapacity);
    std::vector<GOZone*> zones;
    for (int i = 0; i < 20; ++i)
        zones.push_back(ListedZone());
    EXPECT_EQ(mManager->GetPendingZoneCount(), 20u);
    EXPECT_EQ(mManager->GetPendingZoneCapacity(), 32u);

    mManager->ProcessZonePendingRegister();

    for (const GOZone* zone : zones)
        EXPECT_FALSE(zone->zoneFlags & GOZone::kZoneFlagPendingRegister);
    EXPECT_EQ(mManager->GetPendingZoneCount(), 0u);
    EXPECT_EQ(mManager->GetPendingZoneCapacity(), GOGameObjMgrImp::kPendingZonesCapacity);
}

} // namespace

} // namespace GOGameObjPassesTest_cpp
