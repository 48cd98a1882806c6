// A level object that makes the hero play one of its listed custom
// animations, held at the object (or another target) while it plays. It
// creates the hero module on the first request and keeps it for later ones.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;
class Vantor_CustomAnim;

class VantorCustomAnim : public BaseLogic {
public:
    static constexpr uint32_t kNoStates = 0;
    // u32 entry index (the action's first parameter).
    static constexpr uint32_t kActionPlay = 0x0B6211F7;
    static constexpr uint32_t kActionLeave = 0x0B7BAC00;
    // {optional u32 entry index}.
    static constexpr uint32_t kMsgPlayAnim = 0x32D21122;
    static constexpr uint32_t kMsgLeave = 0x409306BA;
    static constexpr uint32_t kActionIndexField = 12;
    static constexpr uint16_t kAllocTag = 1;

    explicit VantorCustomAnim(const BaseArgs* args);
    ~VantorCustomAnim() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Creates the module when missing and hands it to the hero.
    void StartAnimModule();
    Vantor_CustomAnim* GetModule() const { return mpModule; }

private:
    void Leave();

    Vantor_CustomAnim* mpModule = nullptr;
};

BaseObject* GLInstanciateVantorCustomAnim(const BaseArgs* args, uint32_t* first, uint32_t* second);
