// The final 3D object: construction from a source info, the per-object
// data built for its geometries and hierarchy, instancing (sharing another
// object's model data), copying, registration with clipping and the render
// lists, auxiliary geometries and bone children.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameObj/3ds/GO3dObjImp.h"

class GO3dObjSourceInfo;
class RZGeometry;
class RZHierarchy;

class GO3dObj : public GO3dObjImp {
    BU_DECLARE_POOL(GO3dObj, 32)

public:
    // Passed for a geometry or hierarchy: keep the current one.
    static inline RZGeometry* const kKeepGeometry = reinterpret_cast<RZGeometry*>(~uintptr_t{0});
    static inline RZHierarchy* const kKeepHierarchy = reinterpret_cast<RZHierarchy*>(~uintptr_t{0});

    explicit GO3dObj(unsigned int nameCrc);
    // As an instance of info, or as a full object built from its models.
    GO3dObj(GO3dObjSourceInfo& info, bool asInstance, unsigned int nameCrc);
    ~GO3dObj() override;

    using GOGameObj::AddChild;

    GOGameObj* Copy(const BaseArgs* args, bool asInstance, unsigned int package, GOGameObj* target) override;
    bool CanBeDeleted() const override;
    void Init() override;
    void Unregister(bool arg) override;
    void Register() override;

    // Attaches a geometry to a slot (and for slot 0 a hierarchy) and builds
    // the object's data for it. False when memory ran out; the slot is then
    // left empty.
    bool AllocateGeometryHierarchy(RZGeometry* geometry, RZHierarchy* hierarchy, unsigned slot);
    // Byte sizes of a slot's block and of the hierarchy block.
    static unsigned GeometryBlockSize(RZGeometry* geometry, bool staticHierarchy);
    static unsigned HierarchyBlockSize(RZHierarchy* hierarchy);
    bool AllocateGeomInstanceInfo(unsigned count);
    // Handles every slot that changed since this object last looked and
    // whose geometry is loaded.
    void GeometriesLoaded();

    // Instancing. False when refused: the object itself, one of its own
    // instances, or an object that others share.
    bool InstanciateFrom(GO3dObj* source);
    void Uninstanciate();
    void ReleaseNonInstanceData();
    void SetAsInstanceSource() { flags3d |= kFlags3dInstanceSource; }
    // The object whose model data an instance of this one would share.
    GO3dObj* RootSource();

    // The slot used, or -1 when every slot is taken.
    int AddAuxGeometry(RZGeometry* geometry);
    bool RemoveAuxGeometry(unsigned slot);
    // This platform builds no dynamic meshes.
    int CreateDynamicMesh(unsigned materialId, unsigned springArgument, unsigned slot);
    void FreeDynamicMeshes(unsigned slot);
    // Hangs a child from a bone; ignored without a hierarchy or for a bone
    // past the count.
    void AddChild(GOGameObj* child, unsigned bone);

private:
    bool BuildFromSourceInfo(GO3dObjSourceInfo& info);
    bool RebuildHandlerNeeded(RZGeometry* geometry, RZHierarchy* hierarchy, bool keepHierarchy) const;
    bool EnsureOwnSourceInfo();
    void ClearSlot(unsigned slot);
    bool BuildSlotBlock(RZGeometry* geometry, unsigned slot);
    bool BuildHierarchyBlock(RZHierarchy* hierarchy);
    void GeometryRemapPointers(RZGeometry* geometry, GO3dObjGeomInfo& info, uint8_t*& cursor, unsigned slot);
    void HierarchyRemapPointers(RZHierarchy* hierarchy, GO3dObjSourceInfo& info, uint8_t*& cursor);
    void HierarchyFree();
    // Bone children whose bone the new hierarchy lacks leave the object.
    void DropChildrenPastBones();
    void CreateHandler(uint32_t blendTree);
    void DeleteHandler();
    void MarkSlotsUnloaded();
    void HandleLoadedSlot(unsigned slot);
    void JoinRenderLists();
    void LeaveRenderLists();
    void ReleaseSlotGeometry(unsigned slot);
};
