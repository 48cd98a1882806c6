// Where a sound's audio data comes from: media in a loaded bank found by
// source id, a stream from a file, a memory block or a file path given at
// play time, or a generated source. The pointer of the type information is
// the owned copy of a file path, or a caller's memory block (never owned).
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeUsageSlot;

class CSeSource {
public:
    CSeSource();
    virtual ~CSeSource();
    CSeSource(const CSeSource&) = delete;
    CSeSource& operator=(const CSeSource&) = delete;

    // Bank media of the plug-in (codec).
    void SetSource(uint32_t pluginID, const SeMediaInformation& media);
    // A generated source: the custom effect of the same id is its plug-in.
    void SetSource(SeUniqueID sourceID);
    // Media the caller holds in memory.
    void SetSource(uint32_t pluginID, const void* memory, const SeMediaInformation& media);
    // A streamed file named by path (copied; none kept without memory).
    void SetSource(SeUniqueID sourceID, uint32_t pluginID, const char* path, bool isFromRSX, bool externallySupplied);
    // Frees the path copy; the plug-in id stays.
    void FreeSource();
    // Every field copied, the path or block shared; null without memory.
    CSeSource* Clone() const;

    // Loads bank media the source needs in memory (nothing for a caller's
    // pointer or nothing in memory).
    SERESULT PrepareData();
    void UnPrepareData();
    // The media's data and size: a caller's block, else the bank's media,
    // whose usage slot goes to slot (null and 0 when absent).
    void LockDataPtr(const void*& data, uint32_t& size, CSeUsageSlot*& slot) const;
    void UnLockDataPtr() const;

    const SeSrcTypeInfo& GetSrcTypeInfo() const { return m_sSrcTypeInfo; }
    SeUniqueID GetSourceID() const { return m_sSrcTypeInfo.mediaInfo.sourceID; }
    uint32_t GetPluginID() const { return m_sSrcTypeInfo.dwID; }
    bool HasPointer() const { return m_sSrcTypeInfo.pInMemoryData != nullptr; }

private:
    SeSrcTypeInfo m_sSrcTypeInfo;
};
