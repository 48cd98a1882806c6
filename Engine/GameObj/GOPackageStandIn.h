// Stand-in: what the game-object layer asks of the package table (a package
// by index, its state word and index, and its own list of objects that are
// not handed to the manager) until packages land. The object list is linked
// through the objects' listNext / listPrev, newest first.
#pragma once

#include <cstdint>

class GOGameObj;
class PKPackage;

class GOPackageStandIn {
public:
    static constexpr uint32_t kStateActive = 0x1;
    static constexpr uint32_t kStateLoading = 0x4;
    static constexpr uint32_t kStateKeepState = 0x40;
    static constexpr unsigned kNoIndex = 0xFFFFFFFFu;

    // Null for an index of 4096 or more or an empty table entry.
    static PKPackage* GetPackage(unsigned index);
    static uint32_t GetState(const PKPackage* package);
    // The package's index in the table, kNoIndex when it is not there.
    static unsigned GetIndex(const PKPackage* package);
    static GOGameObj* GetFirstObject(const PKPackage* package);
    static void AddGameObj(PKPackage* package, GOGameObj* object);
    // Forgets every package's object list (the objects are not touched).
    static void Reset();
};
