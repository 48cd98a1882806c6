/*
 * Answers game code's resource requests by handle: data pointers, counts, name lookups, parameter
 * blocks and discardable-data requests. A slot that reads a resource builds a local HeldResource,
 * which tests the handle and, where a type is given, the kind of resource, then reads through
 * As<>. Loading, unloading, finding by name and setting the message target go straight to
 * gpResourceMgrPtr after a null check. The local reference ends with the call, so a returned
 * pointer is not kept alive by it. InitAPI puts the functions into the table, and this must happen
 * before game code calls through it.
 */
#include "Engine/GameLogic/GLAPIResource.h"

#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameLogic/GLHeldResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockTransform.h"
#include "Engine/Resources/RZBinaryData.h"
#include "Engine/Resources/RZHeightMap.h"
#include "Engine/Resources/RZParamGraph.h"
#include "Engine/Resources/RZParamTree.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZSequence.h"

// Null until it is assigned. InitAPI fills mAPI and does not touch this pointer.
APIResource* gpAPIResource = nullptr;

namespace {

constexpr uint32_t kNullCrc = 0;

using HeldResource = GLHeldResource;

// Folds two cases into one null: a handle that finds nothing and a resource without parameter
// blocks. Callers pass that null on to GetPresentBlock or test it themselves.
const GLParamBlockArray* ParamBlocksOf(const HeldResource& resource)
{
    return resource ? resource->GetParamBlock() : nullptr;
}

const void* GetBinaryData(ResourceHandle handle, uint32_t* size)
{
    // The type argument makes a resource of another kind count as not found, which is what makes
    // the As<RZBinaryData>() cast below valid.
    HeldResource resource(handle, CM_RESOURCE_BINARY_DATA);
    if (!resource)
        return nullptr;
    const RZBinaryData* data = resource.As<RZBinaryData>();
    // The size is written on success alone. When null is returned, the caller's variable keeps its
    // old value, so the pointer has to be tested first.
    if (size != nullptr)
        *size = data->GetSize();
    return data->GetData();
}

void LoadDiscardableData(ResourceHandle handle)
{
    if (handle == kNoResourceHandle || gpResourceMgrPtr == nullptr)
        return;
    // Works on the handle without a HeldResource. The last argument tells the manager whether the
    // call comes from the loading thread, so it must be evaluated here, on the caller's thread.
    gpResourceMgrPtr->AcquireDiscardableData(handle, true, RZ_DISCARDABLE_PRIORITY_LOW,
                                             GEEngineMgr::IsInLoadingThread());
}

void UnloadDiscardableData(ResourceHandle handle)
{
    if (handle != kNoResourceHandle && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(handle, true);
}

bool IsDiscardableDataLoaded(ResourceHandle handle)
{
    HeldResource resource(handle);
    // False means either that the data is not loaded or that the handle finds nothing; IsAvailable
    // tells the two apart.
    return resource && resource->IsResLoaded(true);
}

// Atomic: the loader threads read the flag word.
void DisableLoadRecursiveDiscardableData(ResourceHandle handle)
{
    HeldResource resource(handle);
    if (resource)
        resource->ClearFlags(RZResource::kFlagRecursiveLoad);
}

uint32_t GetResourceCRC(ResourceHandle handle)
{
    HeldResource resource(handle);
    // The failure value is one that FindResourceFromCRC refuses, so passing a failed result back
    // in gives no handle instead of a chance match.
    return resource ? resource->GetNameCRC() : GLAPIResource::kNotFound;
}

GameObjHandle SetLogicResourceMgr(GameObjHandle handle, GetObjParams* params)
{
    // Resolved before the manager test, so the caller gets the same answer with or without a
    // resource manager.
    const GameObjHandle manager = GLFirstObjectHandle(handle, params);
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->SetMessageTarget(manager);
    return manager;
}

bool IsAvailable(ResourceHandle handle)
{
    // The temporary reference is gone once the statement ends, so the answer describes this moment
    // and reserves nothing for a later call.
    return static_cast<bool>(HeldResource(handle));
}

uint32_t GetResourceType(ResourceHandle handle)
{
    HeldResource resource(handle);
    return resource ? resource->GetType() : 0;
}

const void* GetParamTree(ResourceHandle handle)
{
    HeldResource resource(handle, CM_RESOURCE_PARAM_TREE);
    return resource ? resource.As<RZParamTree>()->GetNodes() : nullptr;
}

uint32_t ParamTreeFindNodeIndexFromCRC(ResourceHandle handle, uint32_t crc)
{
    HeldResource resource(handle, CM_RESOURCE_PARAM_TREE);
    return resource ? resource.As<RZParamTree>()->FindNodeIndexFromCRC(crc) : GLAPIResource::kNotFound;
}

uint32_t ParamGraphFindNodeIndexFromCRC(ResourceHandle handle, uint32_t crc)
{
    HeldResource resource(handle, CM_RESOURCE_PARAM_GRAPH);
    return resource ? resource.As<RZParamGraph>()->FindNodeIndexFromCRC(crc) : GLAPIResource::kNotFound;
}

const void* ParamGraphGetNode(ResourceHandle handle, uint32_t index)
{
    HeldResource resource(handle, CM_RESOURCE_PARAM_GRAPH);
    // The order matters: the graph may be cast and asked for its count only after the handle test.
    // With 4 nodes, indices 0 to 3 pass and 4 gives null.
    if (!resource || index >= resource.As<RZParamGraph>()->GetNodeCount())
        return nullptr;
    // Points into the graph's own node array; nothing is copied.
    return &resource.As<RZParamGraph>()->GetNodes()[index];
}

const void* ParamGraphGetNodes(ResourceHandle handle)
{
    HeldResource resource(handle, CM_RESOURCE_PARAM_GRAPH);
    return resource ? resource.As<RZParamGraph>()->GetNodes() : nullptr;
}

uint32_t ParamGraphGetNodeCount(ResourceHandle handle)
{
    HeldResource resource(handle, CM_RESOURCE_PARAM_GRAPH);
    // A missing graph and an empty one both answer 0.
    return resource ? resource.As<RZParamGraph>()->GetNodeCount() : 0;
}

const void* ParamGraphGetLinks(ResourceHandle handle)
{
    HeldResource resource(handle, CM_RESOURCE_PARAM_GRAPH);
    // What the slot calls links are the edges of RZParamGraph; the same holds for the count below.
    return resource ? resource.As<RZParamGraph>()->GetEdges() : nullptr;
}

uint32_t ParamGraphGetLinkCount(ResourceHandle handle)
{
    HeldResource resource(handle, CM_RESOURCE_PARAM_GRAPH);
    return resource ? resource.As<RZParamGraph>()->GetEdgeCount() : 0;
}

const void* SequenceGetData(ResourceHandle handle)
{
    HeldResource resource(handle, CM_RESOURCE_SEQUENCE);
    return resource ? resource.As<RZSequence>()->GetData() : nullptr;
}

GLParamBlock* GetParamBlock_Deprecated(ResourceHandle handle)
{
    HeldResource resource(handle);
    // Same result as GetParamBlock with index 0.
    return GLParamBlockArray::GetPresentBlock(ParamBlocksOf(resource), 0);
}

uint32_t ResourceGetParamBlockCount(ResourceHandle handle)
{
    HeldResource resource(handle);
    const GLParamBlockArray* array = ParamBlocksOf(resource);
    return array ? array->GetCount() : 0;
}

uint32_t ResourceFindParamBlockIndexFromCRC(ResourceHandle handle, uint32_t crc)
{
    HeldResource resource(handle);
    const GLParamBlockArray* array = ParamBlocksOf(resource);
    // The cast turns a signed -1 into 0xFFFFFFFF, which equals kNotFound, so a caller has a single
    // value to test.
    return array ? static_cast<uint32_t>(array->FindParamBlockIndexFromCRC(crc)) : GLAPIResource::kNotFound;
}

const void* GetHeightMapData(ResourceHandle handle)
{
    HeldResource resource(handle, CM_RESOURCE_HEIGHT_MAP);
    // Unlike the other data slots, this one also requires the resource to be loaded, so null can
    // mean "not yet" as well as "not a height map".
    if (!resource || !resource->IsResLoaded(true))
        return nullptr;
    return &resource.As<RZHeightMap>()->GetRecord();
}

// The array's transform, or the identity without one: its 3x3 part row by
// row, and its fourth row.
bool GetParamBlockTransform(ResourceHandle handle, BUMatrix3& rotation, BUVector3& position)
{
    HeldResource resource(handle);
    // On false neither output is written. A resource that exists without a transform is a success
    // and yields the identity.
    if (!resource)
        return false;
    const GLParamBlockArray* array = ParamBlocksOf(resource);
    if (array == nullptr || array->mpTransform == nullptr) {
        rotation.SetIdentity();
        position = BUVector3(0.0f, 0.0f, 0.0f);
        return true;
    }
    // Rows 0 to 2 give the rotation and row 3 the position; the fourth column is not read. A row 3
    // of 5, 0, 2, 1 gives the position (5, 0, 2).
    const auto& m = array->mpTransform->mfMatrix;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            rotation.m[row][column] = m[row][column];
    position = BUVector3(m[3][0], m[3][1], m[3][2]);
    return true;
}

} // namespace

ResourceHandle GLAPIResource::FindResourceFromCRC(CMResourceTypes_e type, uint32_t crc)
{
    // Both reserved name values and an out-of-range type are turned away before the manager sees
    // them, so the lookup runs with a type below CM_RESOURCE_COUNT.
    if (crc == kNullCrc || crc == kNotFound || type >= CM_RESOURCE_COUNT || gpResourceMgrPtr == nullptr)
        return kNoResourceHandle;
    return gpResourceMgrPtr->GetResourceHandleByCRC(type, crc, false);
}

GLParamBlock* GLAPIResource::GetParamBlock(ResourceHandle handle, uint32_t index)
{
    HeldResource resource(handle);
    return GLParamBlockArray::GetPresentBlock(ParamBlocksOf(resource), index);
}

// Slots are assigned by name, so the order of these lines is free, and the compiler checks each
// signature against the table. Slots not listed keep what the table held before.
// FindResourceFromCRC and GetParamBlock are the public static members; the rest are local to this
// file.
void GLAPIResource::InitAPI()
{
    mAPI.GetBinaryData = &GetBinaryData;
    mAPI.LoadDiscardableData = &LoadDiscardableData;
    mAPI.UnloadDiscardableData = &UnloadDiscardableData;
    mAPI.IsDiscardableDataLoaded = &IsDiscardableDataLoaded;
    mAPI.DisableLoadRecursiveDiscardableData = &DisableLoadRecursiveDiscardableData;
    mAPI.FindResourceFromCRC = &FindResourceFromCRC;
    mAPI.GetResourceCRC = &GetResourceCRC;
    mAPI.SetLogicResourceMgr = &SetLogicResourceMgr;
    mAPI.IsAvailable = &IsAvailable;
    mAPI.GetResourceType = &GetResourceType;
    mAPI.GetParamTree = &GetParamTree;
    mAPI.ParamGraphFindNodeIndexFromCRC = &ParamGraphFindNodeIndexFromCRC;
    mAPI.ParamGraphGetNode = &ParamGraphGetNode;
    mAPI.ParamGraphGetNodes = &ParamGraphGetNodes;
    mAPI.ParamGraphGetNodeCount = &ParamGraphGetNodeCount;
    mAPI.ParamGraphGetLinks = &ParamGraphGetLinks;
    mAPI.ParamGraphGetLinkCount = &ParamGraphGetLinkCount;
    mAPI.GetParamBlock_Deprecated = &GetParamBlock_Deprecated;
    mAPI.GetParamBlock = &GetParamBlock;
    mAPI.GetParamBlockCount = &ResourceGetParamBlockCount;
    mAPI.FindParamBlockIndexFromCRC = &ResourceFindParamBlockIndexFromCRC;
    mAPI.GetHeightMapData = &GetHeightMapData;
    mAPI.GetParamBlockTransform = &GetParamBlockTransform;
    mAPI.ParamTreeFindNodeIndexFromCRC = &ParamTreeFindNodeIndexFromCRC;
    mAPI.SequenceGetData = &SequenceGetData;
}
