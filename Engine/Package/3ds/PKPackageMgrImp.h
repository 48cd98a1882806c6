// Platform part of the package manager: nothing of its own on this platform.
#pragma once

#include "Engine/Package/PKPackageMgrBC.h"

class PKPackageMgrImp : public PKPackageMgrBC {
public:
    PKPackageMgrImp() = default;
};
