/*
 * Drives game objects through activation, flag changes, messages, redirection, deletion and
 * copying, and checks what reaches logic and the manager. Objects come either listed in the
 * fixture's manager or loose, in which case the fixture deletes them. Logic calls land in mLogic
 * in the order they were made, so tests compare counts and order, and script message results per
 * instance. Kill only queues an object; the tests call ProcessKillRequests before they check what
 * a deletion leaves behind. Reference requests likewise wait in a queue until CarryOutRequests
 * runs them.
 */
#include <cfloat>
#include <cstdlib>

#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"
#include "GOGameObjTestFixture.h"

namespace GOGameObjTest_cpp {

namespace {

class GOGameObjTest : public GOGameObjTestFixture {};

// Only these three bits are compared by the activation cases. A and R together make an object
// fully active; F changes which of the two Activate and DeActivate may touch.
constexpr uint32_t A = GOGameObj::kFlagActive;
constexpr uint32_t R = GOGameObj::kFlagInRange;
constexpr uint32_t F = GOGameObj::kFlagFollowParent;

TEST_F(GOGameObjTest, ActivationTransitionsRegisterAndUnregisterOnce)
{
    enum Op { kActivate, kDeActivate, kSetOn, kSetOff };
    struct Case {
        const char* name;
        uint32_t start;
        Op op;
        uint32_t end;
        unsigned registers;
        unsigned unregisters;
    };
    // Without F, Activate sets A and R together and DeActivate clears both. With F, only A
    // changes: F becomes F | A with no registration, since R is still missing, and F | A | R falls
    // back to F | R with one unregistration. Deactivating an object that lacks A changes nothing,
    // so a lone R stays.
    const Case cases[] = {
        {"activate inactive", 0, kActivate, A | R, 1, 0},
        {"activate out of range", A, kActivate, A | R, 1, 0},
        {"activate following, out of range", F, kActivate, F | A, 0, 0},
        {"deactivate active", A | R, kDeActivate, 0, 0, 1},
        {"deactivate following, in range", F | A | R, kDeActivate, F | R, 0, 1},
        {"deactivate inactive", R, kDeActivate, R, 0, 0},
        {"set fully active", 0, kSetOn, A | R, 1, 0},
        {"set fully active again", A | R, kSetOn, A | R, 0, 0},
        {"set off", A | R, kSetOff, 0, 0, 1},
    };
    for (const Case& c : cases) {
        GOGameObj* object = Listed(GAMEOBJ_BASE, false);
        AddLogic(object);
        // The masked bits turn into bools, so any non-zero value counts as true. F is no argument
        // of SetActiveFlags and is added to the flags by hand.
        object->SetActiveFlags(c.start & A, c.start & R, false);
        object->flags |= c.start & F;
        // Reaching a start state of A | R already registers the logic once; that call must not
        // count towards the case.
        mLogic.mCalls.clear();
        switch (c.op) {
        case kActivate:
            object->Activate();
            break;
        case kDeActivate:
            object->DeActivate(false);
            break;
        case kSetOn:
            object->SetActiveFlags(true, true, false);
            break;
        case kSetOff:
            object->SetActiveFlags(false, false, false);
            break;
        }
        EXPECT_EQ(object->flags & (A | R | F), c.end) << c.name;
        EXPECT_EQ(mLogic.Count("Register"), c.registers) << c.name;
        EXPECT_EQ(mLogic.Count("Unregister"), c.unregisters) << c.name;
        // The registered bit has to agree with IsActive after each operation, whether or not the
        // operation changed anything.
        EXPECT_EQ((object->flags & GOGameObj::kFlagRegistered) != 0, object->IsActive()) << c.name;
        EXPECT_EQ(mManager->GetFirstActiveObj(GAMEOBJ_BASE) == object, object->IsActive()) << c.name;
        // Deleting the object empties the list, so in the next round the manager's first active
        // object can only be that round's own.
        object->Kill();
        mManager->ProcessKillRequests(false);
    }
}

TEST_F(GOGameObjTest, FlagOperationsKeepInternalBitsAndReachChildren)
{
    GOGameObj* parent = Loose();
    GOGameObj* child = Loose();
    parent->AddChild(child);
    // Written directly, because SetFlags leaves the internal bits, A and kFlagInitialised among
    // them, as they are.
    parent->flags = A | GOGameObj::kFlagInitialised;
    parent->SetFlags(0xFFFFFFFFu & ~GOGameObj::kFlagsInternal);
    EXPECT_EQ(parent->flags & GOGameObj::kFlagsInternal, A | GOGameObj::kFlagInitialised);
    parent->SetFlags(0);
    EXPECT_EQ(parent->flags, A | GOGameObj::kFlagInitialised);

    // The last argument tells whether internal bits may change. With false, kFlagNotifyUpdateFrame
    // is not added while kFlagPaused still reaches the child; below, A survives a removal with
    // false and goes with true.
    parent->AddFlagsRecursive(GOGameObj::kFlagPaused | GOGameObj::kFlagNotifyUpdateFrame, false);
    EXPECT_EQ(parent->flags & GOGameObj::kFlagNotifyUpdateFrame, 0u);
    EXPECT_TRUE(child->flags & GOGameObj::kFlagPaused);
    parent->RemoveFlagsRecursive(GOGameObj::kFlagPaused | A, false);
    EXPECT_FALSE(child->flags & GOGameObj::kFlagPaused);
    EXPECT_TRUE(parent->flags & A);
    parent->RemoveFlagsRecursive(A, true);
    EXPECT_FALSE(parent->flags & A);
}

TEST_F(GOGameObjTest, MessageResultIsLastNonZeroOfTheChain)
{
    GOGameObj* object = Loose();
    GLLogicInstance* first = AddLogic(object);
    GLLogicInstance* second = AddLogic(object);
    GLLogicInstance* third = AddLogic(object);
    // The results 2, 1, 0 tell the rule apart from similar ones: the first or the largest would
    // give 2, the plain last 0, and only the last non-zero gives 1.
    mLogic.mResults = {{first, 2}, {second, 1}, {third, 0}};
    int payload = 0;
    EXPECT_EQ(object->SendMessage(11, &payload), 1);
    ASSERT_EQ(mLogic.mCalls.size(), 3u);
    EXPECT_EQ(mLogic.mCalls[0].instance, first);
    EXPECT_EQ(mLogic.mCalls[2].instance, third);
    EXPECT_EQ(mLogic.mCalls[2].payload, &payload);
    // An object without logic has nobody to answer, so the result is 0.
    EXPECT_EQ(Loose()->SendMessage(11, nullptr), 0);
}

TEST_F(GOGameObjTest, RedirectCarriesSenderIdAndPayload)
{
    GOGameObj* sender = Listed();
    GOGameObj* target = Listed();
    GLLogicInstance* logic = AddLogic(target);
    mLogic.mResults = {{logic, 1}};
    // The sender has no logic of its own, so the single recorded call and the result 1 can only
    // come from the target.
    sender->redirectTarget = target->handle;
    int payload = 0;
    EXPECT_EQ(sender->SendMessageFromGL(23, &payload), 1);
    ASSERT_EQ(mLogic.mCalls.size(), 1u);
    // The target sees kMsgRedirected instead of 23. The original id, payload and sender handle
    // travel in a RedirectedMessage, which the recorder copies during the call so that it can be
    // read here.
    EXPECT_EQ(mLogic.mCalls[0].id, GOGameObj::kMsgRedirected);
    EXPECT_EQ(mLogic.mRedirected.handle, sender->handle);
    EXPECT_EQ(mLogic.mRedirected.id, 23u);
    EXPECT_EQ(mLogic.mRedirected.payload, &payload);
}

TEST_F(GOGameObjTest, RedirectToNothingOrInALoopIsDropped)
{
    GOGameObj* a = Listed();
    GOGameObj* b = Listed();
    GOGameObj* gone = Listed();
    // Read before the deletion, since the object cannot be asked for its handle afterwards.
    const GameObjHandle stale = gone->handle;
    gone->Kill();
    mManager->ProcessKillRequests(false);
    // Both logics would answer 1, so a result of 0 shows that neither was asked, not even the
    // logic of the object the message was sent to.
    mLogic.mResults = {{AddLogic(a), 1}, {AddLogic(b), 1}};
    // Closes the ring for the third target: a passes to b and b passes back to a. The fourth
    // target makes a redirect to itself.
    b->redirectTarget = a->handle;
    for (GameObjHandle target : {0x80000006u, stale, b->handle, a->handle}) {
        a->redirectTarget = target;
        mLogic.mCalls.clear();
        EXPECT_EQ(a->SendMessage(5, nullptr), 0) << std::hex << target;
        EXPECT_EQ(mLogic.Count("SendMessage"), 0u) << std::hex << target;
    }
}

// The object's array is held loaded from outside (kHeld loads), so the
// requests the destructor queues show in its load count once carried out.
TEST_F(GOGameObjTest, DestructorSettlesDiscardableRequestsAndReleasesName)
{
    // Has to be greater than the largest balance plus the one unload from DeActivate, or the array
    // would be freed while the test still reads it: 5 - 1 - 3 leaves 1.
    constexpr int32_t kHeld = 5;
    struct Case {
        int balance;
    };
    UseResources();
    RZRefResourceProcessRequestThread& requests = mResources->GetRefResRequestThread();
    for (const Case c : {Case{3}, Case{-2}, Case{0}}) {
        GOGameObj* object = Listed();
        // The name is set on both sides, in the object and in the manager's table, so that
        // deletion has an entry to remove.
        object->registeredNameCrc = 0x1234;
        mManager->SetObjectHandle(GAMEOBJ_BASE, 0x1234, object->handle);
        const GameObjHandle handle = object->handle;
        RZRefResourceArrayRef* refs = RZRefResourceArrayRef::Create();
        ASSERT_NE(refs, nullptr);
        // The object takes over the reference that Create returned; the test never releases it
        // itself.
        object->usedResources = refs;
        RZRefResource outside{RZRefResource::kTypeGameObj, RZRefResource::kFlagResolved, 0x1234, refs};
        for (int32_t i = 0; i < kHeld; ++i)
            refs->GetArray().RequestLoadImmediate(outside, RZ_DISCARDABLE_PRIORITY_LOW);
        object->discardableRequests = c.balance;
        object->DeActivate(false); // unregisters: one unload queued, balance - 1
        EXPECT_EQ(requests.GetQueueCount(), 1u) << c.balance;
        CarryOutRequests();
        const int32_t loads = refs->GetArray().GetLoadCount();
        EXPECT_EQ(loads, kHeld - 1) << c.balance;
        // DeActivate has changed the balance, so it is set again for the destructor to settle
        // exactly c.balance.
        object->discardableRequests = c.balance;
        object->Kill();
        mManager->ProcessKillRequests(false);
        // A positive balance is settled by that many unloads and a negative one by loads. From 4
        // loads, a balance of 3 leaves 1, -2 gives 6, and 0 queues nothing.
        EXPECT_EQ(requests.GetQueueCount(), static_cast<unsigned>(std::abs(c.balance))) << c.balance;
        CarryOutRequests();
        const int32_t left = refs->GetArray().GetLoadCount();
        EXPECT_EQ(left, loads - c.balance) << c.balance;
        // Only the loads still hold the array: the object let it go.
        EXPECT_EQ(refs->GetUsers(), 1) << c.balance;
        EXPECT_EQ(GOGameObjMgrBC::ResolveHandle(handle, true), nullptr);
        EXPECT_EQ(mManager->FindGameObjFromCRC(GAMEOBJ_ALL, 0x1234, false), GOGameObjMgrBC::kNoHandle);
        // The last unload frees the array.
        for (int32_t i = 0; i < left; ++i)
            refs->GetArray().RequestUnloadImmediate(outside);
    }
}

// Two objects under one name: deleting the one the table no longer names
// leaves the other's entry alone.
TEST_F(GOGameObjTest, DeletingAnObjectKeepsAnotherObjectsEntryOfTheSameName)
{
    GOGameObj* first = Listed();
    GOGameObj* second = Listed(GAMEOBJ_ZONE);
    for (GOGameObj* object : {first, second}) {
        object->registeredNameCrc = 77;
        // Both objects use name 77, so the second call takes the entry over from the first object.
        mManager->SetObjectHandle(object->type, 77, object->handle);
    }
    first->Kill();
    mManager->ProcessKillRequests(false);
    EXPECT_EQ(mManager->FindGameObjFromCRC(GAMEOBJ_ZONE, 77, false), second->handle);
    EXPECT_EQ(mManager->FindGameObjFromCRC(GAMEOBJ_3DOBJ, 77, false), GOGameObjMgrBC::kNoHandle);
    second->Kill();
    // Checked without ProcessKillRequests: the name must stop resolving as soon as the object is
    // killed, not only once it is deleted.
    EXPECT_EQ(mManager->FindGameObjFromCRC(GAMEOBJ_ALL, 77, false), GOGameObjMgrBC::kNoHandle);
}

TEST_F(GOGameObjTest, CopySharesBlocksAndResourcesAndCopiesLogicInOrder)
{
    // Not registered, so that its deletion asks nothing of its references.
    GOGameObj* source = Loose();
    // Gives the source a handle, which the copy has to report as its sourceHandle.
    source->GetHandle();
    GLLogicInstance* first = AddLogic(source);
    GLLogicInstance* second = AddLogic(source);
    GLParamBlockArray blocks;
    // Stands for the source's own use of the blocks, so sharing them with the copy must raise the
    // count to 2.
    blocks.muiRefCount = 1;
    source->paramBlocks = &blocks;
    RZRefResourceArrayRef* refs = RZRefResourceArrayRef::Create();
    ASSERT_NE(refs, nullptr);
    source->usedResources = refs;
    Place(source, 1.0f, 2.0f, 3.0f);
    source->pausableMask = 0x6;

    GOGameObj* copy = source->Copy(nullptr, true, 9, nullptr);
    mLoose.push_back(copy);
    EXPECT_EQ(copy->type, GAMEOBJ_BASE);
    EXPECT_EQ(copy->packageIndex, 9);
    EXPECT_EQ(copy->sourceHandle, source->handle);
    EXPECT_EQ(copy->worldMatrix.GetRow(3), BUVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->pausableMask, 0x6u);
    EXPECT_EQ(copy->paramBlocks, &blocks);
    EXPECT_EQ(blocks.muiRefCount, 2u);
    EXPECT_EQ(copy->usedResources, refs);
    EXPECT_EQ(refs->GetUsers(), 2);
    EXPECT_EQ(refs->GetHolds(), 2);
    // The recorder stores the instance copied from as the payload of a Copy call, so this list
    // shows the sources in the order they were copied.
    std::vector<void*> copiedFrom;
    for (const LogicRecorder::Call& call : mLogic.mCalls)
        if (std::string(call.what) == "Copy")
            copiedFrom.push_back(call.payload);
    EXPECT_EQ(copiedFrom, (std::vector<void*>{first, second}));
    EXPECT_EQ(mLogic.Count("Constructor"), 2u);
    // The blocks live on this test's stack, while both objects are deleted later in TearDown.
    // Their pointers are cleared so that the destructors do not reach an array that is gone.
    copy->paramBlocks = nullptr;
    source->paramBlocks = nullptr;
}

TEST_F(GOGameObjTest, KillTwiceQueuesOnceAndMarksLogicIgnored)
{
    GOGameObj* object = Listed();
    GLLogicInstance* logic = AddLogic(object);
    object->Kill();
    object->Kill();
    // The mark is there right after Kill, before the queue is processed.
    EXPECT_TRUE(logic->HasFlags(GLLogicInstance::kFlagKilled));
    mManager->ProcessKillRequests(false);
    EXPECT_EQ(mLogic.Count("Terminate"), 1u);
    EXPECT_EQ(mManager->GetObjCount(GAMEOBJ_BASE), 0u);
}

TEST_F(GOGameObjTest, InitAndPostInitRunOnce)
{
    GOGameObj* object = Loose();
    AddLogic(object);
    object->Init();
    object->Init();
    object->PostInit();
    object->PostInit();
    EXPECT_EQ(mLogic.Count("Init"), 1u);
    EXPECT_EQ(mLogic.Count("PostInit"), 1u);
    EXPECT_TRUE(object->flags & GOGameObj::kFlagInitialised);
    EXPECT_TRUE(object->flags & GOGameObj::kFlagPostInitialised);
}

TEST_F(GOGameObjTest, AdjustDeltaT)
{
    // Without flags the step is multiplied by the last factor, 0.02 * 2.0 = 0.04.
    // kFlagNoPackageTimeScale leaves out that factor and gives 0.02; kFlagNoEngineTimeScale also
    // divides by the second argument, 0.02 / 0.5 * 2.0 = 0.08.
    struct Case {
        uint32_t flags;
        float expected;
    };
    GOGameObj* object = Loose();
    for (const Case c : {Case{0, 0.04f}, Case{GOGameObj::kFlagNoPackageTimeScale, 0.02f},
                         Case{GOGameObj::kFlagNoEngineTimeScale, 0.08f}}) {
        object->flags = c.flags;
        EXPECT_FLOAT_EQ(object->AdjustDeltaT(0.02f, 0.5f, 2.0f), c.expected) << c.flags;
    }
}

TEST_F(GOGameObjTest, UpdateFrequencyCurvesAreValidated)
{
    UpdateFrequencyParams params;
    params.curves[0].nearDistance = 50.0f;
    // A middle distance of 10 does not lie between 50 and 150, so it is replaced by their
    // midpoint, 100. The middle delay, not set here, becomes (0.1 + 0.3) / 2 = 0.2.
    params.curves[0].middleDistance = 10.0f;
    params.curves[0].farDistance = 150.0f;
    params.curves[0].nearDelay = 0.1f;
    params.curves[0].farDelay = 0.3f;
    GOGameObj* object = Loose();
    object->SetUpdateFrequencyParams(params);
    UpdateFrequencyParams out;
    object->GetUpdateFrequencyParams(out);
    EXPECT_FLOAT_EQ(out.curves[0].middleDistance, 100.0f);
    EXPECT_FLOAT_EQ(out.curves[0].middleDelay, 0.2f);
    EXPECT_EQ(out.curves[1].cutOffDistance, FLT_MAX);
    EXPECT_TRUE(object->updateFrequencyState & 0x2);
}

} // namespace

} // namespace GOGameObjTest_cpp
