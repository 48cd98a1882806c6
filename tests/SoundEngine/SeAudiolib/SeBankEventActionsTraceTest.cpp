// A bank's event plays a sound on a game object; the bank's pause, resume
// and stop events then act on what plays and on what still waits. The calls
// the nodes receive, the waiting actions and the instances, frame by frame,
// are compared with the golden trace.
#include <cstdint>
#include <string>
#include <vector>

#include "SeBankBuilder.h"
#include "SeBankLoadFixture.h"
#include "SeBusBodyWriter.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SeTestBytes.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace SeBankEventActionsTraceTest_cpp {

namespace {

constexpr uint32_t kBank = 700;
constexpr SeUniqueID kBus = 0x10;
constexpr SeUniqueID kSound = 0x300;
constexpr uint32_t kSource = 0x500;
constexpr SeGameObjectID kObj = 5;
constexpr SeUniqueID kPlayEvent = 40;
constexpr SeUniqueID kPauseEvent = 41;
constexpr SeUniqueID kResumeEvent = 42;
constexpr SeUniqueID kStopEvent = 43;
constexpr uint8_t kHircBus = 8;
// Audio frames the sound's media lasts.
constexpr uint32_t kInstanceFrames = 8;
constexpr uint8_t kSineCurve = 1;
constexpr uint8_t kLinearCurve = 4;

using Prop = SeBankBuilder::Prop;

void RecordEndOfEvent(SeCallbackType type, SeCallbackInfo* info)
{
    const auto* event = static_cast<const SeEventCallbackInfo*>(info);
    SeCallTrace::Record("callback type=%u event=%u pid=%u obj=%u", type, event->eventID, event->playingID,
                           event->gameObjID);
}

class SeBankEventActionsTraceTest : public SeBankLoadTest {
protected:
    // The bus, the sound, a play, one 20 ms later and one 100 ms later, a pause
    // (waiting resumes too) with 50 ms sine fades, a master resume with
    // 30 ms, a stop; one event for each.
    std::vector<uint8_t> Bank() const
    {
        const auto active = [](uint32_t id, uint16_t type, SeTimeMs ms, uint8_t curve, uint8_t flag) {
            SeTestBytes specific;
            specific.U8(curve);
            if (type >> 8 != SeBankBuilder::kStopFamily)
                specific.U8(flag);
            specific.U32(0);
            return SeBankBuilder::ActionRecord(id, type, kSound, {Prop{SePropID_TransitionTime, uint32_t(ms)}}, {},
                                               specific.Take());
        };
        constexpr int16_t kLevel = 1000;
        const std::vector<int16_t> samples(kInstanceFrames * SE_LE_FRAMES, kLevel);
        return SeBankBuilder(kBank)
            .Media({{kSource, SeMonoPCM16Media(samples, SE_CORE_SAMPLERATE)}})
            .Hirc({{kHircBus, SeBusBody(kBus).Bytes()},
                   {kHircSound, SeBankBuilder::Sound(kSound, kSource)},
                   {kHircAction, SeBankBuilder::PlayAction(1, kSound)},
                   {kHircAction, SeBankBuilder::PlayAction(2, kSound, {Prop{SePropID_DelayTime, 20}})},
                   {kHircAction, active(3, 0x0203, 50, kSineCurve, 1)},
                   {kHircAction, active(4, 0x0303, 30, kSineCurve, 1)},
                   {kHircAction, active(5, 0x0103, 0, kLinearCurve, 0)},
                   {kHircAction, SeBankBuilder::PlayAction(6, kSound, {Prop{SePropID_DelayTime, 100}})},
                   {kHircEvent, SeBankBuilder::Event(kPlayEvent, {1, 2, 6})},
                   {kHircEvent, SeBankBuilder::Event(kPauseEvent, {3})},
                   {kHircEvent, SeBankBuilder::Event(kResumeEvent, {4})},
                   {kHircEvent, SeBankBuilder::Event(kStopEvent, {5})}})
            .Build();
    }

    void SetUp() override
    {
        host::Dsp().Reset();
        SeBankLoadTest::SetUp();
    }

    void TearDown() override
    {
        SeBankLoadTest::TearDown();
        host::Dsp().Reset();
    }

    // One audio frame, its voices mixed by the DSP.
    void Frame()
    {
        SeBankLoadTest::Frame();
        nn::snd::SendParameterToDsp();
    }

    // What waits, what is paused and what plays now.
    static void Check()
    {
        SeCallTrace::Record("check pending=%u paused=%u instances=%u", g_pAudioMgr->NumPending(),
                               g_pAudioMgr->NumPaused(), CSeURenderer::m_listCtxs.Length());
    }

    void Post(SeUniqueID event)
    {
        EXPECT_NE(SE::SoundEngine::PostEvent(event, kObj), 0u) << event;
        Frame();
        Check();
    }
};

TEST_F(SeBankEventActionsTraceTest, PauseResumeAndStopOfAPlayingBankEventFollowTheGoldenTrace)
{
    ASSERT_EQ(Load(Bank()), SE_Success);
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    Frame();
    SeCallTrace::Clear();

    const SePlayingID playing = SE::SoundEngine::PostEvent(kPlayEvent, kObj, SE_EndOfEvent, &RecordEndOfEvent, nullptr);
    ASSERT_NE(playing, 0u);
    Frame();
    Check();
    Post(kPauseEvent);
    // Paused, the waiting play stays past its launch frame.
    for (int i = 0; i < 5; ++i)
        Frame();
    Check();
    Post(kResumeEvent);
    for (int i = 0; i < 4; ++i)
        Frame();
    Check();
    Post(kStopEvent);
    for (uint32_t i = 0; i < kInstanceFrames; ++i)
        Frame();
    Check();

    const std::string play = "node=0x300 play type=0 instigator=768 obj=5 ms=0 curve=4 pid=1 custom=0 externals=0 "
                             "hist=0 state=0 offset=";
    const std::vector<std::string> golden = {
        // The first play at once; the 20 ms play (4 frames + 14 samples,
        // due at 5) and the 100 ms one (20 frames + 72, due at 21) wait.
        "@1 " + play + "0 cont=0 seq=0 first=1",
        "@2 check pending=2 paused=0 instances=1",
        // The pause reaches the renderer with its fade, and both waiting plays.
        "@2 node=768 pause obj=5 pid=0 ms=50 curve=1",
        "@3 check pending=0 paused=2 instances=1",
        "@8 check pending=0 paused=2 instances=1",
        // The resume sends the waiting plays on, six frames later than due;
        // the pause's fade never ended, so the first instance played its
        // eight frames through.
        "@8 node=768 resume obj=5 pid=0 ms=30 curve=1 master-resume",
        "@9 check pending=2 paused=0 instances=1",
        "@9 pbi node=0x300 pid=1 end",
        "@11 " + play + "14 cont=0 seq=0 first=1",
        "@13 check pending=1 paused=0 instances=1",
        // The stop reaches the renderer, removes the play still waiting and
        // stops the voice: the last instance ends, and the event with it.
        "@13 node=768 stop obj=5 pid=0 ms=0 curve=4",
        "@13 pbi node=0x300 pid=1 end",
        "@13 callback type=1 event=40 pid=1 obj=5",
        "@14 check pending=0 paused=0 instances=0",
        "@22 check pending=0 paused=0 instances=0",
    };
    EXPECT_EQ(Trace(), golden);
}

} // namespace

} // namespace SeBankEventActionsTraceTest_cpp
