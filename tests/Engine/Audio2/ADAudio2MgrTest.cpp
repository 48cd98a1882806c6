// The audio manager over the recording sound engine: the request queue, the
// handle tables, objects and their handles, callbacks coming back from the
// sound engine's audio thread as messages 153 and 124, positions, doppler,
// the per-frame budget of full updates and obstruction smoothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ADTestAudioEvents.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioMarker_MsgData.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioObjectByBone.h"
#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLFakeEngine.h"
#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "host/dsp.h"
#include "host/host.h"
#include "host_runtime.h"
#include "nn/snd.h"
#include "support/audio/SoundEngineRecorder.h"

namespace ADAudio2MgrTest_cpp {

namespace {

namespace SE = SoundEngineRecorder;

constexpr float kFrame = 1.0f / 30.0f;
constexpr uint32_t kFootstep = 0xF0075E90;
constexpr uint32_t kAmbience = 0xA3B1E17C;
constexpr uint32_t kRefused = 0xDEAD0001;
constexpr uint32_t kDoppler = 0xD0991E12;
constexpr uint32_t kWind = 0x57A7E001;
constexpr uint32_t kPositioned = 0x10;

// Messages 153 and 124 as the game objects' logic gets them, with the
// audio frame they arrived in.
class AudioMessageRecorder : public LogicRecorder {
public:
    struct Ended {
        unsigned frame;
        GLLogicInstance* to;
        ADSoundEnded_MsgData data;
    };
    struct Marker {
        GLLogicInstance* to;
        ADAudioMarker_MsgData data;
    };

    int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL) override
    {
        if (id == ADSoundEnded_MsgData::kMsgSoundEnded)
            mEnded.push_back({SE::GetAudioFrame(), instance, *static_cast<const ADSoundEnded_MsgData*>(payload)});
        if (id == ADAudioMarker_MsgData::kMsgAudioMarker)
            mMarkers.push_back({instance, *static_cast<const ADAudioMarker_MsgData*>(payload)});
        return LogicRecorder::SendMessage(instance, id, payload, fromGL);
    }

    std::vector<Ended> mEnded;
    std::vector<Marker> mMarkers;
};

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

class ADAudio2MgrTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        GOLogicStandIn::SetHooks(&mRecorder);
        mLogicMgr = std::make_unique<GLFakeLogicMgr>();
        gpLogicMgrPtr = mLogicMgr.get();
        SE::Reset();
        APIAudio2Parameters::StaticInit();
        ADAudio2Mgr::smpEngine = &mEngine;
        mAudio = std::make_unique<ADAudio2Mgr>();
        gpAudio2MgrPtr = mAudio.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    void TearDown() override
    {
        mAudio->Terminate();
        mAudio.reset();
        gpAudio2MgrPtr = nullptr;
        ADAudio2Mgr::smpEngine = nullptr;
        // The sounds' holds on their events' data are carried out while
        // the events live.
        if (gpResourceMgrPtr != nullptr)
            CarryOutRequests();
        mEvents.Clear();
        SE::Reset();
        gpLogicMgrPtr = nullptr;
        mLogicMgr.reset();
        GOGameObjTestFixture::TearDown();
    }

    // One frame: the audio update, then the posted messages' flush points.
    void Frame(float dt = kFrame)
    {
        mAudio->Update(dt);
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    GOGameObj* Logical()
    {
        GOGameObj* object = Listed();
        AddLogic(object);
        return object;
    }

    // The trace lines that contain the text.
    static std::vector<std::string> Lines(const std::vector<std::string>& trace, const std::string& text)
    {
        std::vector<std::string> found;
        for (const std::string& line : trace) {
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

    // The engine the audio layer asks for its quit flag.
    GEEngineMgrBC mEngine;
    AudioMessageRecorder mRecorder;
    std::unique_ptr<GLFakeLogicMgr> mLogicMgr;
    ADTestAudioEvents mEvents;
    std::unique_ptr<ADAudio2Mgr> mAudio;
    GLAPIAudio2 mFamily;
    APIAudio2* mpAPI = nullptr;
};

// The scripted scene: the hero's footsteps at a bone, an ambience with a
// parameter ramp, stopped with a half-second fade, a paused and resumed
// footstep, a refused post and the listener rebound to another object.
// Every call the sound engine gets, with its audio frame, and the frame of
// every message 153 were checked by hand against the requests.
TEST_F(ADAudio2MgrTest, GoldenTraceOfAScriptedScene)
{
    UseResources();
    BUMatrix foot;
    foot.SetIdentity();
    foot.SetRow(3, BUVector3(0.0f, -1.0f, 0.5f));
    GO3dObj* hero = Boned({foot});
    GLLogicInstance* heroLogic = AddLogic(hero);
    Place(hero, 0.0f, 0.0f, 10.0f);
    GOGameObj* camera = Listed();
    Place(camera, 0.0f, 0.0f, -5.0f);
    GOGameObj* other = Listed();
    Place(other, 0.0f, 0.0f, 20.0f);
    ASSERT_TRUE(mAudio->Init());
    SE::TakeTrace();
    mAudio->SetDopplerRTPCId(kDoppler);
    const ResourceHandle footstep = mEvents.Add(kFootstep, kPositioned, 50.0f);
    const ResourceHandle ambience = mEvents.Add(kAmbience);
    const ResourceHandle refused = mEvents.Add(kRefused);
    SE::ScriptEnd(kFootstep, 3);
    SE::RefuseEvent(kRefused);
    SE::SetFrameMilliseconds(100.0f);
    const GameObjHandle heroHandle = hero->GetHandle();

    // Frame 1: the listener at the camera, a footstep and the ambience.
    mpAPI->SetListener(0, camera->GetHandle(), nullptr);
    const AudioHandle step1 = mpAPI->TriggerEvent(heroHandle, nullptr, 0, footstep, 0, nullptr, 0);
    const AudioHandle wind = mpAPI->TriggerEvent(heroHandle, nullptr, 255, ambience, 0, nullptr, 0);
    mpAPI->SetRTPCValue(heroHandle, nullptr, 255, kWind, 0.75f, 0.5f, AD_CURVE_LINEAR);
    Frame();
    // Frame 2: the hero walks; a refused post.
    Place(hero, 1.0f, 0.0f, 10.0f);
    hero->Update2SoundPos(false);
    const AudioHandle bad = mpAPI->TriggerEvent(heroHandle, nullptr, 255, refused, 0, nullptr, 0);
    Frame();
    // Frame 3: a second footstep, paused at once.
    const AudioHandle step2 = mpAPI->TriggerEvent(heroHandle, nullptr, 0, footstep, 0, nullptr, 0);
    Frame();
    mpAPI->PauseHandle(true, step2, 0.0f, AD_CURVE_LINEAR);
    Frame();
    // Frame 5: the ambience fades out over half a second; the listener goes
    // to the other object.
    mpAPI->StopHandle(static_cast<ADAPIStopHandleType>(1), wind, 0.5f, AD_CURVE_LINEAR);
    mpAPI->SetListener(0, other->GetHandle(), nullptr);
    Frame();
    Frame();
    mpAPI->PauseHandle(false, step2, 0.0f, AD_CURVE_LINEAR);
    for (int i = 0; i < 8; ++i)
        Frame();
    ASSERT_NE(bad, kInvalidAudioHandle);

    // The hero's objects: the foot (positioned, slot 1: the value 1 is
    // never issued) and the whole hero (slot 0, serial 2).
    const std::vector<std::string> expected = {
        "f0 RegisterGameObj obj=0x10001",
        "f0 SetActiveListeners obj=0x10001 mask=0x1",
        "f0 SetPosition obj=0x10001 pos=(0.00 -1.00 10.50) ori=(0.00 0.00 1.00) listeners=0xFFFFFFFF",
        "f0 PostEvent ev=0xF0075E90 obj=0x10001 flags=0x10009 -> 1",
        "f0 RegisterGameObj obj=0x2",
        "f0 PostEvent ev=0xA3B1E17C obj=0x2 flags=0x10009 -> 2",
        "f0 SetRTPCValue id=0x57A7E001 value=0.75 obj=0x10001 ramp=500 curve=4",
        "f0 SetRTPCValue id=0x57A7E001 value=0.75 obj=0x2 ramp=500 curve=4",
        "f0 SetListenerPosition 0 pos=(0.00 0.00 -5.00) front=(0.00 0.00 1.00) top=(1.00 0.00 0.00)",
        // Nothing lies between (no occlusion map): the foot may be updated
        // without occlusion until its next full update. The listener's jump
        // to the camera is a speed of 150 u/s away from it.
        "f0 SetRTPCValue id=0xD0991E12 value=-2409.36 obj=0x10001 ramp=33 curve=4",
        "f0 RenderAudio",
        "f1 PostEvent ev=0xDEAD0001 obj=0x2 flags=0x10009 -> 0",
        // The walk: its velocity as doppler (30 u/s across, seen from the
        // listener), then the new position.
        "f1 SetRTPCValue id=0xD0991E12 value=-23.35 obj=0x10001 ramp=33 curve=4",
        "f1 SetPosition obj=0x10001 pos=(1.00 -1.00 10.50) ori=(0.00 0.00 1.00) listeners=0xFFFFFFFF",
        "f1 RenderAudio",
        "f2 PostEvent ev=0xF0075E90 obj=0x10001 flags=0x10009 -> 3",
        "f2 RenderAudio",
        "f2 ~End playing=1",
        "f3 ExecuteActionOnEvent ev=0xF0075E90 action=1 obj=0x10001 fade=0 curve=9 playing=3",
        "f3 RenderAudio",
        "f4 ExecuteActionOnEvent ev=0xA3B1E17C action=0 obj=0x2 fade=500 curve=4 playing=2",
        "f4 SetListenerPosition 0 pos=(0.00 0.00 20.00) front=(0.00 0.00 1.00) top=(1.00 0.00 0.00)",
        // The listener's jump toward the foot: a doppler factor below 0,
        // held at the limit.
        "f4 SetRTPCValue id=0xD0991E12 value=-4800.00 obj=0x10001 ramp=33 curve=4",
        "f4 RenderAudio",
        "f5 RenderAudio",
        "f6 ExecuteActionOnEvent ev=0xF0075E90 action=2 obj=0x10001 fade=0 curve=9 playing=3",
        "f6 RenderAudio",
        // Three frames of play around the pause; five of fade.
        "f7 RenderAudio",
        "f7 ~End playing=3",
        "f8 RenderAudio",
        "f8 ~End playing=2",
        "f9 RenderAudio",
        "f10 RenderAudio",
        "f11 RenderAudio",
        "f12 RenderAudio",
        "f13 RenderAudio",
    };
    EXPECT_EQ(SE::TakeTrace(), expected);

    // Each end reaches the hero in the update after its audio frame; the
    // refused post in the update that ran it.
    struct End {
        unsigned frame;
        uint32_t event;
        AudioHandle audio;
    };
    const End ends[] = {{1, kRefused, bad}, {3, kFootstep, step1}, {8, kFootstep, step2}, {9, kAmbience, wind}};
    ASSERT_EQ(mRecorder.mEnded.size(), std::size(ends));
    for (size_t i = 0; i < std::size(ends); ++i) {
        EXPECT_EQ(mRecorder.mEnded[i].frame, ends[i].frame) << i;
        EXPECT_EQ(mRecorder.mEnded[i].data.muiEventId, ends[i].event) << i;
        EXPECT_EQ(mRecorder.mEnded[i].data.mhAudio, ends[i].audio) << i;
        EXPECT_EQ(mRecorder.mEnded[i].data.mhObject, heroHandle) << i;
        EXPECT_EQ(mRecorder.mEnded[i].to, heroLogic) << i;
    }
    EXPECT_EQ(mAudio->GetHandleTable().GetFreeCount(), ADHandleTable<ADAudioHandle>::kSlots);
}

TEST(ADHandleTableTest, HandlesResolveOnlyWithTheirSerialAndWrapToOne)
{
    auto table = std::make_unique<ADHandleTable<int>>(true);
    int item = 0;
    // The value 1 is never issued; slot 0 comes back with serial 2.
    const uint32_t first = table->Allocate(&item);
    EXPECT_EQ(first, 0x10001u);
    EXPECT_EQ(table->Allocate(&item), 0x2u);
    table->Release(first + 1);
    EXPECT_EQ(table->Resolve(first), &item) << "a wrong serial frees nothing";
    EXPECT_EQ(table->Resolve(0x20010001u), nullptr) << "past the table";
    table->Release(first);
    EXPECT_EQ(table->Resolve(first), nullptr);

    // With every slot taken the table answers 0, which never resolves.
    auto full = std::make_unique<ADHandleTable<int>>(false);
    for (uint32_t i = 0; i < ADHandleTable<int>::kSlots; ++i)
        ASSERT_NE(full->Allocate(&item), 0u);
    EXPECT_EQ(full->Allocate(&item), 0u);
    EXPECT_EQ(full->Resolve(0), nullptr);

    // A slot used 65,535 times goes back to serial 1.
    auto reused = std::make_unique<ADHandleTable<int>>(false);
    uint32_t handle = 0;
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        handle = reused->Allocate(&item);
        ASSERT_EQ(handle >> 16, 0u);
        reused->Release(handle);
    }
    EXPECT_EQ(handle & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(reused->GetSerial(0), 1u);
    EXPECT_EQ(reused->Allocate(&item), 0x1u);
}

// Stops, breaks, pauses and resumes on a handle, an object or everything,
// live or stale: what reaches the sound engine.
TEST_F(ADAudio2MgrTest, ActionsOnHandlesAndObjectsReachTheSoundEngineOnlyWhenTheyResolve)
{
    const ResourceHandle event = mEvents.Add(0xE1);
    ADAudioObject* object = new ADAudioObject(false);
    object->AddPendingRequest();
    const AudioObjectHandle objectHandle = object->GetHandle();
    const AudioHandle live = mAudio->GetNewAudioHandle(object, event, 1.0f, kNoGameObjHandle, nullptr);
    mAudio->PostSndEvent(live, objectHandle, 0xE1, 0, 0);
    const AudioHandle stale = live + 1;
    const AudioObjectHandle staleObject = objectHandle + 1;
    const std::string obj = Hex(objectHandle);
    struct Case {
        uint32_t action;
        AudioObjectHandle object;
        AudioHandle handle;
        float fade;
        ADAPICurveInterpolation curve;
        const char* expected;
    };
    const std::string onHandle = "ExecuteActionOnEvent ev=0x000000E1 action=";
    const Case cases[] = {
        {0, kAudio2AllTargets, live, 0.0f, AD_CURVE_CONSTANT, "action=0 obj=OBJ fade=0 curve=9 playing=1"},
        {1, kAudio2AllTargets, live, 0.5f, AD_CURVE_LINEAR, "action=1 obj=OBJ fade=500 curve=4 playing=1"},
        {2, kAudio2AllTargets, live, 0.5f, AD_CURVE_LINEAR, "action=2 obj=OBJ fade=500 curve=4 playing=1"},
        {3, kAudio2AllTargets, live, 0.5f, static_cast<ADAPICurveInterpolation>(12),
         "action=3 obj=OBJ fade=500 curve=9 playing=1"},
        {0, objectHandle, stale, 0.0f, AD_CURVE_CONSTANT, ""},
        {0, objectHandle, kInvalidAudioHandle, 0.0f, AD_CURVE_CONSTANT, "StopAll obj=OBJ"},
        {0, objectHandle, kInvalidAudioHandle, 0.5f, AD_CURVE_LINEAR, "action=0 obj=OBJ fade=500 curve=4 playing=1"},
        {1, objectHandle, kInvalidAudioHandle, 0.0f, AD_CURVE_CONSTANT, "action=1 obj=OBJ fade=0 curve=9 playing=1"},
        {0, staleObject, kInvalidAudioHandle, 0.0f, AD_CURVE_CONSTANT, ""},
        {0, kAudio2AllTargets, kInvalidAudioHandle, 0.0f, AD_CURVE_CONSTANT, "StopAll obj=0xFFFFFFFF"},
        {1, kAudio2AllTargets, kInvalidAudioHandle, 0.5f, AD_CURVE_LINEAR, ""},
        {2, kAudio2AllTargets, kInvalidAudioHandle, 0.0f, AD_CURVE_CONSTANT, ""},
    };
    for (const Case& c : cases) {
        SE::TakeTrace();
        mAudio->HandleAPIActionOnEvent(c.action, c.object, c.handle, c.fade, c.curve);
        const std::vector<std::string> trace = SE::TakeTrace();
        std::string want = c.expected;
        if (want.empty()) {
            EXPECT_TRUE(trace.empty()) << c.action << " " << Hex(c.object) << " " << Hex(c.handle);
            continue;
        }
        if (const size_t at = want.find("OBJ"); at != std::string::npos)
            want.replace(at, 3, obj);
        ASSERT_EQ(trace.size(), 1u) << want;
        EXPECT_NE(trace[0].find(want), std::string::npos) << trace[0] << " / " << want;
    }
}

// A refused post and a post the request asks to skip both end at once with
// message 153; a stop-all asked while posts are pending waits for the last.
TEST_F(ADAudio2MgrTest, RefusedAndSkippedPostsEndAtOnceAndADeferredStopWaitsForTheLastPost)
{
    GOGameObj* owner = Logical();
    const ResourceHandle refused = mEvents.Add(0xE2);
    const ResourceHandle plays = mEvents.Add(0xE3);
    const ResourceHandle silent = mEvents.Add(0xE4, GLAPIAudio2::kEventFlagWithoutSamples);
    SE::RefuseEvent(0xE2);
    const AudioHandle a = mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, refused, 0, nullptr, 0);
    const AudioHandle b = mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, silent, 0, nullptr, 0);
    Frame();
    ASSERT_EQ(mRecorder.mEnded.size(), 2u);
    EXPECT_EQ(mRecorder.mEnded[0].data.mhAudio, a);
    EXPECT_EQ(mRecorder.mEnded[0].data.muiEventId, 0xE2u);
    EXPECT_EQ(mRecorder.mEnded[1].data.mhAudio, b);
    EXPECT_EQ(mRecorder.mEnded[0].frame, 0u) << "in the update that ran the request";
    const std::vector<std::string> trace = SE::TakeTrace();
    EXPECT_EQ(Lines(trace, "PostEvent").size(), 1u) << "the skipped post never reaches the sound engine";

    // Two posts queued, then the object's sounds stopped before they ran.
    mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, plays, 0, nullptr, 0);
    mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, plays, 0, nullptr, 0);
    ADAudioObject* object = owner->soundEmittersHead->mpObject;
    object->StopAll();
    EXPECT_EQ(object->GetPendingCount(), 2);
    Frame();
    const std::vector<std::string> later = SE::TakeTrace();
    ASSERT_EQ(later.size(), 6u);
    EXPECT_NE(later[0].find("PostEvent ev=0x000000E3"), std::string::npos);
    EXPECT_NE(later[1].find("PostEvent ev=0x000000E3"), std::string::npos);
    EXPECT_EQ(later[2], "f1 StopAll obj=" + Hex(object->GetHandle()));
    EXPECT_EQ(later[3], "f1 RenderAudio");
    EXPECT_EQ(later[4], "f1 ~End playing=1");
    EXPECT_EQ(later[5], "f1 ~End playing=2");
    Frame();
    EXPECT_EQ(mRecorder.mEnded.size(), 4u);
}

// The label of a marker is known by its name without a bracketed suffix;
// message 124 goes to the sound's owner only when its request asked.
TEST_F(ADAudio2MgrTest, MarkersAreKnownByTheirNameAndReportedWhenAsked)
{
    GOGameObj* owner = Logical();
    const ResourceHandle event = mEvents.Add(0xE5);
    struct Case {
        const char* label;
        const char* name;
        uint32_t postFlags;
    };
    const Case cases[] = {
        {"VO_12[3]", "VO_12", ADAudioHandle::kPostMarkerMessages},
        {"x", "x", ADAudioHandle::kPostMarkerMessages},
        {"abc]", "", ADAudioHandle::kPostMarkerMessages},
        {"a[b]c[d]", "a[b]c", ADAudioHandle::kPostMarkerMessages},
        {"VO_12[3]", "VO_12", 0},
    };
    uint32_t frames = 1;
    for (const Case& c : cases) {
        SE::ScriptMarker(0xE5, frames++, c.label);
    }
    for (const Case& c : cases)
        mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, event, 0, nullptr, c.postFlags);
    for (int i = 0; i < 7; ++i)
        Frame();
    std::vector<uint32_t> hashes;
    for (const AudioMessageRecorder::Marker& marker : mRecorder.mMarkers) {
        hashes.push_back(marker.data.muiLabelHash);
        EXPECT_EQ(marker.data.muiAnimation, 0xFFFFFFFFu) << "no extra header";
        EXPECT_EQ(marker.data.mhObject, owner->GetHandle());
        EXPECT_EQ(marker.data.mhEvent, event);
    }
    // Every sound passes every marker; the last sound asked for none.
    std::vector<uint32_t> expected;
    for (size_t sound = 0; sound + 1 < std::size(cases); ++sound) {
        for (const Case& c : cases)
            expected.push_back(BUCRCGenerate(c.name));
    }
    std::sort(hashes.begin(), hashes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hashes, expected);
}

// Doppler: the speed along the line to the listener, in this engine's
// cents, limited to 4800 either way.
TEST_F(ADAudio2MgrTest, DopplerFollowsTheSpeedTowardTheListener)
{
    GOGameObj* listener = Listed();
    Place(listener, 0.0f, 0.0f, 0.0f);
    mAudio->SetDopplerRTPCId(kDoppler);
    mAudio->SetListener(0, listener->GetHandle());
    Frame();
    struct Case {
        float speedAway;
        const char* cents;
    };
    const Case cases[] = {
        {0.0f, "value=0.00"},       {165.0f, "value=-2763.1"},   {-165.0f, "value=1616.3"},
        {400.0f, "value=-4800.00"}, {-2000.0f, "value=4800.00"},
    };
    for (const Case& c : cases) {
        ADAudioObject* object = new ADAudioObject(true);
        object->Register();
        // Far enough out that no move crosses the listener.
        object->SetPlacement(BUVector3(0.0f, 0.0f, 5000.0f), BUVector3(0.0f, 0.0f, 1.0f), true);
        object->SetPlacement(BUVector3(0.0f, 0.0f, 5000.0f + c.speedAway), BUVector3(0.0f, 0.0f, 1.0f), false);
        SE::TakeTrace();
        object->UpdatePosAndOcclusion(1.0f);
        const std::vector<std::string> rtpc = Lines(SE::TakeTrace(), "SetRTPCValue");
        ASSERT_EQ(rtpc.size(), 1u) << c.cents;
        EXPECT_NE(rtpc[0].find(c.cents), std::string::npos) << rtpc[0];
        EXPECT_NE(rtpc[0].find("ramp=33 curve=4"), std::string::npos) << rtpc[0];
        object->Kill();
    }
}

// Forty moving positioned objects: twenty-five full updates a frame, the
// nearest to their listener (relative to their range) first.
TEST_F(ADAudio2MgrTest, AFrameGivesTwentyFiveFullUpdatesNearestFirst)
{
    GOGameObj* listener = Listed();
    mAudio->SetListener(0, listener->GetHandle());
    Frame();
    std::vector<ADAudioObject*> objects;
    for (int i = 0; i < 40; ++i) {
        ADAudioObject* object = new ADAudioObject(true);
        object->Register();
        object->SetPlacement(BUVector3(0.0f, 0.0f, 100.0f - float(i)), BUVector3(0.0f, 0.0f, 1.0f), true);
        objects.push_back(object);
    }
    SE::TakeTrace();
    mAudio->Update3DObjects(0.2f);
    const std::vector<std::string> sent = Lines(SE::TakeTrace(), "SetPosition");
    ASSERT_EQ(sent.size(), ADAudio2Mgr::kFullUpdatesPerFrame);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_NE(sent[i].find("obj=" + Hex(objects[39 - i]->GetHandle()) + " "), std::string::npos) << sent[i];
    // Nothing moved since: the others get theirs, and no object twice.
    mAudio->Update3DObjects(0.2f);
    EXPECT_EQ(Lines(SE::TakeTrace(), "SetPosition").size(), objects.size() - ADAudio2Mgr::kFullUpdatesPerFrame);
    mAudio->Update3DObjects(0.2f);
    EXPECT_TRUE(Lines(SE::TakeTrace(), "SetPosition").empty());
}

TEST_F(ADAudio2MgrTest, ObstructionMovesTowardItsTargetAtTwoASecond)
{
    ADAudioObject* object = new ADAudioObject(true);
    object->SetOcclusionTargets(1.0f, 0.25f);
    std::vector<float> seen;
    for (int i = 0; i < 7; ++i) {
        object->UpdateObstruction(0.1f);
        seen.push_back(object->GetObstruction());
    }
    const std::vector<float> expected = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-5f) << i;
    EXPECT_NEAR(object->GetOcclusion(), 0.25f, 1e-6f);
    EXPECT_EQ(Lines(SE::TakeTrace(), "SetObjectObstructionAndOcclusion").size(), 5u) << "nothing once there";
}

TEST_F(ADAudio2MgrTest, AListenerFollowsItsObjectAndResetsWhenItGoes)
{
    // An object of its own, deleted by the test.
    GOGameObj* target = new GOGameObj(0, GAMEOBJ_BASE);
    target->flags |= GOGameObj::kFlagsFullyActive;
    target->GetHandle();
    Place(target, 1.0f, 2.0f, 3.0f);
    mAudio->SetListener(2, target->GetHandle());
    EXPECT_FALSE(mAudio->GetListener(0).IsBound());
    mAudio->SetListener(0, target->GetHandle());
    const uint16_t bindings = mAudio->GetListener(0).muiBindingCount;
    Frame();
    EXPECT_EQ(mAudio->GetListener(0).mPosition, BUVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Lines(SE::TakeTrace(), "SetListenerPosition").size(), 1u);
    // A move below the threshold is not a move.
    Place(target, 1.00005f, 2.0f, 3.0f);
    Frame();
    EXPECT_TRUE(Lines(SE::TakeTrace(), "SetListenerPosition").empty());
    Place(target, 2.0f, 2.0f, 3.0f);
    Frame();
    EXPECT_NEAR(mAudio->GetListener(0).mVelocity.x, 30.0f, 0.01f);
    delete target;
    Frame();
    const AD2Listener& listener = mAudio->GetListener(0);
    EXPECT_FALSE(listener.IsBound());
    EXPECT_EQ(listener.mPosition, BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(listener.mFront, BUVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(listener.mTop, BUVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(listener.muiBindingCount, bindings + 1);
}

// An object outlives its last sound by 2 s (1 s for an object made per
// request), longer while the radius query reports it.
TEST_F(ADAudio2MgrTest, AnIdleObjectDiesTwoSecondsAfterItsLastSound)
{
    GOGameObj* owner = Logical();
    const ResourceHandle event = mEvents.Add(0xE6, 0, 40.0f);
    SE::ScriptEnd(0xE6, 1);
    SE::SetEventRadius(0xE6, 40.0f);
    struct Case {
        uint32_t postFlags;
        int framesAlive;
    };
    for (const Case c : {Case{0, 60}, Case{0x01000000, 30}}) {
        mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, event, 0, nullptr, c.postFlags);
        Frame();
        ADAudioObject* object = owner->soundEmittersHead->mpObject;
        const AudioObjectHandle handle = object->GetHandle();
        // The radius query, while the sound plays, keeps the object and
        // gives it its distance.
        mAudio->GetRadiusThread().Query();
        Frame();
        EXPECT_NE(mAudio->ResolveObject(handle), nullptr);
        EXPECT_NEAR(mAudio->GetMaxDistance(handle), 40.0f * ADAudio2Mgr::kRadiusToDistance, 1e-3f);
        mAudio->GetRadiusThread().Query();
        int frames = 0;
        while (mAudio->ResolveObject(handle) != nullptr && frames < 200) {
            Frame();
            ++frames;
        }
        EXPECT_NEAR(frames, c.framesAlive, 2) << c.postFlags;
        EXPECT_EQ(owner->soundEmitterCount, 0u);
    }
}

// A new stream count stops the streaming sounds and returns once their end
// is reported; the others play on.
TEST_F(ADAudio2MgrTest, ANewStreamCountReturnsOnceTheStoppedStreamsHaveEnded)
{
    UseResources();
    mEvents.AddSample(0x5E, true);
    const ResourceHandle streamed = mEvents.Add(0xE7, 0, 10.0f, 0, {0x5E});
    const ResourceHandle inMemory = mEvents.Add(0xE8);
    ASSERT_TRUE(mAudio->Init());
    GOGameObj* owner = Logical();
    const AudioHandle stream = mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, streamed, 0, nullptr, 0);
    const AudioHandle other = mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, inMemory, 0, nullptr, 0);
    Frame();
    SE::TakeTrace();
    mAudio->SetMaxConcurrentStreams(2);
    EXPECT_EQ(mAudio->GetMaxConcurrentStreams(), 2u);
    ASSERT_NE(mAudio->ResolveHandle(stream), nullptr);
    EXPECT_TRUE(mAudio->ResolveHandle(stream)->HasEnded());
    EXPECT_FALSE(mAudio->ResolveHandle(other)->HasEnded());
    const std::vector<std::string> trace = SE::TakeTrace();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_NE(trace[0].find("ExecuteActionOnEvent ev=0x000000E7 action=0"), std::string::npos) << trace[0];
    EXPECT_EQ(trace[2], "f1 ~End playing=1");
    Frame();
    ASSERT_EQ(mRecorder.mEnded.size(), 1u);
    EXPECT_EQ(mRecorder.mEnded[0].data.mhAudio, stream);
}

// While a new stream count waits for the stopped streams' end under the
// frames pace, the audio thread mixes the frames it waits for; the sound
// engine's threads take the streaming-device lock meanwhile (to open and
// read a stream), so the wait must not hold it. The stand-in audio thread
// takes the lock in every frame it mixes, giving up after a deadline so a
// lock held across the wait shows as a refusal, not as a hang.
TEST_F(ADAudio2MgrTest, ANewStreamCountWaitsForTheMixWithoutHoldingTheStreamingDevice)
{
    constexpr auto kLockDeadline = std::chrono::milliseconds(500);
    UseResources();
    mEvents.AddSample(0x5E, true);
    const ResourceHandle streamed = mEvents.Add(0xE7, 0, 10.0f, 0, {0x5E});
    ASSERT_TRUE(mAudio->Init());
    GOGameObj* owner = Logical();
    const AudioHandle stream = mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, streamed, 0, nullptr, 0);
    Frame();
    const std::string pace = host::Config().audioPace;
    host::Config().audioPace = "frames";
    host::Dsp().Reset();
    host::FollowGameFrames(true);
    std::atomic<bool> stop{false};
    std::atomic<unsigned> mixed{0};
    std::atomic<unsigned> refused{0};
    std::thread audio([&] {
        for (;;) {
            nn::snd::WaitForDspSync();
            if (stop.load())
                return;
            const auto deadline = std::chrono::steady_clock::now() + kLockDeadline;
            bool taken = false;
            while (!(taken = mAudio->TryEnterStreamingDeviceCritical()) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            if (taken)
                mAudio->LeaveStreamingDeviceCritical();
            else
                refused.fetch_add(1);
            mixed.fetch_add(1);
            nn::snd::SendParameterToDsp();
        }
    });
    mAudio->SetMaxConcurrentStreams(2);
    stop.store(true);
    host::Dsp().Release(1);
    audio.join();
    host::FollowGameFrames(false);
    host::Dsp().Reset();
    host::Config().audioPace = pace;
    EXPECT_GT(mixed.load(), 0u) << "the wait released frames to the audio thread";
    EXPECT_EQ(refused.load(), 0u) << "the streaming-device lock was held while the frame was mixed";
    ASSERT_NE(mAudio->ResolveHandle(stream), nullptr);
    EXPECT_TRUE(mAudio->ResolveHandle(stream)->HasEnded());
}

// Once the program ends, a sound that ends is dropped without message 153,
// and its object, idle, dies in that same update's idle pass although its
// idle time has barely started; while the program runs the same sound
// sends its end and the object waits.
TEST_F(ADAudio2MgrTest, WhenTheProgramEndsSoundsEndSilentlyAndIdleObjectsDieAtOnce)
{
    const ResourceHandle event = mEvents.Add(0xE9);
    SE::ScriptEnd(0xE9, 1);
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quitting" : "running");
        mRecorder.mEnded.clear();
        GOGameObj* owner = Logical();
        const AudioHandle sound = mpAPI->TriggerEvent(owner->GetHandle(), nullptr, 1, event, 0, nullptr, 0);
        ASSERT_NE(owner->soundEmittersHead, nullptr);
        ADAudioObject* object = owner->soundEmittersHead->mpObject;
        const AudioObjectHandle objectHandle = object->GetHandle();
        // Posted, then ended by the sound engine's render of the same update.
        Frame();
        ASSERT_TRUE(mAudio->ResolveHandle(sound) != nullptr && mAudio->ResolveHandle(sound)->HasEnded());
        if (quit)
            mEngine.Quit();
        SE::TakeTrace();
        Frame();
        EXPECT_EQ(mAudio->ResolveHandle(sound), nullptr) << "the ended sound is deleted either way";
        ASSERT_EQ(mAudio->ResolveObject(objectHandle), object);
        EXPECT_GT(object->GetIdleTime(), 1.0f);
        EXPECT_EQ(object->IsKilled(), quit);
        EXPECT_EQ(owner->soundEmitterCount, quit ? 0u : 1u) << "a killed object leaves its owner";
        EXPECT_EQ(mRecorder.mEnded.size(), quit ? 0u : 1u);
        Frame();
        EXPECT_EQ(mAudio->ResolveObject(objectHandle) == nullptr, quit);
        EXPECT_EQ(Lines(SE::TakeTrace(), "UnregisterGameObj obj=" + Hex(objectHandle)).size(), quit ? 1u : 0u);
        EXPECT_EQ(mRecorder.mEnded.size(), quit ? 0u : 1u);
    }
}

// The end of the program as the main loop runs it: every sound killed,
// then the ending update until no object is left. Playing sounds, a post
// still queued, an idle object with time to live and one the radius query
// keeps alive all drain in a few passes, silently, and leave both tables
// empty.
TEST_F(ADAudio2MgrTest, TheEndingUpdateDrainsEveryObjectOnceSoundsAreKilled)
{
    ASSERT_TRUE(mAudio->Init());
    const ResourceHandle endless = mEvents.Add(0xEA);
    const ResourceHandle brief = mEvents.Add(0xEB);
    SE::ScriptEnd(0xEB, 1);
    GOGameObj* playing = Logical();
    GOGameObj* queued = Logical();
    GOGameObj* idle = Logical();
    mpAPI->TriggerEvent(playing->GetHandle(), nullptr, 1, endless, 0, nullptr, 0);
    mpAPI->TriggerEvent(playing->GetHandle(), nullptr, 255, endless, 0, nullptr, 0);
    mpAPI->TriggerEvent(idle->GetHandle(), nullptr, 1, brief, 0, nullptr, 0);
    ADAudioObject* keptAlive = new ADAudioObject(true);
    keptAlive->Register();
    keptAlive->SetPlacement(BUVector3(0.0f, 0.0f, 4.0f), BUVector3(0.0f, 0.0f, 1.0f), true);
    Frame();
    Frame();
    keptAlive->SetMaxDistanceFromRadius(10.0f);
    // Posted by game code after the last frame: its request never runs.
    const AudioHandle late = mpAPI->TriggerEvent(queued->GetHandle(), nullptr, 1, endless, 0, nullptr, 0);
    ASSERT_NE(late, kInvalidAudioHandle);
    ASSERT_EQ(SE::GetPlayingCount(), 2u);
    ASSERT_NE(idle->soundEmittersHead, nullptr);
    EXPECT_FALSE(idle->soundEmittersHead->mpObject->HasHandles());
    EXPECT_GT(idle->soundEmittersHead->mpObject->GetIdleTime(), 1.0f);
    ASSERT_EQ(mRecorder.mEnded.size(), 1u) << "the brief sound ended while the program ran";
    mRecorder.mEnded.clear();

    mEngine.Quit();
    mAudio->KillAllSounds();
    EXPECT_EQ(mAudio->ResolveHandle(late), nullptr) << "a sound never posted is cancelled";
    ASSERT_TRUE(mAudio->HaveSounds());
    constexpr int kPassLimit = 100;
    int passes = 0;
    while (mAudio->HaveSounds() && passes < kPassLimit) {
        mAudio->UpdateEndingProcess();
        ++passes;
    }
    ASSERT_FALSE(mAudio->HaveSounds());
    // Ended sounds and idle objects go in the first pass, killed objects in
    // the next; the kept-alive object loses its mark first.
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(SE::GetPlayingCount(), 0u);
    EXPECT_TRUE(mRecorder.mEnded.empty()) << "no end message while the program ends";
    EXPECT_EQ(mAudio->GetObjectTable().GetFreeCount(), ADHandleTable<ADAudioObject>::kSlots);
    EXPECT_EQ(mAudio->GetHandleTable().GetFreeCount(), ADHandleTable<ADAudioHandle>::kSlots);
    // Four objects were registered (the queued post never ran): all leave
    // the sound engine.
    const std::vector<std::string> trace = SE::TakeTrace();
    EXPECT_EQ(Lines(trace, " RegisterGameObj").size(), 4u);
    EXPECT_EQ(Lines(trace, " UnregisterGameObj").size(), 4u);
    for (GOGameObj* owner : {playing, queued, idle})
        EXPECT_EQ(owner->soundEmitterCount, 0u);
}

// A listener on an object with a physics body hears with the body's
// velocity, whether or not the object moved this frame; changes below the
// threshold are noise.
TEST_F(ADAudio2MgrTest, AListenerOnAPhysicsBodyTakesTheBodysVelocity)
{
    GOGameObj* target = Listed();
    auto* body = new PSRigidBodyGO;
    target->SetPhysic(body);
    Place(target, 0.0f, 0.0f, 0.0f);
    mAudio->SetListener(0, target->GetHandle());
    Frame();
    struct Case {
        const char* what;
        float moveX;
        BUVector3 bodyVelocity;
        BUVector3 expected;
        bool counted;
    };
    const Case cases[] = {
        {"a move of 1 in a frame is not 30 u/s", 1.0f, BUVector3(3.0f, 0.0f, -4.0f), BUVector3(3.0f, 0.0f, -4.0f),
         true},
        {"standing still keeps the body's velocity", 0.0f, BUVector3(3.0f, 0.0f, -4.0f), BUVector3(3.0f, 0.0f, -4.0f),
         false},
        {"a change below the threshold", 0.0f, BUVector3(3.00005f, 0.0f, -4.0f), BUVector3(3.0f, 0.0f, -4.0f), false},
        {"a new velocity while still", 0.0f, BUVector3(0.0f, 2.0f, 0.0f), BUVector3(0.0f, 2.0f, 0.0f), true},
        {"a body at rest on a moving object", 1.0f, BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f), true},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        x += c.moveX;
        Place(target, x, 0.0f, 0.0f);
        body->mLinearVelocity = c.bodyVelocity;
        const uint16_t before = mAudio->GetListener(0).muiVelocityCount;
        Frame();
        const AD2Listener& listener = mAudio->GetListener(0);
        EXPECT_EQ(listener.mVelocity, c.expected) << c.what;
        EXPECT_EQ(listener.muiVelocityCount != before, c.counted) << c.what;
        EXPECT_EQ(listener.mPosition, BUVector3(x, 0.0f, 0.0f)) << c.what;
    }
}

} // namespace

} // namespace ADAudio2MgrTest_cpp
