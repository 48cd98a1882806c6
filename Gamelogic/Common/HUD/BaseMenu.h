// A menu shown as a HUD 3D object: a list of entries (items of the same
// model, named by hash in selection order) with a selection that wraps
// around, a direction input that repeats every 0.2 s, eight kinds of button
// press offered to the selected entry before the menu's own action lists,
// and the menu's own enter, idle and exit animations. It is ready for input
// once its own and its entries' enter animations have ended, and reports to
// its activator (or to the menu manager) once every exit animation has.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

class BaseMenu : public BaseLogic, public MenuKit {
public:
    // The menu protocol.
    static constexpr uint32_t kMsgActivate = 0x705598E1u;   // {u32 sender hash} or none
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6Cu; // {u32 next menu hash} or none
    static constexpr uint32_t kMsgReactivate = 0xDF193FC3u;
    static constexpr uint32_t kMsgEnterDone = MenuUtil::kMsgEnterDone;
    static constexpr uint32_t kMsgExitDone = MenuUtil::kMsgExitDone;
    static constexpr uint32_t kMsgSelect = 0x1D57F551u;
    static constexpr uint32_t kMsgUnselect = 0x091489FEu;
    static constexpr uint32_t kMsgHandleMenuX = 0xC51C5162u; // {f32}
    static constexpr uint32_t kMsgHandleMenuY = 0xB21B61F4u; // {f32}
    // Presses offered to the selected entry.
    static constexpr uint32_t kMsgOnMenuSelect = 0x1FC5C497u;
    static constexpr uint32_t kMsgOnMenuBack = 0x77152211u;
    static constexpr uint32_t kMsgOnMenuStart = 0x76002B59u;
    static constexpr uint32_t kMsgOnMenuAltStart = 0x7B5B2299u;
    static constexpr uint32_t kMsgOnMenuPreviousPage = 0xB6E419D7u;
    static constexpr uint32_t kMsgOnMenuNextPage = 0x2066383Cu;
    static constexpr uint32_t kMsgOnMenuOption1 = 0xBDBC2942u;
    static constexpr uint32_t kMsgOnMenuOption2 = 0x24B578F8u;

    // Argument record.
    static constexpr uint32_t kArgEntries = 12;
    static constexpr uint32_t kArgOnMenuSelect = 16;
    static constexpr uint32_t kArgOnMenuBack = 20;
    static constexpr uint32_t kArgHorizontalMove = 24;
    static constexpr uint32_t kArgVerticalMove = 28;
    static constexpr uint32_t kArgOnMenuStart = 32;
    static constexpr uint32_t kArgOnMenuAltStart = 36;
    static constexpr uint32_t kArgOnMenuPreviousPage = 40;
    static constexpr uint32_t kArgOnMenuNextPage = 44;
    static constexpr uint32_t kArgOnMenuOption1 = 48;
    static constexpr uint32_t kArgOnMenuOption2 = 52;
    static constexpr uint32_t kArgActivation = 56;
    static constexpr uint32_t kArgDeactivation = 60;
    static constexpr uint32_t kArgVertical = 64;
    static constexpr uint32_t kArgAnims = 68;
    static constexpr uint32_t kArgCompanions = 72;

    static constexpr uint32_t STATE_ACTIVE = 0;
    static constexpr uint32_t STATE_COUNT = 1;

    explicit BaseMenu(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetSelected() const { return muiSelected; }
    uint32_t GetEntryCount() const { return muiEntryCount; }
    bool IsBusy() const { return mbBusy; }
    GameObjHandle GetActivator() const { return mhActivator; }
    uint32_t GetNextMenu() const { return muiNextMenu; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);

    void HandleMenuX(float x);
    void HandleMenuY(float y);
    // Moves the selection along one axis after offering it to the entry.
    void HandleAxis(uint32_t message, uint32_t list, float value, bool moves);
    void HandlePress(uint32_t list, const char* name, uint32_t message);
    void CheckAllInAnimationsDone();
    void CheckAllOutAnimationsDone();
    uint32_t HandleAnimEnd(const void* data);
    uint32_t HandleMatAnimEnd(const void* data);
    // Activates each object of the hash array and counts those that answer 1.
    uint32_t ActivateAll(uint32_t offset);
    uint32_t DeActivateAll(uint32_t offset);
    void DisableAll(uint32_t offset);
    GameObjHandle Entry(uint32_t index) const;
    // The selected entry's answer; 0 when it names no object.
    uint32_t SendToSelected(uint32_t id, void* data) const;
    bool IsVertical() const;
    const AnimInMenuArgs* OwnAnims() const;
    uint32_t ReadEntryCount() const;

    AnimTreeHelper mAnimTree;
    bool mbBusy = false;
    uint32_t muiEntriesEntering = 0;
    uint32_t muiEntriesLeaving = 0;
    unsigned int muiOwnEntering = 0;
    unsigned int muiOwnLeaving = 0;
    uint32_t muiSelected = 0;
    uint32_t muiEntryCount = 0;
    uint32_t muiNextMenu = 0xFFFFFFFFu;
    float mfRepeatTimer = 0.0f;
    bool mbKeepSelection = false;
    GameObjHandle mhActivator = kNoGameObjHandle;
};

BaseObject* GLInstanciateBaseMenu(const BaseArgs* args, uint32_t* first, uint32_t* second);
