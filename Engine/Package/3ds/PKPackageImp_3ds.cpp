/*
 * Passes post-load straight to the portable base, adding no step.
 */
#include "Engine/Package/3ds/PKPackageImp.h"

void PKPackageImp::PostLoad()
{
    PKPackageBC::PostLoad();
}
