/*
 * Slides the emitter along a spline to the point nearest the target and, with a facing object,
 * turns it as well. Init must find the spline before the base class creates the emitter; after
 * that the base class asks for the position on each emitter update.
 */
#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSoundSpline.h"

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kNoIgnoredAxis = 0;
constexpr uint32_t kNo = 0;
// A front this close to vertical turns about Z instead of Y.
constexpr float kDegenerate = 0.000001f;

} // namespace

BaseObject* GLInstanciateSimpleVolumetricSoundSpline(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleVolumetricSoundSpline>(args, first, second);
}

void SimpleVolumetricSoundSpline::Init()
{
    mhSpline = FindShape(GAMEOBJ_SPLINE, Arg(kArgShape0));
    if (mhSpline == kNoGameObjHandle) {
        // Returning without the base Init means that no emitter is copied and the loop state is
        // not entered while the object is being killed.
        GLAPIGameObj::Kill(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
        return;
    }
    const uint32_t facing = Arg(kArgShape1);
    if (facing != kNoName)
        mhFacing = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, facing);
    SimpleVolumetricSound::Init();
}

BUVector3 SimpleVolumetricSoundSpline::FindNearestPositionInVolume()
{
    const BUVector3 target = TargetPosition();
    BUVector3 nearest = target;
    if (gpAPIBSpline != nullptr)
        gpAPIBSpline->GetNearestPoint(mhSpline, nullptr, kNoIgnoredAxis, target, &nearest, nullptr);
    if (mhFacing == kNoGameObjHandle || GetEmitter() == kNoGameObjHandle)
        return nearest;
    BUVector3 front = PositionOf(mhFacing) - nearest;
    if (Arg(kArgShape2, kNo) != kNo)
        front = -front;
    // The facing object sits practically on the emitter, so there is no direction to normalise and
    // the emitter keeps its last orientation.
    if (front.LengthSq() < kDegenerate)
        return nearest;
    front = front * (1.0f / front.Length());
    const BUVector3 unitY(0.0f, 1.0f, 0.0f);
    // The cross product with Y vanishes for a vertical front, for example (0, 1, 0); Y could not
    // serve as up there, so Z takes its place.
    const BUVector3 side = front ^ unitY;
    const BUVector3 up = side.LengthSq() < kDegenerate ? BUVector3(0.0f, 0.0f, 1.0f) : unitY;
    GLAPIGameObj::SetPosAt(GetEmitter(), nullptr, &up, &front, &nearest);
    return nearest;
}
