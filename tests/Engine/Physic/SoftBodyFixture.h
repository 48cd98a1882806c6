// Soft bodies with a physics world and game objects: a soft-body manager
// made the engine's one for each test, destroyed (with its soft bodies)
// before the objects they may anchor to.
#pragma once

#include <memory>

#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSSoftBody.h"
#include "Engine/Physic/SBRopeParams.h"
#include "Engine/Physic/SBSoftBodyMgr.h"

class SoftBodyFixture : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        mSoftBodies = std::make_unique<SBSoftBodyMgr>();
        gpSoftBodyMgrPtr = mSoftBodies.get();
    }
    void TearDown() override
    {
        gpSoftBodyMgrPtr = nullptr;
        mSoftBodies.reset();
        GOGameObjPhysicFixture::TearDown();
    }

    PSSoftBody* Create(SBSpringSystemTypes_e type, const void* params, uint32_t flags, SoftBodyHandle* out = nullptr)
    {
        const SoftBodyHandle handle = mSoftBodies->CreateSpringSystem(type, params, flags);
        if (out != nullptr)
            *out = handle;
        return SBSoftBodyMgr::GetSoftBody(handle);
    }
    // A rope of inner + 2 particles from start to end.
    PSSoftBody* Rope(const BUVector3& start, const BUVector3& end, unsigned inner, uint32_t ropeFlags,
                     uint32_t flags = 0, SoftBodyHandle* out = nullptr)
    {
        SBRopeParams params{start, end, ropeFlags, inner};
        return Create(SB_SPRINGSYSTEM_ROPE, &params, flags, out);
    }

    std::unique_ptr<SBSoftBodyMgr> mSoftBodies;
};
