// The 3D-object part of the game-object loader.
#include <cfloat>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/GameObj/CMChunkGO3dObj.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjLoader.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"

namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kInfoHeadSize = 4 + CMChunkGOInfo::kSize;
// What a halo's strength starts at.
constexpr float kDefaultHaloStrength = 1.0f;

// Both 0 and all ones mean that no resource or source is named.
bool Names(uint32_t crc)
{
    return crc != 0 && crc != kNoName;
}

// Only an exact 0 is replaced: 0 gives FLT_MAX, while -5 stays -5.
float ZeroIsNone(float value)
{
    return value == 0.0f ? FLT_MAX : value;
}

// The resource of that name with a reference taken, or null.
template <class T>
T* Lookup(unsigned type, uint32_t crc)
{
    if (!Names(crc) || !gpResourceMgrPtr)
        return nullptr;
    // The cast is unchecked, so type must be the resource number that belongs to T. The caller has
    // to release a result that is not null.
    return static_cast<T*>(gpResourceMgrPtr->GetResourceByCRC(type, crc, false));
}

// Load flags and the flags3d bits they set.
struct LoadFlagBit {
    uint16_t load;
    uint32_t flags3d;
};
// Flags that do no more than set a bit need just a row here; those that also bring data are
// handled further in ApplyLoadFlags.
constexpr LoadFlagBit kLoadFlagBits[] = {
    {CMChunkGO3dObj::kLoadDome, GO3dObjBC::kFlags3dDome},
    {CMChunkGO3dObj::kLoadLightGrid, GO3dObjBC::kFlags3dLightGrid},
    {CMChunkGO3dObj::kLoadAccurateSphere, GO3dObjBC::kFlags3dAccurateSphere},
    {CMChunkGO3dObj::kLoadRenderFirst, GO3dObjBC::kFlags3dRenderFirst},
    {CMChunkGO3dObj::kLoadFlag800000, 0x800000},
    {CMChunkGO3dObj::kLoadFlag1000, 0x1000},
};

void ApplyLoadFlags(const CMChunkGO3dObj& record, GO3dObj& object)
{
    // Bits are only added, so those the object already has, for example from its instance source,
    // stay set.
    for (const LoadFlagBit& bit : kLoadFlagBits) {
        if (record.loadFlags & bit.load)
            object.flags3d |= bit.flags3d;
    }
    if (record.loadFlags & CMChunkGO3dObj::kLoadDome)
        object.domeLayer = record.domeLayer;
    if (!(record.loadFlags & CMChunkGO3dObj::kLoadLodOverrides))
        return;
    // The overrides live in the source info; an object without one drops them.
    if (GO3dObjSourceInfo* info = object.GetSourceInfo()) {
        for (unsigned i = 0; i < GO3dObjSourceInfo::kLodOverrides; ++i)
            info->lodDistanceOverrides[i] = record.lodOverrides[i];
    }
}

// Float-max is passed over while the object has no advanced record.
void SetAdvancedDistance(GO3dObj& object, unsigned index, float value)
{
    // Avoids creating a record just to store none. Once one exists, FLT_MAX has to be written, as
    // it is what clears an earlier distance.
    if (value == FLT_MAX && !object.advanced)
        return;
    if (GO3dObjAdvanced* advanced = object.GetOrCreateAdvanced())
        advanced->distances[index] = value;
}

} // namespace

GOGameObj* GOGameObjLoader::Build3dObject(const LDChunk& first, unsigned int nameCrc, const CMChunkGOInfo& info)
{
    uint8_t bytes[CMChunkGO3dObj::kSize];
    // The head has already been read from this sub-chunk, so its size must cover both parts,
    // though only the second is read here.
    if (first.GetSize() < kInfoHeadSize + CMChunkGO3dObj::kSize || mStream.Read(bytes, sizeof bytes) != sizeof bytes ||
        mStream.Fail())
        return nullptr;
    CMChunkGO3dObj record;
    record.Parse(bytes);
    GO3dObj* object = new GO3dObj(nameCrc);
    if (!object) {
        mPackage.ReportCreationFailure("3D object", nameCrc, "out of memory");
        return nullptr;
    }
    object->registeredNameCrc = nameCrc;
    object->packageIndex = static_cast<uint16_t>(mPackage.GetIndex());
    // The model comes first, because ApplyObj3DSettings asks whether the object became an
    // instance.
    LoadObj3D(record, info, object);
    ApplyObj3DSettings(record, object);
    return object;
}

void GOGameObjLoader::LoadObj3D(const CMChunkGO3dObj& record, const CMChunkGOInfo& info, GO3dObj* object)
{
    // A named source decides alone: if it is not found, the record's own hierarchy and geometry
    // are not tried.
    if (Names(info.instanceSourceCrc)) {
        const GameObjHandle handle = mManager.FindGameObjFromCRC(GAMEOBJ_3DOBJ, info.instanceSourceCrc, false);
        GOGameObj* source = mManager.GetObj(handle, nullptr, nullptr, GAMEOBJ_3DOBJ, false, false);
        if (source)
            object->InstanciateFrom(static_cast<GO3dObj*>(source));
    } else {
        // Either lookup may give null. The references taken here are held until the releases at
        // the end of this branch.
        RZHierarchy* hierarchy = Lookup<RZHierarchy>(CM_RESOURCE_HIERARCHY, record.hierarchyCrc);
        RZGeometry* geometry = Lookup<RZGeometry>(CM_RESOURCE_GEOMETRY, record.geometryCrc);
        object->AllocateGeometryHierarchy(geometry, hierarchy, 0);
        // Follows the allocation, since it needs the source info and searches the object for the
        // shadow bone.
        LoadShadowSourceParam(object, record);
        ANAnimationHandler* handler = object->GetAnimHandlerPtr();
        if (record.animTreeCrc != kNoName && handler && gpResourceMgrPtr) {
            const ResourceHandle tree =
                gpResourceMgrPtr->GetResourceHandleByCRC(CM_RESOURCE_ANIM_TREE, record.animTreeCrc, false);
            if (tree != kNoResourceHandle)
                handler->InitializeFromBlendTreeID(tree);
        }
        if (geometry)
            geometry->Release();
        if (hierarchy)
            hierarchy->Release();
    }
    // Halo and load flags apply to instances as well, over what they took from their source. The
    // first three halo values are the colour, the fourth the flags.
    for (unsigned i = 0; i < 3; ++i)
        object->haloColor[i] = record.halo[i];
    object->haloFlags = record.halo[3];
    object->haloStrength = kDefaultHaloStrength;
    ApplyLoadFlags(record, *object);
}

void GOGameObjLoader::LoadShadowSourceParam(GO3dObj* object, const CMChunkGO3dObj& record)
{
    GO3dObjSourceInfo* info = object->GetSourceInfo();
    if (!info)
        return;
    GOShadowSourceParams params;
    params.flags = record.shadowFlags;
    params.param = record.shadowParam;
    // A bone that is not named skips the search and becomes kNoBone.
    params.bone = record.shadowBoneCrc == kNoName ? GOShadowSourceParams::kNoBone
                                                  : object->FindBoneIndexFromCRC(record.shadowBoneCrc);
    params.value = record.shadowValue;
    params.paramByte = record.shadowParamByte;
    params.lod = record.shadowLod;
    for (unsigned i = 0; i < 4; ++i)
        params.params[i] = record.shadowParams[i];
    for (unsigned i = 0; i < GOShadowSourceParams::kValueCount; ++i)
        params.values[i] = record.shadowValues[i];
    // Has to follow the copy loop, which would otherwise put the 0 back.
    params.values[GOShadowSourceParams::kValueFarDistance] =
        ZeroIsNone(params.values[GOShadowSourceParams::kValueFarDistance]);
    params.texture = Lookup<RZTexture>(CM_RESOURCE_TEXTURE, record.shadowTextureCrc);
    if (params.texture) {
        params.textureHandle = params.texture->GetHandle();
    } else {
        // Flags must match what was found: a record that asks for a texture which cannot be had is
        // switched to the untextured setting.
        params.flags = (params.flags & ~GOShadowSourceParams::kFlagsTextured) | GOShadowSourceParams::kFlagsUntextured;
    }
    info->SetShadowParams(params);
    // The lookup's reference is given back only after SetShadowParams has seen the pointer.
    if (params.texture)
        params.texture->Release();
}

void GOGameObjLoader::ApplyObj3DSettings(const CMChunkGO3dObj& record, GO3dObj* object)
{
    object->lightEffectMask = record.lightEffectMask;
    object->clipDistance = ZeroIsNone(record.clipDistance);
    // Uses the converted clip distance, so that must be set first: clip 200 with fade 0 fades at
    // 200, and 0 with 0 gives FLT_MAX for both.
    object->fadeDistance = record.fadeDistance == 0.0f ? object->clipDistance : record.fadeDistance;
    // The second distance first; a first distance of none clears both.
    SetAdvancedDistance(*object, 1, ZeroIsNone(record.advancedDistances[1]));
    const float first = ZeroIsNone(record.advancedDistances[0]);
    SetAdvancedDistance(*object, 0, first);
    // For distances 0 and 50, the second is stored as 50 and creates the record, the first is
    // written as FLT_MAX, and this step then resets the second. For 0 and 0 on an object without a
    // record, none is created.
    if (first == FLT_MAX)
        SetAdvancedDistance(*object, 1, FLT_MAX);
    // An instance is left with the animation throttling it has; its own record's values are not
    // used.
    if (!object->IsInstance())
        object->AnimSetUpdateFrequencyParams(record.updateFrequency);
}

void GOGameObjLoader::FinishObj3D(GOGameObj* object)
{
    const GO3dObj& model = static_cast<const GO3dObj&>(*object);
    // Without source info or hierarchy there is nothing to take volumes or a count from, and the
    // object stays as FinalizeLoad left it.
    RZHierarchy* hierarchy = model.sourceInfo ? model.sourceInfo->hierarchy : nullptr;
    if (!hierarchy)
        return;
    if (object->physicBody)
        hierarchy->InitColVolumes(object->physicBody);
    // A hierarchy without primitives leaves the object's count as it was instead of setting it to
    // 0.
    if (hierarchy->GetPrimitiveCount() != 0)
        object->physicPrimCount = static_cast<uint8_t>(hierarchy->GetPrimitiveCount());
}
