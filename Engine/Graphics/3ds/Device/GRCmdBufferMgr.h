// The back end's command-buffer service: creates command buffers and keeps
// them in a registry, swaps their chains at the frame flip, loads the
// default GPU state, binds shaders and issues indexed draws on the active
// buffer.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"

class GRCmdBuffer;
class GRShader;

class GRCmdBufferMgr {
public:
    static constexpr uint32_t kDrawElementsBytes = 80;
    static constexpr uint8_t kEntryProgramOnly = 0xFF;
    // Every this many engine frames, chains give back one extra list.
    static constexpr uint32_t kListReleasePeriod = 1024;

    GRCmdBufferMgr();
    ~GRCmdBufferMgr();
    GRCmdBufferMgr(const GRCmdBufferMgr&) = delete;
    GRCmdBufferMgr& operator=(const GRCmdBufferMgr&) = delete;

    GRCmdBuffer* CreateCmdBuffer(unsigned bufferBytes, unsigned requests, bool unused);
    void DestroyCmdBuffer(GRCmdBuffer* buffer);
    // End of frame, with the engine's frame counter.
    void Flip(bool run);
    void Flip(bool run, uint32_t frameCounter);
    unsigned Count() const { return mBuffers.GetCount(); }

    static void InitDefaultStates(GRCmdBuffer* buffer);
    static void BindShader(const GRShader* shader, uint8_t entry);
    static void DrawElements(bool writeState);
    static void SetVShaderConstantB(unsigned index, bool value);

    static const uint32_t skpuiDrawElementsCmd[kDrawElementsBytes / sizeof(uint32_t)];
    // The buffer state setters and draws write to.
    static GRCmdBuffer* mspActiveCmdBuffer;

private:
    BUArray<GRCmdBuffer*> mBuffers;
};

// The manager lives in static storage, created at graphics start-up.
extern GRCmdBufferMgr* gpCmdBufferMgrPtr;
GRCmdBufferMgr* GRCmdBufferMgrCreate();
void GRCmdBufferMgrDestroy();
