// Texts the integration tests compare with approved files in the source
// tree. A text that differs is left in a file of the test's working folder
// named by the test; to approve a deliberate change, check that file and
// copy it over the golden one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace goldentext {

// A file under tests/Integration of the source tree.
inline std::string SourcePath(const std::string& file)
{
    const char* root = std::getenv("GAME_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/Integration/" + file;
}

// actual against the golden file (relative to tests/Integration) as
// matches(actual, golden) judges them; a differing text is left in
// actualName and fails the test.
template <class Matches>
void Expect(const std::string& actual, const std::string& golden, const std::string& actualName, Matches matches)
{
    std::ifstream file(SourcePath(golden));
    std::stringstream expected;
    expected << file.rdbuf();
    const std::filesystem::path actualPath = std::filesystem::absolute(actualName);
    if (file.good() && matches(actual, expected.str())) {
        std::filesystem::remove(actualPath);
        return;
    }
    std::ofstream(actualPath) << actual;
    ADD_FAILURE() << "the text differs from " << SourcePath(golden) << "; this run's is in " << actualPath.string();
    EXPECT_EQ(actual, expected.str());
}

// actual against the golden file, character for character.
inline void ExpectSame(const std::string& actual, const std::string& golden, const std::string& actualName)
{
    Expect(actual, golden, actualName, [](const std::string& a, const std::string& g) { return a == g; });
}

} // namespace goldentext
