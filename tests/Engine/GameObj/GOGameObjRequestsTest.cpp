// Activation requests, memory blocks of logic objects, render-position
// override and the run-time copy.
#include <cstring>
#include <thread>

#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "GOGameObjTestFixture.h"

namespace GOGameObjRequestsTest_cpp {

namespace {

using GOGameObjRequestsTest = GOGameObjTestFixture;

// Kind 1 activates; kinds 2 and 3 both leave an active object inactive. In {3, 3, 1, 3} the
// repeated 3 adds nothing, the 1 undoes the first, and the last 3 is what counts, so the object
// ends inactive.
TEST_F(GOGameObjRequestsTest, ActivationRequestsDropDuplicatesAndCancelOpposites)
{
    struct Case {
        std::vector<unsigned> kinds;
        bool activeAfter;
    };
    const Case cases[] = {
        {{1, 1}, true},
        {{1, 2}, false},
        {{2, 1}, true},
        {{3, 3, 1, 3}, false},
    };
    for (const Case& c : cases) {
        GOGameObj* object = Listed(GAMEOBJ_BASE, false);
        object->flags |= GOGameObj::kFlagInRange;
        // The object starts in the state opposite to its first request, so that request has
        // something to change. Activate is called directly and does not go through the queue under
        // test.
        if (c.kinds.front() != 1)
            object->Activate();
        for (unsigned kind : c.kinds)
            mManager->PushObjActivateRequest(object, kind);
        mManager->ProcessActivationRequests();
        EXPECT_EQ((object->flags & GOGameObj::kFlagActive) != 0, c.activeAfter);
        // The pending bits and the queue must both be clear, also when the requests cancelled each
        // other.
        EXPECT_FALSE(object->flags & (GOGameObj::kFlagActivatePending | GOGameObj::kFlagDeactivatePending));
        EXPECT_EQ(mManager->GetActivationRequestCount(), 0u);
    }
}

TEST_F(GOGameObjRequestsTest, MoreThanATableOfRequestsIsKept)
{
    std::vector<GOGameObj*> objects;
    // Nothing is processed inside the loop, so all 1500 requests are waiting at the same time.
    for (int i = 0; i < 1500; ++i) {
        objects.push_back(Listed(GAMEOBJ_BASE, false));
        objects.back()->flags |= GOGameObj::kFlagInRange;
        mManager->PushObjActivateRequest(objects.back(), 1);
    }
    mManager->ProcessActivationRequests();
    for (const GOGameObj* object : objects)
        EXPECT_TRUE(object->IsActive());
}

// Requests pushed from another thread while the queue is processed wait for
// the next processing; none is lost and no pending bit is left behind.
TEST_F(GOGameObjRequestsTest, RequestsPushedDuringProcessingAreNotLost)
{
    constexpr int kCount = 400;
    std::vector<GOGameObj*> pushed;
    std::vector<GOGameObj*> local;
    // The objects are made before the second thread starts, and each thread pushes its own set.
    // The threads thus share the manager's queue but no object, and no request is dropped as a
    // duplicate.
    for (int i = 0; i < kCount; ++i) {
        pushed.push_back(Listed(GAMEOBJ_BASE, false));
        local.push_back(Listed(GAMEOBJ_BASE, false));
        pushed.back()->flags |= GOGameObj::kFlagInRange;
        local.back()->flags |= GOGameObj::kFlagInRange;
    }
    std::thread pusher([&] {
        for (GOGameObj* object : pushed)
            mManager->PushObjActivateRequest(object, 1);
    });
    for (int round = 0; round < kCount; ++round) {
        mManager->PushObjActivateRequest(local[round], 1);
        mManager->ProcessActivationRequests();
    }
    // The join has to come before the last processing: after it nothing more can be pushed, so
    // that one pass takes whatever is still waiting.
    pusher.join();
    mManager->ProcessActivationRequests();
    for (const GOGameObj* object : pushed) {
        EXPECT_TRUE(object->IsActive());
        EXPECT_FALSE(object->flags & GOGameObj::kFlagActivatePending);
    }
}

TEST_F(GOGameObjRequestsTest, DeletedObjectLeavesTheQueue)
{
    // Made with plain new, outside the fixture's lists, because the test deletes it itself. The
    // destructor must withdraw the request, or the processing below would follow a pointer to a
    // deleted object.
    GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE);
    mManager->PushObjActivateRequest(object, 1);
    delete object;
    mManager->ProcessActivationRequests();
    EXPECT_EQ(mManager->GetActivationRequestCount(), 0u);
}

// Runs f with the object's logic instance running on this thread.
template <class F>
void WithRunningLogic(GLLogicInstance* instance, F&& f)
{
    // A failed assertion returns from this helper only: f is skipped and the calling test goes on,
    // so callers must check what f was to produce. EndCall is reached only after a BeginCall that
    // succeeded.
    ASSERT_TRUE(instance->BeginCall());
    f();
    instance->EndCall();
}

TEST_F(GOGameObjRequestsTest, MemoryBlocksBelongToTheRunningLogicObject)
{
    // With no logic running there is no object to own the block, so the request gives 0, the
    // handle that means no block. A size of 0 gives the same below, even with logic running.
    EXPECT_EQ(mManager->MemoryAlloc(64, MEMHEAP_MAIN), 0u);
    GOGameObj* owner = Listed();
    GLLogicInstance* logic = AddLogic(owner);
    uint32_t first = 0;
    uint32_t second = 0;
    WithRunningLogic(logic, [&] {
        EXPECT_EQ(mManager->MemoryAlloc(0, MEMHEAP_MAIN), 0u);
        first = mManager->MemoryAlloc(40, MEMHEAP_MAIN);
        second = mManager->MemoryAlloc(8, MEMHEAP_MAIN);
    });
    ASSERT_NE(first, 0u);
    EXPECT_LT(first, 0x10000000u);
    EXPECT_EQ(owner->memoryBlockCount, 2u);
    EXPECT_EQ(mManager->MemoryGetSize(first), 40u);
    ASSERT_NE(mManager->MemoryGetData(first), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mManager->MemoryGetData(first)) % 16, 0u);
    mManager->MemoryFree(first);
    // Freeing a handle again does nothing: the owner's count goes from 2 to 1, not to 0.
    mManager->MemoryFree(first);
    EXPECT_EQ(owner->memoryBlockCount, 1u);
    EXPECT_EQ(mManager->MemoryGetData(first), nullptr);
    EXPECT_EQ(mManager->MemoryGetSize(first), 0u);

    GOGameObj* heir = Listed();
    // Both counts must follow the block, since an object's destructor relies on its count to free
    // what it owns.
    mManager->MemoryChangeOwner(second, heir);
    EXPECT_EQ(owner->memoryBlockCount, 0u);
    EXPECT_EQ(heir->memoryBlockCount, 1u);
}

// Past 255 blocks the owner's count still reaches its destructor, which
// frees every block.
TEST_F(GOGameObjRequestsTest, DestructorFreesEveryBlockEvenPastAByteOfThem)
{
    GOGameObj* owner = Loose();
    GLLogicInstance* logic = AddLogic(owner);
    std::vector<uint32_t> handles;
    WithRunningLogic(logic, [&] {
        for (int i = 0; i < 300; ++i)
            handles.push_back(mManager->MemoryAlloc(4, MEMHEAP_MAIN));
    });
    // A count kept in one byte would have wrapped to 300 - 256 = 44 here.
    EXPECT_EQ(owner->memoryBlockCount, 300u);
    // Takes the owner off the fixture's list before it is deleted by hand, so that it is not
    // deleted a second time.
    mLoose.clear();
    delete owner;
    for (uint32_t handle : handles)
        EXPECT_EQ(mManager->MemoryGetData(handle), nullptr);
}

// Answers the override message by writing into the records in place, which is how the new matrices
// get back to the manager. The message is then passed on to the recorder as usual.
class OverrideLogic : public LogicRecorder {
public:
    int SendMessage(GLLogicInstance* i, unsigned id, void* payload, bool fromGL) override
    {
        if (id == GORenderPosOverride::kMsgRenderPosOverride) {
            auto* message = static_cast<GORenderPosOverride::Message*>(payload);
            mCount = message->count;
            for (uint32_t r = 0; r < message->count; ++r) {
                mHandles.push_back(message->records[r].handle);
                message->records[r].matrix[3][1] = 10.0f;
            }
        }
        return LogicRecorder::SendMessage(i, id, payload, fromGL);
    }
    uint32_t mCount = 0;
    std::vector<uint32_t> mHandles;
};

TEST_F(GOGameObjRequestsTest, RenderPositionOverrideMovesOnlyForDrawing)
{
    OverrideLogic logic;
    GOLogicStandIn::SetHooks(&logic);
    GOGameObj* overrider = Listed();
    AddLogic(overrider);
    mManager->SetRenderPosOverrideMgr(overrider->GetHandle());
    GOGameObj* root = Listed();
    Place(root, 1.0f, 2.0f, 3.0f);
    GOGameObj* child = Listed();
    root->AddChild(child);
    GOGameObj* unregistered = Listed(GAMEOBJ_BASE, false);
    // All three are added, yet the message below carries one record: the child is covered by its
    // parent, and the unregistered object is left out.
    for (GOGameObj* object : {root, child, unregistered})
        mManager->AddRenderPosOverrideObj(object);
    EXPECT_TRUE(child->flags & GOGameObj::kFlagRenderPosOverridden);
    const BUMatrix local = root->localMatrix;

    mManager->UpdateRenderPosOverride();
    ASSERT_EQ(logic.mCount, 1u);
    EXPECT_EQ(logic.mHandles[0], root->handle);
    // The record's matrix is combined with the object's own position and does not replace it: 2 +
    // 10 = 12. The child has no offset of its own and follows to the same height.
    EXPECT_EQ(root->worldMatrix.m[3][1], 12.0f);
    EXPECT_EQ(child->worldMatrix.m[3][1], 12.0f);
    // The local matrix must stay identical to the byte, as only the world matrices are changed for
    // drawing.
    EXPECT_EQ(std::memcmp(&root->localMatrix, &local, sizeof local), 0);

    mManager->RestoreRenderPosOverride();
    EXPECT_EQ(root->worldMatrix.m[3][1], 2.0f);
    EXPECT_EQ(child->worldMatrix.m[3][1], 2.0f);
    mManager->RemoveRenderPosOverrideObj(root);
    // Removing the parent clears the mark on its child as well.
    EXPECT_FALSE(child->flags & GOGameObj::kFlagRenderPosOverridden);
    // The hooks point at a local object, so the fixture's own are put back before it goes out of
    // scope.
    GOLogicStandIn::SetHooks(&mLogic);
}

TEST_F(GOGameObjRequestsTest, CopyIntoAMissingPackageMakesNothing)
{
    GOGameObj* source = Listed();
    EXPECT_EQ(mManager->Copy(source, nullptr, 4095, true, true), nullptr);
    // The one object counted is the source, so no half-made copy is left behind.
    EXPECT_EQ(mManager->GetObjCount(GAMEOBJ_BASE), 1u);
}

} // namespace

} // namespace GOGameObjRequestsTest_cpp
