// The textures a resource draws with, named by hash in its data: the names
// are kept for the resource's life, the textures held while it is resolved.
#pragma once

#include <cstdint>

#include "Engine/Resources/RZResDiscardablePriority.h"

class BUStream;
class LDChunk;
class RZTexture;

class RZTextureList {
public:
    RZTextureList() = default;
    ~RZTextureList() { Clear(); }
    RZTextureList(const RZTextureList&) = delete;
    RZTextureList& operator=(const RZTextureList&) = delete;

    // count names from the chunk, which must hold them; false (and empty)
    // otherwise.
    bool Read(LDChunk& chunk, BUStream& stream, uint32_t count);
    void Clear();

    // Each name becomes the texture of that name (held), or null.
    void Resolve();
    void Unresolve();
    void RequestLoad(RZResDiscardablePriority_e priority);
    void RequestUnload();
    // True when every resolved texture is loaded.
    bool IsLoaded(bool deep) const;

    unsigned int GetCount() const { return muiCount; }
    // 0xFFFFFFFF out of range.
    uint32_t GetName(unsigned int index) const;
    RZTexture* Get(unsigned int index) const;

private:
    uint32_t* mauiNames = nullptr;
    RZTexture** mapTextures = nullptr;
    unsigned int muiCount = 0;
};
