/*
 * Loads a sound bank by reading its header and event table, handing the events to the sound-bank
 * and resource managers, then dispatching the remaining sub-chunks as they come. The header must
 * be first because it gives the image size ReadImage needs. The managers are handed pointers into
 * the event array, so Unload withdraws the events before freeing it. Ids of loaded extra headers
 * are kept so that Unload can take back the same ones.
 */
#include "Engine/Resources/RZAudioBankBase.h"

#include <cstring>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADSndAudioEvent.h"
#include "Engine/Audio2/ADSoundEngine.h"
#include "Engine/Audio2/CMExtraHeader.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Resources/RZRef.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

constexpr uint32_t kNoPackage = 0xFFFFFFFFu;
// An event record before its sample hashes: id, flags, radius, word, count.
constexpr uint64_t kEventRecordSize = 20;
constexpr uint32_t kFirstExtraHeaderCapacity = 4;

float ReadFloat(BUStream& stream)
{
    const uint32_t word = stream.ReadInt32();
    float value;
    // Copying the bits avoids the aliasing trouble of a pointer cast.
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// Bytes of the chunk still ahead of the stream.
uint64_t Left(const LDChunk& chunk, const BUStream& stream)
{
    const uint64_t pos = stream.GetPos();
    // Past the end the unsigned subtraction would wrap to a huge number and pass the bound checks,
    // so the answer is 0.
    return pos < chunk.GetEnd() ? chunk.GetEnd() - pos : 0;
}

} // namespace

RZAudioBankBase::~RZAudioBankBase()
{
    Unload();
}

const ADSndAudioEvent* RZAudioBankBase::GetEvent(uint32_t index) const
{
    return index < muiEventCount ? &mpEvents[index] : nullptr;
}

// The header sub-chunk comes first, then the image, extra headers and
// state lists in any order.
void RZAudioBankBase::Load(LDChunk& chunk, BUStream& stream)
{
    // A reload must withdraw the old events before their array is replaced.
    Unload();
    const RZRef* first = GetFirstRef();
    muiDataOffset = first != nullptr ? first->muiOffset + kDataOffsetBias : 0;
    muiPackage = first != nullptr ? first->muiPackage : kNoPackage;
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !ReadHeader(sub, stream))
        return;
    // Set even for a bank with no events, since the bank itself and its extra headers still have
    // to be withdrawn.
    mbRegistered = true;
    if (gpAudioBankMgrPtr != nullptr) {
        for (uint32_t i = 0; i < muiEventCount; ++i)
            gpAudioBankMgrPtr->RegisterAudioEvent(&mpEvents[i]);
    }
    if (gpResourceMgrPtr != nullptr && muiEventCount != 0)
        gpResourceMgrPtr->LoadAudioSndEvent(first != nullptr ? first->muiPackage : kNoPackage, muiEventCount, mpEvents);
    // The lists no event resource took are not needed any more.
    for (uint32_t i = 0; i < muiEventCount; ++i) {
        // A list that was taken must have been nulled in the event, or this would free it under
        // its new owner. muiSampleCount keeps its value, so it does not tell whether the list is
        // still there.
        delete[] mpEvents[i].mpSampleCRCs;
        mpEvents[i].mpSampleCRCs = nullptr;
    }
    if (gpAudioBankMgrPtr != nullptr)
        gpAudioBankMgrPtr->RegisterAudioBank(this);
    while (chunk.ReadSub(sub, stream) && !stream.Fail())
        ReadSubChunk(sub, stream);
}

// Doppler id, the second doppler setting from version 6, image size, then
// the event table; counts are bounded by what the sub-chunk holds.
bool RZAudioBankBase::ReadHeader(LDChunk& header, BUStream& stream)
{
    const uint32_t dopplerId = stream.ReadInt32();
    // An older header yields the default, which the test below treats as nothing to set.
    const float dopplerSetting =
        header.GetVersion() >= kDopplerSettingVersion ? ReadFloat(stream) : kDefaultDopplerSetting;
    const uint32_t imageSize = stream.ReadInt32();
    uint32_t count = stream.ReadInt32();
    // Reading past the header's end means the values came from the data after it, even if the
    // stream did not fail.
    if (stream.Fail() || stream.GetPos() > header.GetEnd())
        return false;
    if (gpAudio2MgrPtr != nullptr) {
        if (dopplerId != kNoDopplerId)
            gpAudio2MgrPtr->SetDopplerRTPCId(dopplerId);
        if (dopplerSetting != kDefaultDopplerSetting)
            gpAudio2MgrPtr->SetDopplerSetting(dopplerSetting);
    }
    muiImageSize = imageSize;
    // Each record takes at least 20 bytes, so 100 bytes left cap a count of 50 at 5. Sample hashes
    // make records longer, so ReadEvent checks again.
    if (count > Left(header, stream) / kEventRecordSize)
        count = static_cast<uint32_t>(Left(header, stream) / kEventRecordSize);
    if (count == 0)
        return true;
    mpEvents = new (std::nothrow) ADSndAudioEvent[count];
    // Without memory for events the header still succeeds, and the bank goes on to load its image.
    if (mpEvents == nullptr)
        return true;
    // Reading stops at the first bad record. The count covers only complete events, so GetEvent
    // cannot return a partly read one.
    for (uint32_t i = 0; i < count && ReadEvent(header, stream, mpEvents[i]); ++i)
        muiEventCount = i + 1;
    return true;
}

bool RZAudioBankBase::ReadEvent(LDChunk& header, BUStream& stream, ADSndAudioEvent& event)
{
    if (Left(header, stream) < kEventRecordSize)
        return false;
    event.mpBank = this;
    event.muiEventId = stream.ReadInt32();
    event.muiFlags = stream.ReadInt32();
    event.mfRadius = ReadFloat(stream);
    if (event.mfRadius == 0.0f)
        event.mfRadius = kNoRadius;
    event.muiWord = stream.ReadInt32();
    const uint32_t samples = stream.ReadInt32();
    // Dividing the bytes left, rather than multiplying the count, avoids overflow: 40 bytes allow
    // at most 10 hashes.
    if (stream.Fail() || samples > Left(header, stream) / sizeof(uint32_t))
        return false;
    event.muiSampleCount = samples;
    if (samples == 0)
        return true;
    event.mpSampleCRCs = new (std::nothrow) uint32_t[samples];
    if (event.mpSampleCRCs == nullptr) {
        event.muiSampleCount = 0;
        return false;
    }
    for (uint32_t i = 0; i < samples; ++i)
        event.mpSampleCRCs[i] = stream.ReadInt32();
    if (!stream.Fail())
        return true;
    // A failed event is not counted, so FreeEvents would not reach its list.
    delete[] event.mpSampleCRCs;
    event.mpSampleCRCs = nullptr;
    event.muiSampleCount = 0;
    return false;
}

void RZAudioBankBase::ReadSubChunk(LDChunk& sub, BUStream& stream)
{
    switch (sub.GetType()) {
    case CM_SUBCHUNK_AUDIO_EXTRA_HEADER: {
        CMExtraHeader header;
        if (gpAudioBankMgrPtr == nullptr || !header.Read(stream, sub.GetVersion()))
            return;
        if (uint64_t{header.muiDataSize} > Left(sub, stream))
            return;
        // Only a header that loaded is remembered, so Unload does not take back one that was
        // refused.
        if (gpAudioBankMgrPtr->LoadExtraHeaderInfos(header, stream))
            RememberExtraHeader(header.muiId);
        return;
    }
    case CM_SUBCHUNK_AUDIO_STATE_INFOS:
        if (gpAudioBankMgrPtr != nullptr)
            gpAudioBankMgrPtr->LoadStateInfos(sub, stream);
        return;
    case CM_SUBCHUNK_AUDIO_BANK_IMAGE:
        ReadImage(sub, stream);
        return;
    default:
        return;
    }
}

// The image's size is the header's; an image that its sub-chunk cannot
// hold is refused. The sound engine copies what it needs: the block goes
// back at once.
void RZAudioBankBase::ReadImage(const LDChunk& sub, BUStream& stream)
{
    // The size is still 0 if the header gave none, and then there is nothing to read.
    if (muiImageSize == 0 || muiImageSize > sub.GetSize())
        return;
    auto* image =
        static_cast<unsigned char*>(RZResourceDiscardable::AllocData(muiImageSize, kImageAlign, MEMHEAP_DEVICE));
    if (image == nullptr)
        return;
    // A short read never reaches the sound engine. The bank id is not kept, because Unload names
    // the bank by its name hash.
    if (stream.Read(image, muiImageSize) == muiImageSize) {
        uint32_t bankId = 0;
        ADSoundEngine::LoadBank(image, muiImageSize, bankId);
    }
    RZResourceDiscardable::FreeData(image);
}

// The caller has already checked that gpAudioBankMgrPtr is not null, which the failure path relies
// on. Capacity grows 4, 8, 16 and so on.
void RZAudioBankBase::RememberExtraHeader(uint32_t id)
{
    if (muiExtraHeaderCount == muiExtraHeaderCapacity) {
        const uint32_t capacity = muiExtraHeaderCapacity == 0 ? kFirstExtraHeaderCapacity : muiExtraHeaderCapacity * 2;
        auto* ids = new (std::nothrow) uint32_t[capacity];
        if (ids == nullptr) {
            // Without room to remember it, the header goes now rather than never.
            gpAudioBankMgrPtr->UnloadExtraHeaderInfos(id);
            return;
        }
        for (uint32_t i = 0; i < muiExtraHeaderCount; ++i)
            ids[i] = mpExtraHeaderIds[i];
        delete[] mpExtraHeaderIds;
        mpExtraHeaderIds = ids;
        muiExtraHeaderCapacity = capacity;
    }
    mpExtraHeaderIds[muiExtraHeaderCount++] = id;
}

void RZAudioBankBase::Unload()
{
    // The flag keeps the destructor from withdrawing the bank again after an explicit Unload.
    if (mbRegistered) {
        ADSoundEngine::UnloadBank(GetNameCRC());
        if (gpAudioBankMgrPtr != nullptr) {
            gpAudioBankMgrPtr->UnregisterAudioBank(this);
            // Events must be unregistered while the array still exists; FreeEvents comes
            // afterwards.
            for (uint32_t i = 0; i < muiEventCount; ++i)
                gpAudioBankMgrPtr->UnregisterAudioEvent(&mpEvents[i]);
            for (uint32_t i = 0; i < muiExtraHeaderCount; ++i)
                gpAudioBankMgrPtr->UnloadExtraHeaderInfos(mpExtraHeaderIds[i]);
        }
        mbRegistered = false;
    }
    delete[] mpExtraHeaderIds;
    mpExtraHeaderIds = nullptr;
    muiExtraHeaderCount = 0;
    muiExtraHeaderCapacity = 0;
    FreeEvents();
    muiDataOffset = 0;
    muiImageSize = 0;
}

void RZAudioBankBase::FreeEvents()
{
    // Lists that Load already released are null, and delete[] passes over them.
    for (uint32_t i = 0; i < muiEventCount; ++i)
        delete[] mpEvents[i].mpSampleCRCs;
    delete[] mpEvents;
    mpEvents = nullptr;
    muiEventCount = 0;
}
