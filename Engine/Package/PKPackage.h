// A package of the package table: its per-frame update on the main thread
// joins the loading thread, post-loads the package or reports its failure,
// then runs the portable update (post-initialisation, activation, clean-up).
#pragma once

#include "Engine/Package/3ds/PKPackageImp.h"

class PKPackage : public PKPackageImp {
public:
    explicit PKPackage(PKPackageMgrBC& manager) : PKPackageImp(manager) {}
    // Waits for the loading thread, updating the package meanwhile.
    ~PKPackage() override;

    void Update();
};
