// Game objects with physics bodies in a physics world, and the Physic
// family's table to drive them through.
#pragma once

#include <cfloat>
#include <vector>

#include "../GameObj/GOGameObjPhysicFixture.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"
#include "support/writer/ColVolumeWriter.h"

// Builds listed game objects that carry rigid bodies and fetches the function table through which
// a test drives them. SetUp runs the base fixture first, then initialises the family and keeps its
// table in mpAPI. WithBody and GiveParts turn collision volumes into byte buffers, build models
// from those bytes and hang the result on an object. The buffers and the part models are members,
// so they stay alive after the helper that made them returns.
class GLAPIPhysicFixture : public GOGameObjPhysicFixture {
protected:
    static constexpr GameObjHandle kNone = 0xFFFFFFFFu;

    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    // A listed object, not yet active, with a body of these primitives;
    // Activate() takes it into the world.
    GOGameObj* WithBody(const std::vector<romwriter::ColVolume>& volumes = {})
    {
        GOGameObj* object = Listed(GAMEOBJ_BASE, false);
        auto* body = new PSRigidBodyGO;
        if (!volumes.empty()) {
            // The bytes go into the member first, and the body is given a pointer into that stored
            // copy rather than into a local that ends with this call.
            mVolumeData.push_back(romwriter::ColVolumeData(volumes));
            const romwriter::Bytes& data = mVolumeData.back();
            BUMatrix identity;
            identity.SetIdentity();
            body->InitCollisionVolumes(static_cast<unsigned>(volumes.size()), data.data(),
                                       static_cast<unsigned>(data.size()), 0, identity, nullptr, 0);
        }
        object->SetPhysic(body);
        return object;
    }

    // Enabled spheres of radius 0.5.
    static std::vector<romwriter::ColVolume> Spheres(unsigned count)
    {
        return std::vector<romwriter::ColVolume>(count, romwriter::ColVolume{});
    }

    // Ragdoll parts, each with a model of primsPerPart[i] spheres.
    void GiveParts(GOGameObj* object, const std::vector<unsigned>& primsPerPart)
    {
        auto* group = new PSPrimGroup;
        for (unsigned count : primsPerPart) {
            auto* part = new PSRigidBodyPrim;
            // A count of 0 leaves the part without a model but still adds it to the group, so {1,
            // 2, 0} gives three parts, the last one with no primitives.
            if (count != 0) {
                mPartData.push_back(romwriter::ColVolumeData(Spheres(count)));
                mPartModels.push_back(std::make_unique<PSColModelBC>());
                const romwriter::Bytes& data = mPartData.back();
                mPartModels.back()->InitCollisionVolumes(count, data.data(), data.size(), nullptr, 0, false, nullptr,
                                                         nullptr, nullptr);
                // The part holds a plain pointer, and mPartModels stays the owner.
                part->mpColModel = mPartModels.back().get();
            }
            group->AddPrim(part);
        }
        object->physicPrims = group;
        // The count is narrowed to 8 bits, so a test can give at most 255 parts.
        object->physicPrimCount = static_cast<uint8_t>(primsPerPart.size());
    }

    void TearDown() override
    {
        // The base fixture is torn down while the part models still exist, because parts point at
        // them without owning them.
        GOGameObjPhysicFixture::TearDown();
        mPartModels.clear();
    }

    GLAPIPhysic mFamily;
    APIPhysic* mpAPI = nullptr;
    std::vector<romwriter::Bytes> mVolumeData;
    std::vector<romwriter::Bytes> mPartData;
    std::vector<std::unique_ptr<PSColModelBC>> mPartModels;
};
