// Base of the music objects with children and a musical grid: segments and
// the music containers. It reads the music node part of their bank items,
// answers the grid and the stingers in force, forwards stop, pause and
// resume to the music renderer and prepares the stinger segments with the
// node's data.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActiveParent.h"
#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeMusicEngine/SeMusicTypes.h"

class CSeBodyReader;
class CSeMatrixAwareCtx;
class CSeRegisteredObj;

// One stinger rule of a node.
struct CSeStinger {
    SeUniqueID m_TriggerID;
    // 0: none.
    SeUniqueID m_SegmentID;
    SeSyncType m_SyncPlayAt;
    SeUniqueID m_uCueFilterHash;
    SeTimeMs m_DontRepeatTime;
    uint32_t m_numSegmentLookAhead;
};

class CSeMusicNode : public CSeActiveParent<CSeParameterNode> {
public:
    static constexpr uint32_t kStingersGrowBy = 2;
    // Bytes of a stinger record in a bank item.
    static constexpr uint32_t kStingerRecordSize = 24;

    class CSeStingers {
    public:
        ~CSeStingers() { m_StingerArray.Term(); }
        CSeArray<CSeStinger, kStingersGrowBy> m_StingerArray;
    };

    explicit CSeMusicNode(SeUniqueID id) : CSeActiveParent<CSeParameterNode>(id) {}
    ~CSeMusicNode() override;

    // The music node part: node parameter block, children, grid and stingers.
    SERESULT SetMusicNodeParams(CSeBodyReader& reader, bool partialLoadOnly);
    SERESULT SetStingers(const CSeStinger* stingers, uint32_t count);

    // The parent when it is a music node (segments and music containers), else null.
    CSeMusicNode* MusicParent() const;
    // The grid of the nearest node upward that defines one, else the top node's.
    const SeMusicGrid& GetMusicGrid() const;
    // Inherited stingers, each replaced by this node's stinger of the same trigger.
    void GetStingers(CSeStingers* io);

    SERESULT ExecuteAction(const ActionParams& params) override;
    SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) override;

    // A context just built for this node, kept with one reference for the
    // caller when init(context) succeeds; otherwise cancelled and released.
    template <class Ctx, class InitFn>
    static Ctx* KeepInitialisedContext(Ctx* context, InitFn init)
    {
        if (!context)
            return nullptr;
        context->AddRef();
        if (init(*context) != SE_Success) {
            context->_Cancel();
            context->Release();
            return nullptr;
        }
        return context;
    }
    // Plays a context made for Play with the fade of the transition asked
    // for (none without one), then drops the caller's reference.
    template <class Ctx>
    static void PlayTopContext(Ctx* context, const SePBIParams& params)
    {
        context->_Play(PlayFade(params, context->GetSilentDuration()));
        context->Release();
    }
    static SeMusicFade PlayFade(const SePBIParams& params, uint32_t silentDuration);

    // Stinger segments first, then the children.
    SERESULT PrepareData() override;
    void UnPrepareData() override;

    virtual CSeMatrixAwareCtx* CreateContext(CSeMatrixAwareCtx* parent, CSeRegisteredObj* gameObj,
                                             UserParams& userParams) = 0;
    virtual SERESULT PrepareMusicalDependencies();
    virtual void UnPrepareMusicalDependencies();

    SeMusicGrid m_grid = {};
    bool m_bOverrideParentGrid = false;
    CSeStingers* m_pStingers = nullptr;

private:
    // Stop, pause and resume reach the music renderer.
    void ForwardToRenderer(const ActionParams& params);
    SERESULT ReadGrid(CSeBodyReader& reader);
    SERESULT ReadStingers(CSeBodyReader& reader);
};
