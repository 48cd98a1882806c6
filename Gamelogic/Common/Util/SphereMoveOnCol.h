// Moves a sphere across collision triangles as if stuck to them: it follows
// floors, walls and ceilings, rolls over convex edges onto the next surface,
// turns onto surfaces it runs into when it may stand on them, slides along
// those it may not, and stops when wedged. One call per move; the mover
// lives on the caller's stack. The only state kept between calls is the
// moving-object triangle cache, rebuilt by the first move of each frame.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Util/ObjPrimCache.h"
#include "Gamelogic/Common/Util/SphereMoveOnColInputData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class PSEnvColTriangle;
struct PSEnvColTriangleData;
struct SphereMoveOnColOutputData;

enum SphereMoveOnCol_e : uint32_t {
    // Done; it may have stopped early (see the fraction).
    SPHEREMOVEONCOL_DONE = 0,
    SPHEREMOVEONCOL_NO_SUPPORT = 3,
    // Ended sliding along an edge or a wall.
    SPHEREMOVEONCOL_SLIDING = 4,
    // Ended with no direction left: blocked or wedged.
    SPHEREMOVEONCOL_BLOCKED = 5,
};

class SphereMoveOnCol : public SphereMoveOnColInputData {
public:
    static constexpr unsigned int kMaxHitNormals = 4;
    static constexpr unsigned int kMaxSteps = 65;
    static constexpr unsigned int kMaxConverted = 96;

    // The moving state of one call.
    struct Cursor {
        PSEnvColTriangle* triangle = nullptr;
        BXVector3 position;
        // Unit, zero when stopped.
        BXVector3 direction;
        // Unit, from the contact point to the centre.
        BXVector3 contactNormal;
        BXVector3 contactPoint;
        BXVector3 supportNormal;
        // Direction when the current triangle was entered without rolling.
        BXVector3 entryDirection;
        float travelled = 0.0f;
        bool rolling = false;
        PSEnvColTriangle* previousTriangle = nullptr;
        // Blocking hits since the last real progress.
        BXVector3 hitNormals[kMaxHitNormals];
        uint32_t hitCount = 0;
        bool sliding = false;
        BXVector3 slidingNormal;
        BXVector3 slidingStart;
        BXVector3 lastDirection;
        BXVector3 rollingDirection;
    };

    struct CheckCollisionsIn {
        BXVector3 start;
        // A unit direction with a distance limit, or a whole displacement with limit 1.
        BXVector3 direction;
        PSEnvColTriangle* const* triangles = nullptr;
        uint32_t triangleCount = 0;
        PSEnvColTriangle* excluded1 = nullptr;
        PSEnvColTriangle* excluded2 = nullptr;
        BXVector3 referencePoint;
        // Hits whose contact lies closer than this to the reference point are ignored; 0: none are.
        float ignoreRadius = 0.0f;
        float limit = 0.0f;
    };
    struct CheckCollisionsOut {
        float distance = 0.0f;
        BXVector3 normal;
        BXVector3 contactPoint;
    };

    // HandleCollision results.
    enum HandleResult_e : int {
        HANDLE_SWITCH_FAILED = 0,
        HANDLE_SLIDE = 1,
        HANDLE_SWITCHED = 2,
        HANDLE_STOP = 3,
    };

    explicit SphereMoveOnCol(const SphereMoveOnColInputData& input) : SphereMoveOnColInputData(input) {}

    static SphereMoveOnCol_e MoveOnCol(const SphereMoveOnColInputData& input, SphereMoveOnColOutputData& output);
    SphereMoveOnCol_e Move(SphereMoveOnColOutputData& output);

    // Sweeps the sphere from start along direction, at most limit, against
    // one triangle: the distance and the contact point on a hit.
    static bool CheckCollision(const PSEnvColTriangleData& triangle, const BXVector3& start,
                               const BXVector3& direction, float radius, float limit, float& distance,
                               BXVector3& contact);

    // The walkable moving objects shared by every move.
    static ObjPrimCache smObjPrimCache;

private:
    // Gathering and choice of triangles.
    void FillPrimCache(float range, PSEnvColTriangle* const* environment, uint32_t environmentCount,
                       PSEnvColTriangle* converted, uint32_t convertedCount);
    void Adjust2SidedNormals();
    bool FindFirstPrim(Cursor& cursor);
    PSEnvColTriangle* FindNextPrim(const Cursor& cursor) const;
    bool SwitchPrim(Cursor& cursor, PSEnvColTriangle* triangle, const BXVector3& point, bool);
    bool GetNextDirection(BXVector3& out, const Cursor& cursor, const PSEnvColTriangle* triangle) const;
    static void FindSupport(BXVector3& out, const BXVector3& point, const PSEnvColTriangle* triangle);
    void StartCursor(Cursor& cursor, const BXVector3& direction) const;
    bool ChooseFirstPrim(Cursor& cursor);
    void WriteOutput(const Cursor& cursor, float length, SphereMoveOnColOutputData& output) const;

    // Steps.
    bool MoveOnPrim(Cursor& cursor, float length);
    bool Interpolate(Cursor& cursor, float length);
    PSEnvColTriangle* CheckCollisions(const CheckCollisionsIn& in, CheckCollisionsOut& out, bool lenient) const;
    HandleResult_e HandleCollision(Cursor& cursor, PSEnvColTriangle* hit, const CheckCollisionsOut& out);
    bool GetSlidingDir(BXVector3& out, Cursor& cursor, const PSEnvColTriangle* triangle, unsigned int edge) const;
    bool ShouldSwitch(Cursor& cursor, const PSEnvColTriangle* next, const BXVector3& slidingDir) const;
    int GetBaseEdgeForInterpolate(Cursor& cursor) const;
    bool LeaveEdge(Cursor& cursor, unsigned int edge);
    static void ClearSlidingIfLeft(Cursor& cursor);

    // Triangle filters by collision flags.
    bool IsCandidate(const PSEnvColTriangle* triangle) const;
    bool CanCarry(const PSEnvColTriangle* triangle) const;
    bool CanBlock(const PSEnvColTriangle* triangle) const;

    uint32_t muiTriangleCount = 0;
    PSEnvColTriangle** mpTriangles = nullptr;
};
