/*
 * Loads one music item from a bank into the node index and records it in the bank's usage slot.
 * LoadBankItem checks the type, takes the item's body from the bank reader and looks the ID up; an
 * unknown ID leads to CreateMusicNode, a known track to RereadSharedNode. Once the body has been
 * obtained, every path gives it back to the reader.
 */
#include "SoundEngine/SeMusicEngine/SeMusicBank.h"

#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankReader.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRanSeqCntr.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchCntr.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"

namespace {

// Bytes of an item's header: the type and the unaligned size.
constexpr uint32_t kMusicBankSectionSize = 5;

// Makes the node of the item and reads it; the node is null on failure.
SERESULT CreateMusicNode(uint8_t type, SeUniqueID id, const uint8_t* body, uint32_t size, CSeUsageSlot* slot,
                         CSeParameterNodeBase*& out_pNode)
{
    out_pNode = nullptr;
    SERESULT result = SE_Fail;
    // The main lock is held while the node is created and while it reads its values.
    BUScopedLock<CSeLock> main(g_csMain);
    switch (type) {
    case SeMusicBank::kHircMusicSegment:
        if (CSeMusicSegment* segment = CSeMusicSegment::Create(id)) {
            // The node is stored before it reads its body, so that the common failure path below
            // can release a half-read one.
            out_pNode = segment;
            result = segment->SetInitialValues(body, size);
        }
        break;
    case SeMusicBank::kHircMusicTrack:
        if (CSeMusicTrack* track = CSeMusicTrack::Create(id)) {
            out_pNode = track;
            result = track->SetInitialValues(body, size, slot, false);
        }
        break;
    case SeMusicBank::kHircMusicPlaylist:
        if (CSeMusicRanSeqCntr* playlist = CSeMusicRanSeqCntr::Create(id)) {
            out_pNode = playlist;
            result = playlist->SetInitialValues(body, size);
        }
        break;
    case SeMusicBank::kHircMusicSwitch:
        if (CSeMusicSwitchCntr* musicSwitch = CSeMusicSwitchCntr::Create(id)) {
            out_pNode = musicSwitch;
            result = musicSwitch->SetInitialValues(body, size);
        }
        break;
    default:
        break;
    }
    if (result != SE_Success && out_pNode) {
        out_pNode->Release();
        out_pNode = nullptr;
    }
    return result;
}

// A track another bank made first takes this bank's sources when it has
// none in a bank yet.
SERESULT RereadSharedNode(CSeParameterNodeBase* node, const uint8_t* body, uint32_t size, CSeUsageSlot* slot)
{
    // An ID can already belong to a node of another category; that node is left as it is and
    // counts as loaded.
    if (node->NodeCategory() != SeNodeCategory_MusicTrack)
        return SE_Success;
    auto* track = static_cast<CSeMusicTrack*>(node);
    if (track->HasBankSource())
        return SE_Success;
    BUScopedLock<CSeLock> main(g_csMain);
    return track->SetInitialValues(body, size, slot, true);
}

} // namespace

namespace SeMusicBank {

SERESULT LoadBankItem(const void* in_pSection, void* in_pUsageSlot, SeUniqueID)
{
    const auto* section = static_cast<const uint8_t*>(in_pSection);
    const uint8_t type = section[0];
    // Foreign types are turned away before the reader is touched, so the item's body is still
    // unread for whoever handles it.
    if (type != kHircMusicSegment && type != kHircMusicTrack && type != kHircMusicSwitch && type != kHircMusicPlaylist)
        return SE_PartialSuccess;
    uint32_t size = 0;
    static_assert(sizeof size == kMusicBankSectionSize - 1, "the item size is 32 bits");
    // The size follows a single byte and is therefore unaligned; memcpy avoids a misaligned 32-bit
    // read.
    std::memcpy(&size, section + 1, sizeof size);

    auto* slot = static_cast<CSeUsageSlot*>(in_pUsageSlot);
    CSeBankReader& reader = g_pBankManager->BankReader();
    const auto* body = static_cast<const uint8_t*>(reader.GetData(size));
    if (!body)
        return SE_Fail;
    // The body starts with the ID, so anything shorter than one cannot be an item.
    if (size < sizeof(SeUniqueID)) {
        reader.ReleaseData();
        return SE_Fail;
    }
    SeUniqueID id = 0;
    std::memcpy(&id, body, sizeof id);

    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id);
    SERESULT result = SE_Success;
    if (!node) {
        // On failure node comes back null, which skips the registration below.
        result = CreateMusicNode(type, id, body, size, slot, node);
    } else if (type == kHircMusicTrack) {
        // Nodes of the other types are shared as they stand, and their body is not read again.
        result = RereadSharedNode(node, body, size, slot);
        if (result != SE_Success) {
            // Gives back the lookup's reference and keeps the track out of this bank's slot.
            node->Release();
            node = nullptr;
        }
    }
    // The reference from the lookup or the creation is not released here once the slot has been
    // given the node.
    if (node)
        CSeBankMgr::AddLoadedItem(slot, node);
    // The body points into the reader's data, so it is released only after the last read.
    reader.ReleaseData();
    return result;
}

} // namespace SeMusicBank
