/*
 * Takes the media an effect's definition names and gives them back. LoadMedia appends the entries,
 * the destructor releases those that carry data and an id, and ReloadMedia and UsesMedia recognise
 * an entry by its data address.
 */
#include "SoundEngine/SeAudiolib/CSeEffectContextBase.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeFxBase.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

CSeEffectContextBase::~CSeEffectContextBase()
{
    for (const MediaRef& ref : m_dataArray) {
        if (!ref.pData || ref.mediaID == kNoMediaID)
            continue;
        if (g_pBankManager)
            g_pBankManager->ReleaseMedia(ref.mediaID);
        if (ref.pUsageSlot)
            ref.pUsageSlot->Release(false);
    }
    m_dataArray.Term();
}

SERESULT CSeEffectContextBase::LoadMedia(const CSeFxBase& fx)
{
    const uint32_t first = m_dataArray.Length();
    for (uint32_t i = 0; i < fx.m_media.Length(); ++i) {
        // Without a bank manager the entry keeps kNoMediaID, and the destructor passes over it.
        MediaRef ref{nullptr, 0, kNoMediaID, nullptr};
        // Room is made before the media is taken, so a failed growth leaves no reference outside
        // the array.
        if (!m_dataArray.Reserve(m_dataArray.Length() + 1))
            return SE_InsufficientMemory;
        if (g_pBankManager) {
            const SeMediaInfo media = g_pBankManager->GetMedia(fx.m_media[i].value, ref.pUsageSlot);
            ref.pData = media.pInMemoryData;
            ref.uSize = media.uInMemoryDataSize;
            ref.mediaID = fx.m_media[i].value;
        }
        m_dataArray.AddLast(ref);
    }
    BU_ASSERT(m_dataArray.Length() == first + fx.m_media.Length(), "one entry per media of the definition");
    return SE_Success;
}

bool CSeEffectContextBase::UsesMedia(const uint8_t* data) const
{
    // Entries of media found nowhere hold a null pointer too, and null would match them.
    if (!data)
        return false;
    for (const MediaRef& ref : m_dataArray) {
        if (ref.pData == data)
            return true;
    }
    return false;
}

void CSeEffectContextBase::ReloadMedia(const uint8_t* data)
{
    if (!data || !g_pBankManager)
        return;
    for (MediaRef& ref : m_dataArray) {
        if (ref.pData != data)
            continue;
        // The entry is matched by its old address, but the new copy is looked up by id.
        const SeMediaInfo media = g_pBankManager->CurrentMediaCopy(ref.mediaID);
        BU_ASSERT(media.pInMemoryData, "a replaced media has its new copy");
        ref.pData = media.pInMemoryData;
        ref.uSize = media.uInMemoryDataSize;
    }
}
