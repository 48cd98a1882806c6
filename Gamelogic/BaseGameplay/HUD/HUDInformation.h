// An information box in a dynamic entry of the HUD manager's table: a base
// window with up to two text windows, shown and hidden by actions, each
// change firing its action list.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/BaseHUDElement.h"

class HUDInformation : public BaseHUDElement {
public:
    // Payload of the text message: {show, first text name, second text name}.
    struct Text_MsgData {
        uint32_t show;
        uint32_t firstText;
        uint32_t secondText;
    };
    // A state-mask bit and the boolean argument that sets it.
    struct MaskBit {
        uint32_t offset;
        uint32_t bit;
    };

    static constexpr uint32_t kTextWindowCount = 2;
    // Arguments.
    static constexpr uint32_t kBaseWindowOffset = 12;
    static constexpr uint32_t kShownActionsOffset = 16;
    static constexpr uint32_t kHiddenActionsOffset = 20;
    static constexpr uint32_t kAppearKindOffset = 24;
    static constexpr uint32_t kDisappearKindOffset = 28;
    static constexpr uint32_t kTextWindowOffsets[kTextWindowCount] = {68, 72};
    static constexpr MaskBit kMaskBits[] = {{36, 0}, {56, 1}, {40, 2}, {44, 4}, {48, 6}, {52, 8}};

    static constexpr uint32_t kActionShow = 0x5D1D4B4Bu;
    static constexpr uint32_t kActionHide = 0x950CC8CCu;
    static constexpr uint32_t kActionText = 0x561B58D3u;   // {show, first text, second text}; also a message
    static constexpr uint32_t kMsgShowEntry = 0xC4D9F266u; // bool

    explicit HUDInformation(const BaseArgs* args) : BaseHUDElement(args) {}
    ~HUDInformation() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The state mask the six boolean arguments build.
    static uint32_t StateMask(const BaseArgs* args);

    uint32_t GetEntry() const { return muiEntry; }
    const HUD& GetTextWindow(uint32_t index) const;

private:
    void Show(bool show);
    void SetTexts(const Text_MsgData& texts);

    HUD maTexts[kTextWindowCount];
    uint32_t muiEntry = 0;
};

BaseObject* GLInstanciateHUDInformation(const BaseArgs* args, uint32_t* first, uint32_t* second);
