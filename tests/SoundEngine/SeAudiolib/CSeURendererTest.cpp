// The upper renderer over the real lower engine and the host DSP: bank
// sounds of constant level play into the mix, and each audio frame's level
// shows what the renderer decided (fades, kicks, pauses, stops). The
// queries and the notification queue are read directly.
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankLoadFixture.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeSound.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace CSeURendererTest_cpp {

namespace {

constexpr uint32_t kBank = 810;
constexpr SeUniqueID kQuiet = 0x100;
constexpr SeUniqueID kLoud = 0x101;
constexpr SeUniqueID kLooped = 0x102;
constexpr int16_t kQuietLevel = 1000;
constexpr int16_t kLoudLevel = 3000;
// Audio frames of each sound's media.
constexpr uint32_t kMediaFrames = 60;
constexpr SeGameObjectID kObjA = 5;
constexpr SeGameObjectID kObjB = 36;
constexpr SeGameObjectID kObjC = 2;
// A centred mono sound reaches each side at -3 dB.
constexpr float kCentre = 0.70710677f;
// 100 ms are 20.5 audio frames.
constexpr SeTimeMs kFadeMs = 100;
constexpr uint32_t kFadeFrames = 21;
// Audio frames the lower engine may take to apply a new gain or a stop.
constexpr uint32_t kSettleFrames = 8;

class CSeURendererTest : public SeBankLoadTest {
protected:
    void SetUp() override
    {
        host::Dsp().Reset();
        SeBankLoadTest::SetUp();
        if (HasFatalFailure())
            return;
        for (SeGameObjectID id : {kObjA, kObjB, kObjC})
            ASSERT_EQ(SE::SoundEngine::RegisterGameObj(id), SE_Success);
        Frame();
        const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects = {
            {kHircSound, SeBankBuilder::Sound(kQuiet, 1)},
            {kHircSound, SeBankBuilder::Sound(kLoud, 2)},
            {kHircSound, SeBankBuilder::Sound(kLooped, 1)},
        };
        const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media = {{1, Media(kQuietLevel)},
                                                                              {2, Media(kLoudLevel)}};
        ASSERT_EQ(Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
        SePropValue forever{};
        forever.iValue = 0;
        ASSERT_EQ(Sound(kLooped)->m_props.SetSeProp(SePropID_Loop, forever), SE_Success);
        SeCallTrace::Clear();
    }

    void TearDown() override
    {
        // Whatever still plays stops before its media go.
        constexpr uint32_t kStopFrames = 4;
        for (SeUniqueID id : {kQuiet, kLoud, kLooped})
            CSeURenderer::Stop(Sound(id), nullptr, TransParams{0, SeCurveInterpolation_Linear}, 0);
        Frames(kStopFrames);
        EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
        SeBankLoadTest::TearDown();
        CSeURenderer::m_GlobalLimiter.m_u16LimiterMax = CSeURenderer::kDefaultMaxVoices;
        host::Dsp().Reset();
    }

    static std::vector<uint8_t> Media(int16_t level)
    {
        return SeMonoPCM16Media(std::vector<int16_t>(kMediaFrames * SE_LE_FRAMES, level), SE_CORE_SAMPLERATE);
    }

    static CSeSound* Sound(SeUniqueID id)
    {
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id);
        EXPECT_NE(node, nullptr);
        if (node)
            node->Release();
        return static_cast<CSeSound*>(node);
    }

    static CSeRegisteredObj* Obj(SeGameObjectID id)
    {
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(id);
        EXPECT_NE(obj, nullptr);
        if (obj)
            obj->Release();
        return obj;
    }

    static SERESULT Play(SeUniqueID id, SeGameObjectID obj, SePlayingID pid, SeTimeMs fadeMs = 0)
    {
        TransParams trans{fadeMs, SeCurveInterpolation_Linear};
        SePBIParams params{};
        params.pInstigator = Sound(id);
        params.pGameObj = Obj(obj);
        params.pTransitionParameters = &trans;
        params.userParams.PlayingID = pid;
        params.bIsFirst = true;
        return Sound(id)->Play(params);
    }

    static CSePBI* Instance(SePlayingID pid)
    {
        for (CSePBI* pbi = CSeURenderer::m_listCtxs.First(); pbi; pbi = pbi->pNextItem) {
            if (pbi->m_UserParams.PlayingID == pid)
                return pbi;
        }
        return nullptr;
    }

    // One audio frame, mixed; the mean level of its left side.
    float Frame()
    {
        SeBankLoadTest::Frame();
        nn::snd::SendParameterToDsp();
        const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
        float sum = 0.0f;
        for (size_t i = 0; i < stereo.size(); i += 2)
            sum += static_cast<float>(std::abs(stereo[i]));
        return stereo.empty() ? 0.0f : sum / static_cast<float>(stereo.size() / 2);
    }

    std::vector<float> Frames(uint32_t count)
    {
        std::vector<float> levels;
        for (uint32_t i = 0; i < count; ++i)
            levels.push_back(Frame());
        return levels;
    }

    static constexpr float Level(int16_t source) { return static_cast<float>(source) * kCentre; }
    static bool Near(float level, float expected) { return std::fabs(level - expected) <= 2.0f; }
};

// The first audible sound: a one-shot with a 100 ms fade-in rises from
// near silence to its level (the lower engine applies gains on its own
// rhythm, so the steps lag the fade), holds it, and ends with its media.
TEST_F(CSeURendererTest, OneShotFadesInThenEndsWithItsMedia)
{
    ASSERT_EQ(Play(kQuiet, kObjA, 1, kFadeMs), SE_Success);
    const std::vector<float> levels = Frames(kMediaFrames + 3);
    EXPECT_LT(levels[0], Level(kQuietLevel) * 0.1f);
    for (uint32_t f = 1; f < kFadeFrames + kSettleFrames; ++f)
        EXPECT_GE(levels[f], levels[f - 1]) << f;
    EXPECT_LT(levels[kFadeFrames / 2], Level(kQuietLevel) * 0.75f);
    for (uint32_t f = kFadeFrames + kSettleFrames; f < kMediaFrames - 1; ++f)
        EXPECT_TRUE(Near(levels[f], Level(kQuietLevel))) << f << ": " << levels[f];
    EXPECT_EQ(levels.back(), 0.0f);
    EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
}

// Global maximum 1 with a priority-50 sound playing: a new 50 loses the
// tie and is refused (kill-voice behaviour); a 51 kicks it and the mix
// switches to the new sound.
TEST_F(CSeURendererTest, OverTheGlobalLimitOnlyAHigherPriorityKicks)
{
    struct Case {
        const char* name;
        float priority;
        SERESULT result;
        int16_t levelAfter;
    };
    const Case cases[] = {
        {"equal priority refused", 50.0f, SE_PartialSuccess, kQuietLevel},
        {"higher priority kicks", 51.0f, SE_Success, kLoudLevel},
    };
    CSeURenderer::m_GlobalLimiter.m_u16LimiterMax = 1;
    for (SeUniqueID id : {kQuiet, kLoud})
        Sound(id)->m_eBelowThresholdBehavior = SeBelowThresholdBehavior_KillVoice;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SePropValue priority{};
        priority.fValue = c.priority;
        ASSERT_EQ(Sound(kLoud)->m_props.SetSeProp(SePropID_Priority, priority), SE_Success);
        ASSERT_EQ(Play(kQuiet, kObjA, 1), SE_Success);
        const std::vector<float> before = Frames(4);
        EXPECT_TRUE(Near(before.back(), Level(kQuietLevel)));
        SeCallTrace::Clear();
        EXPECT_EQ(Play(kLoud, kObjA, 2), c.result);
        ASSERT_FALSE(SeCallTrace::Lines().empty());
        EXPECT_NE(SeCallTrace::Lines()[1].find("kick priority=" + std::to_string(int(c.priority)) +
                                                  " obj=-1 node=0 newest=1 virtual=1 from=1"),
                  std::string::npos)
            << SeCallTrace::Lines()[1];
        const std::vector<float> after = Frames(4);
        EXPECT_TRUE(Near(after.back(), Level(c.levelAfter))) << after.back();
        EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 1u);
        EXPECT_EQ(CSeURenderer::m_listCtxs.First()->m_UserParams.PlayingID, c.result == SE_Success ? 2u : 1u);
        // The survivor is stopped: nothing plays between the cases.
        CSeURenderer::Stop(CSeURenderer::m_listCtxs.First()->m_pSound, nullptr, TransParams{0, 4}, 0);
        Frames(2);
        ASSERT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    }
}

// A stop with a fade ends even a voice that loops for ever, whatever its
// below-threshold behaviour: at the fade's end the voice is stopped too.
TEST_F(CSeURendererTest, FadedStopEndsALoopingVoice)
{
    for (SeBelowThresholdBehavior behaviour :
         {SeBelowThresholdBehavior_ContinueToPlay, SeBelowThresholdBehavior_SetAsVirtualVoice,
          SeBelowThresholdBehavior_KillVoice}) {
        SCOPED_TRACE(behaviour);
        Sound(kLooped)->m_eBelowThresholdBehavior = behaviour;
        ASSERT_EQ(Play(kLooped, kObjA, 1), SE_Success);
        Frames(3);
        CSeURenderer::Stop(Sound(kLooped), nullptr, TransParams{kFadeMs, SeCurveInterpolation_Linear}, 0);
        Frames(kFadeFrames + kSettleFrames);
        EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    }
}

// A stop names the sound's instances of one object, or all of them.
TEST_F(CSeURendererTest, StopReachesTheObjectsInstancesOrAll)
{
    ASSERT_EQ(Play(kQuiet, kObjA, 1), SE_Success);
    ASSERT_EQ(Play(kQuiet, kObjB, 2), SE_Success);
    ASSERT_EQ(Play(kLoud, kObjA, 3), SE_Success);
    Frames(2);
    const TransParams now{0, SeCurveInterpolation_Linear};
    CSeURenderer::Stop(Sound(kQuiet), Obj(kObjA), now, 0);
    EXPECT_TRUE(Instance(1)->m_bWasStopped);
    EXPECT_FALSE(Instance(2)->m_bWasStopped);
    EXPECT_FALSE(Instance(3)->m_bWasStopped);
    CSeURenderer::Stop(Sound(kQuiet), nullptr, now, 0);
    EXPECT_TRUE(Instance(2)->m_bWasStopped);
    EXPECT_FALSE(Instance(3)->m_bWasStopped);
    Frames(2);
    EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 1u);
}

// An external source is resolved from the play's array by its cookie: no
// array, or no entry of that cookie, fails the play and gives the count back.
TEST_F(CSeURendererTest, ExternalSourceWithoutItsCookieFailsThePlay)
{
    constexpr uint32_t kExternalPlugin = (8u << 16) | 2u;
    constexpr uint32_t kCookie = 7;
    SeMediaInformation media{};
    media.uFileID = kCookie;
    media.Type = SrcTypeMemory;
    CSeSource source;
    source.SetSource(kExternalPlugin, media);
    char name[] = "line.wav";
    const SeExternalSourceInfo other{kCookie + 1, 2, name, nullptr, 0, 0};
    SeExternalSourceArray* externals = SeExternalSourceArray::Create(1, &other);
    ASSERT_NE(externals, nullptr);
    CSeSound* sound = Sound(kQuiet);
    for (SeExternalSourceArray* array : {static_cast<SeExternalSourceArray*>(nullptr), externals}) {
        SePBIParams params{};
        params.pInstigator = sound;
        params.pGameObj = Obj(kObjA);
        params.userParams.PlayingID = 1;
        params.userParams.CustomParam.pExternalSrcs = array;
        EXPECT_EQ(CSeURenderer::Play(sound, &source, params), SE_Fail);
        EXPECT_EQ(sound->GetActivityChunk(), nullptr) << "the play count is given back";
        EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    }
    externals->Release();
}

// The largest radius per game object, one entry each, by bucket (id mod 31)
// and, within one, newest first.
TEST_F(CSeURendererTest, MaxRadiusKeepsTheLargestPerObject)
{
    struct Play_ {
        SeGameObjectID obj;
        float radius;
    };
    const Play_ plays[] = {{kObjA, 10.0f}, {kObjA, 20.0f}, {kObjB, 5.0f}, {kObjC, 7.0f}};
    SePlayingID pid = 1;
    for (const Play_& p : plays) {
        ASSERT_EQ(Play(kQuiet, p.obj, pid), SE_Success);
        Instance(pid++)->m_fMaxDistance = p.radius;
    }
    SeGameObjDstArray radii;
    ASSERT_EQ(CSeURenderer::GetMaxRadius(radii), SE_Success);
    ASSERT_EQ(radii.Length(), 3u);
    // Objects 5 and 36 share bucket 5; 36 came last.
    const GameObjDst expected[] = {{kObjC, 7.0f}, {kObjB, 5.0f}, {kObjA, 20.0f}};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(radii[i].m_gameObjID, expected[i].m_gameObjID) << i;
        EXPECT_EQ(radii[i].m_dst, expected[i].m_dst) << i;
    }
    radii.Term();
}

// Distance from the listeners that hear a position: none hears it, it is
// attached to one, or the nearest one's distance over its scaling.
TEST_F(CSeURendererTest, MinDistanceFromTheListenersThatHear)
{
    SeSoundPosition position{};
    position.Position = {3.0f, 4.0f, 0.0f};
    SeSoundPositionRef ref{};
    ref.m_aPos = &position;
    ref.m_uNumPos = 1;
    ref.m_uListenerMask = 0;
    EXPECT_EQ(CSeURenderer::GetMinDistance(ref), 1e10f);
    ref.m_uListenerMask = 1;
    ref.m_iListenerIdx = 0;
    EXPECT_EQ(CSeURenderer::GetMinDistance(ref), 0.0f);
    ref.m_iListenerIdx = -1;
    const SeVector listener = CSeListener::m_listeners[0].Listener.Pos.Position;
    const float dx = 3.0f - listener.X;
    const float dy = 4.0f - listener.Y;
    const float dz = 0.0f - listener.Z;
    EXPECT_FLOAT_EQ(CSeURenderer::GetMinDistance(ref),
                    std::sqrt(dx * dx + dy * dy + dz * dz) / CSeListener::m_listeners[0].fScalingFactor);
}

// Seventy to-destroy notifications in one frame: six beyond the
// preallocated entries; all are processed, every instance ends, and the
// preallocated entries are free again.
TEST_F(CSeURendererTest, NotificationsBeyondThePreallocatedEntriesAreAllProcessed)
{
    constexpr uint32_t kInstances = 70;
    for (SePlayingID pid = 1; pid <= kInstances; ++pid)
        ASSERT_EQ(Play(kQuiet, kObjA, pid), SE_Success);
    std::vector<CSePBI*> pbis;
    for (CSePBI* pbi = CSeURenderer::m_listCtxs.First(); pbi; pbi = pbi->pNextItem)
        pbis.push_back(pbi);
    ASSERT_EQ(pbis.size(), kInstances);
    const uint32_t queued = CSeURenderer::m_CtxNotifQueue.Length();
    for (CSePBI* pbi : pbis)
        CSeURenderer::EnqueueContextNotif(pbi, CtxStateToDestroy, CtxDestroyReasonFinished, 0.0f);
    EXPECT_EQ(CSeURenderer::m_CtxNotifQueue.Length(), queued + kInstances);
    EXPECT_EQ(CSeURenderer::m_CtxNotifQueue.NumFree(), 0u);
    CSeURenderer::PerformContextNotif();
    EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
    EXPECT_TRUE(CSeURenderer::m_CtxNotifQueue.IsEmpty());
    EXPECT_EQ(CSeURenderer::m_CtxNotifQueue.NumFree(), CSeURenderer::kMinNumContextNotifs);
    EXPECT_EQ(Sound(kQuiet)->GetActivityChunk(), nullptr);
}

} // namespace

} // namespace CSeURendererTest_cpp
