// Platform part of a package: post-load goes to the portable part.
#pragma once

#include "Engine/Package/PKPackageBC.h"

class PKPackageImp : public PKPackageBC {
public:
    explicit PKPackageImp(PKPackageMgrBC& manager) : PKPackageBC(manager) {}

    void PostLoad() override;
};
