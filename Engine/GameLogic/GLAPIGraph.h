// The Graph family of the engine API (7 slots on this platform): read
// access to the first graph object a handle designates, its nodes and links.
#pragma once

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

// The table only passes pointers to these types, so declarations are enough and includers need not
// pull in the graph's own header.
struct GetObjParams;
struct GOGraphNode;
struct GOGraphLink;

// clang-format off
#define APIGraph_SLOTS(S)                                                                                             \
    S(unsigned int, FindNodeIndexFromCRC, (GameObjHandle, GetObjParams*, unsigned int crc))                         \
    S(const GOGraphNode*, GetNode, (GameObjHandle, GetObjParams*, unsigned int index))                              \
    S(const GOGraphNode*, GetNodes, (GameObjHandle, GetObjParams*))                                                 \
    S(unsigned int, GetNodeCount, (GameObjHandle, GetObjParams*))                                                   \
    S(const GOGraphLink*, GetLinks, (GameObjHandle, GetObjParams*))                                                 \
    S(unsigned int, GetLinkCount, (GameObjHandle, GetObjParams*))                                                   \
    S(bool, GetNodePos, (GameObjHandle, GetObjParams*, unsigned int index, BUVector3*, BUVector3*, BUVector3*,      \
                         BUVector3*))
// clang-format on
GLAPI_DECLARE_TABLE(APIGraph, APIGraph_SLOTS)

inline constexpr char APIGraphName[] = "Graph";

// The base is given the table type and the family name; InitAPI fills the table with the
// functions.
class GLAPIGraph : public GLBaseAPI_t<APIGraph, APIGraphName> {
public:
    // Kept by hand beside the slot list: adding or dropping a slot without changing this number
    // stops the build at the assertion below.
    static constexpr unsigned kPlatformSlotCount = 7;
    static_assert(APIGraph::kSlotCount == kPlatformSlotCount);
    // The largest unsigned value. Handed on to GetNode it fails the index test and gives null, so
    // a failed search can be passed along without a check.
    static constexpr unsigned int kNoNode = 0xFFFFFFFFu;

    void InitAPI() override;
};

// Starts out null, so it must be set before anything calls through it.
extern APIGraph* gpAPIGraph;
