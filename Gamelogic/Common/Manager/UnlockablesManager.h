// The extras the player has unlocked (concept art, biographies, suits,
// audio evidence) and which of them the player has looked at, so that menus
// can mark new items. The sets live in statics copied to and from the save
// slot by the save data manager; a change is also written into the current
// slot at once so that it survives without a later commit.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Main/Util/BitSet.h"

struct BaseArgs;

class UnlockablesManager : public BaseLogic {
public:
    enum UnlockableTypes_e : uint32_t {
        UNLOCKABLE_ART = 0,
        UNLOCKABLE_BIO = 1,
        UNLOCKABLE_SUIT = 2,
        UNLOCKABLE_AUDIOEVIDENCE = 3,
    };
    static constexpr uint32_t kTypeCount = UnlockablesManagerSaveData::kTypeCount;
    static constexpr uint32_t kItemCount = 100;
    using ItemSet = BitSet<kItemCount>;

    // Messages {u32 n}: unlock suit n, art n.
    static constexpr uint32_t kMsgUnlockSuit = 0x3E0B13F1;
    static constexpr uint32_t kMsgUnlockArt = 0x59EBD795;
    // Actions, the item number after the action's header.
    static constexpr uint32_t kActionUnlockArt = 0x59EBD795;
    static constexpr uint32_t kActionUnlockBio = 0x78FE6BBA;
    static constexpr uint32_t kActionUnlockSuit = 0x3E0B13F1;
    static constexpr uint32_t kActionUnlockAudioEvidence = 0xCA034BB5;
    static constexpr uint32_t kActionValueOffset = 12;
    // Notice of a new item: {u32 kind}.
    static constexpr uint32_t kMsgUnlocked = 0xD041D910;
    static constexpr uint32_t kNoticeArt = 19;
    static constexpr uint32_t kNoticeBio = 20;
    static constexpr uint32_t kNoticeSuit = 24;
    static constexpr uint32_t kNoticeAudioEvidence = 25;
    static constexpr uint32_t kNoticeOther = 26;
    // The argument naming the object told of new items.
    static constexpr uint32_t kArgNotifiedOffset = 12;

    explicit UnlockablesManager(const BaseArgs* args);
    ~UnlockablesManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Types 0 to 7 and items 0 to 99; anything else is ignored.
    static void Unlock(uint32_t type, uint32_t n);
    static void View(uint32_t type, uint32_t n);
    static bool IsUnlocked(uint32_t type, uint32_t n);
    // Unlocked and viewed.
    static bool IsViewed(uint32_t type, uint32_t n);

    static bool IsArtUnlocked(uint32_t n) { return IsUnlocked(UNLOCKABLE_ART, n); }
    static bool IsBioUnlocked(uint32_t n) { return IsUnlocked(UNLOCKABLE_BIO, n); }
    static bool IsSuitUnlocked(uint32_t n) { return IsUnlocked(UNLOCKABLE_SUIT, n); }
    static bool IsAudioEvidenceUnlocked(uint32_t n) { return IsUnlocked(UNLOCKABLE_AUDIOEVIDENCE, n); }
    static bool IsArtViewed(uint32_t n) { return IsViewed(UNLOCKABLE_ART, n); }
    static bool IsBioViewed(uint32_t n) { return IsViewed(UNLOCKABLE_BIO, n); }
    static bool IsSuitViewed(uint32_t n) { return IsViewed(UNLOCKABLE_SUIT, n); }
    static bool IsAudioEvidenceViewed(uint32_t n) { return IsViewed(UNLOCKABLE_AUDIOEVIDENCE, n); }
    static void ViewArt(uint32_t n) { View(UNLOCKABLE_ART, n); }
    static void ViewBio(uint32_t n) { View(UNLOCKABLE_BIO, n); }
    static void ViewSuit(uint32_t n) { View(UNLOCKABLE_SUIT, n); }
    static void ViewAudioEvidence(uint32_t n) { View(UNLOCKABLE_AUDIOEVIDENCE, n); }

    // The type has a different number of unlocked and viewed items.
    static bool IsThereNew(uint32_t type);
    static bool IsThereNewArt() { return IsThereNew(UNLOCKABLE_ART); }
    static bool IsThereNewBio() { return IsThereNew(UNLOCKABLE_BIO); }
    static bool IsThereNewSuit() { return IsThereNew(UNLOCKABLE_SUIT); }
    static bool IsThereNewAudioEvidence() { return IsThereNew(UNLOCKABLE_AUDIOEVIDENCE); }
    static bool IsThereNewUnlockable();

    static void GetDataToSave(UnlockablesManagerSaveData& data);
    static void SetLoadedData(const UnlockablesManagerSaveData& data);

    static inline ItemSet mUnlockedItems[kTypeCount];
    static inline ItemSet mViewedItems[kTypeCount];
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
    // Name hash of the object told of new items, from the manager's
    // arguments.
    static inline uint32_t smuiNotifiedName = 0;

private:
    static bool InRange(uint32_t type, uint32_t n) { return type < kTypeCount && n < kItemCount; }
    static uint32_t NoticeKind(uint32_t type);

    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateUnlockablesManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
