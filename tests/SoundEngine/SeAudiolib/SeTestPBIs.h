// Real play instances for the tests of the lower engine and its
// neighbours, without the upper renderer: each plays a source of its own
// (bank media in memory unless changed) on one game object and belongs to
// one sound node; neither is indexed. Nothing is terminated: at the end the instances are
// deleted, their context notifications forgotten, and the sound with them.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeSound.h"
#include "SoundEngine/SeAudiolib/CSeSource.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

// An instance whose sample-accurate stop offset a test sets, and whose
// effective parameters are what the test sets (their computations counted).
class SeTestPBI : public CSePBI {
public:
    using CSePBI::CSePBI;
    void CalcEffectiveParams() override { ++m_uNumCalcEffectiveParams; }
    uint32_t m_uNumCalcEffectiveParams = 0;
    using CSePBI::RefreshParameters;
    // The sound's virtual behaviours as the instance caches them.
    void SetVirtualBehavior(SeBelowThresholdBehavior below, SeVirtualQueueBehavior queue)
    {
        m_eCachedBelowThresholdBehavior = below;
        m_eCachedVirtualQueueBehavior = queue;
        m_bVirtualBehaviorCached = true;
    }
    int32_t GetAndClearStopOffset() override
    {
        const int32_t offset = m_iStopOffset;
        m_iStopOffset = -1;
        return offset;
    }
    int32_t m_iStopOffset = -1;
};

// A sound outside every index: it counts its references itself.
class SeTestSound : public CSeSound {
public:
    using CSeSound::CSeSound;
    void AddRef() override { ++m_lRef; }
    void Release() override { --m_lRef; }
};

class SeTestPBIs {
public:
    static constexpr SeUniqueID kSoundID = 0x50B1;

    SeTestPBIs() : mChunk(0, false, false, true) { mSound->m_pActivityChunk = &mChunk; }
    ~SeTestPBIs()
    {
        Clear();
        mSound->m_pActivityChunk = nullptr;
        mSound->ParentBus(nullptr);
    }
    SeTestPBIs(const SeTestPBIs&) = delete;
    SeTestPBIs& operator=(const SeTestPBIs&) = delete;

    // A new instance with playing id pid; its source is bank media (PCM
    // codec) until the test sets it otherwise; a stream starts without
    // waiting for its nominal buffering unless the test asks for it.
    SeTestPBI* Make(SePlayingID pid = 1) { return MakeOf<SeTestPBI>(pid); }
    template <class T>
    T* MakeOf(SePlayingID pid)
    {
        mSources.push_back(std::make_unique<CSeSource>());
        CSeSource* source = mSources.back().get();
        source->SetSource(SeCodecPluginID(SE_CODECID_PCM), Media(SrcTypeMemory, UINT32_MAX));
        UserParams user{};
        user.PlayingID = pid;
        const PriorityInfoCurrent priority{{kDefaultPriority, 0}, {kDefaultPriority, 0.0f}};
        auto pbi = std::make_unique<T>(mSound.get(), source, mGameObj.get(), user, PlayHistory{}, 0, priority, 0u,
                                       nullptr, nullptr);
        T* made = pbi.get();
        made->m_bRequiresPreBuffering = false;
        mPBIs.push_back(std::move(pbi));
        return made;
    }

    CSeSound& Sound() { return *mSound; }
    const std::vector<std::unique_ptr<CSePBI>>& All() const { return mPBIs; }
    CSeRegisteredObj& GameObject() { return *mGameObj; }
    // Bank media of the codec; a file streamed by id; a generated source.
    static void SetBankSource(CSePBI* pbi, uint32_t codec)
    {
        pbi->m_pSource->SetSource(SeCodecPluginID(codec), Media(SrcTypeMemory, UINT32_MAX));
    }
    static void SetFileSource(CSePBI* pbi, uint32_t codec, uint32_t fileID)
    {
        pbi->m_pSource->SetSource(SeCodecPluginID(codec), Media(SrcTypeFile, fileID));
    }
    // A streamed file whose start the instance holds in memory as well.
    static void SetPrefetchedFileSource(CSePBI* pbi, uint32_t codec, uint32_t fileID, const std::vector<uint8_t>& start)
    {
        SeMediaInformation media = Media(SrcTypeFile, fileID);
        media.bPrefetch = true;
        pbi->m_pSource->SetSource(SeCodecPluginID(codec), media);
        pbi->m_pDataPtr = start.data();
        pbi->m_uDataSize = static_cast<uint32_t>(start.size());
    }
    static void SetModelledSource(CSePBI* pbi, SeUniqueID sourceID) { pbi->m_pSource->SetSource(sourceID); }
    // The sound mixes into the bus (its instances' bus context).
    void SetBus(CSeParameterNodeBase* bus) { mSound->ParentBus(bus); }

    // The lower engine's state tests read: the notifications queued, in order.
    static std::vector<SeCtxState> Notifs(const CSePBI* pbi)
    {
        std::vector<SeCtxState> states;
        for (const auto* item = CSeURenderer::m_CtxNotifQueue.Begin(); item; item = item->pNextItem) {
            if (item->notif.pPBI == pbi)
                states.push_back(item->notif.state);
        }
        return states;
    }
    // The reason of the to-destroy notification (finished when none).
    static SeCtxDestroyReason DestroyReason(const CSePBI* pbi)
    {
        for (const auto* item = CSeURenderer::m_CtxNotifQueue.Begin(); item; item = item->pNextItem) {
            if (item->notif.pPBI == pbi && item->notif.state == CtxStateToDestroy)
                return item->notif.DestroyReason;
        }
        return CtxDestroyReasonFinished;
    }
    static bool Played(const CSePBI* pbi) { return pbi->m_State == CtxStatePlay; }
    static bool Destroyed(const CSePBI* pbi)
    {
        for (SeCtxState state : Notifs(pbi)) {
            if (state == CtxStateToDestroy)
                return true;
        }
        return false;
    }

    void Clear()
    {
        for (auto& pbi : mPBIs) {
            CSeLEngineCmds::DequeuePBI(pbi.get());
            ForgetContextNotifs(pbi.get());
        }
        // Their room too: the engine heap must look as before the test.
        std::vector<std::unique_ptr<CSePBI>>().swap(mPBIs);
        std::vector<std::unique_ptr<CSeSource>>().swap(mSources);
        mChunk.m_listPBI = nullptr;
    }

private:
    // The instance is deleted here, not by the renderer.
    static void ForgetContextNotifs(const CSePBI* pbi)
    {
        SeContextNotifQueue& queue = CSeURenderer::m_CtxNotifQueue;
        SeContextNotifQueue::Item* prev = nullptr;
        for (SeContextNotifQueue::Item* item = queue.Begin(); item;) {
            if (item->notif.pPBI != pbi) {
                prev = item;
                item = item->pNextItem;
                continue;
            }
            queue.RemoveNext(prev);
            item = prev ? prev->pNextItem : queue.Begin();
        }
    }

    static SeMediaInformation Media(uint8_t type, uint32_t fileID)
    {
        SeMediaInformation media{};
        media.uFileID = fileID;
        media.Type = type;
        media.bHasSource = true;
        return media;
    }

    static constexpr float kDefaultPriority = 50.0f;

    static constexpr SeGameObjectID kGameObjectID = 0x6A;

    std::unique_ptr<SeTestSound> mSound = std::make_unique<SeTestSound>(kSoundID);
    std::unique_ptr<CSeRegisteredObj> mGameObj = std::make_unique<CSeRegisteredObj>(kGameObjectID);
    SeActivityChunk mChunk;
    std::vector<std::unique_ptr<CSeSource>> mSources;
    std::vector<std::unique_ptr<CSePBI>> mPBIs;
};
