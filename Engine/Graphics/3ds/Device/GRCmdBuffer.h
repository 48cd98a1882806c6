// A pair of command-list chains (one recorded while the GPU runs the other)
// and the state cache every render pass sets state through.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Graphics/3ds/Device/GRCmdCache.h"
#include "Engine/Graphics/3ds/Device/GRCmdList.h"

class GRCmdWriter;

class GRCmdBuffer {
public:
    static constexpr uint32_t kFogEntries = 128;
    // Flags: set while the buffer records.
    static constexpr uint8_t kFlagRecording = 0x2;

    void Init(unsigned bufferBytes, unsigned requests);
    // Writes every dirty group into the bound list and clears the dirty words.
    void WriteDirtyStates(bool unused = false);
    void Append(const GRCmdBuffer* other);

    void SetVShaderConstantF(unsigned index, const float* values, unsigned count);
    void SetFragLightPos(unsigned light, const BUVector3* position);
    void SetFragLightDir(unsigned light, const BUVector3* direction);
    void SetFogLUT(const float* values, const float* deltas);

    GRCmdList& CurrentList() { return mLists[muiCurrentList]; }
    const GRCmdList& CurrentList() const { return mLists[muiCurrentList]; }
    GRCmdList& List(unsigned chain) { return mLists[chain]; }
    void SwitchList() { muiCurrentList ^= 1; }
    uint8_t CurrentListIndex() const { return muiCurrentList; }

    // The device manager's main buffer: the only one that writes the upper
    // half of the vertex booleans.
    static GRCmdBuffer* spMainCmdBuffer;

    GRCmdList mLists[2];
    GRCmdCache mCache;
    uint8_t muiCurrentList = 0;
    uint8_t muiFlags = 0;

private:
    // Room check, then the write position of the bound list; null when the chain is full.
    uint32_t* BeginWrite();
    static void EndWrite(const GRCmdWriter& writer);
    // Moves the list's write position over the words written so far: the
    // library takes at most 2 KiB in one move, a full state write is larger.
    static void MoveOver(GRCmdWriter& writer);

    void WriteFBCacheDirtyStates(GRCmdWriter& w);
    void WriteCommonDirtyStates(GRCmdWriter& w);
    void WriteVShaderDirtyStates(GRCmdWriter& w);
    void WriteVtxArrayDirtyStates(GRCmdWriter& w);
    void WriteVtxElemDirtyStates(GRCmdWriter& w);
    void WriteTextureDirtyStates(GRCmdWriter& w);
    void WriteCombinerDirtyStates(GRCmdWriter& w);
    void WriteLightCommonDirtyStates(GRCmdWriter& w);
    void WriteLightSettingDirtyStates(GRCmdWriter& w);
    void WriteLightConfigDirtyStates(GRCmdWriter& w);
};
