// A HUD element put together from package data: its own window plus one
// driven window per parameter block of its object (at most ten). It shows and
// hides through a dynamic HUD-table entry, may hide itself after an idle time,
// and updates its elements only while one of them is animating.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/CompositeHUDElem.h"

class CompositeHUD : public BaseHUDElement {
public:
    static constexpr uint32_t kMaxBlockElements = 10;
    static constexpr uint32_t kMaxElements = kMaxBlockElements + 1;
    static constexpr uint32_t kStateCount = 4;
    static constexpr uint32_t kElementSlot = 1;
    static constexpr uint32_t kUpdateSlot = 0;
    static constexpr uint32_t kStateUpdateElements = 3;
    static constexpr uint32_t kGroupMask = 0xE000;
    // Window flag: descendants take the window's colour.
    static constexpr uint32_t kWndFlagInheritColor = 0x8000;

    // Element block type ids.
    static constexpr uint32_t kTypeElem = 0xD38D644Eu;
    static constexpr uint32_t kTypeProgressBar = 0xD74FD0E2u;
    static constexpr uint32_t kTypeDialog = 0x77B920F4u;
    static constexpr uint32_t kTypeVideo = 0x7C53AF20u;

    static constexpr uint32_t kMsgShowOrHide = CompositeHUDElem::kMsgCompositeShowOrHide;
    static constexpr uint32_t kMsgHold = 0x5029A2E1u;
    static constexpr uint32_t kMsgRelease = 0xDCB9CD61u;
    static constexpr uint32_t kActShowOrHide = 0x9DE9D663u;

    explicit CompositeHUD(const BaseArgs* args);
    ~CompositeHUD() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void UpdateImp(float dt) override;
    float GetFadeTime() override;

    void ShowOrHide(bool show, bool elementsToo);
    uint32_t GetEntry() const { return muiEntry; }
    uint32_t GetElementCount() const { return muiElementCount; }
    CompositeHUDElem* GetElement(uint32_t index) const { return index < kMaxElements ? mpElements[index] : nullptr; }
    uint16_t GetActiveMask() const { return mu16ActiveMask; }

private:
    // The element for one parameter block; null for an unknown type.
    CompositeHUDElem* CreateElement(const BaseArgs* block, uint32_t index);
    void SignalActive(uint32_t index);
    void SignalInactive(uint32_t index);
    void FireList(uint32_t offset) const;
    float AutoHideTime() const;

    uint32_t muiEntry;
    uint32_t muiElementCount = 0;
    CompositeHUDElem* mpElements[kMaxElements] = {};
    uint16_t mu16ActiveMask = 0;
};

BaseObject* GLInstanciateCompositeHUD(const BaseArgs* args, uint32_t* first, uint32_t* second);
