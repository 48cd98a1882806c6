// Render-position override: around drawing, the logic of one object (the
// override object) may move a set of listed objects to a render position.
// Before drawing the listed objects that are registered and have no parent
// are offered to it in message 160; each gets the matrix the logic wrote
// applied to its world matrix (and its children's), its local matrix kept.
// After drawing their world matrices are recomputed from the local ones.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/GameObj/GameObjHandle.h"

class GOGameObj;
class GOGameObjMgrBC;

class GORenderPosOverride {
public:
    static constexpr unsigned kMsgRenderPosOverride = 160;

    // One object offered in message 160: its handle and a 4 x 3 matrix
    // (three rotation rows, then the translation row), identity when sent.
    struct Record {
        uint32_t handle;
        float matrix[4][3];
    };
    struct Message {
        uint32_t count;
        Record* records;
    };

    void SetManagerHandle(GameObjHandle handle) { mhManager = handle; }
    GameObjHandle GetManagerHandle() const { return mhManager; }
    void Add(GOGameObj* object);
    void Remove(GOGameObj* object);
    void Update(GOGameObjMgrBC& manager);
    void Restore(GOGameObjMgrBC& manager);
    unsigned GetCount() const { return static_cast<unsigned>(mObjects.size()); }

private:
    static bool Offered(const GOGameObj& object);

    GameObjHandle mhManager = kNoGameObjHandle;
    std::vector<GOGameObj*> mObjects;
    // Scratch of the update, kept between frames.
    std::vector<Record> mRecords;
    std::vector<GOGameObj*> mOffered;
};
