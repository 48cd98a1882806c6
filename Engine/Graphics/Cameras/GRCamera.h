// A render camera tied to its game camera: it takes the game camera's pixel
// viewport when attached and again whenever the game camera asks for it.
#pragma once

#include "Engine/Graphics/Cameras/GRCameraBC.h"

class GRCamera : public GRCameraBC {
public:
    // Copies the owner's pixel viewport (the argument is not used).
    void Init(GOCamera* unused) override;
    // Re-initialises when the owner's viewport changed; always true.
    bool Update() override;
};
