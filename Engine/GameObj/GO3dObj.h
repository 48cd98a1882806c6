// The final 3D object: construction from a source info, the per-object
// data built for its geometries and hierarchy, instancing (sharing another
// object's model data), copying, registration with clipping and the render
// lists, auxiliary geometries and bone children.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameObj/3ds/GO3dObjImp.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HudFmtArg.h"
#include "Engine/Package/StringHandle.h"

class GeomMaterialInfo;
class GO3dObjSourceInfo;
class GRMaterial;
struct GOShadowSourceParams;
class GRMotionTrail;
struct GRMotionTrailLoadInfo;
struct Text3DInfo;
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

    // Takes the shadow parameters into the writable source info: a box
    // radius not above 0 becomes 1, a fade start not below the shadow
    // distance 0.99 of it, a shadow LOD past the model's LODs the last LOD.
    void SetShadowSourceParams(const GOShadowSourceParams& params);
    // After the shadow parameters or the activity changed: a registered
    // object's shadow entry follows whether its shadow can be seen.
    void UpdateShadowClipping();
    // Joins (or leaves) the shadow managers' receivers and casters.
    void JoinShadowManagers(bool join);

    // Motion trails, in the object's row of the motion-trail manager (taken
    // on first use): copied from copyFrom, or an instance's source, else
    // made from infos. Time scales that are not positive and finite are
    // ignored.
    void AddMotionTrails(unsigned count, const GRMotionTrailLoadInfo* infos, GO3dObj* copyFrom);
    GRMotionTrail* GetMotionTrail(unsigned index);
    unsigned GetMotionTrailCount() const;
    void SetTrailEnable(bool on, unsigned index);
    void SetTrailPause(bool on, unsigned index);
    void SetTrailFollowAnim(bool on, unsigned index);
    void SetMotionTrailTimeScale(float scale);
    float GetMotionTrailTimeScale() const;

    // Texts of slot 0's text materials. The material index is checked: a
    // bad one does nothing. GetText copies at most max - 1 characters and a
    // terminating zero (nothing for max 0).
    void SetText(unsigned material, StringHandle string, HudFmtArgs arguments);
    void SetFormatedText(unsigned material, const char16_t* text);
    void GetText(unsigned material, char16_t* out, unsigned max) const;
    // Width and height the text (null: the material's own) takes in the
    // material's text style; 0 and 0 when there is nothing to lay out.
    void GetTextStringDimensions(unsigned material, const char16_t* text, float& width, float& height) const;

    // The slot's runtime info of a material, created on first use while the
    // geometry is loaded; null for a bad index, an empty or unloaded slot.
    GeomMaterialInfo* GetMaterialInfo(unsigned material, unsigned slot, bool unused);
    // The material's own resources, for a valid material of the slot.
    void MaterialLoadDiscardableData(unsigned material, bool immediate, unsigned slot);
    void MaterialUnloadDiscardableData(unsigned material, unsigned slot);
    bool MaterialIsDiscardableDataLoaded(unsigned material, unsigned slot);

    // Material animations of a material index (for Play, a handle: the
    // animation in the low 16 bits, the material in the high 16 bits).
    // Instances, empty or unloaded slots and bad indices do nothing and
    // read 0; the count needs no loaded geometry.
    void MaterialAnimPlay(MaterialAnimHandle animation, unsigned playFlags, GameObjHandle target, GetObjParams* query,
                          unsigned slot);
    void MaterialAnimStop(unsigned material, unsigned slot);
    void MaterialAnimPause(unsigned material, bool paused, unsigned slot);
    float MaterialAnimGetTime(unsigned material, unsigned slot);
    void MaterialAnimSetTime(unsigned material, float time, unsigned slot);
    float MaterialAnimGetDuration(unsigned material, unsigned slot);
    void MaterialAnimSetSpeedScale(unsigned material, float scale, unsigned slot);
    float MaterialAnimGetSpeedScale(unsigned material, unsigned slot) const;
    unsigned MaterialAnimGetCount(unsigned material, unsigned slot);

    // The same by material name: Play reaches every material of the name
    // that has the animation, Stop every one with a player; Pause, SetTime
    // and SetSpeedScale stop at the first without a player; the getters
    // read the first material of the name.
    void MaterialAnimPlayByCRC(unsigned materialCrc, unsigned animCrc, unsigned playFlags, GameObjHandle target,
                               GetObjParams* query, unsigned slot);
    void MaterialAnimStopByCRC(unsigned materialCrc, unsigned slot);
    void MaterialAnimPauseByCRC(unsigned materialCrc, bool paused, unsigned slot);
    void MaterialAnimSetTimeByCRC(unsigned materialCrc, float time, unsigned slot);
    void MaterialAnimSetSpeedScaleByCRC(unsigned materialCrc, float scale, unsigned slot);
    float MaterialAnimGetTimeByCRC(unsigned materialCrc, unsigned slot);
    float MaterialAnimGetDurationByCRC(unsigned materialCrc, unsigned slot);
    float MaterialAnimGetSpeedScaleByCRC(unsigned materialCrc, unsigned slot) const;
    unsigned MaterialAnimGetCountByCRC(unsigned materialCrc, unsigned slot);

private:
    void ReleaseMotionTrails();
    const Text3DInfo* TextRecord(unsigned material) const;
    void ReleaseMaterialInfos(unsigned slot);
    GRMaterial* SlotMaterial(unsigned material, unsigned slot) const;
    RZGeometry* AnimatableGeometry(unsigned material, unsigned slot, bool needLoaded);
    ANMaterialAnim* MaterialAnimPlayer(unsigned material, unsigned slot);
    unsigned NextMaterialByCRC(unsigned materialCrc, unsigned slot, unsigned& cursor) const;
    unsigned FirstMaterialByCRC(unsigned materialCrc, unsigned slot) const;
    template <class Change>
    void ForPlayersByCRC(unsigned materialCrc, unsigned slot, Change change);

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
