// A unique temporary folder, removed with everything in it at the end of
// its scope.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    // The path of an entry inside the folder.
    std::string Join(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};
