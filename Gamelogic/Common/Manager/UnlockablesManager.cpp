/*
 * Tracks, for each type of unlockable, which items are unlocked and which have been viewed.
 * Messages and designer actions lead to Unlock, which sets the bit in memory, mirrors it into the
 * save slot if there is one and notifies a named object; View does the same without the notice.
 * GetDataToSave and SetLoadedData convert between the bit sets in memory and the byte arrays of
 * the save record.
 */
#include "Gamelogic/Common/Manager/UnlockablesManager.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr uint32_t kNoName = 0;
constexpr uint32_t kBitsPerByte = 8;
constexpr unsigned int kActivateOff = 0;

// Item 13 is bit 5 of byte 1 (13 / 8 and 13 % 8). The index is not checked here; Unlock and View
// test it with InRange first.
void SetRecordBit(uint8_t (&set)[UnlockablesManagerSaveData::kSetBytes], uint32_t n)
{
    set[n / kBitsPerByte] |= static_cast<uint8_t>(1u << (n % kBitsPerByte));
}

bool RecordBit(const uint8_t (&set)[UnlockablesManagerSaveData::kSetBytes], uint32_t n)
{
    return (set[n / kBitsPerByte] & (1u << (n % kBitsPerByte))) != 0;
}

} // namespace

BaseObject* GLInstanciateUnlockablesManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<UnlockablesManager>(args, first, second);
}

UnlockablesManager::UnlockablesManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    // The object's own handle is kept beside the shared one so that the destructor can tell
    // whether the shared handle still names this object.
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyHandle = mhSelf;
    smuiNotifiedName = args != nullptr ? args->ReadField<uint32_t>(kArgNotifiedOffset, kNoName) : kNoName;
    // It has nothing to update.
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
}

UnlockablesManager::~UnlockablesManager()
{
    // If another manager has since registered itself, its handle is left alone.
    if (smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
}

uint32_t UnlockablesManager::NoticeKind(uint32_t type)
{
    switch (type) {
    case UNLOCKABLE_ART:
        return kNoticeArt;
    case UNLOCKABLE_BIO:
        return kNoticeBio;
    case UNLOCKABLE_SUIT:
        return kNoticeSuit;
    case UNLOCKABLE_AUDIOEVIDENCE:
        return kNoticeAudioEvidence;
    default:
        return kNoticeOther;
    }
}

void UnlockablesManager::Unlock(uint32_t type, uint32_t n)
{
    // An item that is already unlocked ends here, so the notice goes out only when the bit is
    // newly set.
    if (!InRange(type, n) || mUnlockedItems[type].TestBit(n))
        return;
    mUnlockedItems[type].SetBit(n);
    if (UnlockablesManagerSaveData* slot = SaveDataManager::GetUnlockablesManagerSaveData())
        SetRecordBit(slot->maUnlocked[type], n);
    uint32_t kind = NoticeKind(type);
    gpAPILogic->SendMessage(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, smuiNotifiedName), nullptr, kMsgUnlocked,
                            &kind);
}

void UnlockablesManager::View(uint32_t type, uint32_t n)
{
    if (!InRange(type, n) || mViewedItems[type].TestBit(n))
        return;
    mViewedItems[type].SetBit(n);
    if (UnlockablesManagerSaveData* slot = SaveDataManager::GetUnlockablesManagerSaveData())
        SetRecordBit(slot->maViewed[type], n);
}

bool UnlockablesManager::IsUnlocked(uint32_t type, uint32_t n)
{
    return InRange(type, n) && mUnlockedItems[type].TestBit(n);
}

// A viewed bit counts only together with the unlocked bit, because View does not check that the
// item is unlocked.
bool UnlockablesManager::IsViewed(uint32_t type, uint32_t n)
{
    return IsUnlocked(type, n) && mViewedItems[type].TestBit(n);
}

// Compares the numbers of set bits, not the items: 5 unlocked and 3 viewed means something is new.
// This relies on callers passing View only items that are unlocked.
bool UnlockablesManager::IsThereNew(uint32_t type)
{
    return type < kTypeCount && mUnlockedItems[type].GetEnabledBitsCount() != mViewedItems[type].GetEnabledBitsCount();
}

bool UnlockablesManager::IsThereNewUnlockable()
{
    return IsThereNewArt() || IsThereNewBio() || IsThereNewSuit() || IsThereNewAudioEvidence();
}

void UnlockablesManager::GetDataToSave(UnlockablesManagerSaveData& data)
{
    for (uint32_t type = 0; type < kTypeCount; ++type) {
        // SetRecordBit can only add bits, so whatever the record held before has to be cleared
        // first.
        for (uint8_t& byte : data.maUnlocked[type])
            byte = 0;
        for (uint8_t& byte : data.maViewed[type])
            byte = 0;
        for (uint32_t n = 0; n < kItemCount; ++n) {
            if (mUnlockedItems[type].TestBit(n))
                SetRecordBit(data.maUnlocked[type], n);
            if (mViewedItems[type].TestBit(n))
                SetRecordBit(data.maViewed[type], n);
        }
    }
}

// Replaces the whole state: a bit that is clear in the record is also cleared in memory. The bits
// are set directly rather than through Unlock, so loading sends no notices.
void UnlockablesManager::SetLoadedData(const UnlockablesManagerSaveData& data)
{
    for (uint32_t type = 0; type < kTypeCount; ++type) {
        for (uint32_t n = 0; n < kItemCount; ++n) {
            mUnlockedItems[type].SetBit(n, RecordBit(data.maUnlocked[type], n));
            mViewedItems[type].SetBit(n, RecordBit(data.maViewed[type], n));
        }
    }
}

uint32_t UnlockablesManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgUnlockSuit:
    case kMsgUnlockArt:
        // A message without a payload unlocks nothing but still counts as handled.
        if (data != nullptr)
            Unlock(id == kMsgUnlockSuit ? UNLOCKABLE_SUIT : UNLOCKABLE_ART, *static_cast<const uint32_t*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t UnlockablesManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    // An action too short to hold the value yields kItemCount, one past the last item index,
    // instead of unlocking item 0 by accident.
    const uint32_t n = action->ReadField<uint32_t>(kActionValueOffset, kItemCount);
    switch (action->muiTypeId) {
    case kActionUnlockArt:
        Unlock(UNLOCKABLE_ART, n);
        return 1;
    case kActionUnlockBio:
        Unlock(UNLOCKABLE_BIO, n);
        return 1;
    case kActionUnlockSuit:
        Unlock(UNLOCKABLE_SUIT, n);
        return 1;
    case kActionUnlockAudioEvidence:
        Unlock(UNLOCKABLE_AUDIOEVIDENCE, n);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
