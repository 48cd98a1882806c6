// The one touch-button manager: a table of up to 32 registered buttons and
// their windows. Each frame while any button is registered it hit-tests
// the touch point against the lower screen's windows and tells buttons
// when the point enters or leaves them and when the touch goes down on
// them. The table is static: buttons reach it by posted messages.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"

struct BaseArgs;

class ClickableHUDManager : public BaseObject {
public:
    static constexpr uint32_t kObjectName = 0x41871931u;
    static constexpr uint32_t kMaxRegistered = 32;
    static constexpr HUDWndHandle kNoWindow = 0xFFFFFFFFu;
    static constexpr uint32_t kStateActive = 0;

    // From a button, posted; RegisterHUDMsg.
    static constexpr uint32_t kMsgRegisterHUD = 0x0326F7DEu;
    static constexpr uint32_t kMsgUnregisterHUD = 0xAA22E03Cu;

    // Touch inputs and the screen they are on.
    static constexpr uint32_t kInputTouch = 2;
    static constexpr uint32_t kInputTouchX = 3;
    static constexpr uint32_t kInputTouchY = 4;

    // A button and its window; both -1 in an empty entry.
    struct RegisterHUDMsg {
        GameObjHandle mhButton = kNoGameObjHandle;
        HUDWndHandle mhWindow = kNoWindow;
    };
    static_assert(sizeof(RegisterHUDMsg) == 8);

    explicit ClickableHUDManager(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void RegisterHUD(const RegisterHUDMsg& message);
    void UnregisterHUD(const RegisterHUDMsg& message);
    void UpdateActive(float dt);

    // Every entry back to -1 and the count to 0.
    static void ResetStatics();
    // The first registered entry on the window ({-1, -1} when none is).
    static RegisterHUDMsg EntryOfWindow(HUDWndHandle window);
    // The registered entry under a point of the lower screen, in pixels.
    static RegisterHUDMsg EntryAt(float x, float y);

    // Defined after the class, which the entry's initialisers need complete.
    static RegisterHUDMsg smhRegisteredHUD[kMaxRegistered];
    static inline uint32_t smuiRegisteredHUD = 0;

private:
    static uint32_t Send(GameObjHandle to, uint32_t id);

    GameObjHandle mhHoveredButton = kNoGameObjHandle;
    HUDWndHandle mhHoveredWindow = kNoWindow;
};

inline ClickableHUDManager::RegisterHUDMsg ClickableHUDManager::smhRegisteredHUD[kMaxRegistered];

BaseObject* GLInstanciateClickableHUDManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
