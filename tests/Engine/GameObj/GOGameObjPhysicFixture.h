// Game objects with a physics world: the object fixture plus a physics
// manager made the engine's one for each test.
#pragma once

#include <memory>

#include "Engine/Physic/PSPhysicMgr.h"
#include "GOGameObjTestFixture.h"

class GOGameObjPhysicFixture : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mPhysics = std::make_unique<PSPhysicMgr>();
        gpPhysicMgrPtr = mPhysics.get();
    }

    void TearDown() override
    {
        GOGameObjTestFixture::TearDown();
        gpPhysicMgrPtr = nullptr;
        mPhysics.reset();
    }

    std::unique_ptr<PSPhysicMgr> mPhysics;
};
