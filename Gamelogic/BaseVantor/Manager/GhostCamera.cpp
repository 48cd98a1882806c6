/*
 * Copies the default lens's frame and settings once, then projects points from that copy. Take
 * must run before Project, and again whenever the lens has moved.
 */
#include "Gamelogic/BaseVantor/Manager/GhostCamera.h"

#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"

namespace {

GameObjHandle DefaultLens()
{
    return PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
}

} // namespace

float GhostCamera::LensAspect()
{
    return gpAPICamera->GetAspectRatio(DefaultLens(), nullptr);
}

void GhostCamera::Take(float aspect, float far)
{
    const GameObjHandle camera = DefaultLens();
    BXVector3 axes[3];
    BXVector3 position;
    gpAPIGameObj->GetPos(camera, nullptr, &axes[0], &axes[1], &axes[2], &position);
    BXMatrix3 rotation;
    for (int row = 0; row < 3; ++row)
        rotation.SetRow(row, axes[row]);
    World = BXMatrix4::sIdentity;
    World.SetRotation(rotation);
    World.SetTranslation(position);
    Fov = gpAPICamera->GetFOVAngle(camera, nullptr);
    Near = gpAPICamera->GetNearClipping(camera, nullptr);
    // Near 1 and far 5 give a scale of 1.25 and the terms -1.25 and 1.25. Far must differ from
    // Near.
    const float depthScale = far / (far - Near);
    DepthDecode[0] = -depthScale * Near;
    DepthDecode[1] = depthScale;
    Proj.ComputePerspectiveProjection(Fov, aspect, Near, far);
    // Inverse works in place, so World is copied first and stays intact.
    View = World;
    View.Inverse(kInverseTolerance);
}

BXVector3 GhostCamera::Project(const BXVector3& point) const
{
    const BXVector3 clip = Proj.TransformPoint(View.TransformPoint(point));
    // Maps -1..1 to 0..1 and flips y, so (0.5, 0.5) becomes (0.75, 0.25).
    return BXVector3(clip.x * 0.5f + kScreenCentre, -clip.y * 0.5f + kScreenCentre, clip.z);
}
