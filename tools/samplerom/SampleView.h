// The sample ROM's views: camera objects that carry the sample camera
// logic, which makes each the main camera of the screen its arguments name.
#pragma once

#include <array>
#include <cstdint>

#include "support/writer/GameObjWriter.h"

namespace sampleview {

using NameCrcFn = uint32_t (*)(const char*);

constexpr uint32_t kUpperScreen = 0;
constexpr uint32_t kLowerScreen = 1;

// Rows right, up, forward and position of a camera pitched down by the
// given angle about x (forward is +z at no pitch).
std::array<float, 16> PitchedView(float pitch, float x, float y, float z);

// A camera object of that name and placement showing the given screen.
romwriter::GameObjRecord CameraView(NameCrcFn crc, const char* name, uint32_t screen,
                                    const std::array<float, 16>& matrix);

} // namespace sampleview
