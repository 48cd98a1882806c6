// The effect side of animation events. Here: the default start record of an
// effect.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class AnimEventFXUtil {
public:
    struct FXUtilStartFXParams {
        static constexpr uint32_t kNone = 0xFFFFFFFFu;
        static constexpr uint32_t kNoBone = 255;

        uint32_t muiEffect = kNone;
        uint32_t muiObject = kNone;
        // Receives the started effect's handle; null when the caller keeps none.
        GameObjHandle* mphResult = nullptr;
        uint32_t muiBone = kNoBone;
        uint8_t mucFirst = 0;
        uint8_t mucSecond = 0;
        BXVector3 mUp{0.0f, 1.0f, 0.0f};
        BXVector3 mFront{0.0f, 0.0f, 1.0f};
        BXVector3 mOffset{0.0f, 0.0f, 0.0f};
        uint8_t mucFlags = 0;
    };
};
