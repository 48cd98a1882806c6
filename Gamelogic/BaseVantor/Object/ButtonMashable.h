// A level object the hero can struggle with in a button-mash encounter: its
// own argument record is the encounter's data.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/Object/ButtonMashableModule.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class ButtonMashable : public BaseLogic {
public:
    static constexpr uint32_t kNoStates = 0;

    explicit ButtonMashable(const BaseArgs* args);
    ~ButtonMashable() override;

    void PostInit() override;

    ButtonMashableModule<ButtonMashable>& GetModule() { return mModule; }

private:
    ButtonMashableModule<ButtonMashable> mModule;
};

BaseObject* GLInstanciateButtonMashable(const BaseArgs* args, uint32_t* first, uint32_t* second);
