/*
 * Drives the Audio2 API family the way game logic does and checks which requests the audio manager
 * ends up executing. Calls that change sound append APIAudio2Parameters records to the manager's
 * queue, so a test makes its calls, runs RunFrame once and compares the returned records in order.
 * Triggers also hand out a handle and raise a pending count at call time, before their record
 * runs. Queries and settings take effect immediately, and their tests check that the queue stays
 * empty. The last tests cover growth of the request pool and calls made from several threads
 * during updates.
 */
#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../Audio2/ADTestAudioEvents.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioObjectByBone.h"
#include "Engine/Audio2/APIAudio2Parameters.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Memory/MemoryTestFixture.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/audio/SoundEngineRecorder.h"

namespace GLAPIAudio2Test_cpp {

namespace {

// A handle past the resource table: it never names a resource.
constexpr ResourceHandle kUnknownEvent = 0x7FFF0001;
constexpr uint32_t kEventName = 0xCAFE0001;
// Bit 24, the lowest of the top eight request flag bits. A trigger with it gets a new audio object
// even when the owner already has one that fits.
constexpr uint32_t kNewObject = 0x01000000;

// The Audio2 family over the audio manager's request queue, with two
// registered game objects and two event resources.
class GLAPIAudio2Test : public MemoryTest {
protected:
    // Room for the resource and audio managers' tables.
    unsigned HeapBytes() const override { return 0x1000000; }

    // Builds memory, resources, events, game objects and audio in that order, then the API family;
    // TearDown goes the opposite way. Each global pointer is set right after its manager exists,
    // so that what is built next can already use it.
    void SetUp() override
    {
        MemoryTest::SetUp();
        SetEngineMemoryMgr(mpMgr);
        SoundEngineRecorder::Reset();
        // The resource manager gives the request pool its first page.
        mResources = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mResources.get();
        mEvents = std::make_unique<ADTestAudioEvents>();
        // The values come back in the assertions: flags 0x10 as the post's eventFlags, 3 as the
        // destination bus, and two samples as a sample count of 2.
        kEvent = mEvents->Add(kEventName, 0x10, 500.0f / RZAudioEvent::kMaxDistanceScale, 3, {0x51, 0x52});
        kNoSampleEvent = mEvents->Add(0xBEEF, 0x80, 1e18f / RZAudioEvent::kMaxDistanceScale, 7);
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mpOwner = Register();
        mpOther = Register();
        mAudio = std::make_unique<ADAudio2Mgr>();
        gpAudio2MgrPtr = mAudio.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    void TearDown() override
    {
        mAudio.reset();
        gpAudio2MgrPtr = nullptr;
        // Counted after the audio manager is gone but while the game objects still live, so audio
        // objects and handles that a test leaves behind must have been released by then.
        EXPECT_EQ(ADAudioObject::sPool.GetLive(), 0u);
        EXPECT_EQ(ADAudioHandle::sPool.GetLive(), 0u);
        SoundEngineRecorder::Reset();
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        mEvents.reset();
        gpResourceMgrPtr = nullptr;
        mResources.reset();
        SetEngineMemoryMgr(nullptr);
        MemoryTest::TearDown();
    }

    // An event not loaded whose samples are held in memory: it cannot play.
    ResourceHandle UnloadedEventWithSampleData()
    {
        mEvents->AddSample(0x5A, false);
        return mEvents->Add(1, 0, 1.0f, 0, {0x5A}, false);
    }

    // The returned pointer is borrowed: mObjects holds the object from here on and no test deletes
    // it.
    GOGameObj* Register()
    {
        GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE);
        object->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(object);
        return object;
    }

    // Runs the frame's audio update and gives what it executed.
    std::vector<APIAudio2Parameters> RunFrame()
    {
        // The executed list is emptied first so that the result covers this one update; otherwise
        // the checks for an empty second frame would see the previous frame's records. The result
        // is a copy and survives later frames.
        mAudio->ClearExecuted();
        mAudio->Update(1.0f / 30.0f);
        return mAudio->GetExecuted();
    }

    std::unique_ptr<RZResourceMgr> mResources;
    std::unique_ptr<ADTestAudioEvents> mEvents;
    ResourceHandle kEvent = kNoResourceHandle;
    ResourceHandle kNoSampleEvent = kNoResourceHandle;
    std::unique_ptr<GOGameObjMgr> mObjects;
    std::unique_ptr<ADAudio2Mgr> mAudio;
    GLAPIAudio2 mFamily;
    APIAudio2* mpAPI = nullptr;
    GOGameObj* mpOwner = nullptr;
    GOGameObj* mpOther = nullptr;
};

TEST_F(GLAPIAudio2Test, StopsAndPausesNormaliseTheirCurveAndPickTheirKind)
{
    struct Case {
        uint32_t type;
        float fade;
        ADAPICurveInterpolation curve;
        uint8_t kind;
        // A fade of 0 and a constant curve each turn into the pair 0 and constant: 0.5 with
        // constant is queued as 0.0, and linear with 0.0 as constant. A fade of 0.5 with a linear
        // curve passes unchanged.
        float queuedFade;
        uint8_t queuedCurve;
    };
    const Case cases[] = {
        {1, 0.0f, AD_CURVE_LINEAR, AUDIO2_STOP_HANDLE, 0.0f, AD_CURVE_CONSTANT},
        {1, 0.5f, AD_CURVE_CONSTANT, AUDIO2_STOP_HANDLE, 0.0f, AD_CURVE_CONSTANT},
        {1, 0.5f, AD_CURVE_LINEAR, AUDIO2_STOP_HANDLE, 0.5f, AD_CURVE_LINEAR},
        {2, 0.5f, AD_CURVE_LINEAR, AUDIO2_STOP_HANDLE, 0.5f, AD_CURVE_LINEAR},
        {0, 0.5f, AD_CURVE_LINEAR, AUDIO2_BREAK_HANDLE, 0.5f, AD_CURVE_LINEAR},
    };
    for (const Case& c : cases)
        mpAPI->StopHandle(static_cast<ADAPIStopHandleType>(c.type), 0x00010002, c.fade, c.curve);
    // An invalid handle is dropped at the call and leaves no record, which is why the size below
    // allows for three extra calls and not four.
    mpAPI->StopHandle(AD_STOP_HANDLE_BREAK, kInvalidAudioHandle, 0.5f, AD_CURVE_LINEAR);
    mpAPI->PauseHandle(true, 0x00010002, 0.25f, AD_CURVE_LINEAR);
    mpAPI->PauseHandle(false, 0x00010002, 0.25f, AD_CURVE_LINEAR);
    mpAPI->StopAllSounds();

    const std::vector<APIAudio2Parameters> run = RunFrame();
    ASSERT_EQ(run.size(), std::size(cases) + 3);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(run[i].kind, cases[i].kind) << i;
        // No sound was triggered, so nothing lives under this handle; the request is still queued
        // and run with the target exactly as given.
        EXPECT_EQ(run[i].target, 0x00010002u) << i;
        EXPECT_EQ(run[i].body.action.fadeTime, cases[i].queuedFade) << i;
        EXPECT_EQ(run[i].body.action.curve, cases[i].queuedCurve) << i;
    }
    EXPECT_EQ(run[5].kind, AUDIO2_PAUSE_HANDLE);
    EXPECT_EQ(run[6].kind, AUDIO2_RESUME_HANDLE);
    EXPECT_EQ(run[7].kind, AUDIO2_STOP_ALL);
    EXPECT_EQ(run[7].target, kAudio2AllTargets);
    EXPECT_EQ(run[7].body.action.curve, AD_CURVE_CONSTANT);
    EXPECT_TRUE(RunFrame().empty());
}

// Each refusal has to come before anything is attached or queued; the checks at the end would see
// a leftover record, emitter link or audio object.
TEST_F(GLAPIAudio2Test, RefusedTriggersQueueNothing)
{
    const ResourceHandle kUnloaded = UnloadedEventWithSampleData();
    // Shares sample 0x51 with kEvent, which does play, so the flag is what gets it refused.
    const ResourceHandle kNeverPosted = mEvents->Add(2, GLAPIAudio2::kEventNeverPosted, 1.0f, 0, {0x51});
    struct Case {
        ResourceHandle event;
        GameObjHandle owner;
    };
    // Every row fails for one reason. The first four pair a real owner with no event, a handle
    // past the table, an unloaded event and a never-posted one; the last pairs a good event with
    // an owner that does not exist.
    const Case cases[] = {
        {kNoResourceHandle, mpOwner->GetHandle()},
        {kUnknownEvent, mpOwner->GetHandle()},
        {kUnloaded, mpOwner->GetHandle()},
        {kNeverPosted, mpOwner->GetHandle()},
        {kEvent, 0x7FFE0001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mpAPI->TriggerEvent(c.owner, nullptr, 1, c.event, 0, nullptr, 0), kInvalidAudioHandle);
    EXPECT_EQ(mpAPI->TriggerEventAtPos(BUVector3(0, 0, 0), BUVector3(0, 0, 1), kUnloaded, 0, nullptr, 0),
              kInvalidAudioHandle);
    EXPECT_EQ(mpAPI->TriggerEvent_Deprecated(mpOwner->GetHandle(), nullptr, 1, 0x1234, 0, nullptr),
              kInvalidAudioHandle);
    EXPECT_TRUE(RunFrame().empty());
    EXPECT_EQ(mpOwner->soundEmitterCount, 0u);
    EXPECT_EQ(ADAudioObject::sPool.GetLive(), 0u);
}

TEST_F(GLAPIAudio2Test, TriggerEventPostsOnTheOwnersAudioObjectOfTheEventsKind)
{
    const GameObjHandle owner = mpOwner->GetHandle();
    const AudioHandle first = mpAPI->TriggerEvent(owner, nullptr, 7, kEvent, 0, nullptr, 0x4);
    const AudioHandle second =
        mpAPI->TriggerEvent_Deprecated(owner, nullptr, 7, kEventName, mpOther->GetHandle(), nullptr);
    ASSERT_NE(first, kInvalidAudioHandle);
    ASSERT_NE(second, kInvalidAudioHandle);
    EXPECT_NE(first, second);
    // Both triggers use key 7 and an event of the same kind, so the second joins the audio object
    // made by the first.
    ASSERT_EQ(mpOwner->soundEmitterCount, 1u);
    ADAudioObject* object = mpOwner->soundEmittersHead->mpObject;
    EXPECT_TRUE(object->IsPositioned());
    // Each trigger counts as pending from the call until its record runs: 2 here, 0 after
    // RunFrame.
    EXPECT_EQ(object->GetPendingCount(), 2);

    // The handle answers at once, before its request has run.
    EXPECT_EQ(mpAPI->GetGameObj(first), owner);
    // The game object of a handle is its audio object's owner, whoever
    // hears the end.
    EXPECT_EQ(mpAPI->GetGameObj(second), owner);
    // The lookup goes by key and gives the older of the two handles; the deprecated form takes no
    // key and finds the same one. Key 8 was never used, so it finds none.
    EXPECT_EQ(mpAPI->GetAudioHandle(owner, nullptr, 7), first);
    EXPECT_EQ(mpAPI->GetAudioHandle(owner, nullptr, 8), kInvalidAudioHandle);
    EXPECT_EQ(mpAPI->GetAudioHandle_Deprecated(owner, nullptr), first);

    const std::vector<APIAudio2Parameters> run = RunFrame();
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0].kind, AUDIO2_POST_EVENT);
    EXPECT_EQ(run[0].target, first);
    EXPECT_EQ(run[0].body.post.object, object->GetHandle());
    EXPECT_EQ(run[0].body.post.eventFlags, 0x10u);
    EXPECT_EQ(run[0].body.post.event, kEvent);
    EXPECT_EQ(run[0].body.post.eventId, kEventName);
    EXPECT_EQ(run[0].body.post.requestFlags, 0x4u);
    EXPECT_EQ(run[1].target, second);
    ASSERT_NE(mAudio->ResolveHandle(first), nullptr);
    EXPECT_NE(mAudio->ResolveHandle(first)->GetPlayingId(), 0u);
    EXPECT_EQ(mAudio->ResolveHandle(first)->GetEventId(), kEventName);
    EXPECT_EQ(object->GetPendingCount(), 0);

    // Any of the top eight flag bits asks for a new audio object.
    EXPECT_NE(mpAPI->TriggerEvent(owner, nullptr, 7, kEvent, 0, nullptr, kNewObject), kInvalidAudioHandle);
    // Key and kind would have matched the existing object, so the count going from 1 to 2 is due
    // to the flag alone.
    EXPECT_EQ(mpOwner->soundEmitterCount, 2u);
    // An event without samples that asks for it gets request flag 2; its
    // audio object is of the other kind, so a new one.
    EXPECT_NE(mpAPI->TriggerEvent(owner, nullptr, 7, kNoSampleEvent, 0, nullptr, 0), kInvalidAudioHandle);
    EXPECT_EQ(mpOwner->soundEmitterCount, 3u);
    const std::vector<APIAudio2Parameters> later = RunFrame();
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[1].body.post.requestFlags, GLAPIAudio2::kRequestNoSamples);
}

// With the handle table full a trigger answers 0 (a handle that never
// resolves); its request still runs, posts nothing and releases the audio
// object's pending request, so the object can die once idle.
TEST_F(GLAPIAudio2Test, TriggerWithAFullHandleTablePostsNothingAndLeavesTheObjectFree)
{
    ADAudioObject* filler = new ADAudioObject(false);
    std::vector<AudioHandle> taken;
    for (uint32_t i = 0; i < ADHandleTable<ADAudioHandle>::kSlots; ++i)
        taken.push_back(mAudio->GetNewAudioHandle(filler, kEvent, 1.0f, 0, nullptr));
    EXPECT_EQ(mpAPI->TriggerEvent(mpOwner->GetHandle(), nullptr, 1, kEvent, 0, nullptr, 0), 0u);
    EXPECT_EQ(mpAPI->TriggerEventAtPos(BUVector3(0, 0, 0), BUVector3(0, 0, 1), kEvent, 0, nullptr, 0), 0u);
    ASSERT_EQ(mpOwner->soundEmitterCount, 1u);
    ADAudioObject* object = mpOwner->soundEmittersHead->mpObject;
    EXPECT_EQ(object->GetPendingCount(), 1);
    // Three records: one post for the owner's trigger, and a placement and a post for the trigger
    // at a position.
    EXPECT_EQ(RunFrame().size(), 3u);
    EXPECT_EQ(object->GetPendingCount(), 0);
    for (const std::string& line : SoundEngineRecorder::TakeTrace())
        EXPECT_EQ(line.find("PostEvent"), std::string::npos) << line;
    // Deleting a handle unlinks it from filler, so the first handle changes on each pass and the
    // loop ends with an empty list.
    while (ADAudioHandle* handle = filler->GetFirstHandle())
        delete handle;
}

// The game object passed here does not become the sound's owner, so no emitter link appears on it.
TEST_F(GLAPIAudio2Test, TriggerAtPositionPlacesAnOwnerlessObjectFirst)
{
    const AudioHandle handle =
        mpAPI->TriggerEventAtPos(BUVector3(1, 2, 3), BUVector3(0, 0, 1), kEvent, mpOwner->GetHandle(), nullptr, 0);
    ASSERT_NE(handle, kInvalidAudioHandle);
    EXPECT_EQ(mpOwner->soundEmitterCount, 0u);
    const std::vector<APIAudio2Parameters> run = RunFrame();
    ASSERT_EQ(run.size(), 2u);
    // The placement has to run before the post, or the sound would start before its object has
    // been put in place.
    EXPECT_EQ(run[0].kind, AUDIO2_SET_POS);
    EXPECT_EQ(run[0].body.setPos.setReference, 1);
    EXPECT_EQ(run[1].kind, AUDIO2_POST_EVENT);
    EXPECT_EQ(run[1].target, handle);
    ADAudioObject* object = mAudio->ResolveObject(run[0].target);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->GetPosition() == BUVector3(1, 2, 3));
    // With setReference 1 the previous position matches the new one, so the first placement does
    // not look like a move from elsewhere.
    EXPECT_TRUE(object->GetPreviousPosition() == BUVector3(1, 2, 3));
    EXPECT_TRUE(object->GetOrientation() == BUVector3(0, 0, 1));
    EXPECT_EQ(mpAPI->GetMaxDistanceByEvent(kEvent), mEvents->Get(kEvent)->GetMaxDistance());
}

// The eight calls in the middle leave 1, 0, 2, 2, 1, 2, 2 and 0 records, ten in all, matching the
// table of expected targets.
TEST_F(GLAPIAudio2Test, ParametersAndSwitchesGoToMatchingAudioObjects)
{
    const GameObjHandle owner = mpOwner->GetHandle();
    mpAPI->TriggerEvent(owner, nullptr, 1, kEvent, 0, nullptr, 0);
    mpAPI->TriggerEvent(owner, nullptr, 2, kEvent, 0, nullptr, 0);
    // A link without an audio object gets a global parameter.
    ADAudioObjectByBone* bare = new ADAudioObjectByBone;
    // Key 1 is shared with the first link, so one SetRTPCValue call for that key meets a link with
    // an audio object and one without.
    bare->muiKey = 1;
    bare->mpPrev = mpOwner->soundEmittersTail;
    mpOwner->soundEmittersTail->mpNext = bare;
    mpOwner->soundEmittersTail = bare;
    ++mpOwner->soundEmitterCount;
    const AudioObjectHandle one = mpOwner->soundEmittersHead->mpObject->GetHandle();
    const AudioObjectHandle two = mpOwner->soundEmittersHead->mpNext->mpObject->GetHandle();
    // Runs the two posts now, which keeps them out of the records compared below.
    RunFrame();

    // Without a game object the parameter is global, and the fade of 0 turns the linear curve into
    // a constant one.
    mpAPI->SetRTPCValue(GOGameObj::kNoHandle, nullptr, 1, 44, 0.5f, 0.0f, AD_CURVE_LINEAR);
    // Parameter id 0 is refused and leaves no record.
    mpAPI->SetRTPCValue(owner, nullptr, 1, 0, 0.5f, 1.0f, AD_CURVE_LINEAR);
    mpAPI->SetRTPCValue(owner, nullptr, 1, 45, 0.75f, 1.0f, AD_CURVE_LINEAR);
    // The whole-object key matches every link, but the bare one has no audio object to switch and
    // is passed over.
    mpAPI->SetObjectSwitch(owner, nullptr, ADAudioObjectByBone::kWholeObject, 9, 10);
    mpAPI->SetGameState(11, 12);
    mpAPI->StopHandlesOnOwner(AD_STOP_HANDLE_BREAK, owner, nullptr, 0.0f, AD_CURVE_LINEAR);
    mpAPI->PauseHandlesOnOwner(false, owner, nullptr, 0.0f, AD_CURVE_LINEAR);
    // Unlike a parameter, a switch does not become global: without a game object it is dropped.
    mpAPI->SetObjectSwitch(GOGameObj::kNoHandle, nullptr, 1, 9, 10);

    struct Expected {
        uint8_t kind;
        uint32_t target;
    };
    const Expected expected[] = {
        {AUDIO2_SET_RTPC, kAudio2AllTargets},
        {AUDIO2_SET_RTPC, one},
        {AUDIO2_SET_RTPC, kAudio2AllTargets},
        {AUDIO2_SET_SWITCH, one},
        {AUDIO2_SET_SWITCH, two},
        {AUDIO2_SET_STATE, kAudio2AllTargets},
        {AUDIO2_BREAK_OBJECT, one},
        {AUDIO2_BREAK_OBJECT, two},
        {AUDIO2_RESUME_OBJECT, one},
        {AUDIO2_RESUME_OBJECT, two},
    };
    const std::vector<APIAudio2Parameters> run = RunFrame();
    ASSERT_EQ(run.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(run[i].kind, expected[i].kind) << i;
        EXPECT_EQ(run[i].target, expected[i].target) << i;
    }
    EXPECT_EQ(run[0].body.rtpc.parameterId, 44u);
    EXPECT_EQ(run[0].body.rtpc.curve, AD_CURVE_CONSTANT);
    EXPECT_EQ(run[1].body.rtpc.value, 0.75f);
    EXPECT_EQ(run[1].body.rtpc.fadeTime, 1.0f);
    EXPECT_EQ(run[5].body.setSwitch.group, 11u);
    EXPECT_EQ(run[5].body.setSwitch.state, 12u);
}

// Nothing has been triggered, so the handles resolve to nothing and each getter must fall back to
// its own default, which is not always 0.
TEST_F(GLAPIAudio2Test, QueriesAnswerTheirDefaultsForWhatNamesNothing)
{
    const GameObjHandle nobody = 0x7FFE0001;
    EXPECT_EQ(mpAPI->GetGameObj(0x00010001), GOGameObj::kNoHandle);
    EXPECT_EQ(mpAPI->GetAudioHandle(nobody, nullptr, 1), kInvalidAudioHandle);
    EXPECT_EQ(mpAPI->GetCurrentSoundDuration(0x00010001), 0.0f);
    EXPECT_EQ(mpAPI->GetCurrentSoundTime(0x00010001), 0.0f);
    EXPECT_EQ(mpAPI->GetCumulHandleTime(0x00010001), 0.0f);
    EXPECT_FALSE(mpAPI->IsHandleActive(0x00010001));
    EXPECT_EQ(mpAPI->GetMaxDistanceByHandle(0x00010001), ADAudio2Mgr::kNoMaxDistance);
    EXPECT_EQ(mpAPI->GetMaxDistanceByObject(mpOwner->GetHandle(), nullptr), ADAudio2Mgr::kNoMaxDistance);
    EXPECT_EQ(mpAPI->GetMaxDistanceByEvent(kUnknownEvent), ADAudio2Mgr::kNoMaxDistance);
    EXPECT_EQ(mpAPI->GetDestinationBusForEvent(kUnknownEvent), 0xFFFFFFFFu);
    EXPECT_EQ(mpAPI->GetSamplesCountInEvent(kUnknownEvent), 0u);
    EXPECT_EQ(mpAPI->GetReverbZonePriority(nobody, nullptr), 0u);
    EXPECT_FALSE(mpAPI->ZoneHasReverb(nobody, nullptr));
    EXPECT_EQ(mpAPI->AudioOcclusionMaterialFindIndexFromCRC(0x00010000, 5), 0xFFFFFFFFu);
    EXPECT_EQ(mpAPI->AudioOcclusionMaterialGetFlags(0x00010000, 0), 0u);
    // Starts at 7 to show that the count is written even when the list is null.
    uint32_t count = 7;
    EXPECT_EQ(mpAPI->GetAudioSamplesListFromState(3, count), nullptr);
    EXPECT_EQ(count, 0u);
    float duration = 1, time = 1, cumulated = 1;
    mpAPI->GetHandleTimeInfos(0x00010001, duration, time, cumulated);
    EXPECT_EQ(duration + time + cumulated, 0.0f);
    EXPECT_TRUE(RunFrame().empty());
}

TEST_F(GLAPIAudio2Test, QueriesReadTheEventTheHandleAndTheOwner)
{
    const AudioHandle handle = mpAPI->TriggerEvent(mpOwner->GetHandle(), nullptr, 1, kEvent, 0, nullptr, 0);
    mpOwner->reverbZonePriority = 6;
    EXPECT_EQ(mpAPI->GetReverbZonePriority(mpOwner->GetHandle(), nullptr), 6u);
    EXPECT_EQ(mpAPI->GetDestinationBusForEvent(kEvent), 3u);
    EXPECT_EQ(mpAPI->GetSamplesCountInEvent(kEvent), 2u);
    // The object knows no distance before its first post.
    EXPECT_EQ(mpAPI->GetMaxDistanceByObject(mpOwner->GetHandle(), nullptr), ADAudio2Mgr::kNoMaxDistance);
    // Running the post is what gives the audio object the event's distance.
    RunFrame();
    const float distance = mEvents->Get(kEvent)->GetMaxDistance();
    EXPECT_EQ(mpAPI->GetMaxDistanceByObject(mpOwner->GetHandle(), nullptr), distance);
    EXPECT_EQ(mpAPI->GetMaxDistanceByHandle(handle), distance);

    // Two plays reported: the duration is the last, the earlier add up;
    // with the end reported the position is the duration.
    ADAudioHandle* sound = mAudio->ResolveHandle(handle);
    ASSERT_NE(sound, nullptr);
    // Durations 2 and 4 give a current duration of 4 and a cumulated time of 2 + 4 = 6.
    sound->AddDuration(2.0f);
    sound->AddDuration(4.0f);
    EXPECT_TRUE(mpAPI->IsHandleActive(handle));
    sound->SetState(ADAudioHandle::kEndReported);
    // Moves the frame counter forward by hand, so no update runs that could alter the handle state
    // set above.
    mAudio->SetFrame(mAudio->GetFrame() + ADAudioHandle::kFramesBeforePosition);
    float duration, time, cumulated;
    mpAPI->GetHandleTimeInfos(handle, duration, time, cumulated);
    EXPECT_EQ(duration, 4.0f);
    EXPECT_EQ(time, 4.0f);
    EXPECT_EQ(cumulated, 6.0f);
    EXPECT_FALSE(mpAPI->IsHandleActive(handle));
}

TEST_F(GLAPIAudio2Test, SettingsApplyAtOnce)
{
    mpAPI->SetListener(1, mpOther->GetHandle(), nullptr);
    mpAPI->SetListener(0, 0x7FFE0001, nullptr);
    mpAPI->SetListener(2, mpOwner->GetHandle(), nullptr);
    EXPECT_EQ(mAudio->GetListener(1).mhObject, mpOther->GetHandle());
    EXPECT_EQ(mAudio->GetListener(0).mhObject, GOGameObj::kNoHandle);
    EXPECT_NE(mAudio->GetFlags() & ADAudio2Mgr::kListenerMoved, 0u);
    mpAPI->Set2DListenerIndex(1);
    mpAPI->SetReverbActive(true);
    mpAPI->SetMaxConcurrentStreams(3);
    mpAPI->SetReverbActive(false);
    EXPECT_FALSE(mAudio->IsReverbActive());
    mpAPI->SetReverbActive(true);
    mpAPI->SetVolumeThreshold(-40.0f);
    EXPECT_EQ(mAudio->Get2DListenerIndex(), 1u);
    EXPECT_TRUE(mAudio->IsReverbActive());
    EXPECT_EQ(mAudio->GetMaxConcurrentStreams(), 3u);
    EXPECT_EQ(mAudio->GetVolumeThreshold(), -40.0f);
    EXPECT_TRUE(RunFrame().empty());
}

// Two hundred requests in one frame run in that frame, in order; the pool
// grows for them and gives the extra pages back.
TEST_F(GLAPIAudio2Test, AFramesRequestsRunInOrderAndThePoolShrinksAgain)
{
    constexpr uint32_t kRequests = 200;
    const unsigned firstPage = APIAudio2Parameters::sPool.GetCapacity();
    for (uint32_t i = 0; i < kRequests; ++i)
        mpAPI->SetGameState(i, 0);
    // The pool grows in steps larger than one request, so 200 waiting requests bring its capacity
    // to 256.
    EXPECT_EQ(APIAudio2Parameters::sPool.GetCapacity(), 256u);
    const std::vector<APIAudio2Parameters> run = RunFrame();
    ASSERT_EQ(run.size(), kRequests);
    for (uint32_t i = 0; i < kRequests; ++i)
        EXPECT_EQ(run[i].body.setSwitch.group, i);
    EXPECT_EQ(APIAudio2Parameters::sPool.GetLive(), 0u);
    EXPECT_EQ(APIAudio2Parameters::sPool.GetCapacity(), firstPage);
}

// Requests made on other threads while the main thread updates are each run
// once, in each thread's order, in this frame or a later one.
TEST_F(GLAPIAudio2Test, RequestsFromOtherThreadsAreNeitherLostNorRunTwice)
{
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kEach = 500;
    // One place more than the workers, for the main thread, so that requests and updates begin
    // together.
    std::latch start(kThreads + 1);
    std::atomic<uint32_t> finished{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; everything
        // else is shared by reference and outlives the join.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Thread number as group and counter as state let a record tell who made it and in
            // which order.
            for (uint32_t i = 0; i < kEach; ++i)
                mpAPI->SetGameState(t, i);
            finished.fetch_add(1);
        });
    }
    std::vector<APIAudio2Parameters> all;
    start.arrive_and_wait();
    while (finished.load() < kThreads) {
        const std::vector<APIAudio2Parameters> run = RunFrame();
        all.insert(all.end(), run.begin(), run.end());
    }
    for (std::thread& thread : threads)
        thread.join();
    // Requests queued after the last update in the loop are still waiting, so one more frame
    // collects them.
    const std::vector<APIAudio2Parameters> rest = RunFrame();
    all.insert(all.end(), rest.begin(), rest.end());

    ASSERT_EQ(all.size(), kThreads * kEach);
    // Next counter expected from each thread. Threads may interleave freely, but within one the
    // states must read 0, 1, 2 and so on, so a gap, repeat or swap fails.
    std::vector<uint32_t> next(kThreads, 0);
    for (const APIAudio2Parameters& request : all) {
        const uint32_t thread = request.body.setSwitch.group;
        ASSERT_LT(thread, kThreads);
        EXPECT_EQ(request.body.setSwitch.state, next[thread]);
        ++next[thread];
    }
}

} // namespace

} // namespace GLAPIAudio2Test_cpp
