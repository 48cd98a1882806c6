// The Resource family of the engine API (30 slots on this platform): finds
// resources by name, hands out the data of data-only resources (binary
// data, parameter blocks and their transform, height maps), requests and
// releases discardable data, and names the logic object that manages
// resources. Every slot resolves its handle with a reference that it drops
// before returning; a handle that finds nothing, or a resource of another
// kind than the slot reads, gives the slot's default.
//
// Parameter trees, parameter graphs and sequences have no resource class
// yet: their slots answer as for a handle that finds nothing.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/ResourceHandle.h"

class GLParamBlock;
struct GetObjParams;

// clang-format off
#define APIResource_SLOTS(S)                                                                                          \
    S(const void*, GetBinaryData, (ResourceHandle, uint32_t* size))                                                 \
    S(void, LoadDiscardableData, (ResourceHandle))                                                                  \
    S(void, UnloadDiscardableData, (ResourceHandle))                                                                \
    S(bool, IsDiscardableDataLoaded, (ResourceHandle))                                                              \
    S(void, DisableLoadRecursiveDiscardableData, (ResourceHandle))                                                  \
    S(ResourceHandle, FindResourceFromCRC, (CMResourceTypes_e, uint32_t crc))                                       \
    S(uint32_t, GetResourceCRC, (ResourceHandle))                                                                   \
    S(uint32_t, Unused7, ())                                                                                        \
    S(GameObjHandle, SetLogicResourceMgr, (GameObjHandle, GetObjParams*))                                           \
    S(bool, IsAvailable, (ResourceHandle))                                                                          \
    S(uint32_t, GetResourceType, (ResourceHandle))                                                                  \
    S(uint32_t, Unused11, ())                                                                                       \
    S(const void*, GetParamTree, (ResourceHandle))                                                                  \
    S(uint32_t, ParamGraphFindNodeIndexFromCRC, (ResourceHandle, uint32_t crc))                                     \
    S(const void*, ParamGraphGetNode, (ResourceHandle, uint32_t index))                                             \
    S(const void*, ParamGraphGetNodes, (ResourceHandle))                                                            \
    S(uint32_t, ParamGraphGetNodeCount, (ResourceHandle))                                                           \
    S(const void*, ParamGraphGetLinks, (ResourceHandle))                                                            \
    S(uint32_t, ParamGraphGetLinkCount, (ResourceHandle))                                                           \
    S(GLParamBlock*, GetParamBlock_Deprecated, (ResourceHandle))                                                    \
    S(GLParamBlock*, GetParamBlock, (ResourceHandle, uint32_t index))                                               \
    S(uint32_t, GetParamBlockCount, (ResourceHandle))                                                               \
    S(uint32_t, FindParamBlockIndexFromCRC, (ResourceHandle, uint32_t crc))                                         \
    S(const void*, GetHeightMapData, (ResourceHandle))                                                              \
    S(bool, GetParamBlockTransform, (ResourceHandle, BUMatrix3&, BUVector3&))                                       \
    S(uint32_t, ParamTreeFindNodeIndexFromCRC, (ResourceHandle, uint32_t crc))                                      \
    S(const void*, SequenceGetData, (ResourceHandle))                                                               \
    S(const char*, SequenceGetTrackName, (ResourceHandle, uint32_t))                                                \
    S(const char*, GetResourceName, (ResourceHandle))                                                               \
    S(const char*, HierarchyGetBoneName, (ResourceHandle, uint32_t))
// clang-format on
GLAPI_DECLARE_TABLE(APIResource, APIResource_SLOTS)

inline constexpr char APIResourceName[] = "Resource";

class GLAPIResource : public GLBaseAPI_t<APIResource, APIResourceName> {
public:
    static constexpr unsigned kPlatformSlotCount = 30;
    static_assert(APIResource::kSlotCount == kPlatformSlotCount);
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

    void InitAPI() override;

    // Slot 5: the handle of the resource of that type and name; -1 for a
    // name of 0 or -1, a type past the table, or no such resource.
    static ResourceHandle FindResourceFromCRC(CMResourceTypes_e type, uint32_t crc);
    // Slot 20: block index of the resource's parameter-block array when it
    // exists and has data; null otherwise.
    static GLParamBlock* GetParamBlock(ResourceHandle handle, uint32_t index);
};

extern APIResource* gpAPIResource;
