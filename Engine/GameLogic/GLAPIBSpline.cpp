/*
 * Answers script calls on spline objects by resolving a handle and its params to live GOSpline
 * objects and passing the work on to them. Questions, and RemoveNode, use the first spline found;
 * the other edits run on each spline the handle resolves to. When no spline is found, edits do
 * nothing and questions give a neutral answer such as 0, false or null. Slots that read node
 * positions or the bounding sphere refresh the spline first. InitAPI connects these functions to
 * the table through which callers reach them.
 */
#include "Engine/GameLogic/GLAPIBSpline.h"

#include <algorithm>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "BaseUtils/Math/BUSphere.h"
#include "Engine/GameObj/GOSpline.h"

// Starts null; InitAPI below fills mAPI and does not touch this pointer.
APIBSpline* gpAPIBSpline = nullptr;

namespace {

// Null when the handle gives no spline, so each caller tests the result. The GAMEOBJ_SPLINE filter
// is what makes the typed result valid.
GOSpline* FirstSpline(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstObjectOf<GOSpline>(handle, params, GAMEOBJ_SPLINE);
}

// Does nothing before the object manager exists. The static_cast relies on the GAMEOBJ_SPLINE
// filter passed in the same call.
template <class Fn>
void EachSpline(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->ForEachObj(handle, params, GAMEOBJ_SPLINE, false,
                                    [&fn](GOGameObj* object) { fn(*static_cast<GOSpline*>(object)); });
}

// Narrowed to the index type of the slots, so a negative index from a caller arrives as a huge
// unsigned value and fails the count tests.
unsigned int NodeCount(const GOSpline& spline)
{
    return static_cast<unsigned int>(spline.nodes.size());
}

// The same index and point go to each spline; the index is not checked here but left to
// GOSpline::AddNode.
void AddNode(GameObjHandle handle, GetObjParams* params, unsigned int index, const BSplinePoint& point, bool world)
{
    EachSpline(handle, params, [&](GOSpline& spline) { spline.AddNode(index, point, world); });
}

// Unlike AddNode this edits the first spline only, since one bool can report on just one removal.
bool RemoveNode(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    GOSpline* spline = FirstSpline(handle, params);
    return spline && spline->RemoveNode(index);
}

// A missing spline and a spline without nodes both give 0.
unsigned int SplineGetNodeCount(GameObjHandle handle, GetObjParams* params)
{
    const GOSpline* spline = FirstSpline(handle, params);
    return spline ? NodeCount(*spline) : 0;
}

float GetLength(GameObjHandle handle, GetObjParams* params)
{
    const GOSpline* spline = FirstSpline(handle, params);
    return spline ? spline->length : 0.0f;
}

const BaseArgs* GetNodeData(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    const GOSpline* spline = FirstSpline(handle, params);
    // The order matters: the spline must exist before its count is read, and the index must be in
    // range before nodes is indexed. A node may have no param block, which also gives null.
    if (spline == nullptr || index >= NodeCount(*spline) || spline->nodes[index].paramBlock == nullptr)
        return nullptr;
    return spline->nodes[index].paramBlock->GetData();
}

// Each spline is handed the same args pointer for the same node index.
void SetNodeData(GameObjHandle handle, GetObjParams* params, unsigned int index, BaseArgs* args)
{
    EachSpline(handle, params, [&](GOSpline& spline) { spline.SetNodeParamBlock(index, args); });
}

float GetNearestPoint(GameObjHandle handle, GetObjParams* params, unsigned int ignoreAxis, const BUVector3& point,
                      BUVector3* nearest, BUVector3* tangent)
{
    GOSpline* spline = FirstSpline(handle, params);
    // Without a spline neither output is written, so callers must not read them after such a call.
    if (spline == nullptr)
        return 0.0f;
    BUVector3 mask(1.0f, 1.0f, 1.0f);
    // One axis at most is dropped, with Z tested before Y and Y before X. An ignoreAxis of 0x3 (Z
    // and Y) gives the mask (1, 1, 0): Y still counts.
    if (ignoreAxis & GLAPIBSpline::kIgnoreZ)
        mask.z = 0.0f;
    else if (ignoreAxis & GLAPIBSpline::kIgnoreY)
        mask.y = 0.0f;
    else if (ignoreAxis & GLAPIBSpline::kIgnoreX)
        mask.x = 0.0f;
    return spline->GetNearestPoint(mask, point, nearest, tangent);
}

// The level of detail is the number of samples per segment, the same number GetNodePosInSpline
// uses to find a node's sample.
unsigned int GetLOD(GameObjHandle handle, GetObjParams* params)
{
    const GOSpline* spline = FirstSpline(handle, params);
    return spline ? spline->samplesPerSegment : 0;
}

// A spline is rebuilt only when its level of detail changes.
void SetLOD(GameObjHandle handle, GetObjParams* params, unsigned int lod)
{
    EachSpline(handle, params, [lod](GOSpline& spline) {
        // The node count is passed back unchanged, so only the sampling density differs after the
        // rebuild.
        if (spline.samplesPerSegment != lod)
            spline.UpdateSpline(NodeCount(spline), lod);
    });
}

float ContactWithSphere(GameObjHandle handle, GetObjParams* params, const BUVector3& centre, float radius,
                        float extra)
{
    GOSpline* spline = FirstSpline(handle, params);
    // The sphere is grown before the test: radius 2 with extra 0.5 is tested as a sphere of radius
    // 2.5.
    return spline ? spline->GetContactWithSphere(BUSphere(centre, radius + extra)) : GLAPIBSpline::kNoContact;
}

// A spline is rebuilt only when its shape changes between open and closed.
void SetCircular(GameObjHandle handle, GetObjParams* params, bool circular)
{
    EachSpline(handle, params, [circular](GOSpline& spline) {
        // This return leaves the lambda only; the walk goes on to the next spline.
        if (spline.IsCircular() == circular)
            return;
        // The flag changes before UpdateSpline so that the rebuild runs with the new shape already
        // set.
        if (circular)
            spline.splineFlags |= GOSpline::kFlagCircular;
        else
            spline.splineFlags &= ~GOSpline::kFlagCircular;
        spline.UpdateSpline(NodeCount(spline), spline.samplesPerSegment);
    });
}

bool GetCircular(GameObjHandle handle, GetObjParams* params)
{
    const GOSpline* spline = FirstSpline(handle, params);
    // False means either an open spline or no spline at all.
    return spline && spline->IsCircular();
}

bool GetNodePosition(GameObjHandle handle, GetObjParams* params, unsigned int index, BUVector3& pos, BUVector3* in,
                     BUVector3* out)
{
    GOSpline* spline = FirstSpline(handle, params);
    // On false, none of the outputs has been written.
    if (spline == nullptr || index >= NodeCount(*spline))
        return false;
    // Must come before the nodes and worldMatrix are read, so that the answer comes from the
    // refreshed state.
    spline->Refresh();
    const GOSplineNodeInfo& node = spline->nodes[index];
    // Nodes are stored in the spline's own space and answered in world space. The incoming and
    // outgoing values are transformed as points too, so they come back as positions and not as
    // directions.
    spline->worldMatrix.TransformPoint(pos, node.position);
    if (in != nullptr)
        spline->worldMatrix.TransformPoint(*in, node.incoming);
    if (out != nullptr)
        spline->worldMatrix.TransformPoint(*out, node.outgoing);
    return true;
}

void SetNodePosition(GameObjHandle handle, GetObjParams* params, unsigned int index, const BUVector3& pos,
                     const BUVector3& in, const BUVector3& out, bool world, bool update)
{
    EachSpline(handle, params,
               [&](GOSpline& spline) { spline.SetNodePosition(index, pos, in, out, world, update); });
}

// The distance of the node's first sample over the length; 0 for a node
// past the count, or a spline without a path.
float GetNodePosInSpline(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    const GOSpline* spline = FirstSpline(handle, params);
    // Written as a negated comparison so that a NaN length is turned away along with 0, before the
    // division below.
    if (spline == nullptr || index >= NodeCount(*spline) || !(spline->length > 0.0f))
        return 0.0f;
    // Each node is followed by samplesPerSegment samples before the next node. With 4 samples per
    // segment node 2 is sample 2 * 5 = 10; at distance 30 on a length of 120 the answer is 0.25.
    const size_t sample = size_t{index} * (size_t{spline->samplesPerSegment} + 1);
    return sample < spline->samples.size() ? spline->samples[sample].distance / spline->length : 0.0f;
}

// At a distance along the spline, or at a fraction of its length clamped
// to [0, 1]; nothing is asked of the spline without an output.
void PositionAlong(GameObjHandle handle, GetObjParams* params, float value, bool fraction, BUVector3* pos,
                   BUVector3* dir, BSplineCursor* cursor)
{
    if (pos == nullptr && dir == nullptr)
        return;
    GOSpline* spline = FirstSpline(handle, params);
    if (spline == nullptr)
        return;
    // Only a fraction is clamped: 1.5 on a length of 80 asks for distance 80. A plain distance
    // goes to GetPosAbsolute as given.
    const float distance = fraction ? spline->length * std::clamp(value, 0.0f, 1.0f) : value;
    spline->GetPosAbsolute(distance, pos, dir, cursor);
}

void GetPos(GameObjHandle handle, GetObjParams* params, float t, BUVector3* pos, BUVector3* dir,
            BSplineCursor* cursor)
{
    PositionAlong(handle, params, t, true, pos, dir, cursor);
}

void GetPosAtDistance(GameObjHandle handle, GetObjParams* params, float distance, BUVector3* pos, BUVector3* dir,
                      BSplineCursor* cursor)
{
    PositionAlong(handle, params, distance, false, pos, dir, cursor);
}

void SplineGetBSphere(GameObjHandle handle, GetObjParams* params, BUVector3* centre, float* radius)
{
    GOSpline* spline = FirstSpline(handle, params);
    if (spline == nullptr)
        return;
    // The sphere is read after the refresh, so it matches the current spline. Either output may be
    // null, and without a spline both are left alone.
    spline->Refresh();
    if (centre != nullptr)
        *centre = spline->sphereCenter;
    if (radius != nullptr)
        *radius = spline->sphereRadius;
}

// The new spline goes to the package of the running logic's object; without
// a running logic there is no package to give it, and nothing is made.
GameObjHandle Create(const BSplineDefinition& definition)
{
    // A definition without points is refused before the running logic is looked up.
    if (definition.pointCount == 0 || gpGameObjMgrPtr == nullptr)
        return GOGameObj::kNoHandle;
    const GLLogicInstance* instance = GLLogicMgrBC::GetCurrentLogicInstance();
    if (instance == nullptr || instance->GetOwner() == nullptr)
        return GOGameObj::kNoHandle;
    // Taking the owner's packageIndex ties the new spline to the package of the object whose logic
    // asked for it.
    GOSpline* spline = gpGameObjMgrPtr->CreateDynamicGOSpline(definition, instance->GetOwner()->packageIndex);
    return spline ? spline->GetHandle() : GOGameObj::kNoHandle;
}

} // namespace

// Each function's signature must match its entry in APIBSpline_SLOTS exactly, or the assignment
// does not compile. A slot added to that list needs its assignment here as well.
void GLAPIBSpline::InitAPI()
{
    mAPI.AddNode = &AddNode;
    mAPI.RemoveNode = &RemoveNode;
    mAPI.GetNodeCount = &SplineGetNodeCount;
    mAPI.GetLength = &GetLength;
    mAPI.GetNodeData = &GetNodeData;
    mAPI.SetNodeData = &SetNodeData;
    mAPI.GetNearestPoint = &GetNearestPoint;
    mAPI.GetLOD = &GetLOD;
    mAPI.SetLOD = &SetLOD;
    mAPI.ContactWithSphere = &ContactWithSphere;
    mAPI.SetCircular = &SetCircular;
    mAPI.GetCircular = &GetCircular;
    mAPI.GetNodePosition = &GetNodePosition;
    mAPI.SetNodePosition = &SetNodePosition;
    mAPI.GetNodePosInSpline = &GetNodePosInSpline;
    mAPI.GetPos = &GetPos;
    mAPI.GetPosAtDistance = &GetPosAtDistance;
    mAPI.GetBSphere = &SplineGetBSphere;
    mAPI.Create = &Create;
}
