// Stand-in: the visibility tree's registration of HUD 3D objects until the
// HUD reaches the clipping manager's tree: which objects sit in the tree's
// root and the render-camera mask each object of a shown hierarchy was
// given. Installed by whoever runs the world (the tests).
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "BaseUtils/Multithread/BUCriticalSection.h"

class GOGameObj;

class HUDClipTreeStandIn {
public:
    static HUDClipTreeStandIn* smpTree;

    // The tree's lock: held while an object is added or removed and its
    // mask propagated.
    BUCriticalSection& GetLock() { return mLock; }
    bool Contains(const GOGameObj* object) const { return mObjects.count(object) != 0; }
    // Adds to the root node; the object's cached distances start again.
    void Add(const GOGameObj* object) { mObjects.insert(object); }
    void Remove(const GOGameObj* object) { mObjects.erase(object); }
    // Records the mask of the object and all its children.
    void SetMaskRecursive(const GOGameObj* object, uint32_t mask);
    // The mask last given to an object; -1 when none was.
    uint32_t GetMask(const GOGameObj* object) const;
    unsigned GetCount() const { return unsigned(mObjects.size()); }

private:
    BUCriticalSection mLock; // guards mObjects and mMasks
    std::set<const GOGameObj*> mObjects;
    std::map<const GOGameObj*, uint32_t> mMasks;
};
