#pragma once

#include <cstdint>

#include "Gamelogic/BaseNPC/PhysicsModules/Contact.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegReach.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Util/DynArray.h"

class HeightMapHelper;

// The walking robot's foothold grid: n x n terrain samples around a centre
// that follows the robot in steps of a cell, refreshed whole when the robot
// moves into another cell. Legs pick their next foothold from it.
class PhysicRobotSampleSet {
public:
    // Squared radius around the centre within which a sample counts as near.
    static constexpr float kfSize = 9.61f;

    // What the foothold choice reads of a leg.
    struct LegQuery {
        // Avoiding: the leg steps away from the avoid position.
        bool mbAvoiding = false;
        BXVector3 mAvoidPos;
        BXVector3 mReferenceFoot;
        const PhysicRobotLegReach* mpReach = nullptr;
    };

    // A grid of count x count samples over a square of side size; the
    // centre snaps to multiples of cellSize. unused is kept as given.
    void Initialize(float size, uint32_t count, float cellSize, float unused);
    // Follows the object's position; a missing height map (no terrain in
    // this level) gives every sample the centre's height.
    void Update(const BXVector3& objectPos, float dt, HeightMapHelper* heightMap);
    // The best reachable sample for the leg into stepTarget (true), else the
    // point ahead of the hip at 0.9 of the maximum reach (false).
    bool ChooseBestSample(const LegQuery& leg, const BXMatrix4& hip, BXVector3& stepTarget) const;

    uint32_t GetSampleCount() const { return mSamples.GetCount(); }
    const Contact& GetSample(uint32_t index) const { return mSamples[index]; }
    uint32_t GetNearCount() const { return muiNearCount; }
    uint32_t GetRefreshedCount() const { return muiRefreshed; }
    const BXVector3& GetCentre() const { return mCentre; }
    bool WasRebuilt() const { return mbRebuilt != 0; }
    void ClearRebuilt() { mbRebuilt = 0; }
    float GetTime() const { return mfTime; }

private:
    void Refresh(Contact& sample, HeightMapHelper* heightMap) const;

    uint8_t mbRebuilt = 0;
    float mfCellSize = 0.0f;
    float mfUnused = 0.0f;
    // Seconds since the grid last moved.
    float mfTime = 0.0f;
    uint32_t muiRefreshed = 0;
    uint32_t muiNearCount = 0;
    BXVector3 mCentre;
    DynArray<Contact> mSamples;
};
