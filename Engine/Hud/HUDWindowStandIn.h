// Stand-in: a HUD window until the HUD lands. It keeps what a package's
// window library gives it: its parameters, its name, its reference array
// and its parameter block; the window's own data is passed over.
#pragma once

#include <cstdint>

#include "Engine/Hud/HUDWndParam.h"
#include "Engine/Resources/RZRefResourceArray.h"

class BUStream;
class GLParamBlockArray;
class LDChunk;

class HUDWindow {
public:
    HUDWindow() = default;
    ~HUDWindow();
    HUDWindow(const HUDWindow&) = delete;
    HUDWindow& operator=(const HUDWindow&) = delete;

    void InitWndParams(const HUDWndParam& params) { mParams = params; }
    void Load(LDChunk& chunk, BUStream& stream);
    void LoadRefResourceArray(LDChunk& chunk, BUStream& stream);
    void LoadParamBlock(LDChunk& chunk, BUStream& stream);
    void SetNameCRC(uint32_t nameCRC) { muiNameCRC = nameCRC; }

    const HUDWndParam& GetParams() const { return mParams; }
    uint32_t GetNameCRC() const { return muiNameCRC; }
    const RZRefResourceArray& GetRefResourceArray() const { return mUsedResources; }
    const GLParamBlockArray* GetParamBlocks() const { return mpParamBlocks; }

private:
    HUDWndParam mParams;
    uint32_t muiNameCRC = 0;
    RZRefResourceArray mUsedResources;
    GLParamBlockArray* mpParamBlocks = nullptr;
};
