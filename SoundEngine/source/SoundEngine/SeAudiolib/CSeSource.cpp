/*
 * Holds the description of one audio source and decides who provides its bytes. The SetSource
 * overloads first drop the old source through FreeSource, then fill m_sSrcTypeInfo. The prepare
 * and lock calls branch on whether a pointer is held: if so the bank manager is left out,
 * otherwise it is asked by source id. LockDataPtr and UnLockDataPtr belong in pairs around the use
 * of the data.
 */
#include "SoundEngine/SeAudiolib/CSeSource.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeFxBase.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// A source with nothing set: no file, no media.
SeMediaInformation NoMedia()
{
    SeMediaInformation media = {};
    media.uFileID = SE_INVALID_FILE_ID;
    return media;
}

} // namespace

CSeSource::CSeSource() : m_sSrcTypeInfo{NoMedia(), nullptr, SE_INVALID_PLUGIN_ID} {}

CSeSource::~CSeSource()
{
    FreeSource();
}

void CSeSource::FreeSource()
{
    // The type is what marks the pointer as an owned path copy, so it must be tested before
    // mediaInfo is reset below.
    if (m_sSrcTypeInfo.mediaInfo.Type == SrcTypeFile && m_sSrcTypeInfo.pInMemoryData)
        SE::MemoryMgr::Free(g_DefaultPoolId, const_cast<void*>(m_sSrcTypeInfo.pInMemoryData));
    m_sSrcTypeInfo.mediaInfo = NoMedia();
    m_sSrcTypeInfo.pInMemoryData = nullptr;
}

void CSeSource::SetSource(uint32_t pluginID, const SeMediaInformation& media)
{
    FreeSource();
    m_sSrcTypeInfo.mediaInfo = media;
    m_sSrcTypeInfo.mediaInfo.bHasSource = true;
    m_sSrcTypeInfo.dwID = pluginID;
}

void CSeSource::SetSource(SeUniqueID sourceID)
{
    FreeSource();
    m_sSrcTypeInfo.mediaInfo.sourceID = sourceID;
    m_sSrcTypeInfo.mediaInfo.Type = SrcTypeModelled;
    // Set explicitly because FreeSource leaves the previous plug-in id in place.
    m_sSrcTypeInfo.dwID = SE_INVALID_PLUGIN_ID;
}

void CSeSource::SetSource(uint32_t pluginID, const void* memory, const SeMediaInformation& media)
{
    // Frees the old source, so the new pointer is stored afterwards. The media type must not be
    // SrcTypeFile, or FreeSource would release the caller's block.
    SetSource(pluginID, media);
    m_sSrcTypeInfo.pInMemoryData = memory;
}

void CSeSource::SetSource(SeUniqueID sourceID, uint32_t pluginID, const char* path, bool isFromRSX,
                          bool externallySupplied)
{
    // Runs before the copy is made, so path must not be the string this source already holds.
    FreeSource();
    m_sSrcTypeInfo.dwID = pluginID;
    SeMediaInformation& media = m_sSrcTypeInfo.mediaInfo;
    media.sourceID = sourceID;
    media.Type = SrcTypeFile;
    media.bHasSource = true;
    media.bIsFromRSX = isFromRSX;
    media.bExternallySupplied = externallySupplied;
    // From here on, a null path or a failed allocation leaves a file source without a pointer,
    // identified by sourceID alone.
    if (!path)
        return;
    // Counts the terminating zero, so the copy is a complete string.
    const size_t bytes = std::strlen(path) + 1;
    if (bytes > UINT32_MAX)
        return;
    void* copy = SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes));
    if (!copy)
        return;
    std::memcpy(copy, path, bytes);
    m_sSrcTypeInfo.pInMemoryData = copy;
}

CSeSource* CSeSource::Clone() const
{
    // Both would free a path copy they shared: only bank sources are cloned.
    BU_ASSERT(!(m_sSrcTypeInfo.mediaInfo.Type == SrcTypeFile && HasPointer()), "clone of a source owning its path");
    auto* clone = SeNew<CSeSource>(g_DefaultPoolId);
    // Shares a caller's memory block, which must therefore outlive the clone too.
    if (clone)
        clone->m_sSrcTypeInfo = m_sSrcTypeInfo;
    return clone;
}

SERESULT CSeSource::PrepareData()
{
    // Without a bank manager, only sources that pass this test succeed.
    if (m_sSrcTypeInfo.mediaInfo.uInMemoryMediaSize == 0 || HasPointer())
        return SE_Success;
    return g_pBankManager ? g_pBankManager->PrepareSingleMedia(m_sSrcTypeInfo) : SE_Fail;
}

void CSeSource::UnPrepareData()
{
    // Mirrors the test in PrepareData, so only media that went through the bank manager is given
    // back.
    if (m_sSrcTypeInfo.mediaInfo.uInMemoryMediaSize != 0 && !HasPointer() && g_pBankManager)
        g_pBankManager->UnprepareSingleMedia(GetSourceID());
}

void CSeSource::LockDataPtr(const void*& data, uint32_t& size, CSeUsageSlot*& slot) const
{
    // This path leaves slot untouched, as there is no bank media behind the pointer.
    if (HasPointer()) {
        data = m_sSrcTypeInfo.pInMemoryData;
        size = m_sSrcTypeInfo.mediaInfo.uInMemoryMediaSize;
        return;
    }
    data = nullptr;
    size = 0;
    if (!g_pBankManager)
        return;
    // A local receives the slot so that the caller's value is overwritten only when one was found;
    // the caller should initialise it.
    CSeUsageSlot* found = nullptr;
    const SeMediaInfo media = g_pBankManager->GetMedia(GetSourceID(), found);
    data = media.pInMemoryData;
    size = media.pInMemoryData ? media.uInMemoryDataSize : 0;
    if (found)
        slot = found;
}

void CSeSource::UnLockDataPtr() const
{
    // Makes the same choice as LockDataPtr, so the source must not be changed between the two
    // calls.
    if (!HasPointer() && g_pBankManager)
        g_pBankManager->ReleaseMedia(GetSourceID());
}
