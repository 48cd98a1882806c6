/*
 * Works out which node supplies the positioning and turns its settings into values for a playing
 * instance. Get3DParams and UpdateBaseParams both walk up to a source node and run
 * UpdateBaseParamsFromRTPC on it, so pan, center and panner values come from that node rather than
 * the one first asked. A pan driven by a game parameter is scaled by the maximum radius, taken
 * from the attenuation's dry curve. The path lookups do their own walk with a different stopping
 * rule.
 */
#include "SoundEngine/SeAudiolib/CSeAttenuation.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePropID.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// A pan driven by a game parameter is a percentage of the maximum radius.
constexpr float kPercent = 0.01f;

} // namespace

CSeParameterNode* CSeParameterNode::PositioningSource()
{
    CSeParameterNode* node = this;
    // Stops at the first node with 3D parameters or the override set. If there is none it ends at
    // the topmost node, so the result is never null.
    while (!node->m_p3DParameters && !node->m_bPositioningInfoOverrideParent && node->m_pParentNode)
        node = static_cast<CSeParameterNode*>(node->m_pParentNode);
    return node;
}

bool CSeParameterNode::Get3DParams(CSeGen3DParams*& io3DParams, CSeRegisteredObj* gameObj, bool updateOnly,
                                   BaseGenParams& ioBaseParams)
{
    CSeParameterNode* source = PositioningSource();
    if (source->m_p3DParameters && !updateOnly) {
        if (!io3DParams)
            io3DParams = SeNew<CSeGen3DParams>(g_DefaultPoolId);
        // Without memory the pointer stays null, and the base parameters below are still updated.
        if (io3DParams) {
            // The instance's copy shares no array with the node and takes
            // its own attenuation reference when it needs one.
            io3DParams->m_Params = source->m_p3DParameters->m_Params;
            io3DParams->m_Params.m_pArrayVertex = nullptr;
            io3DParams->m_Params.m_ulNumVertices = 0;
            io3DParams->m_Params.m_pArrayPlaylist = nullptr;
            // The list count is kept although the list array is null, so it must not be used to
            // index the copy's own array.
            io3DParams->m_Params.m_ulNumPlaylistItem = source->m_p3DParameters->m_Params.m_ulNumPlaylistItem;
            io3DParams->m_Params.m_pAttenuation = nullptr;
        }
    }
    return source->UpdateBaseParamsFromRTPC(gameObj, ioBaseParams);
}

bool CSeParameterNode::UpdateBaseParams(CSeRegisteredObj* gameObj, BaseGenParams& ioBaseParams)
{
    return PositioningSource()->UpdateBaseParamsFromRTPC(gameObj, ioBaseParams);
}

bool CSeParameterNode::UpdateBaseParamsFromRTPC(CSeRegisteredObj* gameObj, BaseGenParams& ioBaseParams)
{
    float radius = 0.0f;
    // With a radius of 200 the scale is 2, so a game parameter value of 50 gives a pan of 100.
    // Without a usable radius the value is taken unscaled.
    const float scale = (m_p3DParameters && GetMaxRadius(radius)) ? radius * kPercent : 1.0f;
    bool fromRTPC = false;
    const auto pan = [&](SeRTPC_ParameterID param, SePropID prop) {
        if (!IsRTPCDriven(param))
            return GetPropValue(prop).fValue;
        fromRTPC = true;
        return g_pRTPCMgr->GetRTPCConvertedValue(this, param, gameObj) * scale;
    };
    ioBaseParams.m_fPAN_RL = pan(RTPC_Position_PAN_RL, SePropID_PAN_LR);
    ioBaseParams.m_fPAN_FR = pan(RTPC_Position_PAN_FR, SePropID_PAN_FR);
    ioBaseParams.m_fCenterPCT = GetPropValue(SePropID_CenterPCT).fValue;
    ioBaseParams.bIsPannerEnabled = m_bPositioningEnablePanner;
    return fromRTPC;
}

bool CSeParameterNode::GetMaxRadius(float& outRadius)
{
    outRadius = 0.0f;
    const CSeGen3DParamsEx* params = PositioningSource()->m_p3DParameters;
    if (!params || params->m_Params.m_uAttenuationID == 0)
        return false;
    CSeAttenuation* attenuation = g_pIndex->m_idxAttenuations.GetPtrAndAddRef(params->m_Params.m_uAttenuationID);
    if (!attenuation)
        return false;
    const CSeConversionTable<float>* curve = attenuation->GetCurve(CSeAttenuation::CurveDry);
    const bool found = curve && !curve->IsEmpty();
    // The last point's From value is the radius. It is read before Release, as the curve belongs
    // to the attenuation.
    if (found)
        outRadius = curve->m_pArrayGraphPoints[curve->m_ulArraySize - 1].From;
    attenuation->Release();
    return found;
}

CSeGen3DParamsEx* CSeParameterNode::GetPathOwner()
{
    // Unlike PositioningSource, this walk does not stop at a node that only has the override set.
    for (CSeParameterNode* node = this; node; node = static_cast<CSeParameterNode*>(node->m_pParentNode)) {
        if (node->m_p3DParameters)
            return node->m_p3DParameters;
    }
    return nullptr;
}

SePathState* CSeParameterNode::GetPathState()
{
    CSeGen3DParamsEx* owner = GetPathOwner();
    return owner ? &owner->m_PathState : nullptr;
}
