// The camera logic of the sample ROM, which carries none of the game's
// levels or its camera manager: on Init it makes its own camera object the
// main camera of the screen its arguments name, and on the upper screen
// asks for the stereo display, hears the street (the first listener) and
// has the post-effect set-up object its arguments may name apply the
// level's post effects to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleCamera : public BaseLogic {
public:
    // Argument field: the screen (0 upper, 1 lower).
    static constexpr size_t kArgScreen = 12;
    static constexpr uint32_t kUpperScreen = 0;
    // Argument field: the name hash of the post-effect set-up object.
    static constexpr size_t kArgPostFx = 16;
    static constexpr uint32_t kNoPostFx = 0xFFFFFFFFu;

    explicit SampleCamera(const BaseArgs* args);

    void Init() override;

private:
    void ApplyPostFx(const BaseArgs* args) const;
};
