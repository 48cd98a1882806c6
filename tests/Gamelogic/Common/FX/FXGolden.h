// The effect tests' traces against golden files under
// tests/Gamelogic/Common/FX/golden; FX_UPDATE_GOLDEN=1 rewrites them.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace fxgolden {

// The trace against golden/<file>.txt.
inline void Expect(const std::string& file, const std::string& trace)
{
    // The source tree's root, as ctest sets it (or the test's working folder).
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    const std::string path =
        std::string(root != nullptr ? root : ".") + "/tests/Gamelogic/Common/FX/golden/" + file + ".txt";
    if (std::getenv("FX_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path) << trace;
        return;
    }
    std::ifstream stream(path);
    ASSERT_TRUE(stream.good()) << path;
    std::stringstream expected;
    expected << stream.rdbuf();
    EXPECT_EQ(trace, expected.str()) << path;
}

} // namespace fxgolden
