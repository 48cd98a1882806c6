// Stand-in: the part of a cutscene's object record that the game-object
// layer reads, until cutscenes land: its state byte, first in the record.
#pragma once

#include <cstdint>

class ANCutSceneObject {
public:
    // State in which the object plays: a paused 3D object keeps updating.
    static constexpr uint8_t kStatePlaying = 1;

    uint8_t mucState = 0;
};
