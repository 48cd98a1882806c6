/*
 * Loads and owns an attenuation's distance curves, its cone and the curves driven by game
 * parameters. SetInitialValues reads the bank record strictly in order and passes each
 * game-parameter entry to SetRTPC, which replaces an entry with the same parameter and curve id.
 * Those entries live in a raw memory block with spare room, so they are constructed, moved and
 * destroyed by hand. The reference count is changed under the lock of the attenuation index.
 */
#include "SoundEngine/SeAudiolib/CSeAttenuation.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeGraphPointReader.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace {

constexpr float kHalf = 0.5f;

// Moves an entry's fields and points; the source keeps no points.
void MoveEntry(CSeAttenuation::RTPCSubs& to, CSeAttenuation::RTPCSubs& from)
{
    to.RTPCID = from.RTPCID;
    to.RTPCCurveID = from.RTPCCurveID;
    to.ParamID = from.ParamID;
    // The destination drops its old points before taking over the source's pointer. The source is
    // then cleared, so just one table owns the points and a later Term or destructor can't free
    // them twice.
    to.ConversionTable.Term();
    to.ConversionTable.m_pArrayGraphPoints = from.ConversionTable.m_pArrayGraphPoints;
    to.ConversionTable.m_ulArraySize = from.ConversionTable.m_ulArraySize;
    to.ConversionTable.m_eScaling = from.ConversionTable.m_eScaling;
    from.ConversionTable.m_pArrayGraphPoints = nullptr;
    from.ConversionTable.m_ulArraySize = 0;
}

bool ReadU16(CSeBodyReader& reader, uint16_t& value)
{
    uint8_t bytes[2];
    if (!reader.ReadBytes(bytes, sizeof bytes))
        return false;
    // The low byte comes first: bytes 0x34, 0x12 give 0x1234.
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

} // namespace

CSeAttenuation* CSeAttenuation::Create(SeUniqueID id)
{
    auto* attenuation = SeNew<CSeAttenuation>(g_DefaultPoolId, id);
    if (attenuation)
        g_pIndex->m_idxAttenuations.SetIDToPtr(attenuation);
    return attenuation;
}

CSeAttenuation::~CSeAttenuation()
{
    FreeRTPC();
}

void CSeAttenuation::AddRef()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxAttenuations.m_IndexLock);
    ++m_lRef;
}

void CSeAttenuation::Release()
{
    // ReleaseRef reports whether this was the last reference; the object is deleted only then, and
    // must not be touched by the caller afterwards.
    if (g_pIndex->m_idxAttenuations.ReleaseRef(this))
        SeDelete(g_DefaultPoolId, this);
}

const CSeConversionTable<float>* CSeAttenuation::GetCurve(CurveRole role) const
{
    BU_ASSERT(role < kNumCurves, "attenuation curve role out of range");
    const uint8_t index = m_curveToUse[role];
    // An unused slot holds 255, which is never below the curve count (at most 4), so the same
    // comparison covers unused slots and indices of curves that weren't loaded.
    return index < m_uNumCurves ? &m_curves[index] : nullptr;
}

const CSeAttenuation::RTPCSubs& CSeAttenuation::RTPC(uint32_t index) const
{
    BU_ASSERT(index < m_uNumRTPC, "game-parameter entry past the end");
    return m_rtpcsubs[index];
}

SERESULT CSeAttenuation::SetInitialValues(const uint8_t* data, uint32_t size)
{
    CSeBodyReader reader(data, size);
    uint32_t id = 0;
    uint8_t cone = 0;
    if (!reader.ReadU32(id) || !reader.ReadU8(cone))
        return SE_InvalidFile;
    m_bIsConeEnabled = cone != 0;
    if (m_bIsConeEnabled) {
        float inside = 0.0f, outside = 0.0f;
        if (!reader.ReadF32(inside) || !reader.ReadF32(outside) || !reader.ReadF32(m_ConeParams.fOutsideVolume) ||
            !reader.ReadF32(m_ConeParams.LoPass))
            return SE_InvalidFile;
        // The record holds full angles in degrees: 90 becomes a half-angle of 45 degrees, about
        // 0.785 radians.
        m_ConeParams.fInsideAngle = SeMath::ToRadians(inside) * kHalf;
        m_ConeParams.fOutsideAngle = SeMath::ToRadians(outside) * kHalf;
    }
    uint8_t numCurves = 0;
    if (!reader.ReadBytes(m_curveToUse, kNumCurves) || !reader.ReadU8(numCurves))
        return SE_InvalidFile;
    // m_curves has kNumCurves slots, so a larger count would write past its end.
    if (numCurves > kNumCurves)
        return SE_InvalidFile;

    SERESULT result = SE_Fail;
    m_uNumCurves = 0;
    for (uint32_t i = 0; i < numCurves; ++i) {
        uint8_t scaling = 0;
        uint16_t count = 0;
        if (!reader.ReadU8(scaling) || !ReadU16(reader, count))
            return SE_InvalidFile;
        CSeConversionTable<float>& curve = m_curves[i];
        curve.Term();
        if (count == 0)
            return SE_InvalidParameter;
        SeRTPCGraphPoint* points = nullptr;
        if ((result = SeReadGraphPoints(reader, count, points)) != SE_Success)
            return result;
        curve.m_pArrayGraphPoints = points;
        curve.m_ulArraySize = count;
        curve.m_eScaling = static_cast<SeCurveScaling>(scaling);
        // The count rises only after a curve is complete, so GetCurve can't hand out one whose
        // points failed to load.
        m_uNumCurves = i + 1;
    }

    uint16_t numEntries = 0;
    if (!ReadU16(reader, numEntries))
        return SE_InvalidFile;
    for (uint32_t i = 0; i < numEntries; ++i) {
        uint32_t rtpcID = 0, paramID = 0, curveID = 0;
        uint8_t scaling = 0;
        uint16_t count = 0;
        if (!reader.ReadU32(rtpcID) || !reader.ReadU32(paramID) || !reader.ReadU32(curveID) ||
            !reader.ReadU8(scaling) || !ReadU16(reader, count))
            return SE_InvalidFile;
        SeRTPCGraphPoint* points = nullptr;
        if ((result = SeReadGraphPoints(reader, count, points)) != SE_Success)
            return result;
        result = SetRTPC(rtpcID, static_cast<SeRTPC_ParameterID>(paramID), curveID,
                         static_cast<SeCurveScaling>(scaling), points, count);
        // The points read from the record are freed whatever SetRTPC returned, so an entry relies
        // on ConversionTable.Set keeping its own copy.
        SE::MemoryMgr::Free(g_DefaultPoolId, points);
        if (result != SE_Success)
            return result;
    }
    return result;
}

bool CSeAttenuation::GrowRTPC()
{
    const uint32_t room = m_uRTPCRoom + kRTPCGrowBy;
    auto* grown = static_cast<RTPCSubs*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, room * sizeof(RTPCSubs)));
    if (!grown)
        return false;
    for (uint32_t i = 0; i < m_uNumRTPC; ++i) {
        // The new block is raw memory, so each entry is constructed in place before it takes over
        // the old one's points; the emptied old entry is then destroyed, and the old block freed
        // after the loop.
        MoveEntry(*new (&grown[i]) RTPCSubs{}, m_rtpcsubs[i]);
        m_rtpcsubs[i].~RTPCSubs();
    }
    if (m_rtpcsubs)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_rtpcsubs);
    m_rtpcsubs = grown;
    m_uRTPCRoom = room;
    return true;
}

SERESULT CSeAttenuation::SetRTPC(SeUniqueID rtpcID, SeRTPC_ParameterID paramID, SeUniqueID curveID,
                                 SeCurveScaling scaling, const SeRTPCGraphPoint* points, uint32_t count)
{
    // Removing the old entry first keeps each pair of parameter and curve id unique, and can free
    // a slot so that no growth is needed.
    UnsetRTPC(paramID, curveID);
    if (m_uNumRTPC == m_uRTPCRoom && !GrowRTPC())
        return SE_Fail;
    RTPCSubs* entry = new (&m_rtpcsubs[m_uNumRTPC++]) RTPCSubs{rtpcID, curveID, paramID, {}};
    if (points && count > 0)
        return entry->ConversionTable.Set(points, count, scaling);
    return SE_Success;
}

void CSeAttenuation::UnsetRTPC(SeRTPC_ParameterID paramID, SeUniqueID curveID)
{
    for (uint32_t i = 0; i < m_uNumRTPC; ++i) {
        if (m_rtpcsubs[i].ParamID != paramID || m_rtpcsubs[i].RTPCCurveID != curveID)
            continue;
        m_rtpcsubs[i].ConversionTable.Term();
        // The later entries move down one place, keeping their order.
        for (uint32_t j = i + 1; j < m_uNumRTPC; ++j)
            MoveEntry(m_rtpcsubs[j - 1], m_rtpcsubs[j]);
        // After the shift the last slot is a moved-from duplicate without points; it is destroyed
        // and leaves the count.
        m_rtpcsubs[--m_uNumRTPC].~RTPCSubs();
        return;
    }
}

void CSeAttenuation::FreeRTPC()
{
    for (uint32_t i = 0; i < m_uNumRTPC; ++i)
        m_rtpcsubs[i].~RTPCSubs();
    if (m_rtpcsubs)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_rtpcsubs);
    m_rtpcsubs = nullptr;
    m_uNumRTPC = 0;
    m_uRTPCRoom = 0;
}
