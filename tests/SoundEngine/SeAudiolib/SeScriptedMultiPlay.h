// A bare multi-play node for tests of the base: it starts its scripted
// branches (node ids that need not be its children) as the switch and layer
// containers do in a continuous chain (play guard, one child handed the
// caller's list, several each a fresh list over a multi-play item, the
// guard unreferenced, or the chain continued past the node when none
// started).
#pragma once

#include <cstdint>
#include <memory>

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"
#include "SoundEngine/SeAudiolib/SafeContinuationList.h"
#include "SoundEngine/SeAudiolib/SeContParamsAndPath.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

class SeScriptedMultiPlay : public CSeMultiPlayNode {
public:
    static constexpr uint8_t kCategoryLayer = 5;

    // Indexed; null without memory.
    static SeScriptedMultiPlay* Create(SeUniqueID id)
    {
        auto* node = SeNew<SeScriptedMultiPlay>(g_DefaultPoolId, id);
        if (node)
            node->Init();
        return node;
    }
    explicit SeScriptedMultiPlay(SeUniqueID id) : CSeMultiPlayNode(id) {}

    uint8_t NodeCategory() const override { return kCategoryLayer; }
    SERESULT CanAddChild(CSeParameterNodeBase*) override { return SE_Success; }
    bool IsContinuousPlayback() const override { return m_bContinuous; }

    SERESULT Play(const SePBIParams& params) override
    {
        SafeContinuationList guard(params, this);
        const bool continuous = params.eType != SePBIType_Plain && params.pContinuousParams;
        bool started = false;
        for (uint32_t i = 0; i < m_uNumBranches; ++i) {
            const SeUniqueID id = m_branches[i];
            SePBIParams branchParams = params;
            std::unique_ptr<SeContParamsAndPath> branch;
            if (continuous) {
                branch = std::make_unique<SeContParamsAndPath>(*params.pContinuousParams);
                ContParams& own = branch->m_continuousParams;
                if (m_uNumBranches == 1) {
                    ContGetList(params.pContinuousParams->spContList, own.spContList);
                } else {
                    own.spContList = CSeContinuationList::Create();
                    if (!own.spContList || AddMultiplayItem(*branch, params, guard) != SE_Success)
                        continue;
                }
                branchParams.pContinuousParams = &own;
            }
            CSeParameterNodeBase* child = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id);
            if (!child)
                continue;
            started |= child->Play(branchParams) == SE_Success;
            child->Release();
        }
        if (!continuous)
            return started ? SE_Success : SE_Fail;
        if (started || m_bContinuous) {
            if (guard.Get())
                ContUnrefList(guard.Get());
            return SE_Success;
        }
        SePBIParams past = params;
        return PlayAndContinueAlternateMultiPlay(past);
    }

    // Kept in the node itself: nothing outside the engine's pools.
    static constexpr uint32_t kMaxBranches = 4;
    SeUniqueID m_branches[kMaxBranches] = {};
    uint32_t m_uNumBranches = 0;
    bool m_bContinuous = false;
};
