// The badge of the hero's fixture level: a HUD element on the upper screen
// whose window stands out of the screen by its stereo depth; it fades in
// and out.
#pragma once

#include "Gamelogic/Common/HUD/BaseHUDElement.h"

class SampleHeroBadge : public BaseHUDElement {
public:
    explicit SampleHeroBadge(const BaseArgs* args) : BaseHUDElement(args) {}

    void Init() override;
};
