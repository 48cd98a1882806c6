// The one HUD manager: a table of HUD elements, each with the HUD states in
// which it may be seen and an optional auto-hide timer. It shows and hides
// entries on request, hides entries the current HUD state excludes and
// brings them back when the state allows them again, and turns a few data
// actions into messages to the right entries. All its data is static.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;
struct ActionContext;

struct HUDElementData {
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;

    GameObjHandle object = kNoGameObjHandle;
    bool suppressed = false;
    uint32_t stateMask = 0;
    uint32_t timer = kNoTimer;
};

class HUDManager : public BaseLogic {
public:
    static constexpr uint32_t kEntryCount = 61;
    // Returned on failure and ignored by every operation.
    static constexpr uint32_t kNoEntry = 61;
    static constexpr uint32_t kFirstDynamicEntry = 42;
    static constexpr uint32_t kLastDynamicEntry = 60;
    static constexpr uint32_t kFlagHandleCount = 10;
    static constexpr unsigned int kNoFlagHandle = 0xFFFFFFFFu;
    static constexpr uint32_t kAllStates = 0xFFFFFFFFu;

    // Fixed entries.
    static constexpr uint32_t kEntryTransitionScreen = 0;
    static constexpr uint32_t kEntryContextualAction = 13;
    static constexpr uint32_t kEntryButtonPrompts = 22;
    static constexpr uint32_t kEntryActionReceiver = 23;

    // HUD states that switch without animation.
    static constexpr uint32_t kStateNoAnimA = 0x10;
    static constexpr uint32_t kStateNoAnimB = 0x4;

    // An element's own state mask (u32 to fill; 0 = use the registered one).
    static constexpr uint32_t kMsgGetStateMask = 0x3A28EBB0u;
    // To entry 13: {u32 priority, StringHandle text or -1}.
    static constexpr uint32_t kMsgContextualAction = 0xDE0B8BC3u;
    static constexpr uint32_t kMsgAddButtonPrompt = 0x11A6948Au;
    static constexpr uint32_t kMsgRemoveButtonPrompt = 0xC04A5D15u;
    static constexpr uint32_t kMsgAddTransitionScreen = 0x20F2FF16u;

    static constexpr uint32_t kActionAddButtonPrompt = 0x0C5E9A9Cu;
    static constexpr uint32_t kActionRemoveButtonPrompt = 0x14891527u;
    static constexpr uint32_t kActionTransitionScreen = 0x1205BD92u;
    static constexpr uint32_t kActionRaiseFlag = 0xE11665D3u;
    static constexpr uint32_t kActionLowerFlag = 0x849F19C0u;
    static constexpr uint32_t kActionForward = 0xD74641ADu;

    static constexpr uint32_t kGameNameCRC = 0xD3E4413Cu;
    static constexpr uint32_t kGameNameCapsCRC = 0x98CF79B3u;
    static constexpr uint32_t kGameNameDataCRC = 0x87FD7267u;

    struct ContextualAction_MsgData {
        uint32_t priority;
        StringHandle text;
    };

    explicit HUDManager(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    static uint32_t AddHUD(uint32_t entry, GameObjHandle object, uint32_t stateMask, float autoHide);
    static void RemoveHUD(uint32_t entry);
    static void ShowHUDElement(uint32_t entry, bool show, bool animate);
    static void ResetAllHUDs();
    static void StateChange(uint32_t state);
    static void RefreshHUDToShowAndHide(uint32_t state, uint32_t forceHideMask);
    static void StopDisappearTimer(uint32_t entry);
    static void RestartDisappearTimer(uint32_t entry);
    static void AddContextualAction(StringHandle text, uint32_t priority);
    static void RemoveContextualAction(uint32_t priority);

    // Empties the table and every static (object -1, timer -1, state 0).
    static void ResetStatics();

    static inline HUDElementData smHudData[kEntryCount];
    static inline uint32_t smuiCurrentState = 0;
    static inline uint32_t smuiForceHideElemFlagMask = 0;
    static inline bool smbStateChange = false;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
    static inline unsigned int smFlagHandles[kFlagHandleCount] = {
        kNoFlagHandle, kNoFlagHandle, kNoFlagHandle, kNoFlagHandle, kNoFlagHandle,
        kNoFlagHandle, kNoFlagHandle, kNoFlagHandle, kNoFlagHandle, kNoFlagHandle};
    static inline StringHandle smhGameName = 0;
    static inline StringHandle smhGameNameCaps = 0;
    static inline StringHandle smhGameNameData = 0;

private:
    // Entries above the table count as no entry.
    static bool Valid(uint32_t entry) { return entry < kNoEntry; }
    static uint32_t OwnMask(uint32_t entry);
};

BaseObject* GLInstanciateHUDManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
