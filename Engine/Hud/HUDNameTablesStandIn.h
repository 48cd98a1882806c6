// Stand-in: the HUD manager's name tables until the HUD lands. Package
// loaders enter the ids of their strings and the names of their HUD windows
// and HUD 3D objects with the handles they get; a package's entries go when
// it does.
#pragma once

#include <cstdint>

class HUDNameTablesStandIn {
public:
    enum Table_e { TABLE_STRINGS, TABLE_WINDOWS, TABLE_3D_OBJECTS, TABLE_COUNT };

    static constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
    // The package index of a string handle is above bit 20; that of a
    // window or HUD 3D-object handle is the twelve bits above bit 16.
    static constexpr unsigned int kStringPackageShift = 20;
    static constexpr unsigned int kObjectPackageShift = 16;
    static constexpr uint32_t kObjectPackageMask = 0xFFF;

    static void Add(Table_e table, uint32_t nameCRC, uint32_t handle);
    static uint32_t Find(Table_e table, uint32_t nameCRC);
    static void RemovePackage(unsigned int package);
    static unsigned int GetCount(Table_e table);
};
