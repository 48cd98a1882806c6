/*
 * Copies the post-effect records and their mask into target, already a GOCameraImp, then continues
 * with GOCameraBC::Copy.
 */
#include "Engine/GameObj/3ds/GOCameraImp.h"

GOGameObj* GOCameraImp::Copy(const BaseArgs* args, bool flag, unsigned int package, GOGameObj* target)
{
    GOCameraImp& copy = *static_cast<GOCameraImp*>(target);
    copy.hdr = hdr;
    copy.fog = fog;
    copy.halo = halo;
    copy.postFxMask = postFxMask;
    return GOCameraBC::Copy(args, flag, package, target);
}
