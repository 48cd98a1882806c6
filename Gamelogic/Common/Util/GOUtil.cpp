/*
 * Wraps the engine calls that place, attach and read game objects. Both placements share one test
 * that drops an unusable orientation and keeps the position. AddChildKeepPosOri combines the other
 * helpers: it reads both world frames, attaches, then writes the child's frame back in the
 * parent's axes. That conversion uses plain dot products, so it relies on the parent's axes being
 * perpendicular and of unit length.
 */
#include "Gamelogic/Common/Util/GOUtil.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOSpline.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace {

// |up|^2 |front|^2 must exceed this: neither direction is zero.
constexpr float kfUsableLengths = 0.000001f;
// cos^2 of the angle must differ from 1 by more than this: about 0.57 degrees.
constexpr float kfParallelCosSquared = 0.0001f;

// Compares the squared cosine, dot^2 / (|up|^2 |front|^2), with 1, so the vectors need not be
// normalised and opposite directions fail like equal ones. Up (0,2,0) and front (0,1,1) give 4 / 8
// = 0.5 and pass; (0,1,0) and (0,-3,0) give 9 / 9 = 1 and fail.
bool IsUsableOrientation(const BXVector3* up, const BXVector3* front)
{
    if (up == nullptr || front == nullptr)
        return false;
    const float lengths = up->SquaredLength() * front->SquaredLength();
    // Written as a negated test so that NaN lengths fail too; it also keeps zero out of the
    // division below.
    if (!(lengths > kfUsableLengths))
        return false;
    const float dot = *up * *front;
    return std::fabs(dot * dot / lengths - 1.0f) > kfParallelCosSquared;
}

// Each vector's components along the frame's three axes.
BXVector3 Project(const BXVector3& v, const BXVector3 axes[3])
{
    // For perpendicular unit axes this undoes the frame's rotation: with right (0,0,-1), up
    // (0,1,0) and front (1,0,0), the vector (5,0,0) becomes (0,0,5).
    return BXVector3(axes[0] * v, axes[1] * v, axes[2] * v);
}

// SetPos and SetPosAt both fit this signature, which lets one rule serve the two.
typedef void (*PlaceFn)(GameObjHandle, GetObjParams*, const BUVector3*, const BUVector3*, const BUVector3*);

// The placement with the orientation when it is usable, else the position only.
void SafePlace(PlaceFn place, GameObjHandle object, GetObjParams* params, const BXVector3* up, const BXVector3* front,
               const BXVector3* position)
{
    if (IsUsableOrientation(up, front))
        place(object, params, up, front, position);
    else
        place(object, params, nullptr, nullptr, position);
}

} // namespace

void GOUtil::SafeSetPos(GameObjHandle object, GetObjParams* params, const BXVector3* up, const BXVector3* front,
                        const BXVector3* position)
{
    SafePlace(&GLAPIGameObj::SetPos, object, params, up, front, position);
}

void GOUtil::SafeSetPosAt(GameObjHandle object, GetObjParams* params, const BXVector3* up, const BXVector3* front,
                          const BXVector3* position)
{
    SafePlace(&GLAPIGameObj::SetPosAt, object, params, up, front, position);
}

void GOUtil::SafeAddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                          GetObjParams* childParams, unsigned int bone)
{
    if (bone == kuiNoBone)
        GLAPIGameObj::AddChild(parent, parentParams, child, childParams);
    else
        GLAPI3dObj::AddChild(parent, parentParams, child, childParams, bone);
}

void GOUtil::AddChildKeepPosOri(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                                GetObjParams* childParams, unsigned int bone, BXVector3* localPosition,
                                BXMatrix3* localOrientation)
{
    BXVector3 parentAxes[3];
    BXVector3 parentPosition;
    // Both world frames are read before the attachment, while the child still stands where it has
    // to stay.
    SafeBoneGetWorldPos(parent, parentParams, bone, &parentAxes[0], &parentAxes[1], &parentAxes[2], &parentPosition);
    BXVector3 childAxes[3];
    BXVector3 childPosition;
    GLAPIGameObj::GetPos(child, childParams, &childAxes[0], &childAxes[1], &childAxes[2], &childPosition);
    SafeAddChild(parent, parentParams, child, childParams, bone);
    // Only the position needs the parent's origin taken off; directions are just projected. With
    // an unrotated parent at (10,0,0), a child at (13,0,2) gets (3,0,2).
    const BXVector3 local = Project(childPosition - parentPosition, parentAxes);
    const BXVector3 localUp = Project(childAxes[1], parentAxes);
    const BXVector3 localFront = Project(childAxes[2], parentAxes);
    // This must follow SafeAddChild, because the values are relative to the parent or bone and
    // would misplace an unattached child.
    GLAPIGameObj::SetPos(child, childParams, &localUp, &localFront, &local);
    if (localOrientation != nullptr) {
        BXVector3 rows[3];
        // Read back from the engine, which also supplies the right axis that was not computed
        // here.
        GLAPIGameObj::GetLocalPos(child, childParams, &rows[0], &rows[1], &rows[2], nullptr);
        for (int row = 0; row < 3; ++row)
            localOrientation->SetRow(row, rows[row]);
    }
    if (localPosition != nullptr)
        *localPosition = local;
}

void GOUtil::SafeBoneGetWorldPos(GameObjHandle object, GetObjParams* params, unsigned int bone, BXVector3* right,
                                 BXVector3* up, BXVector3* front, BXVector3* position)
{
    if (bone == kuiNoBone)
        GLAPIGameObj::GetPos(object, params, right, up, front, position);
    else
        GLAPI3dObj::BoneGetWorldPos(object, params, bone, right, up, front, position);
}

GameObjHandle GOUtil::GetChildInstanceFromSource(GameObjHandle parent, GameObjHandle source)
{
    // Walks the sibling chain from the first child; grandchildren are not searched.
    for (GameObjHandle child = GLAPIGameObj::GetChild(parent, nullptr); child != GOGameObj::kNoHandle;
         child = GLAPIGameObj::GetSibling(child, nullptr)) {
        if (GLAPIGameObj::GetSourceGameObj(child, nullptr) == source)
            return child;
    }
    return GOGameObj::kNoHandle;
}

GameObjHandle GOUtil::CreateWorldSpline(const BSplinePoint* points, unsigned int count, unsigned int samplesPerSegment)
{
    if (gpAPIBSpline == nullptr)
        return GOGameObj::kNoHandle;
    BSplineDefinition definition;
    // The definition only points at the caller's array, so the points must stay valid through
    // Create.
    definition.points = points;
    definition.pointCount = count;
    definition.samplesPerSegment = samplesPerSegment;
    // Marks the points as world positions, which the caller must supply.
    definition.flags = BSplineDefinition::kFlagWorldPoints;
    return gpAPIBSpline->Create(definition);
}

BXMatrix4 GOUtil::GetWorldMatrix(GameObjHandle object)
{
    // Starting from the identity frame at the origin leaves a defined value in any output that
    // GetPos does not write.
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, &position);
    BXMatrix4 matrix;
    matrix.SetRow(0, right);
    matrix.SetRow(1, up);
    matrix.SetRow(2, at);
    // Position is the fourth row, so a point is transformed as a row vector on the left of the
    // matrix.
    matrix.SetRow(3, position);
    return matrix;
}
