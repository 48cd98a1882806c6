/*
 * Makes a separate material for each call, recording the chunk's type, version and size, and
 * tracks how many are alive.
 */
#include "Engine/Graphics/GRMaterialStandIn.h"

#include <new>

#include "Engine/Loading/LDChunk.h"

std::atomic<int32_t> GRMaterial::smiLive{0};

GRMaterial* GRMaterial::LoadMaterial(BUStream&, LDChunk& chunk)
{
    auto* material = new (std::nothrow) GRMaterial;
    if (material == nullptr)
        return nullptr;
    material->muiChunkType = chunk.GetType();
    material->musChunkVersion = chunk.GetVersion();
    material->muiChunkSize = chunk.GetSize();
    smiLive.fetch_add(1);
    return material;
}

void GRMaterial::ReleaseMaterial(GRMaterial* material, bool)
{
    // The count starts at 1 for the loader, so a previous value of 1 marks the last holder.
    if (material == nullptr || material->miHolders.fetch_sub(1) != 1)
        return;
    delete material;
    smiLive.fetch_sub(1);
}
