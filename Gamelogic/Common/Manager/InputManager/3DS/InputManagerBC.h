// The input manager class the logic-class registry creates.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Manager/InputManager/3DS/InputManagerImp.h"

class InputManagerBC : public InputManagerImp {
public:
    explicit InputManagerBC(const BaseArgs* args) : InputManagerImp(args) {}
};

BaseObject* GLInstanciateInputManagerBC(const BaseArgs* args, uint32_t* first, uint32_t* second);
