// The index maps of one skeletal animation, built on first demand for each
// target and shared: bone maps keyed by hierarchy (or geometry) name, morph
// maps keyed by 3D object.
#pragma once

#include "BaseUtils/Multithread/BUCriticalSection.h"

class GO3dObjBC;
class RZAnimMap;
class RZHAnim;
class RZHierarchy;
class RZResource;

class RZAnimMapHandler {
public:
    RZAnimMapHandler() = default;
    ~RZAnimMapHandler() { Terminate(); }
    RZAnimMapHandler(const RZAnimMapHandler&) = delete;
    RZAnimMapHandler& operator=(const RZAnimMapHandler&) = delete;

    // Null when the map cannot be made.
    RZAnimMap* GetMap(RZHAnim* animation, const RZHierarchy* hierarchy);
    // A hierarchy (type 2) maps bone tracks, anything else morph tracks.
    RZAnimMap* GetMap(RZHAnim* animation, const RZResource* target, RZAnimMap** out);
    RZAnimMap* GetMap(RZHAnim* animation, const GO3dObjBC* object);
    RZAnimMap* GetMap(RZHAnim* animation, const GO3dObjBC* object, RZAnimMap** out);
    // Frees both lists.
    void Terminate();

private:
    static RZAnimMap* Find(RZAnimMap* list, unsigned int key);
    static RZAnimMap* MakeMap(unsigned int count, unsigned int key);
    static void Insert(RZAnimMap*& list, RZAnimMap* map);
    static void FreeList(RZAnimMap*& list);

    // Guards both lists: maps are asked for by several objects' updates at once.
    BUCriticalSection mCS;
    RZAnimMap* mpBoneMaps = nullptr;
    RZAnimMap* mpMorphMaps = nullptr;
};
