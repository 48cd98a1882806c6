// Stand-in: a HUD window until the HUD lands. It keeps what a package's
// window library gives it: its parameters, its name, its reference array
// and its parameter block; the window's own data is passed over, so it has
// no parent, text, 2D or 3D part. Its flag word counts the window in use
// while it is both visible and active, requesting its references' data.
#pragma once

#include <cstdint>

#include "Engine/Hud/HUDWndParam.h"

class BUStream;
class GLParamBlockArray;
class LDChunk;
class RZRefResourceArray;
class RZRefResourceArrayRef;

class HUDWindow {
public:
    // Flags.
    static constexpr uint32_t kFlagVisible = 0x1;
    static constexpr uint32_t kFlagKept = 0x80;
    static constexpr uint32_t kFlagActive = 0x400;
    static constexpr uint32_t kFlagLoadedAtOnce = 0x80000;
    static constexpr uint32_t kFlagsInUse = kFlagVisible | kFlagActive;

    HUDWindow() = default;
    ~HUDWindow();
    HUDWindow(const HUDWindow&) = delete;
    HUDWindow& operator=(const HUDWindow&) = delete;

    void InitWndParams(const HUDWndParam& params) { mParams = params; }
    void Load(LDChunk& chunk, BUStream& stream);
    void LoadRefResourceArray(LDChunk& chunk, BUStream& stream);
    void LoadParamBlock(LDChunk& chunk, BUStream& stream);
    void SetNameCRC(uint32_t nameCRC) { muiNameCRC = nameCRC; }
    // Resolves the reference array (once).
    void ResolveCRC();
    // The new flag word, keeping kFlagKept. Becoming visible and active
    // counts a use (the first requests the references' data); ceasing to
    // be so drops one (the last releases it).
    void SetFlags(uint32_t flags);
    // Counts a use outside the flags; immediate loads at once and marks
    // the window kFlagLoadedAtOnce.
    void LoadUsedResourcesDiscardableData(bool immediate);

    const HUDWndParam& GetParams() const { return mParams; }
    uint32_t GetNameCRC() const { return muiNameCRC; }
    uint32_t GetFlags() const { return muiFlags; }
    int32_t GetUseCount() const { return miUseCount; }
    bool IsResolved() const { return mbResolved; }
    // Null without a reference array.
    const RZRefResourceArray* GetRefResourceArray() const;
    const GLParamBlockArray* GetParamBlocks() const { return mpParamBlocks; }

private:
    void AddUse(bool immediate);
    void DropUse();

    HUDWndParam mParams;
    uint32_t muiNameCRC = 0;
    uint32_t muiFlags = 0;
    int32_t miUseCount = 0;
    bool mbResolved = false;
    RZRefResourceArrayRef* mpUsedResources = nullptr;
    GLParamBlockArray* mpParamBlocks = nullptr;
};
