/*
 * Builds SimpleScriptedEvents objects from event records and drives them by messages, checking
 * which animations play, what the listeners hear and what is asked of the camera manager. A
 * sequence starts through kMsgNext, kMsgStartAt or a zone notice, and goes on when the test
 * answers an animation with End(), whose message carries the next cue back. Recorders and the fake
 * animation table collect the effects in the fixture's vectors. Some requests are posted instead
 * of handled at once, so several tests compare the state before and after Flush().
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../../Common/Helper/FakeAnimationAPI.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Trigger/SimpleScriptedEvents.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "TriggerFixture.h"

namespace SimpleScriptedEventsTest_cpp {

namespace {

using SSE = SimpleScriptedEvents;

constexpr uint32_t kAnimBase = 0xA000;
constexpr uint32_t kZoneName = 0x2B01;
constexpr uint32_t kListenerName = 0x2C00;
constexpr uint32_t kEventBytes = 32;

// One event as the tests write it, in the order mode, continues, zone, holds. Mode 0 starts when
// the hero enters the zone, 1 on request and 2 after the previous event ends. A zone of 0xFFFFFFFF
// resolves to no object. The cue is not listed here, as Make derives it from the index.
struct EventData {
    uint32_t mode;
    uint32_t continues;
    uint32_t zone;
    uint32_t holds;
};

// A scripted-event object with a recording hero, listeners and camera
// manager, animation-cue names that resolve to themselves, and the cue
// calls recorded by the animation table of the test.
class SimpleScriptedEventsTest : public TriggerFixture {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        mAnim.Install();
        // With the name returned as the handle, a test can compare a played cue directly with
        // kAnimBase + i. Other resource types find nothing.
        gpAPIResource->FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) {
            return type == CM_RESOURCE_ANIMATION_CUE ? ResourceHandle{crc} : kNoResourceHandle;
        };
        mpHero = Recorder("hero", 0x2A01);
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == SSE::kMsgHeroHold)
                mHolds.push_back(*static_cast<const uint8_t*>(data));
            return 1;
        };
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        GOGameObj* cameras = Recorder("cameras", 0x2A02);
        Logic(cameras)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // Every message is read as RegisterCamData whatever its id, so nothing with other
            // data, or with none, may be sent to this recorder.
            mCameraRequests.emplace_back(id, *static_cast<const RegisterCamData*>(data));
            return 1;
        };
        CameraManager::smhMyHandle = cameras->GetHandle();
        mpZone = new GOGameObj(kZoneName, GAMEOBJ_ZONE);
        mpZone->GetHandle();
        mpZone->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(mpZone);
        // Ties the type and name to the handle, so that kZoneName in an event record can be
        // resolved to this zone. It has to be done before Make builds an object.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_ZONE, kZoneName, mpZone->GetHandle());
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the handle and the animation table go before the base fixture
        // is torn down.
        CameraManager::smhMyHandle = kNoGameObjHandle;
        mAnim.Uninstall();
        TriggerFixture::TearDown();
    }

    GOGameObj* Listener(uint32_t i)
    {
        GOGameObj* listener = Recorder("listener", kListenerName + i);
        // The index is captured by value because the hook runs long after this call has returned.
        // Each message to a listener must carry an int32_t event index, which is copied unchecked.
        Logic(listener)->mOnMessage = [this, i](TestLogic&, uint32_t id, void* data) -> uint32_t {
            mHeard.push_back({i, id, *static_cast<const int32_t*>(data)});
            return 1;
        };
        return listener;
    }

    GOGameObj* Make(const std::vector<EventData>& events, uint32_t listeners = 1)
    {
        std::vector<SubRecordLayout> records;
        for (size_t i = 0; i < events.size(); ++i) {
            const EventData& e = events[i];
            // The cue name follows from the position: event 2 plays kAnimBase + 2.
            records.push_back({kEventBytes,
                               {{SSE::kEventAnim, kAnimBase + static_cast<uint32_t>(i)},
                                {SSE::kEventContinues, e.continues},
                                {SSE::kEventStartMode, e.mode},
                                {SSE::kEventZone, e.zone},
                                {SSE::kEventHoldsHero, e.holds}},
                               {}});
        }
        std::vector<uint32_t> names;
        // The listeners are created before the object that names them, so their names can already
        // be found during its construction.
        for (uint32_t i = 0; i < listeners; ++i) {
            Listener(i);
            names.push_back(kListenerName + i);
        }
        TriggerArgs args(20);
        args.Records(SSE::kArgEvents, records).Values(SSE::kArgListeners, names);
        return MakeTrigger("SimpleScriptedEvents", args);
    }

    // The cue's end notice: the object may chain the next animation into it.
    static AnimCueEnd_MsgData End(GOGameObj* object)
    {
        // The message works both ways: the object writes the cue to continue with into it, or
        // leaves kNoResourceHandle when nothing follows. The filled message is returned so that a
        // test can inspect it.
        AnimCueEnd_MsgData end;
        Send(object, SSE::kMsgAnimEnd, &end);
        return end;
    }

    // The data is the address of the parameter, valid for the length of this call, so the index
    // has to be read during Send.
    static void StartAt(GOGameObj* object, uint32_t index) { Send(object, SSE::kMsgStartAt, &index); }

    void EnterZone(GOGameObj* object)
    {
        // The notice goes straight to the object and no ZoneManager takes part, so a test decides
        // the moment of entry itself.
        ZoneManager::ZoneReport_MsgData report{mpZone->GetHandle(), kNoGameObjHandle};
        Send(object, SSE::kMsgZoneEntered, &report);
    }

    struct Heard {
        uint32_t listener;
        uint32_t id;
        int32_t index;
        // Lets whole vectors of heard messages be compared, including their order.
        bool operator==(const Heard&) const = default;
    };

    FakeAnimationAPI mAnim;
    GOGameObj* mpHero = nullptr;
    GOGameObj* mpZone = nullptr;
    // Hold messages to the hero in order, 1 for hold and 0 for release.
    std::vector<uint8_t> mHolds;
    std::vector<Heard> mHeard;
    std::vector<std::pair<uint32_t, RegisterCamData>> mCameraRequests;
};

TEST_F(SimpleScriptedEventsTest, ConstructionResolvesEventsAndStaysIdle)
{
    // Two different events, so that each field is seen with two values: the first has no zone and
    // holds the hero, the second waits for a zone and continues its predecessor.
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 1}, {0, 1, kZoneName, 0}}, 2);
    const SSE* sse = As<SSE>(object);
    ASSERT_EQ(sse->GetEventCount(), 2u);
    EXPECT_EQ(sse->GetListenerCount(), 2u);
    EXPECT_EQ(sse->GetEvent(0).mhAnim, kAnimBase);
    EXPECT_EQ(sse->GetEvent(0).mhZone, kNoGameObjHandle);
    EXPECT_TRUE(sse->GetEvent(0).mbHoldsHero);
    EXPECT_EQ(sse->GetEvent(1).mhZone, mpZone->GetHandle());
    EXPECT_EQ(sse->GetEvent(1).muiStartMode, SSE::START_ON_ZONE);
    EXPECT_TRUE(sse->GetEvent(1).mbContinuesPrevious);
    EXPECT_EQ(sse->GetStatus(), SSE::STATUS_IDLE);
    EXPECT_EQ(sse->GetCurrentEvent(), SSE::kNoEvent);
    EXPECT_FALSE(IsOn(object));
    EXPECT_NE(Groups(object) & SSE::kGroupRespawnReset, 0u);
}

// Modes 1, 2, 2: one request plays all three back to back; the hero is
// released after the third.
TEST_F(SimpleScriptedEventsTest, RequestChainsFollowingEventsThroughAnimationEnds)
{
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 1}, {2, 0, 0xFFFFFFFFu, 1}, {2, 0, 0xFFFFFFFFu, 0}});
    Send(object, SSE::kMsgNext, nullptr);
    ASSERT_EQ(mAnim.mPlays.size(), 1u);
    EXPECT_EQ(mAnim.mPlays[0].muiCue, kAnimBase);
    // The chain depends on this flag: it asks for the end notice in which the next cue is handed
    // over.
    EXPECT_EQ(mAnim.mPlays[0].muiFlags, AnimCueParams::kNotifyEnd);
    EXPECT_EQ(mAnim.mPlays[0].mucTransition, 0u);
    EXPECT_TRUE(IsOn(object));

    const AnimCueEnd_MsgData first = End(object);
    // The next animation travels back in the end notice instead of a new play call, which is why
    // mPlays still has one entry after all three events.
    EXPECT_EQ(first.muiNextCue, kAnimBase + 1);
    EXPECT_EQ(first.muiFlags, AnimCueParams::kNotifyEnd);
    EXPECT_FLOAT_EQ(first.mfSpeed, 1.0f);
    EXPECT_EQ(first.mucTransition, 0u);
    const AnimCueEnd_MsgData second = End(object);
    EXPECT_EQ(second.muiNextCue, kAnimBase + 2);
    EXPECT_TRUE(IsOn(object));
    const AnimCueEnd_MsgData last = End(object);
    EXPECT_EQ(last.muiNextCue, kNoResourceHandle);

    EXPECT_EQ(mAnim.mPlays.size(), 1u);
    // One message more than there are events: 1, 1, 0 match the hold words of the three events in
    // order, and a last 0 follows.
    EXPECT_EQ(mHolds, (std::vector<uint8_t>{1, 1, 0, 0}));
    EXPECT_FALSE(IsOn(object));
    EXPECT_EQ(As<SSE>(object)->GetStatus(), SSE::STATUS_IDLE);
    // The end of an event is heard before the start of the next, although both happen within the
    // same End() call.
    const std::vector<Heard> expected{{0, SSE::kMsgListenerStart, 0}, {0, SSE::kMsgListenerEnd, 0},
                                      {0, SSE::kMsgListenerStart, 1}, {0, SSE::kMsgListenerEnd, 1},
                                      {0, SSE::kMsgListenerStart, 2}, {0, SSE::kMsgListenerEnd, 2}};
    EXPECT_EQ(mHeard, expected);
    // A next request after the last event does nothing.
    Send(object, SSE::kMsgNext, nullptr);
    EXPECT_EQ(mAnim.mPlays.size(), 1u);
}

// A zone event right after a followed one: the zone change asked for inside
// the animation-end chain is posted and made on the flush.
TEST_F(SimpleScriptedEventsTest, ZoneChangeInsideAnEndChainIsPosted)
{
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 0}, {2, 0, 0xFFFFFFFFu, 0}, {0, 0, kZoneName, 0}});
    Send(object, SSE::kMsgNext, nullptr);
    EXPECT_EQ(End(object).muiNextCue, kAnimBase + 1);
    // Event 1 has just been chained and event 2 needs its zone watched, but that request is still
    // in the queue. Without the Flush below the object would watch nothing.
    EXPECT_EQ(As<SSE>(object)->GetWatchedZone(), kNoGameObjHandle);
    EXPECT_EQ(Count("Post trigger " + Hex(SSE::kMsgWatchZone)), 1u);
    Flush();
    EXPECT_EQ(As<SSE>(object)->GetWatchedZone(), mpZone->GetHandle());
}

// A zone event after a requested one starts only when the hero enters its
// zone: after the first animation ended, at once with a blend; during it,
// chained into its end.
TEST_F(SimpleScriptedEventsTest, ZoneEventWaitsForTheHero)
{
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 0}, {0, 0, kZoneName, 0}});
    Send(object, SSE::kMsgNext, nullptr);
    // Outside an end chain the zone is watched at once, with no Flush: starting event 0 already
    // prepares for event 1.
    EXPECT_EQ(As<SSE>(object)->GetWatchedZone(), mpZone->GetHandle());
    // The hero has not entered yet, so there is nothing to chain and the object goes off.
    End(object);
    EXPECT_FALSE(IsOn(object));
    EXPECT_EQ(mAnim.mPlays.size(), 1u);
    // No animation is running that could hand over the cue, so the event needs a play call of its
    // own, this time with a blend.
    EnterZone(object);
    ASSERT_EQ(mAnim.mPlays.size(), 2u);
    EXPECT_EQ(mAnim.mPlays[1].muiCue, kAnimBase + 1);
    EXPECT_EQ(mAnim.mPlays[1].mucTransition, SSE::kBlendType);
    EXPECT_FLOAT_EQ(mAnim.mPlays[1].mfTransitionTime, SSE::kBlendTime);
    EXPECT_TRUE(IsOn(object));
}

TEST_F(SimpleScriptedEventsTest, ZoneEnteredDuringAnEventChainsIntoItsEnd)
{
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 0}, {0, 0, kZoneName, 0}});
    Send(object, SSE::kMsgNext, nullptr);
    // Event 0 is still playing, so the entry is only remembered as STATUS_WAITING. The cue is
    // handed over when that animation ends.
    EnterZone(object);
    EXPECT_EQ(As<SSE>(object)->GetStatus(), SSE::STATUS_WAITING);
    EXPECT_EQ(mAnim.mPlays.size(), 1u);
    EXPECT_EQ(End(object).muiNextCue, kAnimBase + 1);
    EXPECT_EQ(As<SSE>(object)->GetCurrentEvent(), 1);
}

// Start at 2 where 2 continues 1: pose at the end of event 1, then play 2
// on the next flush.
TEST_F(SimpleScriptedEventsTest, StartAtContinuingEventPosesAtThePredecessorsEnd)
{
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 0}, {2, 0, 0xFFFFFFFFu, 0}, {1, 1, 0xFFFFFFFFu, 0}});
    // The fake now reports 0xB001 as the playing animation, with a length of 3.5. The time set
    // below must be that length, which puts the pose at the very end.
    mAnim.muiPlayingAnim = 0xB001;
    mAnim.mDurations[0xB001] = 3.5f;
    StartAt(object, 2);
    ASSERT_EQ(mAnim.mPlays.size(), 1u);
    EXPECT_EQ(mAnim.mPlays[0].muiCue, kAnimBase + 1);
    EXPECT_EQ(mAnim.mSetTimes, (std::vector<float>{3.5f}));
    // The object counts as being at event 1 while it poses, so the flush moves on to event 2. The
    // listeners hear nothing of the pose, because event 1 is not really played.
    EXPECT_EQ(As<SSE>(object)->GetCurrentEvent(), 1);
    EXPECT_TRUE(mHeard.empty());
    Flush();
    ASSERT_EQ(mAnim.mPlays.size(), 2u);
    EXPECT_EQ(mAnim.mPlays[1].muiCue, kAnimBase + 2);
    EXPECT_EQ(mAnim.mPlays[1].muiFlags, AnimCueParams::kLoop);
    EXPECT_EQ(As<SSE>(object)->GetCurrentEvent(), 2);
    EXPECT_EQ(mHeard, (std::vector<Heard>{{0, SSE::kMsgListenerStart, 2}}));
}

TEST_F(SimpleScriptedEventsTest, StartAtOtherCases)
{
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 0}, {0, 0, kZoneName, 0}, {2, 0, 0xFFFFFFFFu, 0}});
    StartAt(object, 3); // past the count
    EXPECT_TRUE(mAnim.mPlays.empty());
    StartAt(object, 1); // zone event: watch its zone, started by the notice
    EXPECT_EQ(As<SSE>(object)->GetWatchedZone(), mpZone->GetHandle());
    // The current event is set to the one before the target, so that the zone notice goes on to
    // event 1.
    EXPECT_EQ(As<SSE>(object)->GetCurrentEvent(), 0);
    EXPECT_TRUE(mAnim.mPlays.empty());
    EnterZone(object);
    ASSERT_EQ(mAnim.mPlays.size(), 1u);
    EXPECT_EQ(mAnim.mPlays[0].muiCue, kAnimBase + 1);
    // Event 1 has not ended, yet event 2 plays immediately: it neither waits for a zone nor
    // continues its predecessor, so no pose comes first.
    StartAt(object, 2); // plain start at once
    ASSERT_EQ(mAnim.mPlays.size(), 2u);
    EXPECT_EQ(mAnim.mPlays[1].muiCue, kAnimBase + 2);
}

// A respawn mid-sequence drops the focus camera and puts the object at the
// origin.
TEST_F(SimpleScriptedEventsTest, RespawnResetMidSequence)
{
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 1}, {0, 0, kZoneName, 0}});
    GOGameObj* camera = Recorder("camera", 0x2D01);
    // The camera is asked for permission and answers through the data pointer. Writing 1 allows
    // the registration that this test expects.
    Logic(camera)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kMayRegister)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    };
    Send(object, SSE::kMsgNext, nullptr);
    // The first word equals the size of the block in bytes, five words of four making 20. The word
    // at index 3 is the name of the camera and the one at index 4 its slot, which is also passed
    // on as the priority.
    uint32_t params[5] = {20, 0x7A6, 1, 0x2D01, 4};
    GLParamBlock block;
    block.SetParamBlock(reinterpret_cast<const BaseArgs*>(params));
    AnimEvent_MsgData event{kAnimBase, SSE::kEventFocusCamera, 0, &block, 0.0f};
    Send(object, SSE::kMsgAnimEvent, &event);
    EXPECT_EQ(As<SSE>(object)->GetFocusCamera(), kNoGameObjHandle); // re-posted first
    Flush();
    EXPECT_EQ(As<SSE>(object)->GetFocusCamera(), camera->GetHandle());
    EXPECT_EQ(As<SSE>(object)->GetFocusCameraSlot(), 4u);
    ASSERT_EQ(mCameraRequests.size(), 1u);
    EXPECT_EQ(mCameraRequests[0].first, CameraMsg::kRegister);
    EXPECT_EQ(mCameraRequests[0].second.muiPriority, 4u);
    EXPECT_EQ(mCameraRequests[0].second.muiLayer, SSE::kFocusCameraLayer);
    EXPECT_EQ(mCameraRequests[0].second.mhCamera, camera->GetHandle());

    // Moves the object off the origin, otherwise the position check at the end would prove
    // nothing.
    BUVector3 away(5.0f, 6.0f, 7.0f);
    GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &away);
    uint8_t keepHero = 0;
    Send(object, SSE::kMsgRespawnReset, &keepHero);
    Flush();
    // One registration and one removal. The removal names the camera by handle and leaves slot and
    // layer open, so it does not depend on where the camera was registered.
    ASSERT_EQ(mCameraRequests.size(), 2u);
    EXPECT_EQ(mCameraRequests[1].first, CameraMsg::kUnregister);
    EXPECT_EQ(mCameraRequests[1].second.muiPriority, SSE::kNoCameraSlot);
    EXPECT_EQ(mCameraRequests[1].second.muiLayer, SSE::kAnyCameraLayer);
    EXPECT_EQ(mCameraRequests[1].second.mhCamera, camera->GetHandle());
    const SSE* sse = As<SSE>(object);
    EXPECT_EQ(sse->GetFocusCamera(), kNoGameObjHandle);
    EXPECT_EQ(sse->GetFocusCameraSlot(), SSE::kNoCameraSlot);
    EXPECT_EQ(sse->GetCurrentEvent(), SSE::kNoEvent);
    EXPECT_EQ(sse->GetStatus(), SSE::STATUS_IDLE);
    // Event 0 had already set the object watching the zone of event 1, and the reset must drop
    // that too.
    EXPECT_EQ(sse->GetWatchedZone(), kNoGameObjHandle);
    EXPECT_FALSE(IsOn(object));
    // Starts at 1 so that a GetPos that wrote nothing could not pass for the origin.
    BUVector3 position(1.0f, 1.0f, 1.0f);
    GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, nullptr, &position);
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    EXPECT_FLOAT_EQ(position.z, 0.0f);
}

// The release events unregister through the camera manager and forget the
// focus camera only when they name it (by camera or by slot).
TEST_F(SimpleScriptedEventsTest, ReleaseEventsClearOnlyTheirOwnCamera)
{
    // word3 is a camera name for the release by camera and a slot number for the release by slot.
    // slot and byCamera describe the request expected at the camera manager; clears says whether
    // the object forgets its own focus camera.
    struct Case {
        uint32_t event;
        uint32_t word3;
        bool clears;
        uint32_t slot;
        bool byCamera;
    };
    // The focus camera is 0x2D01 in slot 4, so rows one and three match it and the others do not.
    // A request goes to the camera manager in all four cases.
    const Case cases[] = {
        {SSE::kEventReleaseCamera, 0x2D01, true, SSE::kNoCameraSlot, true},
        {SSE::kEventReleaseCamera, 0x2D02, false, SSE::kNoCameraSlot, true},
        {SSE::kEventReleaseSlot, 4, true, 4, false},
        {SSE::kEventReleaseSlot, 5, false, 5, false},
    };
    GOGameObj* camera = Recorder("camera", 0x2D01);
    // The second camera has to exist so that its name resolves to a real handle that differs from
    // the focus camera.
    GOGameObj* other = Recorder("other", 0x2D02);
    for (GOGameObj* c : {camera, other})
        Logic(c)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 0}});
    for (const Case& c : cases) {
        uint32_t focus[5] = {20, 0x7A6, 1, 0x2D01, 4};
        GLParamBlock focusBlock;
        focusBlock.SetParamBlock(reinterpret_cast<const BaseArgs*>(focus));
        AnimEvent_MsgData focusEvent{kAnimBase, SSE::kEventFocusCamera, 0, &focusBlock, 0.0f};
        // Sends the message that kMsgAnimEvent would post, so the camera is set immediately and
        // can be checked before the Flush.
        Send(object, SSE::kMsgPostAnimEvent, &focusEvent);
        ASSERT_EQ(As<SSE>(object)->GetFocusCamera(), camera->GetHandle());
        Flush();
        // Drops the registration, so that the single request counted below is the release.
        mCameraRequests.clear();

        // Four words here, so the size is 16. There is no slot word after word3.
        uint32_t release[4] = {16, 0x7A6, 1, c.word3};
        GLParamBlock block;
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(release));
        AnimEvent_MsgData event{kAnimBase, c.event, 0, &block, 0.0f};
        Send(object, SSE::kMsgPostAnimEvent, &event);
        Flush();
        ASSERT_EQ(mCameraRequests.size(), 1u) << c.word3;
        EXPECT_EQ(mCameraRequests[0].first, CameraMsg::kUnregister);
        EXPECT_EQ(mCameraRequests[0].second.muiPriority, c.slot);
        // A release by camera carries the handle found for the name, while a release by slot
        // carries no camera at all.
        EXPECT_EQ(mCameraRequests[0].second.mhCamera,
                  c.byCamera ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, c.word3) : kNoGameObjHandle);
        EXPECT_EQ(As<SSE>(object)->GetFocusCamera() == kNoGameObjHandle, c.clears) << c.word3;
        // Leave no registration behind for the next case.
        Send(object, SSE::kMsgRespawnReset, nullptr);
        Flush();
        mCameraRequests.clear();
    }
}

// Data with more than 20 events or 5 listeners keeps the first ones.
TEST_F(SimpleScriptedEventsTest, CountsFromDataAreCapped)
{
    // Every event but the first follows its predecessor, so a single request can run through the
    // whole list. The first needs mode 1 to accept that request.
    std::vector<EventData> events(SSE::kMaxEvents + 3, EventData{2, 0, 0xFFFFFFFFu, 0});
    events[0].mode = 1;
    GOGameObj* object = Make(events, SSE::kMaxListeners + 2);
    const SSE* sse = As<SSE>(object);
    EXPECT_EQ(sse->GetEventCount(), SSE::kMaxEvents);
    EXPECT_EQ(sse->GetListenerCount(), SSE::kMaxListeners);
    Send(object, SSE::kMsgNext, nullptr);
    // With 20 events, the first 19 ends each chain the next event and the last one turns the
    // object off. An event past the cap would still be running here.
    for (uint32_t i = 0; i < SSE::kMaxEvents; ++i)
        End(object);
    EXPECT_FALSE(IsOn(object));
    // After a normal end the index stays on the last event, 19, instead of going back to kNoEvent
    // as it does on a respawn reset.
    EXPECT_EQ(sse->GetCurrentEvent(), static_cast<int32_t>(SSE::kMaxEvents) - 1);
    // A start and an end for each event and listener: 2 * 20 * 5 = 200. Keeping any surplus
    // listener would raise the count.
    EXPECT_EQ(mHeard.size(), 2u * SSE::kMaxEvents * SSE::kMaxListeners);
}

TEST_F(SimpleScriptedEventsTest, DebugColourAndUnknownAnimationEvents)
{
    GOGameObj* object = Make({{1, 0, 0xFFFFFFFFu, 0}});
    float colour[4] = {};
    Send(object, SSE::kMsgDebugColour, colour);
    // Comparing the bits demands the exact float, so even a rounding difference in the last place
    // would fail.
    EXPECT_EQ(FloatBits(colour[0]), FloatBits(0.85490197f));
    EXPECT_EQ(FloatBits(colour[1]), 0x3F32B2B3u);
    EXPECT_EQ(FloatBits(colour[2]), 0x3DA0A0A1u);
    EXPECT_EQ(colour[3], 1.0f);
    // A focus camera event is posted again before it is handled. This id is not known to the
    // object, so no such post may appear, and the event can come without a parameter block.
    AnimEvent_MsgData event{kAnimBase, 0x1234, 0, nullptr, 0.0f};
    Send(object, SSE::kMsgAnimEvent, &event);
    EXPECT_EQ(Count("Post trigger " + Hex(SSE::kMsgPostAnimEvent)), 0u);
}

} // namespace

} // namespace SimpleScriptedEventsTest_cpp
