// The logic of an indoor selector effect object: the base logic's actions
// switch it on and off; it adds nothing of its own.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

class FXWebRushSelectorIndoor : public BaseLogic {
public:
    explicit FXWebRushSelectorIndoor(const BaseArgs* args);
    ~FXWebRushSelectorIndoor() override;

    void Init() override {}
    void PostInit() override {}
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
};

BaseObject* GLInstanciateFXWebRushSelectorIndoor(const BaseArgs* args, uint32_t* first, uint32_t* second);
