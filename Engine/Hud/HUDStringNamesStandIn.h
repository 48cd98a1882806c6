// Stand-in: the HUD manager's table of string names until the HUD lands.
// Package string tables enter their strings' ids with the strings' handles;
// a package's entries go when it does.
#pragma once

#include <cstdint>

#include "Engine/GEHashValueTypesStandIn.h"

class HUDStringNamesStandIn {
public:
    static constexpr StringHandle kNoString = 0xFFFFFFFFu;
    // Bits of a string handle above the package index.
    static constexpr unsigned int kPackageShift = 20;

    static void Add(uint32_t nameCRC, StringHandle handle);
    static StringHandle Find(uint32_t nameCRC);
    static void RemovePackage(unsigned int package);
    static unsigned int GetCount();
};
