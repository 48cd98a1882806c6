// Stand-in: the renderer's material until the renderer lands. A geometry
// hands each material sub-chunk of its description to LoadMaterial and
// releases what it got back; the stand-in keeps the sub-chunk's type,
// version and size, counts its holders, and asks for no textures.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Resources/RZResDiscardablePriority.h"

class BUStream;
class LDChunk;

class GRMaterial {
public:
    // A material for the sub-chunk the stream stands at, with one holder;
    // null when none can be made.
    static GRMaterial* LoadMaterial(BUStream& stream, LDChunk& chunk);
    // Drops one holder; the last one deletes the material.
    static void ReleaseMaterial(GRMaterial* material, bool unused);
    // Materials alive, for leak checks.
    static int32_t GetLiveCount() { return smiLive.load(); }

    void RequestSubResourcesLoad(RZResDiscardablePriority_e, bool) {}
    void RequestSubResourcesUnload(bool) {}
    bool IsAllResPreloaded() const { return true; }

    unsigned int GetChunkType() const { return muiChunkType; }
    unsigned short GetChunkVersion() const { return musChunkVersion; }
    unsigned int GetChunkSize() const { return muiChunkSize; }

private:
    GRMaterial() = default;
    ~GRMaterial() = default;

    static std::atomic<int32_t> smiLive;

    std::atomic<int32_t> miHolders{1};
    unsigned int muiChunkType = 0;
    unsigned short musChunkVersion = 0;
    unsigned int muiChunkSize = 0;
};
