/*
 * Builds an effect definition from a bank item body and owns what comes out of it: the parameter
 * object, the media map and the curves. SetInitialValues reads the body front to back with one
 * reader, handing it to ReadRTPCs for the curves. Parameter objects go through SetFX, which
 * terminates the one being replaced, and curves through SetRTPC, which keeps its own copy of the
 * points. The SubscribeRTPC overloads later hand those stored curves to the game-parameter
 * manager. Reading stops at the first failure and keeps what was already stored, which the
 * destructor then frees.
 */
#include "SoundEngine/SeAudiolib/CSeFxBase.h"

#include <cstring>

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SeGraphPointReader.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// One media entry on file: slot u8, media id u32.
constexpr uint32_t kMediaEntrySize = 5;
// One curve header on file: game parameter u32, parameter u32, curve id
// u32, scaling u8, point count u16.
constexpr uint32_t kRTPCHeaderSize = 15;
// The plug-in's parameter number sits in the low byte of its field.
constexpr uint32_t kParamIDMask = 0xFF;

// Leaves a null pointer and a count of 0, so a second call on the same entry does nothing.
void FreePoints(CSeFxBase::RTPCSubs& sub)
{
    if (sub.ConversionTable.m_pArrayGraphPoints)
        SE::MemoryMgr::Free(g_DefaultPoolId, sub.ConversionTable.m_pArrayGraphPoints);
    sub.ConversionTable.m_pArrayGraphPoints = nullptr;
    sub.ConversionTable.m_ulArraySize = 0;
}

} // namespace

CSeFxBase::~CSeFxBase()
{
    // The entries are plain records without a destructor, so their points must be freed before the
    // array itself goes.
    for (RTPCSubs& sub : m_rtpcsubs)
        FreePoints(sub);
    m_rtpcsubs.Term();
    m_media.Term();
    // Setting a null object makes SetFX terminate the current one.
    SetFX(SE_INVALID_PLUGIN_ID, nullptr);
}

SERESULT CSeFxBase::SetInitialValues(const uint8_t* data, uint32_t size)
{
    CSeBodyReader reader(data, size);
    uint32_t itemID = 0;
    uint32_t pluginID = 0;
    uint32_t blockSize = 0;
    if (!reader.ReadU32(itemID) || !reader.ReadU32(pluginID) || !reader.ReadU32(blockSize) ||
        blockSize > reader.Remaining())
        return SE_Fail;
    // The block's address is taken before the skip, which moves the reader on to the media count.
    const uint8_t* block = reader.Position();
    reader.Skip(blockSize);

    if (pluginID != SE_INVALID_PLUGIN_ID) {
        SE::ISePluginMemAlloc* upper = &SeFXMemAlloc::m_instanceUpper;
        SE::ISePluginParam* param = nullptr;
        // An unknown plug-in leaves the definition without parameters.
        if (CSeEffectsMgr::AllocParams(upper, pluginID, param) == SE_Success) {
            // A plug-in may succeed without giving a parameter object; its id is still recorded
            // below.
            if (param) {
                const SERESULT result = param->Init(upper, block, blockSize);
                if (result != SE_Success) {
                    // The object has not reached SetFX yet, so nothing else would terminate it.
                    param->Term(upper);
                    return result;
                }
            }
            SetFX(pluginID, param);
        }
    }

    uint8_t numMedia = 0;
    // The whole table is checked here, so the reads in the loop need no check: 3 entries, for
    // instance, need 15 bytes.
    if (!reader.ReadU8(numMedia) || !reader.CanHold(numMedia, kMediaEntrySize))
        return SE_Fail;
    for (uint8_t i = 0; i < numMedia; ++i) {
        uint8_t slot = 0;
        uint32_t mediaID = 0;
        reader.ReadU8(slot);
        reader.ReadU32(mediaID);
        if (!m_media.Set(slot, mediaID))
            return SE_InsufficientMemory;
    }
    return ReadRTPCs(reader);
}

SERESULT CSeFxBase::ReadRTPCs(CSeBodyReader& reader)
{
    uint16_t numCurves = 0;
    // This bounds the headers only. The points between them take further room, so the reads in the
    // loop are still checked.
    if (!reader.ReadU16(numCurves) || !reader.CanHold(numCurves, kRTPCHeaderSize))
        return SE_Fail;
    for (uint16_t i = 0; i < numCurves; ++i) {
        uint32_t rtpcID = 0;
        uint32_t paramField = 0;
        uint32_t curveID = 0;
        uint8_t scaling = 0;
        uint16_t numPoints = 0;
        if (!reader.ReadU32(rtpcID) || !reader.ReadU32(paramField) || !reader.ReadU32(curveID) ||
            !reader.ReadU8(scaling) || !reader.ReadU16(numPoints))
            return SE_Fail;
        SeRTPCGraphPoint* points = nullptr;
        const SERESULT read = SeReadGraphPoints(reader, numPoints, points);
        if (read != SE_Success)
            return read == SE_InsufficientMemory ? read : SE_Fail;
        // SetRTPC copies the points, so the array read here is temporary and is freed right after.
        // Only the low byte of the field counts: 0x0102 gives parameter 2.
        SetRTPC(rtpcID, static_cast<SeRTPC_ParameterID>(paramField & kParamIDMask), curveID,
                static_cast<SeCurveScaling>(scaling), points, numPoints);
        if (points)
            SE::MemoryMgr::Free(g_DefaultPoolId, points);
    }
    return SE_Success;
}

void CSeFxBase::SetFX(uint32_t pluginID, SE::ISePluginParam* param)
{
    // Setting the same object again must not terminate it, as it stays in use.
    if (m_pParam && m_pParam != param)
        m_pParam->Term(&SeFXMemAlloc::m_instanceUpper);
    m_pParam = param;
    m_FXID = pluginID;
}

void CSeFxBase::SetRTPC(SeUniqueID rtpcID, SeRTPC_ParameterID paramID, SeUniqueID curveID, SeCurveScaling scaling,
                        const SeRTPCGraphPoint* points, uint32_t count)
{
    UnsetRTPC(paramID, curveID);
    // The entry goes in with an empty curve first. If the points cannot be copied, it stays
    // subscribed with a null pointer and a count of 0.
    RTPCSubs* sub = m_rtpcsubs.AddLast(RTPCSubs{rtpcID, curveID, paramID, {nullptr, 0, scaling}});
    if (!sub || count == 0)
        return;
    const uint64_t bytes = uint64_t{count} * sizeof(SeRTPCGraphPoint);
    if (bytes > UINT32_MAX)
        return;
    auto* copy = static_cast<SeRTPCGraphPoint*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
    if (!copy)
        return;
    std::memcpy(copy, points, static_cast<size_t>(bytes));
    sub->ConversionTable.m_pArrayGraphPoints = copy;
    sub->ConversionTable.m_ulArraySize = count;
}

void CSeFxBase::UnsetRTPC(SeRTPC_ParameterID paramID, SeUniqueID curveID)
{
    // Runs from the end so that an erase cannot make the loop skip an entry, and goes on after a
    // match to remove duplicates too.
    for (uint32_t i = m_rtpcsubs.Length(); i-- > 0;) {
        RTPCSubs& sub = m_rtpcsubs[i];
        if (sub.ParamID != paramID || sub.RTPCCurveID != curveID)
            continue;
        FreePoints(sub);
        m_rtpcsubs.Erase(i);
    }
}

void CSeFxBase::SubscribeRTPC(ISeRTPCSubscriber* subscriber, CSeRegisteredObj* gameObj) const
{
    SubscribeAll(subscriber, gameObj, SubscriberType_ISeRTPCSubscriber);
}

void CSeFxBase::SubscribeRTPC(SE::ISePluginParam* params, CSeRegisteredObj* gameObj) const
{
    SubscribeAll(params, gameObj, SubscriberType_PluginParam);
}

// The type tells the manager which kind of object stands behind the untyped pointer, so it must
// match what the caller passed.
void CSeFxBase::SubscribeAll(const void* subscriber, CSeRegisteredObj* gameObj, SubscriberType type) const
{
    if (!g_pRTPCMgr || !subscriber)
        return;
    for (const RTPCSubs& sub : m_rtpcsubs)
        g_pRTPCMgr->SubscribeRTPC(subscriber, sub.RTPCID, sub.ParamID, sub.RTPCCurveID, sub.ConversionTable.m_eScaling,
                                  sub.ConversionTable.m_pArrayGraphPoints, sub.ConversionTable.m_ulArraySize, gameObj,
                                  type);
}

SeUniqueID CSeFxBase::GetMediaID(uint32_t slot) const
{
    for (uint32_t i = 0; i < m_media.Length(); ++i) {
        if (m_media[i].key == slot)
            return m_media[i].value;
    }
    return 0;
}
