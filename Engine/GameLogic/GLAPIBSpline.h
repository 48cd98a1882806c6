// The B-spline family of the engine API (19 slots on this platform): read
// and edit spline objects (nodes, length, level of detail, open or closed
// shape, positions along them, nearest point, contact with a sphere) and
// create splines at run time.
#pragma once

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

// Forward declarations are enough here because the slot signatures use these types only through
// pointers and references. A source file that reads their members must include the full
// definitions.
struct BaseArgs;
struct BSplineCursor;
struct BSplineDefinition;
struct BSplinePoint;
struct GetObjParams;

// clang-format off
#define APIBSpline_SLOTS(S)                                                                                           \
    S(void, AddNode, (GameObjHandle, GetObjParams*, unsigned int index, const BSplinePoint&, bool world))           \
    S(bool, RemoveNode, (GameObjHandle, GetObjParams*, unsigned int index))                                         \
    S(unsigned int, GetNodeCount, (GameObjHandle, GetObjParams*))                                                   \
    S(float, GetLength, (GameObjHandle, GetObjParams*))                                                             \
    S(const BaseArgs*, GetNodeData, (GameObjHandle, GetObjParams*, unsigned int index))                             \
    S(void, SetNodeData, (GameObjHandle, GetObjParams*, unsigned int index, BaseArgs*))                             \
    S(float, GetNearestPoint, (GameObjHandle, GetObjParams*, unsigned int ignoreAxis, const BUVector3& point,       \
                               BUVector3* nearest, BUVector3* tangent))                                             \
    S(unsigned int, GetLOD, (GameObjHandle, GetObjParams*))                                                         \
    S(void, SetLOD, (GameObjHandle, GetObjParams*, unsigned int))                                                   \
    S(float, ContactWithSphere, (GameObjHandle, GetObjParams*, const BUVector3& centre, float radius, float extra)) \
    S(void, SetCircular, (GameObjHandle, GetObjParams*, bool))                                                      \
    S(bool, GetCircular, (GameObjHandle, GetObjParams*))                                                            \
    S(bool, GetNodePosition, (GameObjHandle, GetObjParams*, unsigned int index, BUVector3& pos, BUVector3* in,      \
                              BUVector3* out))                                                                      \
    S(void, SetNodePosition, (GameObjHandle, GetObjParams*, unsigned int index, const BUVector3& pos,                \
                              const BUVector3& in, const BUVector3& out, bool world, bool update))                  \
    S(float, GetNodePosInSpline, (GameObjHandle, GetObjParams*, unsigned int index))                                \
    S(void, GetPos, (GameObjHandle, GetObjParams*, float t, BUVector3* pos, BUVector3* dir, BSplineCursor*))        \
    S(void, GetPosAtDistance, (GameObjHandle, GetObjParams*, float distance, BUVector3* pos, BUVector3* dir,        \
                               BSplineCursor*))                                                                     \
    S(void, GetBSphere, (GameObjHandle, GetObjParams*, BUVector3* centre, float* radius))                           \
    S(GameObjHandle, Create, (const BSplineDefinition&))
// clang-format on
GLAPI_DECLARE_TABLE(APIBSpline, APIBSpline_SLOTS)

inline constexpr char APIBSplineName[] = "BSpline";

// Ties the APIBSpline table to the name "BSpline" through the shared base. The table's slots come
// from the APIBSpline_SLOTS list, so the list fixes both their order and their signatures.
class GLAPIBSpline : public GLBaseAPI_t<APIBSpline, APIBSplineName> {
public:
    // Has to be changed together with the slot list.
    static constexpr unsigned kPlatformSlotCount = 19;
    // Stops the build when a slot is added or removed without the count being updated, so the
    // table cannot change size unnoticed.
    static_assert(APIBSpline::kSlotCount == kPlatformSlotCount);
    // Bits of GetNearestPoint's ignoreAxis: the first one set drops its axis.
    static constexpr unsigned int kIgnoreZ = 0x1;
    // Has an effect only while kIgnoreZ is clear.
    static constexpr unsigned int kIgnoreY = 0x2;
    // Has an effect only while both other bits are clear: 0x6 drops Y and keeps X.
    static constexpr unsigned int kIgnoreX = 0x4;
    // What ContactWithSphere answers when the handle gives no spline to test.
    static constexpr float kNoContact = -1.0f;

    // Assigns a function to each of the 19 slots of mAPI. Calls through the table depend on this
    // having run first.
    void InitAPI() override;
};

// Points at the table itself, not at the GLAPIBSpline object, and starts out null.
extern APIBSpline* gpAPIBSpline;
