/*
 * Builds and caches the tables that turn an animation's track numbers into bone, morph or geometry
 * indices. GetMap looks for the target's name in one of two linked lists and, if it is not there,
 * makes a map, fills it and inserts it, all under one lock. The animation is not part of the key,
 * so a handler must serve one animation only.
 */
#include "Engine/Resources/RZAnimMapHandler.h"

#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Resources/RZAnimMap.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHAnim.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// The first geometry of the object, in model order, that has the morph.
uint8_t FirstGeometryWithMorph(const RZHAnim* animation, const GO3dObjSourceInfo* source, unsigned int track)
{
    // An object without source information skips the loop and gets 255, as does one where no
    // geometry has the morph.
    for (unsigned int slot = 0; source != nullptr && slot < source->geomCount; ++slot) {
        const RZGeometry* geometry = source->geomInfos[slot].geometry;
        if (geometry != nullptr && animation->MorphGetGeoIndex(geometry, track) != RZHAnim::kNoIndex)
            return RZAnimMap::ToEntry(slot);
    }
    return RZAnimMap::kNone;
}

} // namespace

RZAnimMap* RZAnimMapHandler::GetMap(RZHAnim* animation, const RZHierarchy* hierarchy)
{
    return GetMap(animation, hierarchy, nullptr);
}

RZAnimMap* RZAnimMapHandler::GetMap(RZHAnim* animation, const RZResource* target, RZAnimMap** out)
{
    // Held from the search to the insertion, so two threads asking for the same new target cannot
    // both build its map.
    BUScopedLock lock(mCS);
    RZAnimMap* map = Find(mpBoneMaps, target->GetNameCRC());
    if (map == nullptr) {
        const bool bones = target->GetType() == CM_RESOURCE_HIERARCHY;
        const unsigned int count = bones ? animation->GetBoneTracks().muiCount : animation->GetMorphTracks().muiCount;
        map = MakeMap(count, target->GetNameCRC());
        for (unsigned int i = 0; map != nullptr && i < count; ++i) {
            if (bones) {
                const auto* hierarchy = static_cast<const RZHierarchy*>(target);
                const unsigned int bone = animation->BoneGetHierarchyIndex(hierarchy, i);
                // An index outside the hierarchy becomes 255: with 30 nodes, 29 is kept and 30 is
                // not.
                map->mpTable[i] = bone < hierarchy->GetNodeCount() ? RZAnimMap::ToEntry(bone) : RZAnimMap::kNone;
            } else {
                // A target that is not a hierarchy is cast without a check, so it must be a
                // geometry.
                const auto* geometry = static_cast<const RZGeometryBC*>(static_cast<const RZGeometry*>(target));
                map->mpTable[i] = RZAnimMap::ToEntry(animation->MorphGetGeoIndex(geometry, i));
            }
        }
        Insert(mpBoneMaps, map);
    }
    if (out != nullptr)
        *out = map;
    return map;
}

RZAnimMap* RZAnimMapHandler::GetMap(RZHAnim* animation, const GO3dObjBC* object)
{
    return GetMap(animation, object, nullptr);
}

RZAnimMap* RZAnimMapHandler::GetMap(RZHAnim* animation, const GO3dObjBC* object, RZAnimMap** out)
{
    BUScopedLock lock(mCS);
    RZAnimMap* map = Find(mpMorphMaps, object->registeredNameCrc);
    if (map == nullptr) {
        const unsigned int count = animation->GetMorphTracks().muiCount;
        map = MakeMap(count, object->registeredNameCrc);
        // Entries here are geometry slots of the object, not morph indices as in the maps made for
        // a single geometry.
        for (unsigned int i = 0; map != nullptr && i < count; ++i)
            map->mpTable[i] = FirstGeometryWithMorph(animation, object->sourceInfo, i);
        Insert(mpMorphMaps, map);
    }
    if (out != nullptr)
        *out = map;
    return map;
}

void RZAnimMapHandler::Terminate()
{
    // Maps handed out earlier die here, so no caller may still hold one. The list heads end up
    // null, which lets the destructor call this again.
    BUScopedLock lock(mCS);
    FreeList(mpBoneMaps);
    FreeList(mpMorphMaps);
}

RZAnimMap* RZAnimMapHandler::Find(RZAnimMap* list, unsigned int key)
{
    while (list != nullptr && list->muiKey != key)
        list = list->mpNext;
    return list;
}

RZAnimMap* RZAnimMapHandler::MakeMap(unsigned int count, unsigned int key)
{
    auto* map = new (std::nothrow) RZAnimMap;
    if (map == nullptr)
        return nullptr;
    // Without tracks the table stays null and the count 0, so GetIndex answers 255 for every
    // track.
    if (count != 0) {
        map->mpTable = new (std::nothrow) uint8_t[count];
        if (map->mpTable == nullptr) {
            delete map;
            return nullptr;
        }
    }
    map->muiCount = static_cast<uint16_t>(count);
    map->muiKey = key;
    return map;
}

void RZAnimMapHandler::Insert(RZAnimMap*& list, RZAnimMap* map)
{
    // A map that could not be made is not stored, so the next request tries again.
    if (map == nullptr)
        return;
    map->mpNext = list;
    list = map;
}

void RZAnimMapHandler::FreeList(RZAnimMap*& list)
{
    while (list != nullptr) {
        RZAnimMap* next = list->mpNext;
        delete list;
        list = next;
    }
}
