// Game objects of a test with a physics family of the test behind them:
// each object's collision primitives (shape, dimensions, flags, transform),
// bounding spheres, an environment primitive cache of fixture triangles,
// the engine frame counter, and a record of every flag change and module
// or parameter record the code under test sends.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Engine/Physic/CMColPrimTypes.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"

// SetUp points the global physics, 3D-object and engine tables at copies owned by the fixture,
// with some slots replaced. A test adds bodies with Object, edits them through Find or mBodies,
// and runs the code under test; the slots look up the body by handle in the world that Current()
// names. Changes go back into the same bodies, so later reads see them, while mCalls keeps the
// order of the flag changes.
class FakePhysicWorld : public GOGameObjTestFixture {
public:
    struct Prim {
        CMColPrimTypes_e shape = COLPRIM_BOX;
        BUVector3 dim{0.5f, 0.5f, 0.5f};
        uint32_t flags = 1;
        BUMatrix transform = Identity();
        uint32_t objFlags = 0;
    };
    // What the slots report for one handle. The transform is separate from the game object's own
    // matrix: placing the object leaves it at identity until the test sets it.
    struct Body {
        std::vector<Prim> prims;
        BUVector3 centre{0.0f, 0.0f, 0.0f};
        float radius = 1.0f;
        PSPhysicParams params;
        BUVector3 comLocal{0.0f, 0.0f, 0.0f};
        BUMatrix transform = Identity();
    };

    static BUMatrix Identity()
    {
        BUMatrix m;
        m.SetIdentity();
        return m;
    }
    static BUMatrix Translation(float x, float y, float z)
    {
        BUMatrix m = Identity();
        // The translation sits in row 3, below the three axis rows.
        m.SetRow(3, BUVector3(x, y, z));
        return m;
    }

    // The world the slot functions of the test read.
    static FakePhysicWorld*& Current()
    {
        static FakePhysicWorld* current = nullptr;
        return current;
    }

protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        // Set before the tables are replaced, because the new slots dereference it without a null
        // check.
        Current() = this;
        mPhysicFamily.Init();
        // The default table is copied first and InstallPhysic then overwrites single slots, so the
        // remaining ones keep their default functions.
        mPhysic = *mPhysicFamily.GetAPI();
        InstallPhysic();
        mPreviousPhysic = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
        m3dObjFamily.Init();
        m3dObj = *m3dObjFamily.GetAPI();
        // An unknown handle leaves both outputs untouched, so the caller keeps the values it had
        // before the call.
        m3dObj.GetBSphere = [](GameObjHandle h, GetObjParams*, BUVector3* centre, float* radius) {
            if (Body* body = Current()->Find(h)) {
                *centre = body->centre;
                *radius = body->radius;
            }
        };
        mPrevious3dObj = gpAPI3dObj;
        gpAPI3dObj = &m3dObj;
        mEngineFamily.Init();
        mEngine = *mEngineFamily.GetAPI();
        // The counter moves only when the test changes muiFrame, so several calls can be made to
        // fall in the same frame.
        mEngine.GetFrameCount = []() { return Current()->muiFrame; };
        mPreviousEngine = gpAPIEngine;
        gpAPIEngine = &mEngine;
    }
    // The earlier tables are put back before the base class tears down, so its clean-up does not
    // reach slots that need Current().
    void TearDown() override
    {
        gpAPIPhysic = mPreviousPhysic;
        gpAPI3dObj = mPrevious3dObj;
        gpAPIEngine = mPreviousEngine;
        Current() = nullptr;
        GOGameObjTestFixture::TearDown();
    }

    // A listed object at p with a body (unregistered) of the given primitives.
    GameObjHandle Object(const BUVector3& p, std::vector<Prim> prims, bool physic = true)
    {
        GOGameObj* object = Listed();
        Place(object, p.x, p.y, p.z);
        // Without a rigid body the object still gets its entry in mBodies, so the slots answer for
        // it just the same.
        if (physic)
            object->physicBody = new PSRigidBodyGO;
        const GameObjHandle handle = object->GetHandle();
        // The first index creates the entry with default values; the radius stays 1 and only the
        // primitives and the centre are filled in.
        mBodies[handle].prims = std::move(prims);
        mBodies[handle].centre = p;
        return handle;
    }

    // The pointer stays good while other objects are added, since map entries do not move. Null
    // means the handle has no body here.
    Body* Find(GameObjHandle h)
    {
        auto it = mBodies.find(h);
        return it == mBodies.end() ? nullptr : &it->second;
    }
    // Null covers both an unknown handle and an index past the last primitive, which lets the
    // slots test for one condition.
    Prim* FindPrim(GameObjHandle h, unsigned int i)
    {
        Body* body = Find(h);
        return body != nullptr && i < body->prims.size() ? &body->prims[i] : nullptr;
    }
    // The line names the slot, the primitive and the flags in decimal, for example "PrimAdd 0 4".
    // The object's handle is not part of it.
    void Record(const char* what, unsigned int prim, unsigned int flags)
    {
        mCalls.push_back(std::string(what) + " " + std::to_string(prim) + " " + std::to_string(flags));
    }

    std::map<GameObjHandle, Body> mBodies;
    std::vector<std::string> mCalls;
    // The fixture does not delete these triangles; the test keeps them alive as long as they are
    // listed.
    std::vector<PSEnvColTriangle*> mEnvTriangles;
    // A separate list, copied by value into a caller's buffer; it need not be as long as
    // mEnvTriangles.
    std::vector<PSEnvColTriangle> mConverted;
    // Counts each request, also those that return nothing, so a test can tell whether a cached
    // result was used again.
    unsigned int muiEnvRequests = 0;
    uint32_t muiFrame = 1;
    // Keeps a copy of each record set, in order, whereas mModuleState holds only the latest one.
    std::vector<std::vector<uint8_t>> mModuleRecords;
    std::vector<uint8_t> mModuleState;
    PSRayIntersectionIn mLastRay;
    APIPhysic mPhysic;

private:
    // The slots of flag words: recorded, and the object flags kept.
    template <int Kind>
    static void FlagSlot(GameObjHandle h, GetObjParams*, unsigned int prim, unsigned int flags)
    {
        // Kind is the index into this list, so its order must match the template arguments in
        // InstallPhysic.
        static const char* const kNames[] = {"PrimAdd",   "PrimRemove",  "ObjAdd",       "ObjRemove",
                                             "NoCRObjAdd", "NoCRObjRemove", "EnvAdd",     "EnvRemove",
                                             "NoCREnvAdd", "NoCREnvRemove", "DisableAdd", "DisableRemove"};
        FakePhysicWorld* world = Current();
        // Recorded before the primitive is looked up, so a call with a bad handle or index shows
        // up too.
        world->Record(kNames[Kind], prim, flags);
        Prim* p = world->FindPrim(h, prim);
        if (p == nullptr)
            return;
        // Only kinds 0 to 3 change stored words; the others are just recorded. With flags 1,
        // adding 4 gives 5, and removing 1 then leaves 4.
        if (Kind == 0)
            p->flags |= flags;
        if (Kind == 1)
            p->flags &= ~flags;
        if (Kind == 2)
            p->objFlags |= flags;
        if (Kind == 3)
            p->objFlags &= ~flags;
    }

    void InstallPhysic()
    {
        // The slots share one signature that does not tell which of them was called, so each gets
        // its own instance of the template.
        mPhysic.ColPrimFlagsAdd = &FlagSlot<0>;
        mPhysic.ColPrimFlagsRemove = &FlagSlot<1>;
        mPhysic.ColPrimCollisionFlagsObjAdd = &FlagSlot<2>;
        mPhysic.ColPrimCollisionFlagsObjRemove = &FlagSlot<3>;
        mPhysic.ColPrimNoCRFlagsObjAdd = &FlagSlot<4>;
        mPhysic.ColPrimNoCRFlagsObjRemove = &FlagSlot<5>;
        mPhysic.ColPrimCollisionFlagsEnvAdd = &FlagSlot<6>;
        mPhysic.ColPrimCollisionFlagsEnvRemove = &FlagSlot<7>;
        mPhysic.ColPrimNoCRFlagsEnvAdd = &FlagSlot<8>;
        mPhysic.ColPrimNoCRFlagsEnvRemove = &FlagSlot<9>;
        mPhysic.ColPrimDisableCollisionFlagsAdd = &FlagSlot<10>;
        mPhysic.ColPrimDisableCollisionFlagsRemove = &FlagSlot<11>;
        mPhysic.ColPrimGetNb = [](GameObjHandle h, GetObjParams*) -> unsigned int {
            Body* body = Current()->Find(h);
            return body != nullptr ? static_cast<unsigned int>(body->prims.size()) : 0u;
        };
        mPhysic.ColPrimGetFlags = [](GameObjHandle h, GetObjParams*, unsigned int i) -> unsigned int {
            Prim* p = Current()->FindPrim(h, i);
            return p != nullptr ? p->flags : 0u;
        };
        mPhysic.ColPrimGetShape = [](GameObjHandle h, GetObjParams*, unsigned int i) {
            Prim* p = Current()->FindPrim(h, i);
            return p != nullptr ? p->shape : COLPRIM_NONE;
        };
        // The result has no success value: for a missing primitive the caller's vector stays as it
        // was.
        mPhysic.ColPrimGetDim = [](GameObjHandle h, GetObjParams*, unsigned int i, BUVector3& dim) {
            if (Prim* p = Current()->FindPrim(h, i))
                dim = p->dim;
        };
        // A missing primitive gives false and leaves the matrix alone, so callers must check the
        // result before using it.
        mPhysic.ColPrimGetTransform = [](GameObjHandle h, GetObjParams*, unsigned int i, BUMatrix& m) {
            Prim* p = Current()->FindPrim(h, i);
            if (p != nullptr)
                m = p->transform;
            return p != nullptr;
        };
        mPhysic.GetPhysicParams = [](GameObjHandle h, GetObjParams*, PSPhysicParams& out) {
            if (Body* body = Current()->Find(h))
                out = body->params;
        };
        // Replaces the whole parameter set, so a caller that wants to change one value has to get
        // the current set first.
        mPhysic.SetPhysicParams = [](GameObjHandle h, GetObjParams*, const PSPhysicParams& in) {
            if (Body* body = Current()->Find(h))
                body->params = in;
        };
        mPhysic.GetCenterOfMassLocal = [](GameObjHandle h, GetObjParams*, BUVector3& out) {
            if (Body* body = Current()->Find(h))
                out = body->comLocal;
        };
        mPhysic.GetPhysicTransform = [](GameObjHandle h, GetObjParams*, BUMatrix& out) {
            Body* body = Current()->Find(h);
            if (body != nullptr)
                out = body->transform;
            return body != nullptr;
        };
        mPhysic.ModuleSetParams = [](unsigned int, const void* record) {
            // The second word of a record is its size in bytes, counted from the start of the
            // record. That many bytes are copied, so the word must be right and the record at
            // least eight bytes long.
            const uint32_t size = static_cast<const uint32_t*>(record)[1];
            const uint8_t* bytes = static_cast<const uint8_t*>(record);
            Current()->mModuleRecords.emplace_back(bytes, bytes + size);
            Current()->mModuleState.assign(bytes, bytes + size);
        };
        mPhysic.ModuleGetParams = [](unsigned int, void* out) {
            // The module number is ignored: the last record set for whichever module is returned.
            // The output needs room for that record's size, and is left untouched before the first
            // set.
            const std::vector<uint8_t>& state = Current()->mModuleState;
            if (!state.empty())
                std::copy(state.begin(), state.end(), static_cast<uint8_t*>(out));
        };
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut&) -> unsigned int {
            // Only the latest ray is kept. No intersection is computed and the output stays
            // unwritten; the fixed 7 lets a test recognise the result when it is passed on.
            Current()->mLastRay = in;
            return 7;
        };
        mPhysic.GetEnvironmentPrimitiveCache = [](GameObjHandle h, GetObjParams*, PSEnvColTriangle*** out,
                                                  PSEnvColTriangle* buffer, unsigned int* max,
                                                  unsigned int* count) -> unsigned int {
            FakePhysicWorld* world = Current();
            ++world->muiEnvRequests;
            if (out == nullptr || world->Find(h) == nullptr)
                return 0;
            // The buffer is filled only if all three pointers are given. The count is capped by
            // the caller's maximum: three converted triangles with a maximum of 2 give 2.
            if (buffer != nullptr && max != nullptr && count != nullptr) {
                *count = std::min(*max, static_cast<unsigned int>(world->mConverted.size()));
                std::copy_n(world->mConverted.begin(), *count, buffer);
            }
            *out = world->mEnvTriangles.data();
            // The result counts the pointer list, not the copied triangles. The list handed out is
            // the vector's own storage, so it goes stale if the test adds triangles later.
            return static_cast<unsigned int>(world->mEnvTriangles.size());
        };
    }

    GLAPIPhysic mPhysicFamily;
    APIPhysic* mPreviousPhysic = nullptr;
    GLAPI3dObj m3dObjFamily;
    API3dObj m3dObj;
    API3dObj* mPrevious3dObj = nullptr;
    GLAPIEngine mEngineFamily;
    APIEngine mEngine;
    APIEngine* mPreviousEngine = nullptr;
};
