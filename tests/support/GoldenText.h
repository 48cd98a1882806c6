// Text traces against approved files in the source tree. A trace that
// differs is kept beside its file as <file>.actual for review;
// GAME_UPDATE_GOLDEN=1 writes the approved file instead.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace golden {

// folder is relative to the source tree's root, as ctest gives it.
inline void ExpectText(const std::string& folder, const std::string& file, const std::string& text)
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    const std::string path = std::string(root != nullptr ? root : ".") + "/" + folder + "/" + file;
    if (std::getenv("GAME_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path) << text;
        return;
    }
    std::ifstream in(path);
    std::stringstream approved;
    approved << in.rdbuf();
    if (in.good() && approved.str() == text)
        return;
    std::ofstream(path + ".actual") << text;
    ADD_FAILURE() << "differs from " << path << "; kept as " << file << ".actual";
}

// A float with four decimals, negative zero printed as zero.
inline std::string Fixed(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", value == 0.0f ? 0.0 : double(value));
    return text;
}

} // namespace golden
