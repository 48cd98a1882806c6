// Stand-in: replaces a file of the save archive by another in one step,
// until the platform's file system offers a rename. Both paths name a file
// at the root of "data:" ("data:/NAME", NAME in printable ASCII), which
// the caller has mounted.
#pragma once

#include "nn/result.h"

class SGRenameSaveFileStandIn {
public:
    static nn::Result Replace(const char16_t* currentPath, const char16_t* newPath);
};
