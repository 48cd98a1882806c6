// Whole frames of the graphics manager dumped as the player sees them, and
// the newest one compared with an approved picture in
// tests/Engine/Graphics/golden within PngPicture's tolerance. A picture
// that differs is kept in the test's working folder as <name>.actual.png
// with <name>.diff.png beside it; GAME_UPDATE_GOLDEN=1 writes the approved
// picture instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Integration/PngPicture.h"
#include "host/host.h"
#include "host_runtime.h"

namespace framepicture {

// A frame's picture is shown two flips after it was recorded.
constexpr int kFrames = 3;
// Pixels along edges that may round either way.
constexpr uint32_t kEdgePixels = 40;

inline std::string ApprovedPath(const std::string& name)
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/Engine/Graphics/golden/" + name;
}

// Renders the frames with the dump into dir (made here), each after
// beforeEach; the newest picture dumped there. Frame numbers count on from
// earlier renders of the test, so the newest is the greatest name.
inline PngPicture Render(const std::string& dir, const std::function<void()>& beforeEach = {})
{
    std::filesystem::create_directories(dir);
    {
        host::SystemAllocationScope system;
        host::Config().dumpFramesDir = dir;
    }
    host::Config().dumpFrom = 0;
    host::Config().dumpEvery = 1;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (beforeEach)
            beforeEach();
        gpGraphicsMgrPtr->Render();
    }
    std::string newest;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().ends_with("_upper.png"))
            newest = std::max(newest, entry.path().string());
    PngPicture picture;
    EXPECT_TRUE(picture.Read(newest)) << "no frame dumped in " << dir;
    return picture;
}

inline void ExpectApproved(const PngPicture& actual, const std::string& name)
{
    if (std::getenv("GAME_UPDATE_GOLDEN") != nullptr)
        actual.Write(ApprovedPath(name));
    PngPicture approved, diff;
    ASSERT_TRUE(approved.Read(ApprovedPath(name))) << "no approved picture " << ApprovedPath(name);
    ASSERT_EQ(actual.rgb.size(), approved.rgb.size()) << name;
    const uint32_t differing = actual.Compare(approved, diff);
    const std::string kept = std::filesystem::path(name).stem().string();
    if (differing > kEdgePixels) {
        actual.Write(kept + ".actual.png");
        diff.Write(kept + ".diff.png");
    }
    EXPECT_LE(differing, kEdgePixels) << name << " differs; kept as " << kept << ".actual.png";
}

} // namespace framepicture
