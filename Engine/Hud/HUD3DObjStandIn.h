// Stand-in: a HUD 3D object until the HUD lands: its handle, its name, the
// name of the game object it shows (and that object's handle once
// resolved), its flags and its parameter block.
#pragma once

#include <cstdint>

#include "Engine/GEHashValueTypesStandIn.h"
#include "Engine/GameObj/GameObjHandle.h"

class BUStream;
class GLParamBlockArray;
class LDChunk;

class HUD3DObj {
public:
    static constexpr uint32_t kNoObjectCRC = 0xFFFFFFFFu;
    // Flags: set while the package is active.
    static constexpr uint32_t kFlagActive = 0x2;

    explicit HUD3DObj(HUD3DObjHandle handle) : mhHandle(handle) {}
    ~HUD3DObj();
    HUD3DObj(const HUD3DObj&) = delete;
    HUD3DObj& operator=(const HUD3DObj&) = delete;

    // The data: the u32 name hash of the game object.
    void Load(LDChunk& chunk, BUStream& stream);
    void LoadParamBlock(LDChunk& chunk, BUStream& stream);
    void SetNameCRC(uint32_t nameCRC) { muiNameCRC = nameCRC; }
    // The shown object's name becomes the handle of the 3D object of that
    // name; none for kNoObjectCRC or when there is no such object.
    void ResolveCRC();
    void SetFlags(uint32_t flags) { muiFlags = flags; }

    HUD3DObjHandle GetHandle() const { return mhHandle; }
    uint32_t GetNameCRC() const { return muiNameCRC; }
    uint32_t GetObjectCRC() const { return muiObjectCRC; }
    GameObjHandle GetObject() const { return mhObject; }
    uint32_t GetFlags() const { return muiFlags; }
    const GLParamBlockArray* GetParamBlocks() const { return mpParamBlocks; }

private:
    HUD3DObjHandle mhHandle;
    uint32_t muiNameCRC = 0;
    uint32_t muiObjectCRC = kNoObjectCRC;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiFlags = 0;
    GLParamBlockArray* mpParamBlocks = nullptr;
};
