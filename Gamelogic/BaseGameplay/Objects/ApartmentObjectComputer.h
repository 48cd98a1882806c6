// The hub's computer: its monitor shows a render camera's picture through
// a screen object; selecting it opens the computer menu with the menu's
// inputs, and the menu closing leaves it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/ApartmentObject.h"

class ApartmentObjectComputer : public ApartmentObject {
public:
    static constexpr uint32_t kStateTarget = 1;
    static constexpr uint32_t kStateSelect = 2;
    static constexpr size_t kArgSelectCameraNarrow = 32;
    static constexpr size_t kArgOnUnselectActionsAlt = 36;
    static constexpr size_t kArgOnSelectActionsAlt = 40;
    static constexpr size_t kArgAttention = 44;
    static constexpr size_t kArgComputerParams = 48;
    // Fields of the computer's parameter block.
    static constexpr size_t kParamRenderCamera = 16;
    static constexpr size_t kParamScreenObject = 20;
    // The render camera draws the objects of this mask.
    static constexpr uint32_t kRenderCamMask = 16;
    static constexpr uint32_t kComputerMenuName = 0x44EF49DF;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeactivate = 0xF5A9CE6C;

    explicit ApartmentObjectComputer(const BaseArgs* args);
    ~ApartmentObjectComputer() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterSelect(uint32_t previous) override;
    void ExitSelect(uint32_t next) override;

    GameObjHandle GetScreenObject() const { return mhScreenObject; }
    uint32_t GetInputMaskKey() const { return muiInputMaskKey; }

private:
    static GameObjHandle FindComputerMenu();
    void RemoveInputMask();

    uint32_t muiInputMaskKey;
    GameObjHandle mhSelf = kNoGameObjHandle;
    const BaseArgs* mpParams = nullptr;
    GameObjHandle mhScreenObject = kNoGameObjHandle;
};

BaseObject* GLInstanciateApartmentObjectComputer(const BaseArgs* args, uint32_t* first, uint32_t* second);
