// Fixture of the avoidance tests: a world of plain test objects (position,
// axes, velocity, bounding box, activity) answered by the engine-API
// families that avoidance reads, and the registration guard's three
// answers. Every test starts and ends with empty avoidance tables.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"

// Stands in for the engine so that avoidance can run on plain data. SetUp saves five global API
// pointers, points them at tables owned by the fixture, and TearDown puts the old ones back. The
// lambdas in those tables capture nothing, so they reach the running test through Current() and
// look its objects up with BodyOf. A test places objects with Agent, changes their Body or the
// guard flags directly, runs updates through Partition and reads the outcome with Record. The
// avoidance tables are static, so they are reset at both ends while the fixture's tables are in
// place.
class AvoidanceWorld : public ::testing::Test {
protected:
    using VOA = VelocityObstacleAvoidance;

    // The defaults describe a live, unparented object at rest at the origin, with axes along the
    // world's, so a test sets only what it is about.
    struct Body {
        BUVector3 position{0.0f, 0.0f, 0.0f};
        BUVector3 side{1.0f, 0.0f, 0.0f};
        BUVector3 up{0.0f, 1.0f, 0.0f};
        BUVector3 forward{0.0f, 0.0f, 1.0f};
        BUVector3 velocity{0.0f, 0.0f, 0.0f};
        BUVector3 halfExtents{0.4f, 1.0f, 0.4f};
        BUVector3 primitiveDim{0.3f, 0.9f, 0.3f};
        BUVector3 primitiveLocal{0.0f, 0.0f, 0.0f};
        CMColPrimTypes_e primitiveShape = COLPRIM_BOX;
        GameObjHandle parent = kNoGameObjHandle;
        bool active = true;
        bool killed = false;
        uint32_t camMask = 1;
    };

    static AvoidanceWorld*& Current()
    {
        // A function-local static in a member defined inside the class is one object for the whole
        // program, so the header needs no separate definition.
        static AvoidanceWorld* current = nullptr;
        return current;
    }

    // The map's operator[] adds a default Body for a handle it has not seen, so asking about an
    // unknown object yields an active one at the origin instead of failing. Current() must be set.
    static Body& BodyOf(GameObjHandle handle) { return Current()->mBodies[handle]; }

    void SetUp() override
    {
        Current() = this;
        // The initialisers follow the member order of Saved: game object, physics, logic, engine,
        // 3D object. Reordering one side means reordering the other.
        mSaved = {gpAPIGameObj, gpAPIPhysic, gpAPILogic, gpAPIEngine, gpAPI3dObj};
        mGameObj.FillNotInit();
        mGameObj.GetGameObj = [](GameObjHandle handle, GetObjParams*) {
            // Only the current-logic handle is translated, to mhRunning; a plain handle comes back
            // unchanged.
            return handle == GOGameObjMgrBC::kHandleCurrentLogic ? Current()->mhRunning : handle;
        };
        mGameObj.IsActive = [](GameObjHandle h, GetObjParams*) { return BodyOf(h).active; };
        mGameObj.IsKilled = [](GameObjHandle h, GetObjParams*) { return BodyOf(h).killed; };
        mGameObj.GetParent = [](GameObjHandle h, GetObjParams*) { return BodyOf(h).parent; };
        mGameObj.GetPos = [](GameObjHandle h, GetObjParams*, BUVector3* x, BUVector3* y, BUVector3* z,
                             BUVector3* p) { Read(BodyOf(h), x, y, z, p); };
        mGameObj.GetLocalPos = mGameObj.GetPos;
        // All three pointers are dereferenced unchecked, so code under test must pass up, forward
        // and position together.
        mGameObj.SetPos = [](GameObjHandle h, GetObjParams*, const BUVector3* y, const BUVector3* z,
                             const BUVector3* p) {
            Body& body = BodyOf(h);
            body.up = *y;
            body.forward = *z;
            body.position = *p;
            ++Current()->muiSetPosCalls;
        };
        gpAPIGameObj = &mGameObj;

        mPhysic.FillNotInit();
        mPhysic.GetLinearVelocity = [](GameObjHandle h, GetObjParams*, BUVector3& v) { v = BodyOf(h).velocity; };
        // The box about the object's position, axis-aligned in its frame.
        mPhysic.CalculateBoundingBox = [](GameObjHandle h, GetObjParams*, BUBox& box) {
            box = BUBox(BodyOf(h).position, BodyOf(h).halfExtents);
            return true;
        };
        mPhysic.ColPrimGetDim = [](GameObjHandle h, GetObjParams*, unsigned int, BUVector3& d) {
            d = BodyOf(h).primitiveDim;
        };
        mPhysic.ColPrimGetShape = [](GameObjHandle h, GetObjParams*, unsigned int) {
            return BodyOf(h).primitiveShape;
        };
        mPhysic.ColPrimGetLocalPosWithParentBone = [](GameObjHandle h, GetObjParams*, unsigned int, BUVector3*,
                                                      BUVector3*, BUVector3*, BUVector3* p) {
            *p = BodyOf(h).primitiveLocal;
        };
        gpAPIPhysic = &mPhysic;

        mLogic.FillNotInit();
        mLogic.IsInConstructor = [] { return Current()->mbInConstructor; };
        mLogic.IsInitializing = [] { return Current()->mbInitializing; };
        gpAPILogic = &mLogic;

        mEngine.FillNotInit();
        mEngine.IsInSingleThreadedState = [] { return Current()->mbSingleThreaded; };
        gpAPIEngine = &mEngine;

        mObj.FillNotInit();
        mObj.GetRenderCamMask = [](GameObjHandle h, GetObjParams*) { return BodyOf(h).camMask; };
        gpAPI3dObj = &mObj;

        // Comes after the last table is installed, so anything the reset asks of the engine gets
        // the fixture's answer.
        VOA::Reset();
    }

    void TearDown() override
    {
        VOA::Reset();
        gpAPIGameObj = mSaved.gameObj;
        gpAPIPhysic = mSaved.physic;
        gpAPILogic = mSaved.logic;
        gpAPIEngine = mSaved.engine;
        gpAPI3dObj = mSaved.obj;
        Current() = nullptr;
    }

    // An object at (x, z) on the ground, registered as an agent.
    GameObjHandle Agent(float x, float z, float radius = 0.5f)
    {
        // Handles count up from 100 and are not reused within a test. The position is written
        // before registration so that the agent is registered where it stands.
        const GameObjHandle handle = muiNextHandle++;
        mBodies[handle].position = BUVector3(x, 0.0f, z);
        VOA::RegisterAgent(handle, radius, true);
        return handle;
    }

    // Enough updates for a complete partition of what is registered now.
    static void Partition()
    {
        // One update for each pairing of list and phase, so the number follows the two constants
        // if they change.
        for (uint32_t i = 0; i < VOA::kUpdateListCount * VOA::kPartitionPhases; ++i)
            VOA::Update(0.0f);
    }

    static const VOA::RegisteredAgentInfo* Record(GameObjHandle handle)
    {
        // The result points into the registered list itself, not at a copy, so fetch it again
        // after registering agents or updating.
        auto found = VOA::smRegisteredAgentList.Find(handle);
        return found == VOA::smRegisteredAgentList.end() ? nullptr : &found->mValue;
    }

    // A map keeps its elements in place when others are added, so a Body reference stays usable
    // across later Agent calls.
    std::map<GameObjHandle, Body> mBodies;
    GameObjHandle muiNextHandle = 100;
    GameObjHandle mhRunning = kNoGameObjHandle;
    bool mbInConstructor = false;
    bool mbInitializing = false;
    bool mbSingleThreaded = true;
    uint32_t muiSetPosCalls = 0;

private:
    // Callers ask for just the vectors they need; a null pointer skips that one.
    static void Read(const Body& body, BUVector3* x, BUVector3* y, BUVector3* z, BUVector3* p)
    {
        if (x != nullptr)
            *x = body.side;
        if (y != nullptr)
            *y = body.up;
        if (z != nullptr)
            *z = body.forward;
        if (p != nullptr)
            *p = body.position;
    }

    struct Saved {
        APIGameObj* gameObj;
        APIPhysic* physic;
        APILogic* logic;
        APIEngine* engine;
        API3dObj* obj;
    } mSaved{};
    APIGameObj mGameObj;
    APIPhysic mPhysic;
    APILogic mLogic;
    APIEngine mEngine;
    API3dObj mObj;
};
