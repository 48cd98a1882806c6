// Cutscene objects: an actor bound at its start time (message 116, the
// first frame catching up), posed frame by frame from the cutscene's key
// chunk, told at its end (message 117) and placed where its root ended; a
// receiver holding the last frame, refusing the object or asking for a
// blend the re-attachment overrides; a rewind; a skip to the skip block;
// and the paged pool of held stop records.
#include <cfloat>
#include <thread>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Animation/CutSceneObjectStop_MsgDataIntern.h"
#include "Engine/GameLogic/GLAPICutscene.h"
#include "ANCutSceneObjectFixture.h"

namespace ANCutSceneObjectTest_cpp {

namespace {

// Tolerance for clock times and positions summed from 0.2 s float steps. The values told apart
// here differ by 0.1 or more, so it cannot hide a wrong frame.
constexpr float kEps = 1e-3f;

// The checks follow one clock in steps of 0.2 s. The part begins at 0.5, between two steps, so
// both the late start and the catch-up can be seen in the numbers.
TEST_F(ANCutSceneObjectTest, TheActorPlaysItsPartFrameByFrameAndEndsWhereItsRootEnded)
{
    ASSERT_NE(LoadCutScene(), nullptr);
    ASSERT_EQ(mpCutScene->GetObjectCount(), 1u);
    EXPECT_EQ(mpCutScene->GetObjects()[0].mhObject, mpActor->GetHandle()) << "resolved by name";
    const CutsceneHandle handle = Play();
    ASSERT_NE(handle, kNoCutsceneHandle);
    ANCutSceneObject* object = ObjectOf(handle);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->mucState, ANCutSceneObject::kStateWaiting);

    // 0.4 is the last frame before the part's start at 0.5, so neither the state nor the message
    // list may have moved yet.
    RunTo(handle, 0.4f);
    EXPECT_EQ(object->mucState, ANCutSceneObject::kStateWaiting);
    EXPECT_EQ(MessageOf(ANCutSceneObject::kMsgStart), nullptr);
    Step();
    // Started at 0.6 for a part from 0.5: the first frame plays 0.1 s.
    ASSERT_EQ(object->mucState, ANCutSceneObject::kStatePlaying);
    ASSERT_NE(MessageOf(ANCutSceneObject::kMsgStart), nullptr);
    EXPECT_NEAR(MessageOf(ANCutSceneObject::kMsgStart)->time, 0.6f, kEps);
    EXPECT_EQ(mHandler.mpCutSceneObject, object);
    EXPECT_NEAR(X(0), 11.0f, kEps);
    EXPECT_EQ(object->GetDeltaT(), 0.0f) << "the catch-up lasts one frame; the clock's delta is spent";
    Step();
    // The root covers 10 units a second, so each full step of 0.2 s adds 2: 11, then 13, then 15.
    // Had the catch-up been applied again, this would read more than 13.
    EXPECT_NEAR(X(0), 13.0f, kEps);
    Step();
    EXPECT_NEAR(X(0), 15.0f, kEps);
    EXPECT_EQ(object->GetPlayingID(), mpCutScene->GetHandle());

    RunTo(handle, 1.6f);
    EXPECT_EQ(object->mucState, ANCutSceneObject::kStateFinished);
    ASSERT_NE(MessageOf(ANCutSceneObject::kMsgStop), nullptr);
    EXPECT_NEAR(MessageOf(ANCutSceneObject::kMsgStop)->time, 1.6f, kEps);
    EXPECT_EQ(mHandler.mpCutSceneObject, nullptr);
    // The handler is itself an ANTree and is its own top tree when no cutscene tree lies over it.
    // The cast only gives both pointers the same type.
    EXPECT_EQ(&mHandler.GetTopTree(), static_cast<ANTree*>(&mHandler)) << "the cutscene tree is gone";
    // The final 20 moves from the root bone to the object's world matrix. This check and the next
    // belong together: if the bone kept its 20 as well, the actor would be drawn at 40.
    EXPECT_NEAR(ActorX(), 20.0f, kEps) << "placed where the root bone ended";
    EXPECT_NEAR(X(0), 0.0f, kEps) << "the root bone back at the object's origin";
    EXPECT_EQ(mpActor->flags3d & ANCutSceneObject::kDrivenMarks, 0u);

    RunTo(handle, kDuration);
    // The list is compared whole, so a repeated, missing or reordered message fails here, not just
    // an absent one.
    EXPECT_EQ(Ids(), (std::vector<unsigned int>{ANCutScene::kMsgPrepared, ANCutScene::kMsgAllLoaded,
                                                 ANCutSceneObject::kMsgStart, ANCutSceneObject::kMsgStop,
                                                 ANCutScene::kMsgEnd}));
    // Freeing comes some frames after the end message. The bound of four steps makes a cutscene
    // that is never freed fail the check below instead of looping forever.
    for (int i = 0; i < 4 && mCutscenes->GetCutscene(handle) != nullptr; ++i)
        Step();
    EXPECT_EQ(mCutscenes->GetCutscene(handle), nullptr) << "wound down and freed";
}

TEST_F(ANCutSceneObjectTest, AHeldLastFrameKeepsTheCutsceneUntilNewAnimationLetsItBlendOut)
{
    ASSERT_NE(LoadCutScene(), nullptr);
    // The answer writes into the message's own payload, and the cutscene object acts on what it
    // finds there afterwards. The flag is or-ed in so that flags already set in the record
    // survive.
    mAnswer = [](unsigned int id, void* payload) {
        if (id == ANCutSceneObject::kMsgStop)
            static_cast<CutSceneObjectStop_MsgData*>(payload)->muiFlags |= CutSceneObjectStop_MsgData::kFlagHoldLastFrame;
    };
    // The pool's count is static and shared by the whole process, so the test compares against
    // this starting value and not against zero.
    const uint32_t usedBefore = CutSceneObjectStop_MsgDataIntern::GetUsedCount();
    const CutsceneHandle handle = Play();
    ANCutSceneObject* object = ObjectOf(handle);
    ASSERT_NE(object, nullptr);
    // 2.4 lies past the cutscene's duration, which shows that the held object alone keeps the end
    // message back.
    RunTo(handle, 2.4f);
    EXPECT_EQ(object->mucState, ANCutSceneObject::kStateHeld);
    EXPECT_EQ(CutSceneObjectStop_MsgDataIntern::GetUsedCount(), usedBefore + 1);
    EXPECT_EQ(MessageOf(ANCutScene::kMsgEnd), nullptr) << "a held object is not final";
    EXPECT_NEAR(X(0), 20.0f, kEps) << "posed on the last frame";

    // Letting go returns 1 and gives the stop record back to the pool at once, before the
    // blend-out has run. The state has then left kStateHeld, which is why the second call below
    // returns 0.
    EXPECT_EQ(object->PauseLastFrame(false), 1);
    EXPECT_EQ(object->mucState, ANCutSceneObject::kStateBlendingOut);
    EXPECT_EQ(CutSceneObjectStop_MsgDataIntern::GetUsedCount(), usedBefore);
    EXPECT_EQ(object->PauseLastFrame(false), 0) << "only a held object is let go";
    EXPECT_EQ(mHandler.mpCutSceneObject, object) << "bound while its pose blends out";
    Step();
    // The blend-out of at least 1/30 s ended in this frame: the object
    // finished and the cutscene, past its duration, ended with it.
    EXPECT_EQ(mHandler.mpCutSceneObject, nullptr);
    EXPECT_EQ(Ids().back(), ANCutScene::kMsgEnd);
}

TEST_F(ANCutSceneObjectTest, AReceiverClearingTheObjectFinishesItWithoutPlaying)
{
    ASSERT_NE(LoadCutScene(), nullptr);
    // A receiver refuses the object by clearing its handle in the start message. The part then
    // goes straight to finished, with no binding to the handler and no stop message, since nothing
    // was played.
    mAnswer = [](unsigned int id, void* payload) {
        if (id == ANCutSceneObject::kMsgStart)
            static_cast<CutSceneObjectStart_MsgData*>(payload)->mhObject = kNoGameObjHandle;
    };
    const CutsceneHandle handle = Play();
    ANCutSceneObject* object = ObjectOf(handle);
    ASSERT_NE(object, nullptr);
    RunTo(handle, 0.6f);
    EXPECT_EQ(object->mucState, ANCutSceneObject::kStateFinished);
    EXPECT_EQ(mHandler.mpCutSceneObject, nullptr);
    EXPECT_EQ(MessageOf(ANCutSceneObject::kMsgStop), nullptr);
    // The only object has been finished since 0.6, and 1.8 is still short of the duration, so an
    // end message here would mean the cutscene had followed its objects instead of its clock.
    RunTo(handle, 1.8f);
    EXPECT_EQ(MessageOf(ANCutScene::kMsgEnd), nullptr) << "the cutscene still ends only at its duration";
    RunTo(handle, kDuration);
    Step();
    EXPECT_EQ(Ids().back(), ANCutScene::kMsgEnd);
}

TEST_F(ANCutSceneObjectTest, TheSavedParentTakesTheObjectBackAtOnceAndWhatWasSavedIsRestored)
{
    mpParent = new GO3dObj(0x3C0);
    mpParent->flags |= GOGameObj::kFlagsFullyActive;
    mObjects->Register(mpParent);
    mpParent->worldMatrix.SetIdentity();
    // The parent's height of 5 serves as a marker: the actor's y shows later whether it has been
    // put back under this parent.
    mpParent->worldMatrix.m[3][1] = 5.0f;
    mpParent->AddChild(mpActor);
    // These values must differ from the ones the start message sets below (7 and 8 against 1 and
    // 2, 50 against 0), or the restore could not be told from no change at all.
    mpActor->SetDeactivableDistances({7.0f, 8.0f});
    mpActor->clipDistance = 50.0f;
    ASSERT_NE(LoadCutScene(), nullptr);
    uint32_t startFlags = 0;
    mAnswer = [&startFlags](unsigned int id, void* payload) {
        if (id == ANCutSceneObject::kMsgStart) {
            auto* start = static_cast<CutSceneObjectStart_MsgData*>(payload);
            // Copied before the answer changes anything, so the check below sees the flags as the
            // cutscene object sent them.
            startFlags = start->muiFlags;
            start->mafDistances[0] = 1.0f;
            start->mafDistances[1] = 2.0f;
            start->mfClipDistance = 0.0f;
        } else if (id == ANCutSceneObject::kMsgStop) {
            auto* stop = static_cast<CutSceneObjectStop_MsgData*>(payload);
            // Asks for a blend of one second. If it were honoured, the object would still be
            // blending at 1.6; the re-attachment wins, and the state check below expects it
            // finished in that same frame.
            stop->muiFlags |= CutSceneObjectStop_MsgData::kFlagBlendEnd;
            stop->mfEndBlendTime = 1.0f;
        }
    };
    const CutsceneHandle handle = Play();
    RunTo(handle, 0.6f);
    EXPECT_EQ(startFlags & CutSceneObjectStart_MsgData::kFlagDetach, CutSceneObjectStart_MsgData::kFlagDetach);
    EXPECT_EQ(mpActor->parent, nullptr) << "detached for the cutscene";
    GODeactivableDistances during{};
    mpActor->GetDeactivableDistances(during);
    EXPECT_EQ(during.logic, 1.0f);
    EXPECT_EQ(mpActor->clipDistance, FLT_MAX) << "0 means unlimited";

    RunTo(handle, 1.6f);
    ASSERT_NE(MessageOf(ANCutSceneObject::kMsgStop), nullptr);
    EXPECT_EQ(MessageOf(ANCutSceneObject::kMsgStop)->flags & CutSceneObjectStop_MsgData::kFlagReattach,
              CutSceneObjectStop_MsgData::kFlagReattach);
    EXPECT_EQ(ObjectOf(handle)->mucState, ANCutSceneObject::kStateFinished) << "no end blend runs";
    EXPECT_EQ(mpActor->parent, mpParent);
    EXPECT_NEAR(mpActor->worldMatrix.m[3][1], 5.0f, kEps) << "back at its saved place on the parent";
    GODeactivableDistances after{};
    mpActor->GetDeactivableDistances(after);
    EXPECT_EQ(after.logic, 7.0f);
    EXPECT_EQ(after.physics, 8.0f);
    EXPECT_EQ(mpActor->clipDistance, 50.0f);
}

TEST_F(ANCutSceneObjectTest, RewindingBeforeTheStartReturnsTheObjectToWaiting)
{
    ASSERT_NE(LoadCutScene(), nullptr);
    const CutsceneHandle handle = Play();
    ANCutSceneObject* object = ObjectOf(handle);
    RunTo(handle, 0.6f);
    ASSERT_EQ(object->mucState, ANCutSceneObject::kStatePlaying);
    // Update is called directly with a time of the test's choosing because stepping only moves the
    // clock forward. 0.2 is before the part's start at 0.5, so the object has to undo its start.
    object->Update(0.2f);
    EXPECT_EQ(object->mucState, ANCutSceneObject::kStateWaiting);
    EXPECT_EQ(&mHandler.GetTopTree(), static_cast<ANTree*>(&mHandler)) << "its cutscene cue stopped";
    // The same time as the first start, which shows that the rewind left nothing behind that would
    // block a second one.
    object->Update(0.6f);
    EXPECT_EQ(object->mucState, ANCutSceneObject::kStatePlaying) << "and starts again";
}

TEST_F(ANCutSceneObjectTest, ASkipPosesTheActorFromItsSkipBlockAndEndsTheCutscene)
{
    ASSERT_NE(LoadCutScene(), nullptr);
    const CutsceneHandle handle = Play();
    RunTo(handle, 0.8f);
    ASSERT_EQ(ObjectOf(handle)->mucState, ANCutSceneObject::kStatePlaying);
    CutsceneSkipParams skip{{CutsceneSkipParams::kTag, sizeof(CutsceneSkipParams)}, handle, 0.0f};
    mCutscenes->Skip(&skip);
    // The object is marked as skipped by the call itself, before any further frame runs.
    EXPECT_TRUE(ObjectOf(handle)->IsSkipped());
    uint32_t size = 0;
    // Once skipped, the ordinary chunk indices give null, even index 0, which is in range. The
    // skip block answers to the chunk count used as an index, and one more than that is null
    // again.
    EXPECT_EQ(ObjectOf(handle)->AnimGetData(size, 0), nullptr) << "only the index past the last reads the skip block";
    EXPECT_NE(ObjectOf(handle)->AnimGetData(size, mpCutScene->GetKeyChunkCount()), nullptr);
    EXPECT_EQ(ObjectOf(handle)->AnimGetData(size, mpCutScene->GetKeyChunkCount() + 1), nullptr);
    // A single step is enough: the clock goes from 0.8 to about 1.0, far from the duration, and
    // yet the cutscene ends.
    Step();
    // Played normally, the root ends at 20, so 30 can only have come from the skip block.
    EXPECT_NEAR(ActorX(), 30.0f, kEps) << "the end position is the skip block's";
    EXPECT_EQ(Ids().back(), ANCutScene::kMsgEnd);
}

TEST_F(ANCutSceneObjectTest, TheApiFindsTheCutscenePlayingOnAnObjectAndABoneAtTheFirstFrame)
{
    ASSERT_NE(LoadCutScene(), nullptr);
    GLAPICutscene family;
    family.Init();
    APICutscene* api = family.GetAPI();
    const GameObjHandle actor = mpActor->GetHandle();
    const ResourceHandle resource = mpCutScene->GetHandle();
    EXPECT_EQ(api->GetObjByIndex(resource, 0), actor);
    // With one object the valid index is 0 alone. Index 1 checks the boundary and yields the
    // all-ones value instead of a handle.
    EXPECT_EQ(api->GetObjByIndex(resource, 1), 0xFFFFFFFFu) << "index equal to the count";

    BUVector3 x;
    BUVector3 position;
    // The static call works on the resource without a running cutscene, and outputs that are not
    // wanted may be null. It returns 1 on success and 0 for a bone the skeleton lacks.
    ASSERT_EQ(ANCutScene::GetBoneFirstFramePosition(mpActor, mpCutScene, 0, &x, nullptr, nullptr, &position), 1);
    EXPECT_NEAR(position.x, 10.0f, kEps) << "the first key of bone 0";
    EXPECT_NEAR(x.x, 1.0f, kEps);
    EXPECT_EQ(ANCutScene::GetBoneFirstFramePosition(mpActor, mpCutScene, 3, nullptr, nullptr, nullptr, &position), 0)
        << "a bone past the skeleton";
    // Taken before the three failing calls below, each of which fails for a different reason. A
    // count that has grown afterwards means one of those paths kept its reference.
    const uint32_t references = mpCutScene->GetRefCount();
    // The slot asks for the cutscene's data fully loaded, which a package
    // load gives and this fixture does not.
    EXPECT_FALSE(api->GetBoneFirstFramePosition(actor, 0, resource, nullptr, nullptr, nullptr, &position));
    EXPECT_FALSE(api->GetBoneFirstFramePosition(actor, 3, resource, nullptr, nullptr, nullptr, &position))
        << "a bone past the skeleton";
    EXPECT_FALSE(api->GetBoneFirstFramePosition(mpTarget->GetHandle(), 0, resource, nullptr, nullptr, nullptr,
                                                &position))
        << "not a 3D object";
    EXPECT_EQ(mpCutScene->GetRefCount(), references) << "the reference is dropped on every path";

    EXPECT_EQ(api->GetPlayingOnObj(actor), kNoCutsceneHandle);
    const CutsceneHandle handle = Play();
    RunTo(handle, 0.6f);
    // The answer is the handle of the cutscene resource, not the one Play returned for this run,
    // although "none" is still reported as kNoCutsceneHandle.
    EXPECT_EQ(api->GetPlayingOnObj(actor), resource);
    EXPECT_EQ(api->GetPlayingOnObj(mpTarget->GetHandle()), kNoCutsceneHandle);
    EXPECT_EQ(api->GetPlayingOnObj(kNoGameObjHandle), kNoCutsceneHandle);
    // At 1.6 the actor's part is over while the cutscene itself still runs, so the lookup follows
    // the object's binding and not the cutscene's lifetime.
    RunTo(handle, 1.6f);
    EXPECT_EQ(api->GetPlayingOnObj(actor), kNoCutsceneHandle);
}

// The pool's pages live in the main heap: none may outlive the test, or a
// later test that builds a new memory manager leaves them dangling.
class CutSceneObjectStopPoolTest : public ::testing::Test {
protected:
    void TearDown() override { CutSceneObjectStop_MsgDataIntern::StaticRelease(); }
};

TEST_F(CutSceneObjectStopPoolTest, LaterPagesComeAndGoWithDemand)
{
    // Pages may remain from tests run earlier in the same process. Releasing before the init gives
    // the page counts below a known start.
    CutSceneObjectStop_MsgDataIntern::StaticRelease();
    CutSceneObjectStop_MsgDataIntern::StaticInit();
    struct Case {
        bool returnOneOfTheFirst;
        uint32_t pagesAfter;
    };
    // The second page is emptied in both cases. With the first page still full it is kept, leaving
    // 2 pages; with one record free on the first page it is dropped, leaving 1.
    for (const Case c : {Case{false, 2}, Case{true, 1}}) {
        std::vector<CutSceneObjectStop_MsgDataIntern*> taken;
        // Plain new and delete draw on the pool for this type. The seventeenth record no longer
        // fits the first page and brings in the second.
        for (int i = 0; i < 17; ++i)
            taken.push_back(new CutSceneObjectStop_MsgDataIntern);
        EXPECT_EQ(CutSceneObjectStop_MsgDataIntern::GetPageCount(), 2u);
        if (c.returnOneOfTheFirst) {
            delete taken[0];
            // The returned entries are set to null because the loop below deletes the whole list:
            // deleting null does nothing, while a stale pointer would be returned twice.
            taken[0] = nullptr;
        }
        delete taken[16];
        taken[16] = nullptr;
        EXPECT_EQ(CutSceneObjectStop_MsgDataIntern::GetPageCount(), c.pagesAfter) << c.returnOneOfTheFirst;
        for (CutSceneObjectStop_MsgDataIntern* record : taken)
            delete record;
        EXPECT_EQ(CutSceneObjectStop_MsgDataIntern::GetUsedCount(), 0u);
    }
}

TEST_F(CutSceneObjectStopPoolTest, ThreadsTakingAndReturningNeverShareARecord)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2500;
    std::vector<std::thread> threads;
    // One counter for each thread, sized before any thread starts. No thread writes another's
    // element and the vector never grows, so no lock is needed.
    std::vector<int> clashes(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. clashes can be
        // captured by reference because the threads are joined before it goes out of scope.
        threads.emplace_back([t, &clashes] {
            for (int i = 0; i < kRounds; ++i) {
                auto* record = new CutSceneObjectStop_MsgDataIntern;
                if (record == nullptr)
                    continue;
                // The value is unique to the thread and round: thread 1 in round 3 writes 2503,
                // and thread 2 starts at 5000. If two threads held the same record, one would read
                // back the other's number.
                record->mRecord.mhObject = static_cast<GameObjHandle>(t * kRounds + i);
                // Yielding between the write and the read gives the other threads a chance to run
                // while the record is held, which makes a shared one more likely to show.
                std::this_thread::yield();
                if (record->mRecord.mhObject != static_cast<GameObjHandle>(t * kRounds + i))
                    ++clashes[t];
                delete record;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(clashes[t], 0) << t;
    // After up to 10000 takes and returns the count must be exactly zero. An update lost between
    // two threads would leave it off even if no record was ever shared.
    EXPECT_EQ(CutSceneObjectStop_MsgDataIntern::GetUsedCount(), 0u);
}

} // namespace

} // namespace ANCutSceneObjectTest_cpp
