// The sample game's vitals on a dumped upper screen: where the health bar's
// coral fill lies in pixels, how far right it reaches, and where a health
// puts its end; the tech counter's strip of yellow letters.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "PngPicture.h"

namespace herovitals {

using namespace samplehero::hud;

inline constexpr float kUpperWidth = 400.0f, kUpperHeight = 240.0f;

// The fill when full, in upper-screen pixels.
inline constexpr float kFillLeft =
    (kVitalsLeft + kVitalsWidth * (kHealthFrameLeft + kHealthFillInsetX * kHealthFrameWidth)) * kUpperWidth;
inline constexpr float kFillWidth = kVitalsWidth * kHealthFrameWidth * (1.0f - 2.0f * kHealthFillInsetX) * kUpperWidth;
inline constexpr float kFillTop =
    (kVitalsTop + kVitalsHeight * (kHealthFrameTop + kHealthFillInsetY * kHealthFrameHeight)) * kUpperHeight;
inline constexpr float kFillHeight =
    kVitalsHeight * kHealthFrameHeight * (1.0f - 2.0f * kHealthFillInsetY) * kUpperHeight;
// A row or two inside the fill's top and bottom edges, and its columns with
// some room on either side.
inline constexpr uint32_t kRowsInset = 2, kColumnsRoom = 10;
inline constexpr uint32_t kFillRowsTop = uint32_t(kFillTop) + kRowsInset;
inline constexpr uint32_t kFillRowsBottom = uint32_t(kFillTop + kFillHeight) - kRowsInset;
inline constexpr uint32_t kFillColumnsLeft = uint32_t(kFillLeft) - kColumnsRoom;
inline constexpr uint32_t kFillColumnsRight = uint32_t(kFillLeft + kFillWidth) + kColumnsRoom;
// The counter's strip: right of the bar, the vitals' rows.
inline constexpr uint32_t kTechLeftPixel = uint32_t((kVitalsLeft + kVitalsWidth * kTechLeft) * kUpperWidth);
inline constexpr uint32_t kTechRightPixel = uint32_t(kUpperWidth);
inline constexpr uint32_t kTechTopPixel = uint32_t(kVitalsTop * kUpperHeight);
inline constexpr uint32_t kTechBottomPixel = uint32_t((kVitalsTop + kVitalsHeight) * kUpperHeight) + 1;

// The fill's coral: neither the hero's red nor the boss bar's green.
inline bool Coral(const uint8_t* c)
{
    constexpr uint8_t kRedAtLeast = 200, kGreenFrom = 60, kGreenBelow = 150, kBlueFrom = 70, kBlueBelow = 170;
    return c[0] >= kRedAtLeast && c[1] >= kGreenFrom && c[1] < kGreenBelow && c[2] >= kBlueFrom && c[2] < kBlueBelow;
}

// The HUD's yellow letters.
inline bool Yellow(const uint8_t* c)
{
    constexpr uint8_t kRedGreenAtLeast = 180, kBlueBelow = 120;
    return c[0] >= kRedGreenAtLeast && c[1] >= kRedGreenAtLeast && c[2] < kBlueBelow;
}

// Where the fill of that health out of the maximum ends, in pixels.
inline float FillEnd(uint32_t health, uint32_t maximum)
{
    return kFillLeft + kFillWidth * float(health) / float(maximum);
}

// One past the rightmost column in the box with a pixel that passes, and
// how many do; 0 and 0 when none does.
struct Reach {
    uint32_t end = 0;
    uint32_t pixels = 0;
};
template <class Test>
Reach ReachOf(const PngPicture& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, Test test)
{
    Reach reach;
    for (uint32_t y = top; y < bottom && y < picture.height; ++y)
        for (uint32_t x = left; x < right && x < picture.width; ++x)
            if (test(&picture.rgb[(size_t(y) * picture.width + x) * PngPicture::kChannels])) {
                reach.end = std::max(reach.end, x + 1);
                ++reach.pixels;
            }
    return reach;
}

inline Reach FillReach(const PngPicture& upper)
{
    return ReachOf(upper, kFillColumnsLeft, kFillRowsTop, kFillColumnsRight, kFillRowsBottom, Coral);
}

inline Reach TechReach(const PngPicture& upper)
{
    return ReachOf(upper, kTechLeftPixel, kTechTopPixel, kTechRightPixel, kTechBottomPixel, Yellow);
}

} // namespace herovitals
