// Portable part of a HUD 3D object: a package's named reference to one game
// object that game code shows on a screen's HUD or in the world with a set
// of render cameras. Packages load them, the HUD manager shows and hides
// them; state bits say whether it is shown, whether its package is active,
// whether it is shown in the world, and whether its last activation ended.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUD3DObjHandle.h"

class BUStream;
class GLParamBlockArray;
class GOGameObj;
class LDChunk;

class HUD3DObjBC {
public:
    static constexpr uint32_t kNoObjectCRC = 0xFFFFFFFFu;
    // State.
    static constexpr uint32_t kStateShown = 0x1;
    static constexpr uint32_t kFlagActive = 0x2;
    static constexpr uint32_t kStateInWorld = 0x4;
    static constexpr uint32_t kStateActivated = 0x8;
    // Object flags: drawn on a HUD, not in the world; shown.
    static constexpr uint32_t kObjFlagHUD = 0x800;
    static constexpr uint32_t kObjFlagShown = 0x80;

    explicit HUD3DObjBC(HUD3DObjHandle handle) : mhHandle(handle) {}
    virtual ~HUD3DObjBC();
    HUD3DObjBC(const HUD3DObjBC&) = delete;
    HUD3DObjBC& operator=(const HUD3DObjBC&) = delete;

    // The data: the u32 name hash of the game object.
    void Load(LDChunk& chunk, BUStream& stream);
    void LoadParamBlock(LDChunk& chunk, BUStream& stream);
    void SetNameCRC(uint32_t nameCRC) { muiNameCRC = nameCRC; }
    // Finds the 3D object of the loaded name and marks it and its children
    // as HUD objects, leaving their active state alone.
    void ResolveCRC();
    // The bound object (the running logic's for 0x80000001), or null.
    GOGameObj* GetGameObj() const;
    // Sets the shown bit of the object and all its children through their
    // active-flag update.
    static void ActivateHierarchy(GOGameObj* object, bool shown);

    void SetFlags(uint32_t state) { muiState = state; }
    uint32_t GetFlags() const { return muiState; }
    void SetRenderCameras(uint32_t cameras) { muiRenderCameras = cameras; }
    uint32_t GetRenderCameras() const { return muiRenderCameras; }
    HUD3DObjHandle GetHandle() const { return mhHandle; }
    unsigned GetPackage() const;
    uint32_t GetNameCRC() const { return muiNameCRC; }
    uint32_t GetObjectCRC() const { return muiObjectCRC; }
    GameObjHandle GetObject() const { return mhObject; }
    const GLParamBlockArray* GetParamBlocks() const { return mpParamBlocks; }

protected:
    uint32_t muiObjectCRC = kNoObjectCRC;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiState = 0;
    uint32_t muiRenderCameras = 0;
    HUD3DObjHandle mhHandle;
    GLParamBlockArray* mpParamBlocks = nullptr;
    // The name it is found by in the HUD manager's map.
    uint32_t muiNameCRC = 0;
};
