// An empty logic object of the older effect system: every message goes to
// the base handler (animation events start their effects and sounds there).
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class FXHandleAnimationMessage : public BaseLogic {
public:
    explicit FXHandleAnimationMessage(const BaseArgs* args) : BaseLogic(0, args) {}
};

BaseObject* GLInstanciateFXHandleAnimationMessage(const BaseArgs* args, uint32_t* first, uint32_t* second);
