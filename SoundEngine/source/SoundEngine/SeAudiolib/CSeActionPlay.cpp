/*
 * Plays one element for a pending action. Execute first settles the probability, then looks up the
 * node and hands it parameters built from the pending action: game object, user parameters and
 * launch offset. The node and the external sources are both held by reference until Play has
 * returned.
 */
#include "SoundEngine/SeAudiolib/CSeActionPlay.h"

#include <cstring>

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace {

// A probability draw: two 15-bit draws make 30 bits, scaled to percent.
constexpr uint32_t kDrawBits = 15;
constexpr double kThirtyBitScale = 1.0 / (1u << 30);
constexpr double kPercent = 100.0;

} // namespace

CSeActionPlay* CSeActionPlay::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionPlay*>(Indexed(SeNew<CSeActionPlay>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionPlay::SetActionParams(CSeBodyReader& reader)
{
    uint8_t curve = 0;
    uint32_t fileID = 0;
    if (!reader.ReadU8(curve) || !reader.ReadU32(fileID))
        return SE_InvalidFile;
    // Members are written only once both reads have succeeded, so a short record leaves them
    // unchanged.
    m_eFadeCurve = curve & SeActionFadeCurveMask;
    m_fileID = fileID;
    m_bWasLoadedFromBank = 1;
    return SE_Success;
}

bool CSeActionPlay::PassesProbability() const
{
    float probability = 0.0f;
    if (!GetProbability(probability))
        return true;
    // Handled apart because the draw can be exactly 0, which would pass the comparison below.
    if (probability == 0.0f)
        return false;
    const uint32_t high = SERANDOM::Rand();
    const uint32_t low = SERANDOM::Rand();
    // The draw lies from 0 to just under 100, so a probability of 100 passes each time. With high
    // 16384 and low 0 the bits make 536870912, half of 2 to the 30th, which gives 50.
    const double draw = static_cast<double>(high << kDrawBits | low) * kThirtyBitScale * kPercent;
    return draw <= probability;
}

SERESULT CSeActionPlay::Execute(SePendingAction* pending)
{
    // A play skipped by chance counts as success, and the element is not even looked up.
    if (!PassesProbability())
        return SE_Success;
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
    if (!node)
        return SE_IDNotFound;
    TransParams transition{GetTransitionTime(), m_eFadeCurve};
    SePBIParams params{};
    params.eType = SePBIType_Plain;
    params.pInstigator = node;
    params.pGameObj = pending->pGameObj;
    params.pTransitionParameters = &transition;
    params.userParams = pending->UserParam;
    SeExternalSourceArray* externals = params.userParams.CustomParam.pExternalSrcs;
    if (externals)
        externals->AddRef();
    params.ePlaybackState = SePlaybackState_Playing;
    params.uFrameOffset = pending->LaunchFrameOffset;
    params.bIsFirst = true;
    const SERESULT result = node->Play(params);
    node->Release();
    if (externals)
        externals->Release();
    return result;
}

// A plain play has no container positions behind it, so the history is all zeros.
void CSeActionPlay::GetHistArray(SeCntrHistArray& out) const
{
    std::memset(&out, 0, sizeof out);
}
