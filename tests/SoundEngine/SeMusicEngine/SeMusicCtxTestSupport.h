// Music contexts for the tests of the context tree, the schedule and the
// sequencer: a segment context that records what it is asked, a chain of
// scripted items and windows, and a recorder of the music callbacks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeMusicTestSupport.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeMusicEngine/CSeChainCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeScheduleWindow.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

// A state change held back by the renderer, referenced by a scheduled item
// as SetState leaves it; its cookie.
inline void* SeAddPendingStateChange(SeUniqueID group, SeUniqueID state)
{
    using Item = CSeMusicRenderer::SeStateChangeItem;
    auto* item = static_cast<Item*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(Item)));
    EXPECT_NE(item, nullptr);
    if (!item)
        return nullptr;
    CSeMusicRenderer::SePendingStateChanges& list = CSeMusicRenderer::m_queuePendingStateChanges;
    item->record = CSeMusicRenderer::SeStateChangeRecord{group, state, false, true};
    item->pNextItem = list.m_pFirst;
    list.m_pFirst = item;
    ++list.m_ulNumListItems;
    return &item->record;
}

// A segment loaded from its payload, indexed; the caller holds the reference.
inline CSeMusicSegment* SeMakeSegment(const SeSegmentPayload& payload)
{
    CSeMusicSegment* segment = CSeMusicSegment::Create(payload.id);
    const std::vector<uint8_t> bytes = payload.Bytes();
    EXPECT_EQ(segment->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size())), SE_Success);
    return segment;
}

// What the test contexts were asked, in order.
inline std::vector<std::string>& SeMusicCtxLog()
{
    static std::vector<std::string> log;
    return log;
}

// The log's strings live in the engine heap: given back before each test ends.
inline void SeMusicCtxLogRelease()
{
    std::vector<std::string>().swap(SeMusicCtxLog());
}

inline void SeMusicCtxRecord(const char* format, long long a, long long b = 0)
{
    char line[96];
    std::snprintf(line, sizeof line, format, a, b);
    SeMusicCtxLog().push_back(line);
}

// Records Prepare, play, last frame and Process.
class SeTestSegmentCtx : public CSeSegmentCtx {
public:
    // Connected to its parent; the caller holds the one reference.
    static SeTestSegmentCtx* Make(CSeMusicSegment* segment, CSeMatrixAwareCtx* parent)
    {
        auto* context = SeNew<SeTestSegmentCtx>(g_DefaultPoolId, segment, parent);
        context->AddRef();
        UserParams params{};
        context->Init(nullptr, params);
        return context;
    }
    SeTestSegmentCtx(CSeMusicSegment* segment, CSeMatrixAwareCtx* parent) : CSeSegmentCtx(segment, parent) {}

    int32_t Prepare(int32_t in_iStartPosition) override
    {
        SeMusicCtxRecord("seg 0x%llx prepare %lld", SegmentNode()->ID(), in_iStartPosition);
        CSeSegmentCtx::Prepare(in_iStartPosition);
        return m_iPrepareLookAhead;
    }
    void Process(int32_t position, uint32_t numSamples) override
    {
        if (m_bLogProcess)
            SeMusicCtxRecord("seg 0x%llx process %lld", SegmentNode()->ID(), position);
        (void)numSamples;
    }
    void OnPlayed() override
    {
        SeMusicCtxRecord("seg 0x%llx played", SegmentNode()->ID());
        CSeSegmentCtx::OnPlayed();
    }
    void OnLastFrame(uint32_t numSamples) override
    {
        SeMusicCtxRecord("seg 0x%llx last frame %lld", SegmentNode()->ID(),
                         numSamples == kWholeFrame ? -1 : static_cast<long long>(numSamples));
        CSeSegmentCtx::OnLastFrame(numSamples);
    }

    void SetPBIFade(void* owner, float ratio) override
    {
        m_fades.push_back({owner, ratio});
        CSeSegmentCtx::SetPBIFade(owner, ratio);
    }

    struct Fade {
        void* owner;
        float ratio;
    };
    std::vector<Fade> m_fades;
    int32_t m_iPrepareLookAhead = 0;
    bool m_bLogProcess = false;
};

// A chain of items placed by the test. Windows walk the items in order;
// each lasts until the next item's time, the last one for ever unless
// m_uLastDuration is set.
class SeTestChainCtx : public CSeChainCtx {
public:
    static SeTestChainCtx* Make(CSeMatrixAwareCtx* parent, CSeMusicNode* node = nullptr)
    {
        // A top-level context plays a node: one of its own when none is given.
        CSeMusicSegment* own = nullptr;
        if (!parent && !node)
            node = own = CSeMusicSegment::Create(NextOwnNodeID());
        auto* chain = SeNew<SeTestChainCtx>(g_DefaultPoolId, parent, node);
        chain->m_pOwnNode = own;
        chain->AddRef();
        UserParams params{};
        params.PlayingID = kPlayingID;
        EXPECT_EQ(chain->Init(nullptr, params), SE_Success);
        return chain;
    }
    static constexpr SePlayingID kPlayingID = 1;

    SeTestChainCtx(CSeMatrixAwareCtx* parent, CSeMusicNode* node) : CSeChainCtx(parent), m_pNode(node) {}
    ~SeTestChainCtx() override
    {
        for (CSeScheduledItem* item : m_items)
            item->Destroy();
        if (m_pOwnNode)
            m_pOwnNode->Release();
    }
    static SeUniqueID NextOwnNodeID()
    {
        static SeUniqueID next = 0x7E570000;
        return ++next;
    }

    // An item whose entry cue is at time on the chain's item time line;
    // with a segment, its context comes connected to this chain.
    CSeScheduledItem* Append(int64_t time, CSeMusicSegment* segment = nullptr)
    {
        SeTestSegmentCtx* context = segment ? SeTestSegmentCtx::Make(segment, this) : nullptr;
        auto* item = SeNew<CSeScheduledItem>(g_DefaultPoolId, time, context);
        if (context)
            context->Release();
        m_items.push_back(item);
        return item;
    }

    void GetNextScheduleWindow(CSeScheduleWindow& window, bool) override
    {
        size_t next = 0;
        if (window.HasItem()) {
            while (next < m_items.size() && m_items[next] != window.Item().pItem)
                ++next;
            ++next;
        } else if (!window.m_bIsDurationInfinite) {
            return;
        }
        if (window.m_bFirstItemOnly && window.HasItem())
            next = m_items.size();
        if (next >= m_items.size()) {
            window.SetScheduledItem({});
            window.SetDuration(0, false);
            return;
        }
        window.SetScheduledItem({m_items[next], this});
        if (next + 1 < m_items.size())
            window.SetDuration(static_cast<uint64_t>(m_items[next + 1]->m_iLocalTime - m_items[next]->m_iLocalTime),
                               false);
        else
            window.SetDuration(m_uLastDuration, m_uLastDuration == 0);
    }

    void Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples, SeCutoffInfo& cutoff) override
    {
        AddRef();
        const int64_t local = in_iCurrentTime - m_iLocalTime + m_uItemsTimeOffset;
        for (CSeScheduledItem* item : m_items)
            item->Process(local, in_uNumSamples, cutoff.bCutoff && item->m_iLocalTime >= cutoff.iCutoffTime);
        ProcessEpilogue(in_iCurrentTime, in_uNumSamples);
    }

    int32_t Prepare(const SeMusicTransDestRule*, int32_t, SeUniqueID& out, SeUniqueID) override
    {
        out = 0;
        return m_iLookAhead;
    }
    void RefreshWindow(CSeScheduleWindow&) override {}
    void QueryLookAheadInfo(int64_t& first, int64_t& audible) override
    {
        first = 0;
        audible = m_iLookAhead;
    }
    CSeMusicNode* Node() override { return m_pNode; }
    bool CanRestartPlaying() override { return false; }
    void CancelPlayback(int64_t in_iCurrentTime) override
    {
        SeMusicCtxRecord("chain cancel at %lld", in_iCurrentTime);
        for (CSeScheduledItem* item : m_items)
            item->CancelPlayback(in_iCurrentTime - m_iLocalTime);
    }
    void PerformDelayedSwitchChange() override {}
    bool IsValid() const override { return m_bValid; }
    void OnStopped() override
    {
        for (CSeScheduledItem* item : m_items)
            item->OnStopped();
        CSeMatrixAwareCtx::OnStopped();
    }

    std::vector<CSeScheduledItem*> m_items;
    CSeMusicNode* m_pNode;
    CSeMusicSegment* m_pOwnNode = nullptr;
    int32_t m_iLookAhead = 0;
    uint64_t m_uLastDuration = 0;
    bool m_bValid = true;
};

// The music callbacks of one playing id, with the frame they came in.
class SeMusicCallbackRecorder {
public:
    static SeMusicCallbackRecorder*& Current()
    {
        static SeMusicCallbackRecorder* current = nullptr;
        return current;
    }

    // Registers the playing id with the playing manager for the flags.
    void Register(SePlayingID playingID, uint32_t flags)
    {
        Current() = this;
        SeQueuedMsg_EventBase event{};
        event.PlayingID = playingID;
        ASSERT_EQ(g_pPlayingMgr->AddPlayingID(event, &Callback, this, flags, 0x1234), SE_Success);
    }

    static void Callback(SeCallbackType type, SeCallbackInfo* info)
    {
        auto* music = static_cast<SeMusicSyncCallbackInfo*>(info);
        auto* recorder = static_cast<SeMusicCallbackRecorder*>(info->pCookie);
        char line[128];
        std::snprintf(line, sizeof line, "@%u %s beat=%.0f bar=%.0f%s%s", recorder->m_uFrame, Name(type),
                      static_cast<double>(music->fBeatDuration * 32728.0f),
                      static_cast<double>(music->fBarDuration * 32728.0f), music->pszUserCueName ? " cue=" : "",
                      music->pszUserCueName ? music->pszUserCueName : "");
        recorder->m_lines.push_back(line);
    }

    static const char* Name(SeCallbackType type)
    {
        switch (type) {
        case SE_MusicSyncBeat:
            return "beat";
        case SE_MusicSyncBar:
            return "bar";
        case SE_MusicSyncEntry:
            return "entry";
        case SE_MusicSyncExit:
            return "exit";
        case SE_MusicSyncGrid:
            return "grid";
        case SE_MusicSyncUserCue:
            return "cue";
        default:
            return "other";
        }
    }

    uint32_t m_uFrame = 0;
    std::vector<std::string> m_lines;
};
