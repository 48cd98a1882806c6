// Stand-in: the hierarchy of a 3D object as parent info and bone parents
// use it, until 3D objects land: per object, the name hash and world matrix
// of each bone. Tests give a 3D object its bones; an object without bones
// has no hierarchy. Entries are kept under one lock, as parent info runs on
// package loading threads.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Math/BUMatrix.h"

class GOGameObj;

class GOBoneHierarchyStandIn {
public:
    struct Bone {
        uint32_t nameCrc;
        BUMatrix worldMatrix;
    };

    static void SetBones(const GOGameObj* object, const std::vector<Bone>& bones);
    static void SetBoneWorldMatrix(const GOGameObj* object, unsigned int bone, const BUMatrix& matrix);
    static void Forget(const GOGameObj* object);
    static bool HasHierarchy(const GOGameObj* object);
    // The bone's index, or 255 when the object has no such bone.
    static unsigned int FindBoneIndex(const GOGameObj* object, uint32_t nameCrc);
    // False when the object has no bone of that index.
    static bool GetBoneWorldMatrix(const GOGameObj* object, unsigned int bone, BUMatrix& out);
};
