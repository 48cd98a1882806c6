// What the emotion channels share: the tuning parameter block each one finds
// by name when it is built, read field by field (a missing block or a field
// past its end reads 0), and the active camera.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class PlayerEmotionBaseManager {
public:
    const BaseArgs* GetTuning() const { return mpTuning; }

protected:
    explicit PlayerEmotionBaseManager(uint32_t tuningBlock);

    float TuningFloat(size_t offset) const;
    BXVector3 TuningVector(size_t offset) const;

    // The camera manager's active camera; -1 when none.
    static GameObjHandle GetActiveCamera();

private:
    const BaseArgs* mpTuning = nullptr;
};
