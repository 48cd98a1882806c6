// Accumulation of a playing instance's volume, pitch and low-pass over the
// hierarchy.
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSeLayer.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeSIS.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// One accumulated parameter: its select bit, property, game-parameter slot,
// and where it adds in the records.
struct AccumulatedParam {
    // The bit tested against the caller's select mask; a parameter whose bit is clear is skipped
    // and its sum stays untouched.
    uint32_t select;
    SePropID prop;
    SeRTPC_ParameterID rtpc;
    // Pointers to members let one loop serve all three parameters: params.*param.sum is Volume,
    // Pitch or LPF depending on the row.
    float SeSoundParams::*sum;
    float SePBIModValues::*offset;
};

constexpr AccumulatedParam kAccumulated[] = {
    {SE_PARAM_SELECT_VOLUME, SePropID_Volume, RTPC_Volume, &SeSoundParams::Volume, &SePBIModValues::VolumeOffset},
    {SE_PARAM_SELECT_PITCH, SePropID_Pitch, RTPC_Pitch, &SeSoundParams::Pitch, &SePBIModValues::PitchOffset},
    {SE_PARAM_SELECT_LPF, SePropID_LPF, RTPC_LPF, &SeSoundParams::LPF, &SePBIModValues::LPFOffset},
};

constexpr float kUnmuted = 1.0f;

// A point of the range: min, or min + r (max - min) with r drawn from the
// shared generator only when the range is not empty.
float DrawInRange(float min, float max)
{
    if (max == min)
        return min;
    // With r = 0.25, a range of -6 to 2 gives -6 + 0.25 * 8 = -4.
    const float r = static_cast<float>(SERANDOM::Rand()) / static_cast<float>(SERANDOM::kRandomMax);
    return min + r * (max - min);
}

} // namespace

// Contributions of several state groups add up: values of -3 and -2 change the sum by -5. With
// m_bUseState off the chunks stay linked but count for nothing here.
void CSeParameterNodeBase::GetAudioStateParams(SeSoundParams& params, uint32_t select) const
{
    if (!m_bUseState)
        return;
    for (SeStateGroupChunk* chunk = m_states; chunk; chunk = chunk->m_pNextInNode) {
        for (const AccumulatedParam& param : kAccumulated) {
            if (!(select & param.select))
                continue;
            if (const SeStateValue* value = chunk->GetValue(param.prop))
                params.*param.sum += value->fValue;
        }
    }
}

// Override values are offsets added to what the node already contributed, so a property without an
// entry changes nothing.
void CSeParameterNode::AddSISParams(const CSeSIS* sis, bool isGlobal, SeSoundParams& params, uint32_t select,
                                    SeMutedMap& mutedMap) const
{
    for (const AccumulatedParam& param : kAccumulated) {
        if (!(select & param.select))
            continue;
        if (const SeSISValue* value = sis->m_values.FindProp(param.prop))
            params.*param.sum += value->fValue;
    }
    const SeSISValue* mute = sis->m_values.FindProp(SePropID_MuteRatio);
    // An unmuted ratio makes no map entry. The key joins the node's address with isGlobal, so a
    // global mute and an object's mute of the same node stay two separate items.
    if (mute && mute->fValue != kUnmuted)
        mutedMap.Set(SeMutedMapItem{reinterpret_cast<uintptr_t>(this), isGlobal, false}, mute->fValue);
}

// Works by recursion towards the top, with each node adding to the same records. Nothing is reset
// here, so the caller must pass in records that already hold their starting values.
SERESULT CSeParameterNode::GetAudioParameters(SeSoundParams& params, uint32_t select, SeMutedMap& mutedMap,
                                              CSeRegisteredObj* gameObj, bool includeRange, SePBIModValues& ranges,
                                              bool doBusCheck)
{
    GetAudioStateParams(params, select);
    for (const AccumulatedParam& param : kAccumulated) {
        if (!(select & param.select))
            continue;
        const SePropValue* own = m_props.FindProp(param.prop);
        params.*param.sum += own ? own->fValue : 0.0f;
        // The game parameter's value comes on top of the node's own value and does not replace it:
        // -4 own and -2 driven give -6.
        if (g_pRTPCMgr && IsRTPCDriven(param.rtpc))
            params.*param.sum += g_pRTPCMgr->GetRTPCConvertedValue(this, param.rtpc, gameObj);
    }
    // Global and per-object overrides both apply and add up; the object's does not hide the global
    // one.
    if (m_pGlobalSIS)
        AddSISParams(m_pGlobalSIS, true, params, select, mutedMap);
    if (gameObj) {
        if (const CSeSIS* sis = FindSIS(gameObj))
            AddSISParams(sis, false, params, select, mutedMap);
    }
    // Random offsets go to ranges, apart from the sums in params. Each call with includeRange
    // draws again, so repeated calls would pile up further offsets.
    if (includeRange && m_ranges.Count() > 0) {
        for (const AccumulatedParam& param : kAccumulated) {
            if (!(select & param.select))
                continue;
            if (const auto* range = m_ranges.FindProp(param.prop))
                ranges.*param.offset += DrawInRange(range->m_min.fValue, range->m_max.fValue);
        }
    }
    // The bus chain is added once, from the lowest node that names an output bus.
    if (doBusCheck && m_pBusOutputNode) {
        // The parent still adds its own share, but with doBusCheck off, so an output bus named
        // higher up is not added as well.
        if (m_pParentNode)
            m_pParentNode->GetAudioParameters(params, select, mutedMap, gameObj, includeRange, ranges, false);
        m_pBusOutputNode->GetAudioParameters(params, select, mutedMap, gameObj, includeRange, ranges, false);
    } else if (m_pParentNode) {
        // No bus was taken at this node, so doBusCheck goes on unchanged and an ancestor may still
        // supply the bus.
        m_pParentNode->GetAudioParameters(params, select, mutedMap, gameObj, includeRange, ranges, doBusCheck);
    }
    if (m_pAssociatedLayers) {
        for (CSeLayer* layer : *m_pAssociatedLayers)
            layer->GetAudioParameters(this, params, select, mutedMap, gameObj);
    }
    return SE_Success;
}
