/*
 * Shares materials by key through the table inherited from GRMaterialBC, and reads new ones from
 * their chunk. Lookup, creation, counting and removal happen under one lock, so two threads
 * loading the same key cannot both create it. StaticInitAll must run first: without a table,
 * loading returns null.
 */
#include "Engine/Graphics/GRMaterial.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRMaterialAnimation.h"
#include "Engine/Loading/LDChunk.h"

BUPool<GRMaterial, 16> GRMaterial::sPool;

namespace {

constexpr unsigned kKeyBytes = 8;
constexpr unsigned kWordBits = 32;

} // namespace

GRMaterial* GRMaterial::LoadMaterial(BUStream& stream, LDChunk& chunk)
{
    LDChunk keyChunk;
    if (!chunk.ReadSub(keyChunk, stream) || keyChunk.GetSize() < kKeyBytes)
        return nullptr;
    const unsigned long long low = stream.ReadInt32();
    // The low word comes first: words 1 and 2 give key 0x0000000200000001.
    const unsigned long long key = low | static_cast<unsigned long long>(stream.ReadInt32()) << kWordBits;
    if (stream.Fail())
        return nullptr;

    BUScopedLock lock(sMaterialListCritical);
    if (spMaterialList == nullptr)
        return nullptr;
    GRMaterial* material = nullptr;
    if (spMaterialList->Find(key, material)) {
        chunk.Skip(stream);
        material->miRefCount.fetch_add(1);
        return material;
    }
    material = new GRMaterial(key);
    if (material == nullptr)
        return nullptr;
    material->Load(stream, chunk);
    if (!spMaterialList->Set(key, material)) {
        delete material;
        return nullptr;
    }
    material->miRefCount.fetch_add(1);
    return material;
}

void GRMaterial::ReleaseMaterial(GRMaterial* material, bool delayed)
{
    if (material == nullptr)
        return;
    BUScopedLock lock(sMaterialListCritical);
    BU_ASSERT(material->miRefCount.load() > 0, "material released more often than loaded");
    // fetch_sub returns the count before the decrement, so 2 means another user remains and 1
    // means this was the last.
    if (material->miRefCount.fetch_sub(1) > 1)
        return;
    // Taken out of the table before destruction, so that a later load cannot find a dying
    // material.
    if (spMaterialList != nullptr)
        spMaterialList->Remove(material->mullKey);
    if (delayed && gpGraphicsMgrPtr != nullptr)
        material->RequestDelayedDeletion();
    else
        delete material;
}

void GRMaterial::StaticInitAll()
{
    GRMaterialBC::StaticInit();
    GRMaterial::StaticInit();
    GRMaterialAnimation::StaticInit();
}

bool GRMaterial::Load(BUStream& stream, LDChunk& chunk)
{
    // LoadAnimations appends at the current count and replaces the array pointer, so the old
    // animations must go first.
    DeleteAnimations();
    const bool index = LoadAnimationIndex(chunk, stream);
    const bool settings = index && GRMaterialImp::Load(stream, chunk);
    if (settings)
        LoadAnimations(chunk, stream);
    return settings;
}
