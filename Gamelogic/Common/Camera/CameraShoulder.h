// An orbit camera behind the hero's heading: the orbit camera's distance,
// height and side offset are measured in an upright frame that faces the
// anchor's forward axis, pitched by the orbit camera's rest pitch. The
// stick and the automatic rotation do not steer its placement.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraShoulder : public Camera3rd {
public:
    explicit CameraShoulder(const BaseArgs* args);
    ~CameraShoulder() override;

    void Update3rdPosOri(float dt) override;
};

BaseObject* GLInstanciateCameraShoulder(const BaseArgs* args, uint32_t* first, uint32_t* second);
