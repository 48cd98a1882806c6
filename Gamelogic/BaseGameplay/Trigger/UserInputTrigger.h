// Registers its argument record as an input profile with the user-input
// trigger manager for as long as it lives.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class UserInputTrigger : public BaseLogic {
public:
    explicit UserInputTrigger(const BaseArgs* args);
    ~UserInputTrigger() override;

    void PostInit() override;

private:
    GameObjHandle mhSelf;
};

BaseObject* GLInstanciateUserInputTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
