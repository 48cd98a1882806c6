/*
 * Places the emitter at the target while that is inside a sphere around the object, and otherwise
 * on the surface in the target's direction.
 */
#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSoundSphere.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateSimpleVolumetricSoundSphere(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleVolumetricSoundSphere>(args, first, second);
}

BUVector3 SimpleVolumetricSoundSphere::NearestInSphere(const BUVector3& centre, float radius, const BUVector3& target)
{
    const BUVector3 offset = target - centre;
    const float distance = offset.Length();
    if (distance <= radius)
        return target;
    // Radius 2 and distance 8 scale the offset by 0.25, which leaves a vector of length 2.
    return centre + offset * (radius / distance);
}

BUVector3 SimpleVolumetricSoundSphere::FindNearestPositionInVolume()
{
    return NearestInSphere(PositionOf(mhSelf), FloatArg(kArgShape0), TargetPosition());
}
