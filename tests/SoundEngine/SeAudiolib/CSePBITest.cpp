#include "SoundEngine/SeAudiolib/CSePBI.h"

#include <cstdint>
#include <string>
#include <vector>

#include "SeEngineFixture.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeSound.h"
#include "SoundEngine/SeAudiolib/CSeTransition.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SeMutedMapItem.h"

namespace CSePBITest_cpp {

namespace {

constexpr float kSilence = CSePBI::kSilenceDB;
// A fade of 100 ms lasts 25 audio frames.
constexpr SeTimeMs kFadeMs = 100;
constexpr uint32_t kFadeFrames = 25;
// The duration the lower engine reports with a play.
constexpr float kDurationMs = 1000.0f;

const char* StateName(LEState state)
{
    static const char* const kNames[] = {"Play", "PlayPause", "Stop", "Pause", "Resume", "StopLooping", "Seek"};
    return kNames[state];
}

class CSePBITest : public SeEngineTest {
protected:
    void TearDown() override
    {
        mMaker.Clear();
        SeEngineTest::TearDown();
    }

    // An instance asked to play; reported, the lower engine took its play
    // command and reported the voice playing.
    SeTestPBI* Playing(bool reported)
    {
        SeTestPBI* pbi = mMaker.Make();
        TransParams none{0, SeCurveInterpolation_Linear};
        pbi->_Play(none, false, false);
        if (reported) {
            CSeLEngineCmds::DequeuePBI(pbi);
            pbi->Play(kDurationMs);
        }
        return pbi;
    }

    // The fades run to their end.
    static void EndFades()
    {
        g_pTransitionManager->ProcessTransitionsList(g_pAudioMgr->GetBufferTick() + kFadeFrames + 1);
    }

    // The lower-engine commands queued for the instance and its state.
    static std::string Snapshot(const CSePBI* pbi)
    {
        constexpr uint32_t kMax = 8;
        LEState states[kMax];
        const uint32_t count = CSeLEngineCmds::QueuedStates(pbi, states, kMax);
        std::string text = "cmds=";
        for (uint32_t i = 0; i < count; ++i)
            text += std::string(i ? "," : "") + StateName(states[i]);
        const char* fade = pbi->m_PBTrans.pvPSTrans ? "stop" : pbi->m_PBTrans.pvPRTrans ? "pause" : "-";
        return text + " state=" + std::to_string(pbi->m_State) + " stopped=" + std::to_string(pbi->m_bWasStopped) +
               " prestopped=" + std::to_string(pbi->m_bWasPreStopped) + " paused=" + std::to_string(pbi->m_bWasPaused) +
               " kicked=" + std::to_string(pbi->m_bWasKicked) + " fade=" + fade;
    }

    SeTestPBIs mMaker;
};

// Stop, pause and kick, before and after the lower engine reported the
// voice playing, with and without a fade: what is queued for the lower
// engine and what the instance holds right after, and once a fade ended.
TEST_F(CSePBITest, StopPauseAndKickByVoiceStateAndFade)
{
    enum Op { Stop, Pause, Kick };
    struct Case {
        const char* name;
        Op op;
        bool reported;
        SeTimeMs ms;
        const char* after;
        const char* ended;
    };
    const Case cases[] = {
        // Not started yet: the queued play is taken back and the instance
        // destroyed as a play that failed.
        {"stop before play", Stop, false, 0, "cmds= state=0 stopped=1 prestopped=1 paused=0 kicked=0 fade=-", nullptr},
        // A fade ends in a stop of the voice: the queued play is taken back.
        {"stop before play, fade", Stop, false, kFadeMs,
         "cmds=Play state=0 stopped=0 prestopped=1 paused=0 kicked=0 fade=stop",
         "cmds= state=0 stopped=1 prestopped=1 paused=0 kicked=0 fade=-"},
        // Playing: no fade leaves the pre-stopped instance to the lower engine.
        {"stop playing", Stop, true, 0, "cmds= state=3 stopped=0 prestopped=1 paused=0 kicked=0 fade=-", nullptr},
        // Silent at the fade's end, the voice is stopped.
        {"stop playing, fade", Stop, true, kFadeMs, "cmds= state=3 stopped=0 prestopped=1 paused=0 kicked=0 fade=stop",
         "cmds=Stop state=3 stopped=1 prestopped=1 paused=0 kicked=0 fade=-"},
        {"pause before play", Pause, false, 0,
         "cmds=Play,Pause state=0 stopped=0 prestopped=0 paused=1 kicked=0 fade=-", nullptr},
        {"pause before play, fade", Pause, false, kFadeMs,
         "cmds=Play state=0 stopped=0 prestopped=0 paused=0 kicked=0 fade=pause",
         "cmds=Play state=0 stopped=0 prestopped=0 paused=1 kicked=0 fade=-"},
        {"pause playing", Pause, true, 0, "cmds= state=3 stopped=0 prestopped=0 paused=1 kicked=0 fade=-", nullptr},
        {"pause playing, fade", Pause, true, kFadeMs,
         "cmds= state=3 stopped=0 prestopped=0 paused=0 kicked=0 fade=pause",
         "cmds= state=3 stopped=0 prestopped=0 paused=1 kicked=0 fade=-"},
        // A kick stops at once, silenced in the minimal time and the voice
        // stopped when playing.
        {"kick before play", Kick, false, 0, "cmds= state=0 stopped=1 prestopped=1 paused=0 kicked=1 fade=-", nullptr},
        {"kick playing", Kick, true, 0, "cmds=Stop state=3 stopped=1 prestopped=1 paused=0 kicked=1 fade=-", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeTestPBI* pbi = Playing(c.reported);
        TransParams trans{c.ms, SeCurveInterpolation_Linear};
        if (c.op == Stop)
            pbi->_Stop(trans, false);
        else if (c.op == Pause)
            pbi->_Pause(trans);
        else
            pbi->Kick(KickFrom_OverNodeLimit);
        EXPECT_EQ(Snapshot(pbi), c.after);
        if (c.ended) {
            EndFades();
            EXPECT_EQ(Snapshot(pbi), c.ended);
        }
        // Silent once paused, and once kicked while playing.
        if (pbi->m_bWasPaused || (c.op == Kick && c.reported)) {
            EXPECT_EQ(pbi->m_EffectiveParams.Volume, kSilence);
        }
        CSeLEngineCmds::DequeuePBI(pbi);
    }
}

// A paused instance stops at once whatever the fade; nested pauses need as
// many resumes, unless the resume is a master resume.
TEST_F(CSePBITest, PausedStopsAtOnceAndPausesNest)
{
    SeTestPBI* pbi = Playing(true);
    TransParams none{0, SeCurveInterpolation_Linear};
    TransParams fade{kFadeMs, SeCurveInterpolation_Linear};
    pbi->_Pause(none);
    pbi->_Pause(none);
    pbi->_Pause(none);
    EXPECT_EQ(pbi->m_ulPauseCount, 3u);
    pbi->_Resume(none, false);
    pbi->_Resume(none, false);
    EXPECT_TRUE(pbi->m_bWasPaused);
    pbi->_Resume(none, false);
    EXPECT_FALSE(pbi->m_bWasPaused);
    EXPECT_EQ(pbi->m_ulPauseCount, 0u);
    EXPECT_EQ(pbi->m_fPauseResumeFadeRatio, 1.0f);
    EXPECT_EQ(Snapshot(pbi), "cmds=Resume state=3 stopped=0 prestopped=0 paused=0 kicked=0 fade=-");

    pbi->_Pause(none);
    pbi->_Pause(none);
    pbi->_Resume(none, true);
    EXPECT_FALSE(pbi->m_bWasPaused);
    EXPECT_EQ(pbi->m_ulPauseCount, 0u);

    pbi->_Pause(none);
    pbi->_Stop(fade, false);
    EXPECT_TRUE(pbi->m_bWasStopped);
    EXPECT_EQ(pbi->m_PBTrans.pvPSTrans, nullptr);
    CSeLEngineCmds::DequeuePBI(pbi);
}

// The effective volume: the hierarchy's volume with its offset, at most
// 0 dB, scaled in the fade range by the fades and the mute ratios.
TEST_F(CSePBITest, EffectiveVolumeClampsThenAppliesFadesAndMutes)
{
    struct Case {
        const char* name;
        float volume;
        float offset;
        float playStop;
        float pauseResume;
        std::vector<float> mutes;
        float expected;
    };
    const Case cases[] = {
        {"plain", -6.0f, 0.0f, 1.0f, 1.0f, {}, -6.0f},
        {"offset adds", -6.0f, -3.0f, 1.0f, 1.0f, {}, -9.0f},
        {"+3 dB clamps to 0", 3.0f, 0.0f, 1.0f, 1.0f, {}, 0.0f},
        {"clamped before the fade", 3.0f, 0.0f, 0.5f, 1.0f, {}, -48.15f},
        {"both fades multiply", 0.0f, 0.0f, 0.5f, 0.5f, {}, -72.225f},
        {"mutes multiply", 0.0f, 0.0f, 1.0f, 1.0f, {0.5f, 0.5f}, -72.225f},
        {"mute 0 silences", -6.0f, 0.0f, 1.0f, 1.0f, {0.0f}, kSilence},
        {"a fade below 0 stays silent", 0.0f, 0.0f, -0.5f, 1.0f, {}, kSilence},
    };
    for (const Case& c : cases) {
        SeTestPBI* pbi = mMaker.Make();
        pbi->m_Volume = c.volume;
        pbi->m_Ranges.VolumeOffset = c.offset;
        pbi->m_fPlayStopFadeRatio = c.playStop;
        pbi->m_fPauseResumeFadeRatio = c.pauseResume;
        for (size_t i = 0; i < c.mutes.size(); ++i) {
            ASSERT_EQ(pbi->SetMuteMapEntry(SeMutedMapItem{i + 1, true, false}, c.mutes[i]), SE_Success);
        }
        pbi->CalculateMutedEffectiveVolume();
        EXPECT_NEAR(pbi->m_EffectiveParams.Volume, c.expected, 1e-3f) << c.name;
    }
}

// Mute ratio 1 removes the entry; a global item gives way to an object's
// item of the same node when object items are preferred, and not otherwise.
TEST_F(CSePBITest, MuteMapEntriesByRatioAndPriority)
{
    SeTestPBI* pbi = mMaker.Make();
    const SeMutedMapItem global{7, true, false};
    const SeMutedMapItem own{7, false, false};
    pbi->MuteNotification(0.5f, global, false);
    EXPECT_EQ(pbi->m_mapMutedNodes.Length(), 1u);
    pbi->MuteNotification(1.0f, global, false);
    EXPECT_EQ(pbi->m_mapMutedNodes.Length(), 0u);
    EXPECT_EQ(pbi->m_EffectiveParams.Volume, 0.0f);

    // The object's item replaces the global one, stored even at ratio 1.
    pbi->MuteNotification(0.5f, global, true);
    pbi->MuteNotification(1.0f, own, true);
    ASSERT_EQ(pbi->m_mapMutedNodes.Length(), 1u);
    EXPECT_EQ(pbi->m_mapMutedNodes[0].key.m_bIsGlobal, false);
    // A global item is then ignored.
    pbi->MuteNotification(0.0f, global, true);
    ASSERT_EQ(pbi->m_mapMutedNodes.Length(), 1u);
    EXPECT_EQ(pbi->m_EffectiveParams.Volume, 0.0f);
}

// A refresh recomputes the mute map from the hierarchy: entries set
// directly on the instance survive only when persistent, and the volume
// follows the entries that remain.
TEST_F(CSePBITest, RefreshKeepsOnlyPersistentMuteEntries)
{
    SeTestPBI* pbi = mMaker.Make();
    const SeMutedMapItem persistent{7, false, true};
    const SeMutedMapItem passing{8, false, false};
    ASSERT_EQ(pbi->SetMuteMapEntry(persistent, 0.5f), SE_Success);
    ASSERT_EQ(pbi->SetMuteMapEntry(passing, 0.25f), SE_Success);
    ASSERT_EQ(pbi->m_mapMutedNodes.Length(), 2u);

    pbi->RefreshParameters();
    ASSERT_EQ(pbi->m_mapMutedNodes.Length(), 1u);
    EXPECT_EQ(pbi->m_mapMutedNodes[0].key.m_Identifier, persistent.m_Identifier);
    const float muted = pbi->m_EffectiveParams.Volume;

    // Unmuting the persistent entry gives the unmuted volume: the refreshed
    // one was scaled by its ratio alone.
    ASSERT_EQ(pbi->SetMuteMapEntry(persistent, 1.0f), SE_Success);
    EXPECT_EQ(pbi->m_mapMutedNodes.Length(), 0u);
    const float full = pbi->m_EffectiveParams.Volume;
    EXPECT_LT(muted, full);
    EXPECT_NEAR(muted - kSilence, 0.5f * (full - kSilence), 1e-3f);
}

// Seek positions in output samples, truncated; a fraction as given; both
// queue a seek for the lower engine. Playing to the end leaves one pass.
TEST_F(CSePBITest, SeeksAndPlayToEndQueueTheirCommands)
{
    struct Case {
        int32_t ms;
        uint32_t samples;
    };
    const Case cases[] = {{1000, 32728}, {1, 32}, {300, 9818}, {0, 0}};
    SeTestPBI* pbi = mMaker.Make();
    for (const Case& c : cases) {
        pbi->SeekTimeAbsolute(c.ms, false);
        EXPECT_EQ(pbi->m_uSeekPosition, c.samples) << c.ms;
        EXPECT_TRUE(pbi->m_bSeekDirty);
        EXPECT_FALSE(pbi->m_bSeekRelativeToDuration);
    }
    pbi->SeekPercent(0.25f, true);
    EXPECT_EQ(pbi->m_fSeekPercent, 0.25f);
    EXPECT_TRUE(pbi->m_bSeekRelativeToDuration);
    EXPECT_TRUE(pbi->m_bSnapSeekToMarker);
    pbi->m_LoopCount = 4;
    pbi->PlayToEnd(nullptr);
    EXPECT_EQ(pbi->m_LoopCount, 1);
    EXPECT_EQ(Snapshot(pbi).substr(0, Snapshot(pbi).find(' ')), "cmds=Seek,Seek,Seek,Seek,Seek,StopLooping");
    CSeLEngineCmds::DequeuePBI(pbi);
}

// A priority delta from a game parameter is clamped to 0..100 and moves the
// instance in the limiters it counts in.
TEST_F(CSePBITest, PriorityDeltaClampsAndResortsTheLimiters)
{
    SeTestPBI* low = mMaker.Make();
    SeTestPBI* high = mMaker.Make();
    low->m_PriorityInfoCurrent = {{40.0f, 1}, {40.0f, 0.0f}};
    high->m_PriorityInfoCurrent = {{60.0f, 2}, {60.0f, 0.0f}};
    CSeLimiter limiter(0, true, false);
    ASSERT_EQ(limiter.Add(low, SEVoiceLimiter_Global), SE_Success);
    ASSERT_EQ(limiter.Add(high, SEVoiceLimiter_Global), SE_Success);
    low->m_pAMLimiter = &limiter;
    ASSERT_EQ(limiter.At(0), high);

    NotifParams params{};
    params.eType = RTPC_Priority;
    params.fValue = 150.0f;
    low->ParamNotification(params);
    EXPECT_EQ(low->m_PriorityInfoCurrent.currentPriority.priority, 100.0f);
    EXPECT_EQ(low->m_PriorityInfoCurrent.priorityInfo.priority, 150.0f);
    EXPECT_TRUE(low->m_bDoPriority);
    EXPECT_EQ(limiter.At(0), low);

    params.fValue = -400.0f;
    low->ParamNotification(params);
    EXPECT_EQ(low->m_PriorityInfoCurrent.currentPriority.priority, 0.0f);
    EXPECT_EQ(limiter.At(0), high);
    low->m_pAMLimiter = nullptr;
    CSeURenderer::m_GlobalLimiter.Remove(low, SEVoiceLimiter_Global);
    CSeURenderer::m_GlobalLimiter.Remove(high, SEVoiceLimiter_Global);
    limiter.Term();
}

// A sound played through the renderer: its instance counts in the playing
// manager, the sound and the object until its end; Term gives every count
// and reference back once.
class CSePBITermTest : public SeEngineTest {
protected:
    static constexpr SeUniqueID kSound = 0x700;
    static constexpr SeGameObjectID kObj = 9;
    static constexpr SePlayingID kPid = 21;

    CSeSound* MakeSound()
    {
        CSeSound* sound = CSeSound::Create(kSound);
        mObjects.push_back(sound);
        sound->SetSource(0x1234);
        return sound;
    }

    CSeRegisteredObj* Obj()
    {
        EXPECT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
        Frame();
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
        obj->Release();
        return obj;
    }

    // The renderer's steps, with the source given.
    CSePBI* Start(CSeSound* sound, CSeSource* source, CSeRegisteredObj* obj)
    {
        CounterParameters counter{};
        counter.pGameObj = obj;
        counter.uiFlagForwardToBus = SE_FORWARD_TO_BUS;
        counter.bAllowKick = true;
        EXPECT_EQ(sound->IncrementPlayCount(counter), SE_Success);
        UserParams user{};
        user.PlayingID = kPid;
        const PriorityInfoCurrent priority{{50.0f, 0}, {50.0f, 0.0f}};
        auto* pbi = SeNew<CSePBI>(g_DefaultPoolId, sound, source, obj, user, PlayHistory{}, 0, priority, 0u,
                                  counter.pAMLimiter, counter.pBusLimiter);
        EXPECT_NE(pbi, nullptr);
        return pbi;
    }
};

TEST_F(CSePBITermTest, TermGivesCountsAndReferencesBackOnce)
{
    CSeSound* sound = MakeSound();
    CSeRegisteredObj* obj = Obj();
    SeQueuedMsg_EventBase base{};
    base.GameObjID = kObj;
    base.PlayingID = kPid;
    ASSERT_EQ(g_pPlayingMgr->AddPlayingID(base, nullptr, nullptr, 0, 1), SE_Success);
    const int32_t objRefs = obj->m_refCount;
    const int32_t soundRefs = sound->RefCount();

    // An externally supplied clone of the sound's source is the instance's.
    CSeSource* clone = sound->Source().Clone();
    ASSERT_NE(clone, nullptr);
    char path[] = "voice.wav";
    clone->SetSource(0x1234, SeCodecPluginID(SE_CODECID_PCM), path, false, true);
    CSePBI* pbi = Start(sound, clone, obj);
    ASSERT_EQ(pbi->Init(nullptr), SE_Success);
    EXPECT_EQ(obj->m_refCount, objRefs + 1);
    EXPECT_EQ(sound->RefCount(), soundRefs + 1);
    EXPECT_EQ(sound->FirstPBI(), pbi);
    EXPECT_EQ(CSeURenderer::m_GlobalLimiter.Length(), 1u);
    int32_t pbis = 0;
    int32_t actions = 0;
    ASSERT_TRUE(g_pPlayingMgr->GetCounts(kPid, pbis, actions));
    EXPECT_EQ(pbis, 1);

    pbi->Term(false);
    EXPECT_EQ(obj->m_refCount, objRefs);
    EXPECT_EQ(sound->RefCount(), soundRefs);
    EXPECT_EQ(sound->FirstPBI(), nullptr);
    EXPECT_EQ(sound->GetActivityChunk(), nullptr);
    EXPECT_EQ(CSeURenderer::m_GlobalLimiter.Length(), 0u);
    EXPECT_TRUE(pbi->m_bWasPlayCountDecremented);
    EXPECT_EQ(pbi->m_pSource, nullptr);
    // The count is given back once only.
    pbi->DecrementPlayCount();
    EXPECT_EQ(sound->GetActivityChunk(), nullptr);
    SeDelete(g_DefaultPoolId, pbi);

    // The sound's own source stays the sound's.
    pbi = Start(sound, const_cast<CSeSource*>(&sound->Source()), obj);
    ASSERT_EQ(pbi->Init(nullptr), SE_Success);
    pbi->Term(false);
    SeDelete(g_DefaultPoolId, pbi);
    EXPECT_EQ(sound->Source().GetSourceID(), 0x1234u);
    // The playing id keeps only the action that posted it.
    ASSERT_TRUE(g_pPlayingMgr->GetCounts(kPid, pbis, actions));
    EXPECT_EQ(pbis, 0);
}

// A playing id of 0 fails the instance's start.
TEST_F(CSePBITermTest, PlayingIDZeroFailsInit)
{
    CSeSound* sound = MakeSound();
    CSeRegisteredObj* obj = Obj();
    CounterParameters counter{};
    counter.pGameObj = obj;
    counter.uiFlagForwardToBus = SE_FORWARD_TO_BUS;
    ASSERT_EQ(sound->IncrementPlayCount(counter), SE_Success);
    const PriorityInfoCurrent priority{{50.0f, 0}, {50.0f, 0.0f}};
    auto* pbi = SeNew<CSePBI>(g_DefaultPoolId, sound, const_cast<CSeSource*>(&sound->Source()), obj, UserParams{},
                              PlayHistory{}, 0, priority, 0u, nullptr, nullptr);
    ASSERT_NE(pbi, nullptr);
    EXPECT_EQ(pbi->Init(nullptr), SE_Fail);
    pbi->Term(true);
    SeDelete(g_DefaultPoolId, pbi);
    EXPECT_EQ(sound->GetActivityChunk(), nullptr);
}

} // namespace

} // namespace CSePBITest_cpp
