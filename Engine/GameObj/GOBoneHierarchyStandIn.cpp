/*
 * Keeps a list of bones for each game object in one map keyed by the object's address. Each public
 * call holds the single lock for its whole access to the map and copies results out before
 * leaving, so no pointer into the map gets out. Reads go through Find, which relies on its caller
 * holding the lock.
 */
#include "Engine/GameObj/GOBoneHierarchyStandIn.h"

#include <map>

#include "BaseUtils/Multithread/BUCriticalSection.h"

namespace {

constexpr unsigned int kNoBone = 255;

BUCriticalSection& Lock()
{
    static BUCriticalSection lock;
    return lock;
}

std::map<const GOGameObj*, std::vector<GOBoneHierarchyStandIn::Bone>>& Hierarchies()
{
    static std::map<const GOGameObj*, std::vector<GOBoneHierarchyStandIn::Bone>> hierarchies;
    return hierarchies;
}

// The lock is held.
const std::vector<GOBoneHierarchyStandIn::Bone>* Find(const GOGameObj* object)
{
    const auto found = Hierarchies().find(object);
    return found == Hierarchies().end() ? nullptr : &found->second;
}

} // namespace

void GOBoneHierarchyStandIn::SetBones(const GOGameObj* object, const std::vector<Bone>& bones)
{
    Lock().Enter();
    // An empty list erases the entry instead of storing an empty vector; otherwise HasHierarchy
    // would answer true for an object without bones.
    if (bones.empty())
        Hierarchies().erase(object);
    else
        Hierarchies()[object] = bones;
    Lock().Leave();
}

void GOBoneHierarchyStandIn::SetBoneWorldMatrix(const GOGameObj* object, unsigned int bone, const BUMatrix& matrix)
{
    Lock().Enter();
    const auto found = Hierarchies().find(object);
    // An unknown object or an index past the end is ignored; find, unlike operator[], adds no
    // entry.
    if (found != Hierarchies().end() && bone < found->second.size())
        found->second[bone].worldMatrix = matrix;
    Lock().Leave();
}

void GOBoneHierarchyStandIn::Forget(const GOGameObj* object)
{
    Lock().Enter();
    Hierarchies().erase(object);
    Lock().Leave();
}

bool GOBoneHierarchyStandIn::HasHierarchy(const GOGameObj* object)
{
    Lock().Enter();
    const bool has = Find(object) != nullptr;
    Lock().Leave();
    return has;
}

unsigned int GOBoneHierarchyStandIn::FindBoneIndex(const GOGameObj* object, uint32_t nameCrc)
{
    unsigned int index = kNoBone;
    Lock().Enter();
    if (const std::vector<Bone>* bones = Find(object)) {
        // The kNoBone bound keeps a real index from being mistaken for the not-found value: bones
        // 0 to 254 can be found, later ones cannot. Of several bones with the same hash the first
        // wins.
        for (unsigned int i = 0; i < bones->size() && i < kNoBone; ++i) {
            if ((*bones)[i].nameCrc == nameCrc) {
                index = i;
                break;
            }
        }
    }
    Lock().Leave();
    return index;
}

bool GOBoneHierarchyStandIn::GetBoneWorldMatrix(const GOGameObj* object, unsigned int bone, BUMatrix& out)
{
    Lock().Enter();
    const std::vector<Bone>* bones = Find(object);
    const bool found = bones && bone < bones->size();
    if (found)
        out = (*bones)[bone].worldMatrix;
    Lock().Leave();
    return found;
}
