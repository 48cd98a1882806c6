// A boss arena's picture as a player sees it: the game program itself run
// on an arena's ROM and input script up to a frame, its upper screen
// dumped, and the pixels of a colour counted there (the boss, the hero,
// the boss bar each wear a colour nothing else in the arena comes near).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "GoldenText.h"
#include "PngPicture.h"
#include "support/CommandOutput.h"
#include "support/HostTest.h"

namespace bossarenapicture {

// A colour as lit on screen: each channel within its range.
struct ColourRange {
    uint8_t minR, maxR, minG, maxG, minB, maxB;
};

// The hero's strong red, the boss bar's green.
inline constexpr ColourRange kHeroRed = {128, 255, 0, 47, 0, 47};
inline constexpr ColourRange kBarGreen = {0, 95, 160, 255, 0, 95};
// Well above a stray edge, well below the whole screen.
inline constexpr uint32_t kMinimumPixels = 30;

inline uint32_t CountPixels(const PngPicture& picture, const ColourRange& c)
{
    uint32_t count = 0;
    for (size_t at = 0; at + PngPicture::kChannels <= picture.rgb.size(); at += PngPicture::kChannels) {
        const uint8_t r = picture.rgb[at], g = picture.rgb[at + 1], b = picture.rgb[at + 2];
        if (r >= c.minR && r <= c.maxR && g >= c.minG && g <= c.maxG && b >= c.minB && b <= c.maxB)
            ++count;
    }
    return count;
}

class BossArenaPictureTest : public HostTest {
protected:
    // The upper screen of frame 'frame' of the arena's run, read into
    // 'upper'; the program's output goes to 'output' for a failure's
    // message.
    bool RunGame(const std::string& romDir, const std::string& script, int64_t frame, PngPicture& upper,
                 std::string& output) const
    {
        const std::string frames = Root() + "/frames";
        const std::string shown = std::to_string(frame);
        const std::string command = std::string(GAME_BINARY) + " --rom " + romDir + " --save " + Root() +
                                    "/save --system " + Root() + "/system --frames " + std::to_string(frame + 1) +
                                    " --clock virtual --input " + goldentext::SourcePath(script) + " --dump-frames " +
                                    frames + " --dump-from " + shown + " 2>&1";
        output = CommandOutput(command);
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06lld_upper.png", static_cast<long long>(frame));
        return upper.Read(frames + name);
    }
};

} // namespace bossarenapicture
