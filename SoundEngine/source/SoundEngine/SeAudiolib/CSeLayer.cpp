/*
 * Loads a layer from its bank record and ties it to the children of its owning container. Each
 * association holds a child id, a child pointer that may stay unresolved until the owner and the
 * node are both in place, and an optional fade curve. Game parameters reach the children in two
 * ways: GetAudioParameters is asked for one child's values, while OnRTPCChanged and
 * SetParamComplexFromRTPCManager push a change to the children that are playing. Both ways read
 * from g_pRTPCMgr, where the layer subscribes its curves and registers its cross-fade parameter.
 */
#include "SoundEngine/SeAudiolib/CSeLayer.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeLayerCntr.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SeGraphPointReader.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeMutedMapItem.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// The parameter id is the low byte of its field.
constexpr uint32_t kParamIDMask = 0xFF;
// Parameters with a bit in the mask.
constexpr uint32_t kRTPCMaskBits = 32;
// Bytes of an association before its points: child id and point count.
constexpr uint32_t kAssocHeaderSize = 8;
// dB from silence to 0 mapped to a level from 0 to 1.
constexpr float kMuteRatioPerDecibel = 0.010384216f;
constexpr float kUnmuted = 1.0f;

// A layer parameter that adds to a child's accumulated parameters.
struct LayerParam {
    uint32_t select;
    SeRTPC_ParameterID rtpc;
    float SeSoundParams::*sum;
};

// GetAudioParameters walks this table, so another additive parameter needs only a row here. Its id
// must be below 32, because it is used as a shift into m_RTPCBitArrayMax32.
constexpr LayerParam kLayerParams[] = {
    {SE_PARAM_SELECT_VOLUME, RTPC_Volume, &SeSoundParams::Volume},
    {SE_PARAM_SELECT_PITCH, RTPC_Pitch, &SeSoundParams::Pitch},
    {SE_PARAM_SELECT_LPF, RTPC_LPF, &SeSoundParams::LPF},
};

// Accepts null, so callers can pass the pointer of an unresolved association directly.
bool IsChildPlaying(const CSeParameterNode* child)
{
    const SeActivityChunk* chunk = child ? child->GetActivityChunk() : nullptr;
    return chunk && chunk->m_PlayCount != 0;
}

// A cross-fade change on the instances of one child: the ratio is worked
// out once, on the first instance.
struct MuteCookie {
    const SeMutedMapItem* key;
    const CSeConversionTable<float>* curve;
    float value;
    float ratio;
    bool hasRatio;
};

// Callback that OnRTPCChanged hands to ForAllPBI. With three instances the curve is converted once
// and the ratio reused twice; with none it is not converted at all.
void ApplyMute(CSePBI* pbi, CSeRegisteredObj*, void* cookie)
{
    auto& mute = *static_cast<MuteCookie*>(cookie);
    if (!mute.hasRatio) {
        mute.ratio = CSeLayer::MuteRatio(*mute.curve, mute.value);
        mute.hasRatio = true;
    }
    pbi->MuteNotification(mute.ratio, *mute.key, true);
}

} // namespace

// The layer is in the index before its record is read. The caller holds the reference and gives it
// back with Release if loading fails.
CSeLayer* CSeLayer::Create(SeUniqueID id)
{
    CSeLayer* layer = SeNew<CSeLayer>(g_DefaultPoolId, id);
    if (layer)
        g_pIndex->m_idxLayers.SetIDToPtr(layer);
    return layer;
}

CSeLayer::~CSeLayer()
{
    // Every subscription, whatever its parameter, and the cross-fade one.
    if (g_pRTPCMgr)
        g_pRTPCMgr->UnSubscribeRTPC(this);
    m_RTPCBitArrayMax32 = 0;
    m_crossfadingRTPCID = 0;
    // The children must forget the layer before it goes away, and the curves are freed by hand
    // because an association has no destructor to do it.
    for (CAssociatedChildData& assoc : m_assocs) {
        assoc.ClearChildPtr(this);
        FreeCurve(assoc);
    }
    m_assocs.Term();
}

void CSeLayer::AddRef()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxLayers.m_IndexLock);
    ++m_lRef;
}

// The guard lasts to the end of the scope, so the destructor also runs under the index lock, and
// AddRef cannot slip in between the last release and the deletion.
void CSeLayer::Release()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxLayers.m_IndexLock);
    if (g_pIndex->m_idxLayers.ReleaseRef(this))
        SeDelete(g_DefaultPoolId, this);
}

// A null curve afterwards means the child has no cross-fade, which GetAudioParameters and
// OnRTPCChanged test for.
void CSeLayer::FreeCurve(CAssociatedChildData& assoc)
{
    SeDelete(g_DefaultPoolId, assoc.m_fadeCurve);
    assoc.m_fadeCurve = nullptr;
}

// The reads must follow the order of the record. A failure leaves the parts already read in place,
// for the destructor to undo once the caller releases the layer.
SERESULT CSeLayer::SetInitialValues(CSeBodyReader& reader)
{
    SERESULT result = ReadRTPCs(reader);
    if (result != SE_Success)
        return result;
    uint32_t crossfade = 0;
    if (!reader.ReadU32(crossfade))
        return SE_Fail;
    if ((result = SetCrossfadingRTPC(crossfade)) != SE_Success)
        return result;
    return ReadAssocs(reader);
}

SERESULT CSeLayer::ReadRTPCs(CSeBodyReader& reader)
{
    uint16_t numCurves = 0;
    if (!reader.ReadU16(numCurves))
        return SE_Fail;
    for (uint16_t curve = 0; curve < numCurves; ++curve) {
        uint32_t rtpcID = 0;
        uint32_t paramField = 0;
        uint32_t curveID = 0;
        uint8_t scaling = 0;
        uint16_t numPoints = 0;
        if (!reader.ReadU32(rtpcID) || !reader.ReadU32(paramField) || !reader.ReadU32(curveID) ||
            !reader.ReadU8(scaling) || !reader.ReadU16(numPoints))
            return SE_Fail;
        SeRTPCGraphPoint* points = nullptr;
        if (SeReadGraphPoints(reader, numPoints, points) != SE_Success)
            return SE_Fail;
        // A field of 0x0302, for example, gives parameter 2.
        const auto paramID = static_cast<SeRTPC_ParameterID>(paramField & kParamIDMask);
        // Shifting a 32-bit value by 32 or more is undefined, so a higher id is subscribed without
        // getting a bit.
        if (paramID < kRTPCMaskBits)
            m_RTPCBitArrayMax32 |= 1u << paramID;
        if (g_pRTPCMgr)
            g_pRTPCMgr->SubscribeRTPC(this, rtpcID, paramID, curveID, static_cast<SeCurveScaling>(scaling), points,
                                      numPoints, nullptr, SubscriberType_CSeLayer);
        if (points)
            SE::MemoryMgr::Free(g_DefaultPoolId, points);
    }
    return SE_Success;
}

SERESULT CSeLayer::ReadAssocs(CSeBodyReader& reader)
{
    uint32_t numAssocs = 0;
    // The count is checked against the least space each association takes before it sizes an
    // allocation: 100 associations need at least 800 bytes.
    if (!reader.ReadU32(numAssocs) || !reader.CanHold(numAssocs, kAssocHeaderSize))
        return SE_Fail;
    if (numAssocs > 0 && !m_assocs.Reserve(numAssocs))
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < numAssocs; ++i) {
        uint32_t childID = 0;
        uint32_t numPoints = 0;
        if (!reader.ReadU32(childID) || !reader.ReadU32(numPoints))
            return SE_Fail;
        SeRTPCGraphPoint* points = nullptr;
        if (SeReadGraphPoints(reader, numPoints, points) != SE_Success)
            return SE_Fail;
        // The result is kept so that the temporary points are freed on success and on failure
        // alike.
        const SERESULT result = SetChildAssoc(childID, points, numPoints);
        if (points)
            SE::MemoryMgr::Free(g_DefaultPoolId, points);
        if (result != SE_Success)
            return result;
    }
    return SE_Success;
}

// An id of 0 means no cross-fade. The old registration is dropped before the new one is made, so
// if registering fails the layer ends up with no cross-fade rather than the former one.
SERESULT CSeLayer::SetCrossfadingRTPC(SeUniqueID rtpcID)
{
    if (rtpcID == m_crossfadingRTPCID)
        return SE_Success;
    if (m_crossfadingRTPCID != 0)
        g_pRTPCMgr->UnregisterLayer(this, m_crossfadingRTPCID);
    m_crossfadingRTPCID = rtpcID;
    SERESULT result = SE_Success;
    if (rtpcID != 0 && (result = g_pRTPCMgr->RegisterLayer(this, rtpcID)) != SE_Success)
        m_crossfadingRTPCID = 0;
    // Runs on failure too, since the former parameter no longer applies by then.
    RecalcNotification();
    return result;
}

void CSeLayer::SetOwner(CSeLayerCntr* owner)
{
    // Resolved pointers have to be cleared first: UpdateChildPtr returns early when one is set, so
    // the association would stay with the former owner's child. Ids and curves survive a change of
    // owner.
    if (m_pOwner) {
        for (CAssociatedChildData& assoc : m_assocs)
            assoc.ClearChildPtr(this);
    }
    m_pOwner = owner;
    if (!owner)
        return;
    for (CAssociatedChildData& assoc : m_assocs)
        assoc.UpdateChildPtr(this);
}

// Ids are unique in the array because SetChildAssoc searches here before it adds.
int32_t CSeLayer::FindAssocIndex(SeUniqueID childID) const
{
    for (uint32_t i = 0; i < m_assocs.Length(); ++i) {
        if (m_assocs[i].m_ulChildID == childID)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The pointer leads into the array, so it holds only until an association is added or erased.
const CSeLayer::CAssociatedChildData* CSeLayer::FindAssoc(SeUniqueID childID) const
{
    const int32_t index = FindAssocIndex(childID);
    return index < 0 ? nullptr : &m_assocs[static_cast<uint32_t>(index)];
}

// Adds the association or replaces the curve of an existing one. A child that is not loaded yet is
// no error: the association waits until UpdateChildPtr resolves it.
SERESULT CSeLayer::SetChildAssoc(SeUniqueID childID, const SeRTPCGraphPoint* points, uint32_t count)
{
    int32_t index = FindAssocIndex(childID);
    if (index < 0) {
        CAssociatedChildData added;
        added.m_ulChildID = childID;
        if (!m_assocs.AddLast(added))
            return SE_InsufficientMemory;
        index = static_cast<int32_t>(m_assocs.Length() - 1);
        // Resolves the entry in the array rather than the local one, so that the child pointer
        // lands where it is kept. A node with another parent makes this fail, and the new entry is
        // taken out again.
        const SERESULT resolved = m_assocs[static_cast<uint32_t>(index)].UpdateChildPtr(this);
        if (resolved != SE_Success) {
            m_assocs.Erase(static_cast<uint32_t>(index));
            return resolved;
        }
    }
    CAssociatedChildData& assoc = m_assocs[static_cast<uint32_t>(index)];
    // The former curve goes before the new one is built, so a failure from here on leaves the
    // association in place without a curve. A count of 0 uses the same path to remove a curve.
    FreeCurve(assoc);
    SERESULT result = SE_Success;
    if (count > 0 && !points) {
        result = SE_InvalidParameter;
    } else if (count > 0) {
        assoc.m_fadeCurve = SeNew<CSeConversionTable<float>>(g_DefaultPoolId);
        result = assoc.m_fadeCurve ? assoc.m_fadeCurve->Set(points, count, SeCurveScaling_dB_96_3_NoCheck)
                                   : SE_InsufficientMemory;
        if (result != SE_Success)
            FreeCurve(assoc);
    }
    if (result == SE_Success && assoc.m_pChild)
        assoc.m_pChild->RecalcNotification();
    return result;
}

// The association is erased even when the child reports an error, and that error is still
// returned.
SERESULT CSeLayer::UnsetChildAssoc(SeUniqueID childID)
{
    const int32_t index = FindAssocIndex(childID);
    if (index < 0)
        return SE_InvalidInstanceID;
    CAssociatedChildData& assoc = m_assocs[static_cast<uint32_t>(index)];
    const SERESULT result = assoc.ClearChildPtr(this);
    FreeCurve(assoc);
    m_assocs.Erase(static_cast<uint32_t>(index));
    return result;
}

void CSeLayer::UpdateChildPtr(SeUniqueID childID)
{
    const int32_t index = FindAssocIndex(childID);
    if (index >= 0)
        m_assocs[static_cast<uint32_t>(index)].UpdateChildPtr(this);
}

// Succeeds without resolving when the node is not loaded, has no parent or the layer has no owner;
// a later call can then complete the work.
SERESULT CSeLayer::CAssociatedChildData::UpdateChildPtr(CSeLayer* layer)
{
    if (m_pChild)
        return SE_Success;
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulChildID);
    if (!node)
        return SE_Success;
    SERESULT result = SE_Success;
    if (layer->m_pOwner && node->Parent()) {
        if (node->Parent() == layer->m_pOwner) {
            // A container's children are never buses: they are parameter nodes.
            m_pChild = static_cast<CSeParameterNode*>(node);
            // On failure the pointer goes back to null, so the early return above does not block
            // another attempt.
            if ((result = m_pChild->AssociateLayer(layer)) != SE_Success)
                m_pChild = nullptr;
        } else {
            result = SE_Fail;
        }
    }
    // Only the lookup's reference is dropped here. The stored pointer keeps none of its own, which
    // is why the container must clear it before a child leaves.
    node->Release();
    return result;
}

// The pointer is cleared whatever the child returns, so a second call does nothing and succeeds.
SERESULT CSeLayer::CAssociatedChildData::ClearChildPtr(CSeLayer* layer)
{
    if (!m_pChild)
        return SE_Success;
    const SERESULT result = m_pChild->DissociateLayer(layer);
    m_pChild = nullptr;
    return result;
}

bool CSeLayer::IsPlaying() const
{
    for (const CAssociatedChildData& assoc : m_assocs) {
        if (IsChildPlaying(assoc.m_pChild))
            return true;
    }
    return false;
}

void CSeLayer::RecalcNotification()
{
    for (CAssociatedChildData& assoc : m_assocs) {
        if (IsChildPlaying(assoc.m_pChild))
            assoc.m_pChild->RecalcNotification();
    }
}

// The factor is 1/96.3: a curve result 96.3 dB above kMinDecibel gives 1, and one 48.15 dB above
// it gives 0.5.
float CSeLayer::MuteRatio(const CSeConversionTable<float>& curve, float value)
{
    return (curve.Convert(value) - SeMath::kMinDecibel) * kMuteRatioPerDecibel;
}

// A child without an association is left unchanged and counts as success.
SERESULT CSeLayer::GetAudioParameters(CSeParameterNode* child, SeSoundParams& params, uint32_t select,
                                      SeMutedMap& mutedMap, CSeRegisteredObj* gameObj)
{
    const CAssociatedChildData* assoc = FindAssoc(child->ID());
    if (!assoc)
        return SE_Success;
    for (const LayerParam& param : kLayerParams) {
        // A parameter is added only if the caller asked for it and a curve of the layer drives it.
        // The sum lets several layers act on the same child.
        if ((select & param.select) && (m_RTPCBitArrayMax32 & (1u << param.rtpc)))
            params.*param.sum += g_pRTPCMgr->GetRTPCConvertedValue(this, param.rtpc, gameObj);
    }
    if (m_crossfadingRTPCID == 0 || !assoc->m_fadeCurve)
        return SE_Success;
    float value = 0.0f;
    bool isObjectSpecific = false;
    // Without a current value the default stands in, and since it belongs to no object the flag is
    // reset.
    if (!g_pRTPCMgr->GetRTPCValue(m_crossfadingRTPCID, gameObj, value, isObjectSpecific)) {
        value = g_pRTPCMgr->GetDefaultValue(m_crossfadingRTPCID, nullptr);
        isObjectSpecific = false;
    }
    const float ratio = MuteRatio(*assoc->m_fadeCurve, value);
    // A global ratio of exactly 1 needs no entry, but an object's own ratio is stored even at 1.
    if (ratio == kUnmuted && !isObjectSpecific)
        return SE_Success;
    mutedMap.Set(SeMutedMapItem{reinterpret_cast<uintptr_t>(this), !isObjectSpecific, false}, ratio);
    return SE_Success;
}

void CSeLayer::OnRTPCChanged(CSeRegisteredObj* gameObj, float value)
{
    // The key has the same form as the one in GetAudioParameters: the layer's address, then true
    // for a value that is not tied to one object.
    const SeMutedMapItem key{reinterpret_cast<uintptr_t>(this), gameObj == nullptr, false};
    for (CAssociatedChildData& assoc : m_assocs) {
        if (!IsChildPlaying(assoc.m_pChild) || !assoc.m_fadeCurve)
            continue;
        // Each child has its own curve, so each gets a fresh cookie whose ratio is still to be
        // worked out.
        MuteCookie cookie{&key, assoc.m_fadeCurve, value, 0.0f, false};
        assoc.m_pChild->ForAllPBI(&ApplyMute, gameObj, &cookie);
    }
}

SERESULT CSeLayer::SetParamComplexFromRTPCManager(const SeRTPCSubscription* token, uint32_t paramID, SeUniqueID rtpcID,
                                                  float value, CSeRegisteredObj* gameObj,
                                                  const SeRTPCExceptions* exceptions)
{
    // Children receive a difference because the layer's share is added to their own value: a new
    // value of -4 against -6 from the manager sends 2.
    const float delta = value - g_pRTPCMgr->GetRTPCConvertedValue(token, gameObj, rtpcID);
    const NotifParams notif{paramID, gameObj, false, exceptions, delta};
    for (CAssociatedChildData& assoc : m_assocs) {
        if (IsChildPlaying(assoc.m_pChild))
            assoc.m_pChild->ParamNotification(notif);
    }
    return SE_Success;
}
