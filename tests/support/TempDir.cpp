/*
 * Creates a uniquely named folder and removes it on destruction; an empty path records that
 * creation failed, leaving nothing to remove.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

TempDir::TempDir()
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    // mkdtemp replaces the X's in place, so it needs a writable string.
    std::string pattern = (base / "test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder under " << base;
        return;
    }
    mPath = pattern;
}

TempDir::~TempDir()
{
    if (mPath.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(mPath, error);
}
