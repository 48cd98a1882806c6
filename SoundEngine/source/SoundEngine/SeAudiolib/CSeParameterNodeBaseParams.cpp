// Reading of the node parameter block shared by every parameter node.
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SeGraphPointReader.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// Smallest state group on file: group id u32, sync type u8, state count u16.
constexpr uint32_t kStateGroupHeaderSize = 7;
// One state on file: state id u32, state object id u32.
constexpr uint32_t kStateEntrySize = 8;
// One curve header on file: game parameter u32, parameter u32, curve id u32,
// scaling u8, point count u16.
constexpr uint32_t kRTPCHeaderSize = 15;
// The parameter id sits in the low byte of its 32-bit field.
constexpr uint32_t kParamIDMask = 0xFF;
// Bits of the game-parameter mask.
constexpr uint32_t kRTPCMaskBits = 32;

// The item at id in the audio-node index asked to take the node as child;
// found false when the index has none.
SERESULT AddToNode(SeUniqueID id, SeUniqueID childID, bool& found)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id);
    found = node != nullptr;
    if (!node)
        return SE_Fail;
    const SERESULT result = node->AddChild(childID);
    node->Release();
    return result;
}

} // namespace

SERESULT CSeParameterNodeBase::SetNodeBaseParams(CSeBodyReader& reader, bool partialLoadOnly)
{
    SERESULT result = SetInitialFxParams(reader, partialLoadOnly);
    if (result != SE_Success || partialLoadOnly)
        return result;

    uint32_t busID = 0;
    uint32_t parentID = 0;
    if (!reader.ReadU32(busID) || !reader.ReadU32(parentID))
        return SE_Fail;
    bool found = false;
    if (busID != 0 && (result = AddToNode(busID, ID(), found)) != SE_Success)
        return result;
    // A parent loaded later takes the node through its own child list.
    if (parentID != 0 && (result = AddToNode(parentID, ID(), found)) != SE_Success && found)
        return result;

    uint8_t priorityOverride = 0;
    uint8_t applyDistFactor = 0;
    if (!reader.ReadU8(priorityOverride) || !reader.ReadU8(applyDistFactor))
        return SE_Fail;
    if (m_bPriorityOverrideParent != (priorityOverride != 0)) {
        m_bPriorityOverrideParent = priorityOverride != 0;
        RecalcNotification();
    }
    if (m_bPriorityApplyDistFactor != (applyDistFactor != 0)) {
        m_bPriorityApplyDistFactor = applyDistFactor != 0;
        RecalcNotification();
    }

    if ((result = SetInitialParams(reader)) != SE_Success)
        return result;
    if ((result = SetPositioningParams(reader)) != SE_Success)
        return result;
    if ((result = SetAdvSettingsParams(reader)) != SE_Success)
        return result;
    if ((result = ReadStateChunk(reader)) != SE_Success)
        return result;
    if ((result = SetInitialRTPC(reader)) != SE_Success)
        return result;
    return ReadFeedbackInfo(reader);
}

SERESULT CSeParameterNodeBase::ReadStateChunk(CSeBodyReader& reader)
{
    uint32_t numGroups = 0;
    if (!reader.ReadU32(numGroups) || !reader.CanHold(numGroups, kStateGroupHeaderSize))
        return SE_Fail;
    for (uint32_t group = 0; group < numGroups; ++group) {
        uint32_t groupID = 0;
        uint8_t syncType = 0;
        uint16_t numStates = 0;
        if (!reader.ReadU32(groupID) || !reader.ReadU8(syncType) || !reader.ReadU16(numStates) ||
            !reader.CanHold(numStates, kStateEntrySize))
            return SE_Fail;
        SeStateGroupChunk* chunk = AddStateGroup(groupID);
        if (!chunk)
            return SE_Fail;
        chunk->m_eStateSyncType = static_cast<SeSyncType>(syncType);
        for (uint16_t state = 0; state < numStates; ++state) {
            uint32_t stateID = 0;
            uint32_t instanceID = 0;
            reader.ReadU32(stateID);
            reader.ReadU32(instanceID);
            const SERESULT result = chunk->AddState(instanceID, stateID);
            if (result != SE_Success)
                return result;
        }
    }
    return SE_Success;
}

SERESULT CSeParameterNodeBase::SetInitialRTPC(CSeBodyReader& reader)
{
    uint16_t numCurves = 0;
    if (!reader.ReadU16(numCurves) || !reader.CanHold(numCurves, kRTPCHeaderSize))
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
        const auto paramID = static_cast<SeRTPC_ParameterID>(paramField & kParamIDMask);
        if (paramID < kRTPCMaskBits)
            m_RTPCBitArrayMax32 |= 1u << paramID;
        if (g_pRTPCMgr)
            g_pRTPCMgr->SubscribeRTPC(this, rtpcID, paramID, curveID, static_cast<SeCurveScaling>(scaling), points,
                                      numPoints, nullptr, static_cast<SubscriberType>(GetRTPCSubscriberType()));
        if (points)
            SE::MemoryMgr::Free(g_DefaultPoolId, points);
    }
    NotifyRTPCChanged();
    return SE_Success;
}

SERESULT CSeParameterNodeBase::ReadFeedbackInfo(CSeBodyReader& reader)
{
    if (!g_pBankManager || !g_pBankManager->m_bFeedbackInBank)
        return SE_Success;
    uint32_t feedbackBus = 0;
    return reader.ReadU32(feedbackBus) ? SE_Success : SE_Fail;
}
