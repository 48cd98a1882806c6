// One upper screen of a boss arena as the player sees it: the game program
// run on the arena's ROM with its input script up to the frame asked, that
// frame dumped; and the colours the checks count on it (a creature boss's
// own colour is the caller's).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PngPicture.h"
#include "support/CommandOutput.h"

namespace bossarenaframe {

// Reads the upper screen of the frame into picture; output is the program's.
inline bool UpperScreen(const std::string& root, const char* rom, const char* script, uint32_t frame,
                        PngPicture& picture, std::string& output)
{
    const char* source = std::getenv("GAME_TEST_SOURCE_DIR");
    const std::string frames = root + "/frames";
    const std::string command = std::string(GAME_BINARY) + " --rom " + rom + " --save " + root + "/save --system " +
                                root + "/system --input " + (source ? source : ".") + "/tests/Integration/" + script +
                                " --frames " + std::to_string(frame + 1) + " --clock virtual --dump-frames " + frames +
                                " --dump-from " + std::to_string(frame) + " --dump-every 1 2>&1";
    output = CommandOutput(command);
    char name[40];
    std::snprintf(name, sizeof name, "/frame_%06u_upper.png", frame);
    return picture.Read(frames + name);
}

template <class Test>
uint32_t Count(const PngPicture& picture, Test test)
{
    uint32_t count = 0;
    for (size_t p = 0; p + 2 < picture.rgb.size(); p += PngPicture::kChannels)
        count += test(&picture.rgb[p]) ? 1 : 0;
    return count;
}

// The hero's red suit.
inline bool HeroRed(const uint8_t* c)
{
    constexpr uint8_t kRedAtLeast = 140, kGreenBelow = 40;
    return c[0] >= kRedAtLeast && c[1] < kGreenBelow;
}

// The boss bar's green fill.
inline bool BarGreen(const uint8_t* c)
{
    constexpr uint8_t kGreenAtLeast = 160, kOthersBelow = 90;
    return c[1] >= kGreenAtLeast && c[0] < kOthersBelow && c[2] < kOthersBelow;
}

// A frame shows the hero and the full boss bar: this many pixels of each.
inline constexpr uint32_t kHeroPixels = 500;
inline constexpr uint32_t kBarPixels = 1000;

} // namespace bossarenaframe
