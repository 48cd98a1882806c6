// Placement slots of the GameObj family: reading the axes and position of
// an object, and the ways of setting them. Every change keeps the object's
// body and its ragdoll parts in step.
#include <cmath>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGameObjWalk.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

namespace {

// Set on a body whenever game code places its object.
constexpr unsigned int kPhysicFlagPlacedByGame = 0x80000000u;
// Below this squared length a direction straightened against another one is
// taken as parallel to it.
constexpr float kDegenerateSquared = 1e-10f;

void WriteRows(const BUMatrix& source, BUVector3* right, BUVector3* up, BUVector3* at, BUVector3* position)
{
    BUVector3* outputs[4] = {right, up, at, position};
    for (int row = 0; row < 4; ++row) {
        if (outputs[row] != nullptr)
            *outputs[row] = source.GetRow(row);
    }
}

// A given zero direction stands for its default.
BUVector3 OrDefault(const BUVector3& v, const BUVector3& fallback)
{
    return v.LengthSq() <= 0.0f ? fallback : v;
}

// wanted minus its part along the unit vector exact, normalised; when they
// are parallel, the axis of exact's smallest component is straightened instead.
BUVector3 Straighten(const BUVector3& wanted, const BUVector3& exact)
{
    BUVector3 result = wanted - exact * wanted.Dot(exact);
    if (result.LengthSq() < kDegenerateSquared) {
        const float ax = std::fabs(exact.x);
        const float ay = std::fabs(exact.y);
        const float az = std::fabs(exact.z);
        // Ties go to z, then x, as the frame built around up does.
        BUVector3 axis(0.0f, 1.0f, 0.0f);
        if (az <= std::fmin(ax, ay))
            axis = BUVector3(0.0f, 0.0f, 1.0f);
        else if (ax < ay)
            axis = BUVector3(1.0f, 0.0f, 0.0f);
        result = axis - exact * axis.Dot(exact);
    }
    result.SetLength(1.0f);
    return result;
}

void PlaceByUp(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
               const BUVector3* position, bool safe)
{
    const BUVector3 upValue = up ? OrDefault(*up, BUVector3(0, 1, 0)) : BUVector3();
    const BUVector3 atValue = at ? OrDefault(*at, BUVector3(0, 0, 1)) : BUVector3();
    BUMatrix frame;
    frame.SetIdentity();
    frame.MakeOrthoNormal(up ? &upValue : nullptr, at ? &atValue : nullptr, position);
    GLForEachGameObj(handle, params, [&](GOGameObj* object) {
        BUMatrix scaled = frame;
        for (int row = 0; row < 3; ++row)
            scaled.SetRow(row, frame.GetRow(row) * object->scale[row]);
        object->AddPhysicFlags(kPhysicFlagPlacedByGame);
        object->SetPos(scaled, up != nullptr, position != nullptr, safe);
    });
}

void ResetBodyAfterPlaceAt(GOGameObj& object, bool rotated, bool moved, bool safe)
{
    PSRigidBodyGO* body = object.physicBody;
    if (body == nullptr)
        return;
    bool wholeReset = false;
    if (rotated) {
        if (body->muiPhysicFlags & PSRigidBody::kPhysicKeepRotation) {
            body->ResetRotations(false);
        } else {
            body->ResetTransform();
            wholeReset = true;
        }
    }
    if (moved && !wholeReset)
        body->ResetPositions();
    object.AddPhysicFlags(kPhysicFlagPlacedByGame);
    if (moved && !(safe && body->miKeyPrimIndex != PSRigidBodyGO::kNoKeyPrim))
        body->muiPhysicFlags |= PSRigidBody::kPhysicNoKeyPhysicsStep;
}

void PlaceByAt(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
               const BUVector3* position, bool safe)
{
    const bool rotate = up != nullptr && at != nullptr;
    BUVector3 axes[3];
    if (rotate) {
        axes[2] = OrDefault(*at, BUVector3(0, 0, 1));
        axes[2].SetLength(1.0f);
        axes[1] = Straighten(OrDefault(*up, BUVector3(0, 1, 0)), axes[2]);
        axes[0] = axes[1] ^ axes[2];
    }
    GLForEachGameObj(handle, params, [&](GOGameObj* object) {
        if (rotate) {
            for (int row = 0; row < 3; ++row)
                object->localMatrix.SetRow(row, axes[row] * object->scale[row]);
        }
        if (position != nullptr) {
            object->localMatrix.SetRow(3, *position);
            object->Update2SoundPos(false);
        }
        object->UpdateFrame();
        ResetBodyAfterPlaceAt(*object, rotate, position != nullptr, safe);
        for (unsigned int i = 0; i < object->GetNbPhysicPrim(); ++i)
            object->GetPhysicPrim(i)->UpdateTransform();
    });
}

// Rotate takes its angle in steps of 256 to the turn and turns by the
// radians of a step: the two factors make the angle radians again.
constexpr float kRotateStepsPerRadian = 40.743664f;
constexpr float kRotateRadiansPerStep = 0.024543693f;

// Multiplies the three local axis rows by the object's scale.
void ApplyScale(GOGameObj& object)
{
    for (int row = 0; row < 3; ++row)
        object.localMatrix.SetRow(row, object.localMatrix.GetRow(row) * object.scale[row]);
}

// A local axis row as a unit vector; a row scaled to nothing has lost its
// direction and becomes the identity's axis instead of a NaN.
BUVector3 UnitAxisRow(const BUMatrix& matrix, int row)
{
    BUVector3 axis = matrix.GetRow(row);
    if (axis.LengthSq() <= 0.0f) {
        BUMatrix identity;
        identity.SetIdentity();
        return identity.GetRow(row);
    }
    axis.SetLength(1.0f);
    return axis;
}

void ResetBodyRotations(GOGameObj& object)
{
    if (object.physicBody != nullptr)
        object.physicBody->ResetRotations(true);
}

void PlaceAsGiven(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                  const BUVector3* right, const BUVector3* position, bool safe)
{
    if (up == nullptr || at == nullptr || right == nullptr)
        return;
    BUMatrix frame;
    frame.SetIdentity();
    frame.SetRow(0, OrDefault(*right, BUVector3(1, 0, 0)));
    frame.SetRow(1, OrDefault(*up, BUVector3(0, 1, 0)));
    frame.SetRow(2, OrDefault(*at, BUVector3(0, 0, 1)));
    if (position != nullptr)
        frame.SetRow(3, *position);
    GLForEachGameObj(handle, params, [&](GOGameObj* object) {
        object->AddPhysicFlags(kPhysicFlagPlacedByGame);
        object->SetPos(frame, true, position != nullptr, safe);
    });
}

} // namespace

void GLAPIGameObj::GetPos(GameObjHandle handle, GetObjParams* params, BUVector3* right, BUVector3* up, BUVector3* at,
                          BUVector3* position)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    BUMatrix identity;
    identity.SetIdentity();
    WriteRows(object != nullptr ? object->worldMatrix : identity, right, up, at, position);
}

void GLAPIGameObj::GetLocalPos(GameObjHandle handle, GetObjParams* params, BUVector3* right, BUVector3* up,
                               BUVector3* at, BUVector3* position)
{
    const GOGameObj* object = GLFirstGameObj(handle, params);
    BUMatrix zero;
    for (int row = 0; row < 4; ++row)
        zero.SetRow(row, BUVector3(0, 0, 0));
    WriteRows(object != nullptr ? object->localMatrix : zero, right, up, at, position);
}

void GLAPIGameObj::SetPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                          const BUVector3* position)
{
    PlaceByUp(handle, params, up, at, position, false);
}

void GLAPIGameObj::SafeSetPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                              const BUVector3* position)
{
    PlaceByUp(handle, params, up, at, position, true);
}

void GLAPIGameObj::SetPosAt(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                            const BUVector3* position)
{
    PlaceByAt(handle, params, up, at, position, false);
}

void GLAPIGameObj::SafeSetPosAt(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                                const BUVector3* position)
{
    PlaceByAt(handle, params, up, at, position, true);
}

void GLAPIGameObj::SetScaledPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                                const BUVector3* right, const BUVector3* position)
{
    PlaceAsGiven(handle, params, up, at, right, position, false);
}

void GLAPIGameObj::SafeSetScaledPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up,
                                    const BUVector3* at, const BUVector3* right, const BUVector3* position)
{
    PlaceAsGiven(handle, params, up, at, right, position, true);
}

void GLAPIGameObj::SetYawPitchRoll(GameObjHandle handle, GetObjParams* params, float yaw, float pitch, float roll)
{
    GLForEachGameObj(handle, params, [&](GOGameObj* object) {
        object->localMatrix.SetYawPitchRoll(yaw, pitch, roll);
        ApplyScale(*object);
        object->UpdateFrame();
        if (object->physicBody == nullptr)
            return;
        object->physicBody->ResetRotations(true);
        object->AddPhysicFlags(kPhysicFlagPlacedByGame);
    });
}

// The rotation goes onto the local matrix as it stands, scale included, and
// the scale is applied once more after it. An axis with no direction (zero or
// not finite) cannot be normalised and leaves the objects as they are.
void GLAPIGameObj::Rotate(GameObjHandle handle, GetObjParams* params, const BUVector3& axis, float angle)
{
    if (angle == 0.0f)
        return;
    const float axisLengthSq = axis.LengthSq();
    if (!(axisLengthSq > 0.0f) || !std::isfinite(axisLengthSq))
        return;
    const float radians = angle * kRotateStepsPerRadian * kRotateRadiansPerStep;
    GLForEachGameObj(handle, params, [&](GOGameObj* object) {
        object->localMatrix.Rotate(axis, radians);
        ApplyScale(*object);
        object->UpdateFrame();
        ResetBodyRotations(*object);
    });
}

void GLAPIGameObj::Scale(GameObjHandle handle, GetObjParams* params, const BUVector3& scale)
{
    const float factors[3] = {scale.x, scale.y, scale.z};
    GLForEachGameObj(handle, params, [&](GOGameObj* object) {
        for (int row = 0; row < 3; ++row) {
            BUVector3 axis = UnitAxisRow(object->localMatrix, row);
            object->localMatrix.SetRow(row, axis * factors[row]);
            object->scale[row] = factors[row];
        }
        object->UpdateFrame();
        ResetBodyRotations(*object);
        object->AddPhysicFlags(kPhysicFlagPlacedByGame);
    });
}

void GLAPIGameObj::TranslateGOWithUpAndAtLimitations(GameObjHandle handle, GetObjParams* params, const BUVector3& at,
                                                     const BUVector3& delta)
{
    GLForEachGameObj(handle, params, [&](GOGameObj* object) {
        object->localMatrix.SetRow(3, object->localMatrix.GetRow(3) + delta);
        object->localMatrix.SetRow(2, at);
        object->localMatrix.SetRow(0, BUVector3(at.z, 0.0f, -at.x));
        object->UpdateFrame();
    });
}

void GLAPIGameObj::InitPlacementSlots()
{
    mAPI.GetPos = &GetPos;
    mAPI.GetLocalPos = &GetLocalPos;
    mAPI.SetPos = &SetPos;
    mAPI.SetPosAt = &SetPosAt;
    mAPI.SetYawPitchRoll = &SetYawPitchRoll;
    mAPI.Rotate = &Rotate;
    mAPI.Scale = &Scale;
    mAPI.SafeSetPos = &SafeSetPos;
    mAPI.SafeSetPosAt = &SafeSetPosAt;
    mAPI.SetScaledPos = &SetScaledPos;
    mAPI.SafeSetScaledPos = &SafeSetScaledPos;
    mAPI.TranslateGOWithUpAndAtLimitations = &TranslateGOWithUpAndAtLimitations;
}
