#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotSampleSet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

// Without a reachable sample a leg steps this part of its reach ahead.
constexpr float kfFallbackReachRatio = 0.9f;

} // namespace

void PhysicRobotSampleSet::Initialize(float size, uint32_t count, float cellSize, float unused)
{
    mfCellSize = cellSize;
    mfUnused = unused;
    // No centre yet: the first update rebuilds.
    mCentre = BXVector3(skfMaxFloat, skfMaxFloat, skfMaxFloat);
    mfTime = 0.0f;
    muiRefreshed = 0;
    muiNearCount = 0;
    mSamples.Initialize(count * count);
    if (count < 2 || mSamples.GetCount() == 0)
        return;
    const float spacing = size / static_cast<float>(count - 1);
    const float half = size * 0.5f;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t j = 0; j < count; ++j) {
            Contact& sample = mSamples[i * count + j];
            sample.mOffset =
                BXVector3(-half + static_cast<float>(i) * spacing, 0.0f, -half + static_cast<float>(j) * spacing);
        }
    }
    // Near samples first, in grid order.
    for (uint32_t i = 0; i < mSamples.GetCount(); ++i) {
        const BXVector3& offset = mSamples[i].mOffset;
        if (offset.x * offset.x + offset.z * offset.z < kfSize)
            std::swap(mSamples[muiNearCount++], mSamples[i]);
    }
}

void PhysicRobotSampleSet::Update(const BXVector3& objectPos, float dt, HeightMapHelper* heightMap)
{
    if (mfCellSize <= 0.0f)
        return;
    const float x = std::trunc(objectPos.x / mfCellSize) * mfCellSize;
    const float z = std::trunc(objectPos.z / mfCellSize) * mfCellSize;
    const float dx = x - mCentre.x;
    const float dz = z - mCentre.z;
    // Without a terrain the samples stand at the height given: a robot that
    // dropped or climbed more than a cell in its cell would otherwise look
    // for footholds where it was.
    const bool heightMoved = heightMap == nullptr && std::fabs(objectPos.y - mCentre.y) > mfCellSize;
    if (dx * dx + dz * dz > skfSquaredLengthEpsilon || heightMoved) {
        mbRebuilt = 1;
        mfTime = 0.0f;
        muiRefreshed = 0;
        mCentre = BXVector3(x, objectPos.y, z);
    }
    mfTime += dt;
    for (; muiRefreshed < mSamples.GetCount(); ++muiRefreshed)
        Refresh(mSamples[muiRefreshed], heightMap);
}

void PhysicRobotSampleSet::Refresh(Contact& sample, HeightMapHelper* heightMap) const
{
    sample.mPosition = mCentre + sample.mOffset;
    if (heightMap != nullptr)
        sample.mPosition.y =
            heightMap->GetHeight(heightMap->GetX(sample.mPosition.x), heightMap->GetY(sample.mPosition.z));
    sample.mNormal = BXVector3::sUnitY;
    sample.mpSurface = &PhysicRobot::smSurfaces[0];
    sample.mhObject = kNoGameObjHandle;
}

bool PhysicRobotSampleSet::ChooseBestSample(const LegQuery& leg, const BXMatrix4& hip, BXVector3& stepTarget) const
{
    BU_ASSERT(leg.mpReach != nullptr, "foothold choice without the leg's reach");
    const BXVector3 hipPos = hip.GetTranslation();
    BXVector3 side(-(leg.mAvoidPos.z - hipPos.z), 0.0f, leg.mAvoidPos.x - hipPos.x);
    side.Normalize();
    const Contact* best = nullptr;
    float bestScore = -skfMaxFloat;
    for (const Contact& sample : mSamples) {
        if (!sample.HasGround() || leg.mpReach->GetPosStatus(hip, sample.mPosition) != PhysicRobotLegReach::POS_OK)
            continue;
        // Away from the plane through the hip and the avoid position, or
        // else as near the foot's resting place as can be.
        const float score = leg.mbAvoiding ? std::fabs(side * (sample.mPosition - leg.mAvoidPos))
                                           : 1.0f / std::max((sample.mPosition - leg.mReferenceFoot).SquaredLength(),
                                                             skfSquaredLengthEpsilon);
        if (score > bestScore) {
            bestScore = score;
            best = &sample;
        }
    }
    if (best != nullptr) {
        stepTarget = best->mPosition;
        return true;
    }
    stepTarget = hipPos + hip.GetRow(2) * (kfFallbackReachRatio * leg.mpReach->mfMaxReach);
    return false;
}
