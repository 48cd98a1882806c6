// Segments with tracks, sources and clips built in memory, played through
// the music contexts frame by frame, with the clip play requests and stops
// collected from the trace, each with the frame it came in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicCtxTestSupport.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicPBI.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSource.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"

class SeMusicPlayTest : public SeEngineTest {
protected:
    static constexpr uint32_t kFrame = 160;
    static constexpr uint32_t kCodecPlugin = 0x10001;

    void TearDown() override
    {
        StopAll();
        for (auto& [segment, track] : mTracks)
            segment->RemoveChild(track);
        std::vector<std::pair<CSeMusicSegment*, CSeMusicTrack*>>().swap(mTracks);
        EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
        EXPECT_EQ(FirstInstance(), nullptr);
        // The music engine's termination frees it with the engine's pools.
        CSeMusicRenderer::m_segmentInfoRepository.Term();
        SeMusicCtxLogRelease();
        SeEngineTest::TearDown();
    }

    // Entry cue at 500 ms, exit cue at 2500 ms, 3 s long: 16364 samples of
    // pre-entry and of post-exit, 65456 of active part.
    CSeMusicSegment* MakeSegment(SeUniqueID id,
                                 std::vector<SeMusicMarkerDesc> markers = {{1, 500.0, ""}, {2, 2500.0, ""}})
    {
        SeSegmentPayload payload;
        payload.id = id;
        payload.durationMs = 3000.0;
        payload.markers = std::move(markers);
        CSeMusicSegment* segment = SeMakeSegment(payload);
        mObjects.push_back(segment);
        return segment;
    }

    CSeMusicTrack* MakeTrack(CSeMusicSegment* segment, SeUniqueID id)
    {
        CSeMusicTrack* track = CSeMusicTrack::Create(id);
        mObjects.push_back(track);
        EXPECT_EQ(segment->AddChild(id), SE_Success);
        mTracks.emplace_back(segment, track);
        return track;
    }

    static void AddSource(CSeMusicTrack* track, SeUniqueID id, bool streamed, uint32_t lookAhead,
                          bool prefetched = false)
    {
        auto* source = SeNew<CSeMusicSource>(g_DefaultPoolId);
        SeMediaInformation media{};
        media.sourceID = id;
        media.Type = streamed ? SrcTypeFile : SrcTypeMemory;
        media.bPrefetch = prefetched;
        media.bHasSource = true;
        source->SetSource(kCodecPlugin, media);
        source->m_uStreamingLookAhead = streamed ? lookAhead : 0;
        ASSERT_TRUE(track->m_arSrcInfo.Set(id, source));
    }

    // Times in ms, as the bank gives them.
    static void AddClip(CSeMusicTrack* track, uint32_t subTrack, SeUniqueID source, double playAt, double srcMs,
                        double beginTrim = 0.0, double endTrim = 0.0)
    {
        ASSERT_EQ(track->AddPlaylistItem({subTrack, source, playAt, beginTrim, endTrim, srcMs}), SE_Success);
    }

    // Plays the segment as an event would; the top-level context, held.
    CSeMatrixAwareCtx* Play(CSeMusicSegment* segment)
    {
        SePBIParams params{};
        params.userParams.PlayingID = 1;
        EXPECT_EQ(segment->Play(params), SE_Success);
        CSeMatrixAwareCtx* context = CSeMusicRenderer::m_listCtx.m_pFirst;
        EXPECT_NE(context, nullptr);
        if (context) {
            context->AddRef();
            mHeld.push_back(context);
        }
        return context;
    }

    // Runs frames; each clip line of the trace comes with its frame. With
    // mbRunFades the fades advance too, as the audio manager's frame does.
    std::vector<std::string> Frames(uint32_t count)
    {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < count; ++i, ++mFrame) {
            CSeMusicRenderer::PerformNextFrameBehavior(false);
            if (mbRunFades) {
                g_pTransitionManager->ProcessTransitionsList(g_pAudioMgr->m_uBufferTick + 1);
                ++g_pAudioMgr->m_uBufferTick;
            }
            CollectTrace(lines);
            EndStoppedInstances();
        }
        return lines;
    }

    // The clip lines since the last collection, with the current frame.
    void CollectTrace(std::vector<std::string>& lines)
    {
        for (const std::string& line : SeCallTrace::Lines()) {
            const std::string text = line.substr(line.find(' ') + 1);
            if (text.rfind("clip ", 0) != 0)
                continue;
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "@%u ", mFrame);
            lines.push_back(prefix + text);
        }
        SeCallTrace::Clear();
    }

    std::vector<std::string> Collect()
    {
        std::vector<std::string> lines;
        CollectTrace(lines);
        return lines;
    }

    void StopAll()
    {
        for (CSeMatrixAwareCtx* context : mHeld) {
            context->_Stop(TransParams{0, SeCurveInterpolation_Linear}, 0);
            EndStoppedInstances();
            context->Release();
        }
        std::vector<CSeMatrixAwareCtx*>().swap(mHeld);
        SeCallTrace::Clear();
    }

    // The newest clip instance, or null.
    static CSeMusicPBI* FirstInstance() { return static_cast<CSeMusicPBI*>(CSeURenderer::m_listCtxs.First()); }

    // What the lower engine does with a voice whose source ran out.
    static void EndInstance(CSePBI* pbi)
    {
        CSeLEngineCmds::DequeuePBI(pbi);
        pbi->Destroy(CtxDestroyReasonFinished);
        CSeURenderer::PerformContextNotif();
    }

    // What the lower engine does at the end of a frame: the instances told
    // to stop end. Those it never started ended when they were stopped.
    static void EndStoppedInstances()
    {
        CSeURenderer::PerformContextNotif();
        std::vector<CSePBI*> stopped;
        for (CSePBI* pbi = CSeURenderer::m_listCtxs.First(); pbi; pbi = pbi->pNextItem) {
            if (pbi->m_bWasPreStopped || pbi->m_bWasStopped)
                stopped.push_back(pbi);
        }
        for (CSePBI* pbi : stopped) {
            CSeLEngineCmds::DequeuePBI(pbi);
            pbi->Destroy(CtxDestroyReasonFinished);
        }
        CSeURenderer::PerformContextNotif();
    }

    std::vector<std::pair<CSeMusicSegment*, CSeMusicTrack*>> mTracks;
    std::vector<CSeMatrixAwareCtx*> mHeld;
    uint32_t mFrame = 0;
    bool mbRunFades = false;
};
