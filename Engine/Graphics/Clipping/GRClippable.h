// Clippables: what an owner (a 3D object, a light, an emitter, an API
// sphere, a world-octree piece) embeds to be seen. The first word points at
// the owner's clip entry, which points back at the clippable; the second is
// the render-camera mask (0 keeps the entry out of the tree). While the
// clippable has no entry its volume reads as a zero volume.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Graphics/Clipping/GRClipEntry.h"

class GRClippable {
public:
    static constexpr uint32_t kDefaultRenderCamMask = 15;

    GRClipEntry* mpEntry = nullptr;
    uint32_t muiRenderCamMask = kDefaultRenderCamMask;
};

// The clippable of one entry type: its volume is copied into the entry and
// the entry's node is told, so the tree follows the owner without rebuilding.
template <class Entry>
class GRClippableOf : public GRClippable {
public:
    using EntryType = Entry;
    using Volume = typename Entry::Volume;

    Entry* GetEntry() const { return static_cast<Entry*>(mpEntry); }
    void SetBoundingVolume(const Volume& volume);
    const Volume& GetBoundingVolume() const;

private:
    static const Volume sZeroVolume;
};

class GRClippableSphere : public GRClippableOf<GRClipEntrySphere> {};
class GRClippableObjSphere : public GRClippableOf<GRClipEntrySphereObj> {};
class GRClippableBox : public GRClippableOf<GRClipEntryBox> {};
class GRClippableObjBox : public GRClippableOf<GRClipEntryBoxObj> {};

// The clippable at the start of a world-octree mesh or instance record.
// Its box only widens the node's environment bounds; the tree refreshes the
// rest when it next updates that node.
class GRClippableEnv : public GRClippableOf<GRClipEntryBoxEnv> {
public:
    void SetBoundingVolume(const BUBox& box);
};

// A sphere that game code registers through the engine API; pooled.
class GRClippableSimpleSphere : public GRClippableOf<GRClipEntrySimpleSphere> {
    BU_DECLARE_POOL(GRClippableSimpleSphere, 32)
};
