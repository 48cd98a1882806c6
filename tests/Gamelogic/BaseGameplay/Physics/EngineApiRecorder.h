// Fixture of the physics, debris and combat helper tests: engine API tables
// of its own (physics, game objects, 3D objects, resources, logic, engine,
// HUD) that answer from the fixture's fields and record what the helpers
// ask of them. A slot the tests do not expect is left empty.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/SubModelInfo.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"

// The lambdas in the tables capture nothing and reach the running fixture through Current(), so
// one fixture can be live at a time. A derived SetUp has to call this one before it uses a helper
// that goes through the engine API.
class EngineApiRecorder : public ::testing::Test {
protected:
    // Alias for the object under test. GetGameObj, ObjectOf, Record and Kill turn it into mhSelf;
    // the other recording slots, such as SetPos and Activate, store the handle just as it was
    // passed.
    static constexpr GameObjHandle kSelf = 0x80000001u;

    struct Frame {
        BUVector3 right{1.0f, 0.0f, 0.0f};
        BUVector3 up{0.0f, 1.0f, 0.0f};
        BUVector3 at{0.0f, 0.0f, 1.0f};
        BUVector3 position{0.0f, 0.0f, 0.0f};
    };

    // What the object queries answer from. An entry comes into being on its first lookup through
    // ObjectOf, so a handle no test has set up answers with these defaults.
    struct Object {
        GameObjectTypes_e type = GAMEOBJ_BASE;
        Frame frame;
        uint32_t groupId = 0;
        uint32_t groupMask = 0;
        BUVector3 centre{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        bool killed = false;
        ResourceHandle geometry = kNoResourceHandle;
        std::map<uint32_t, Frame> bones;
    };

    // Flags default to 1, yet ColPrimGetFlags answers 0 for a primitive without an entry. Asking
    // for its dims or position creates the entry, and from then on its flags read 1.
    struct Primitive {
        uint32_t flags = 1;
        BUVector3 dims{0.0f, 0.0f, 0.0f};
        BUVector3 position{0.0f, 0.0f, 0.0f};
    };

    // One message in the order it went out. The payload is a copy, so it stays readable after the
    // sender's buffer is gone; posted tells PostMessage from SendMessage.
    struct Sent {
        GameObjHandle target;
        uint32_t id;
        std::vector<uint8_t> payload;
        bool posted;
        EngineStates_e phase;
    };

    struct Copy {
        GameObjHandle chunkTemplate;
        ResourceHandle hierarchy;
        GameObjHandle copy;
    };

    // Shared by object and bone placements. The flag safe is true for SafeSetPos alone; bone
    // placements carry false and do not keep the bone index.
    struct Placement {
        GameObjHandle object;
        bool safe;
        BUVector3 up;
        BUVector3 at;
        BUVector3 position;
    };

    // Returns a reference so that SetUp and TearDown can assign through it. It is null outside a
    // running test, so the table functions may be called only between the two.
    static EngineApiRecorder*& Current()
    {
        static EngineApiRecorder* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        // The old pointers have to be saved before the Install calls overwrite them, or TearDown
        // would put back this fixture's own tables.
        mpSavedPhysic = gpAPIPhysic;
        mpSaved3dObj = gpAPI3dObj;
        mpSavedGameObj = gpAPIGameObj;
        mpSavedResource = gpAPIResource;
        mpSavedLogic = gpAPILogic;
        mpSavedEngine = gpAPIEngine;
        mpSavedHUD = gpAPIHUD;
        mTransform.SetIdentity();
        InstallPhysic();
        InstallGameObj();
        Install3dObj();
        InstallOthers();
    }

    // The tables are members and die with the fixture, so the global pointers must leave them
    // here. GoogleTest builds a new fixture for each test, which is why the records need no
    // clearing.
    void TearDown() override
    {
        gpAPIPhysic = mpSavedPhysic;
        gpAPI3dObj = mpSaved3dObj;
        gpAPIGameObj = mpSavedGameObj;
        gpAPIResource = mpSavedResource;
        gpAPILogic = mpSavedLogic;
        gpAPIEngine = mpSavedEngine;
        gpAPIHUD = mpSavedHUD;
        Current() = nullptr;
    }

    // The resource handle the fake resource family gives a name of a type.
    static ResourceHandle ResourceOf(CMResourceTypes_e type, uint32_t crc)
    {
        // A test can work out the handle it expects: crc 5 with type value 1 gives 21. Handles
        // stay distinct for type values below 4 and crcs below 2^30, beyond which the product
        // wraps.
        return crc * 4u + static_cast<uint32_t>(type);
    }

    // The body's physics position is the translation minus the turned
    // centre of mass; with the identity axes, position + centre of mass.
    void SetBodyPosition(const BUVector3& position)
    {
        // Position (1, 2, 3) with centre of mass (0, 1, 0) stores (1, 3, 3). Set mCentreOfMass
        // first, since a later change to it shifts the position that helpers work out.
        mTransform.SetRow(
            3, BUVector3(position.x + mCentreOfMass.x, position.y + mCentreOfMass.y, position.z + mCentreOfMass.z));
    }

    // Record has already resolved kSelf, so messages to the object itself are found under mhSelf;
    // asking for kSelf finds nothing.
    std::vector<Sent> SentTo(GameObjHandle target) const
    {
        std::vector<Sent> found;
        for (const Sent& s : mSent)
            if (s.target == target)
                found.push_back(s);
        return found;
    }

    // Keeps the sending order and repeats, so a test can compare the whole sequence of ids at
    // once.
    std::vector<uint32_t> IdsTo(GameObjHandle target) const
    {
        std::vector<uint32_t> ids;
        for (const Sent& s : mSent)
            if (s.target == target)
                ids.push_back(s.id);
        return ids;
    }

    // Copies the bytes instead of casting, because the payload buffer is not a T object; T must be
    // trivially copyable. A short payload fails the expectation but the test goes on: 4 bytes for
    // an 8-byte T fill the first half and the rest stays zero.
    template <class T>
    static T As(const Sent& sent)
    {
        T value{};
        EXPECT_GE(sent.payload.size(), sizeof(T));
        std::memcpy(&value, sent.payload.data(), std::min(sizeof(T), sent.payload.size()));
        return value;
    }

    // Physics.
    BUMatrix mTransform;
    BUVector3 mCentreOfMass{0.0f, 0.0f, 0.0f};
    // One velocity serves every body, as the physics functions ignore the handle. A write through
    // SetLinearVelocity is what the next read returns.
    BUVector3 mVelocity{0.0f, 0.0f, 0.0f};
    std::vector<BUVector3> mVelocitySets;
    // The contact points of whatever manifold is asked about; the manifold pointer is not looked
    // at.
    std::vector<PSContactPoint_Info> mContacts;
    std::map<uint32_t, Primitive> mPrimitives;
    std::vector<PSRayIntersectionIn> mRays;
    // Every ray gets this same answer. The out structure receives its low 8 bits, the return value
    // the full number.
    unsigned int muiRayResult = PSRayIntersectionOut::kResultNone;
    GameObjHandle mhRayObject = PSRayIntersectionOut::kNoObject;

    // Game and 3D objects.
    GameObjHandle mhSelf = 0x100;
    // Keyed by real handles: settings for the object under test go under mhSelf, not kSelf.
    std::map<GameObjHandle, Object> mObjects;
    std::map<uint32_t, GameObjHandle> mNamed;
    std::map<uint32_t, uint32_t> mBoneIndices;
    std::map<ResourceHandle, std::vector<SubModelInfo>> mSubModels;
    std::vector<GameObjHandle> mKills;
    std::vector<std::pair<GameObjHandle, unsigned int>> mActivations;
    // Placements are recorded but not applied: GetPos still answers with the frame in mObjects
    // until the test changes it.
    std::vector<Placement> mPlacements;
    std::vector<Placement> mBoneSets;
    std::vector<Copy> mCopies;
    std::map<GameObjHandle, ResourceHandle> mGeometrySets;
    std::map<GameObjHandle, bool> mLightGrid;
    // Copies get consecutive handles, 0x5000, 0x5001 and so on, so a test can name them
    // beforehand.
    GameObjHandle mhNextCopy = 0x5000;

    // Logic, engine and HUD.
    std::map<uint32_t, uint32_t> mPayloadSizes;
    // Sent and posted messages share this list, so their order relative to each other is kept.
    std::vector<Sent> mSent;
    uint32_t muiFrame = 0;
    uint32_t muiDifficultyLevel = 0;
    std::map<uint32_t, StringHandle> mStrings;
    std::vector<BaseObjectStateEntry> mStates;

private:
    // The lookup inserts a missing object. References into a std::map survive later insertions, so
    // a result stays valid while other objects are added.
    static Object& ObjectOf(GameObjHandle handle)
    {
        EngineApiRecorder& r = *Current();
        return r.mObjects[handle == kSelf ? r.mhSelf : handle];
    }

    // Null data gives an empty payload whatever the size. The target is resolved here, so a
    // message to kSelf and one to mhSelf look the same in mSent.
    void Record(GameObjHandle target, uint32_t id, const void* data, size_t size, bool posted, EngineStates_e phase)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        mSent.push_back({target == kSelf ? mhSelf : target, id,
                         data != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{}, posted,
                         phase});
    }

    void InstallPhysic()
    {
        // Starting from an empty table leaves the slots not filled below null, so an unexpected
        // call fails at once instead of reaching a real engine function.
        mPhysic = APIPhysic{};
        mPhysic.GetPhysicTransform = [](GameObjHandle, GetObjParams*, BUMatrix& out) {
            out = Current()->mTransform;
            return true;
        };
        mPhysic.GetCenterOfMassLocal = [](GameObjHandle, GetObjParams*, BUVector3& out) {
            out = Current()->mCentreOfMass;
        };
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& out) { out = Current()->mVelocity; };
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) {
            Current()->mVelocity = v;
            Current()->mVelocitySets.push_back(v);
        };
        mPhysic.ManifoldGetNbContactPoints = [](void*) {
            return static_cast<unsigned int>(Current()->mContacts.size());
        };
        // Writes every contact without a limit, so the caller must compare
        // ManifoldGetNbContactPoints with the room in its buffer first.
        mPhysic.ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
            for (const PSContactPoint_Info& contact : Current()->mContacts)
                *out++ = contact;
        };
        // Uses find so that the question itself does not create an entry with the default flags of
        // 1.
        mPhysic.ColPrimGetFlags = [](GameObjHandle, GetObjParams*, unsigned int prim) -> unsigned int {
            auto it = Current()->mPrimitives.find(prim);
            return it != Current()->mPrimitives.end() ? it->second.flags : 0;
        };
        mPhysic.ColPrimGetDim = [](GameObjHandle, GetObjParams*, unsigned int prim, BUVector3& out) {
            out = Current()->mPrimitives[prim].dims;
        };
        mPhysic.ColPrimGetWorldPos = [](GameObjHandle, GetObjParams*, unsigned int prim, BUVector3& out) {
            out = Current()->mPrimitives[prim].position;
        };
        // The ray is copied before the answer is given. Apart from result and object the out
        // structure is left as the caller prepared it.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Current()->mRays.push_back(in);
            out.result = static_cast<uint8_t>(Current()->muiRayResult);
            out.object = Current()->mhRayObject;
            return Current()->muiRayResult;
        };
        gpAPIPhysic = &mPhysic;
    }

    void InstallGameObj()
    {
        mGameObj = APIGameObj{};
        mGameObj.GetGameObj = [](GameObjHandle handle, GetObjParams*) {
            return handle == kSelf ? Current()->mhSelf : handle;
        };
        // Each output may be null, so a caller can ask for the position alone.
        mGameObj.GetPos = [](GameObjHandle handle, GetObjParams*, BUVector3* right, BUVector3* up, BUVector3* at,
                             BUVector3* position) {
            const Frame& f = ObjectOf(handle).frame;
            if (right != nullptr)
                *right = f.right;
            if (up != nullptr)
                *up = f.up;
            if (at != nullptr)
                *at = f.at;
            if (position != nullptr)
                *position = f.position;
        };
        // Unlike the outputs of GetPos, all three vectors are required here, as they are read
        // without a test for null.
        mGameObj.SetPos = [](GameObjHandle handle, GetObjParams*, const BUVector3* up, const BUVector3* at,
                             const BUVector3* position) {
            Current()->mPlacements.push_back({handle, false, *up, *at, *position});
        };
        mGameObj.SafeSetPos = [](GameObjHandle handle, GetObjParams*, const BUVector3* up, const BUVector3* at,
                                 const BUVector3* position) {
            Current()->mPlacements.push_back({handle, true, *up, *at, *position});
        };
        mGameObj.GetType = [](GameObjHandle handle, GetObjParams*) { return ObjectOf(handle).type; };
        mGameObj.GetGroupId = [](GameObjHandle handle, GetObjParams*) { return ObjectOf(handle).groupId; };
        mGameObj.GetGroupMask = [](GameObjHandle handle, GetObjParams*) { return ObjectOf(handle).groupMask; };
        // This one does change the object: with mask 1 set, adding 4 makes GetGroupMask answer 5.
        mGameObj.AddGroupMask = [](GameObjHandle handle, GetObjParams*, unsigned int mask) {
            ObjectOf(handle).groupMask |= mask;
        };
        mGameObj.IsKilled = [](GameObjHandle handle, GetObjParams*) { return ObjectOf(handle).killed; };
        // Records the request and leaves the killed field alone, so IsKilled keeps its answer
        // until the test sets it.
        mGameObj.Kill = [](GameObjHandle handle, GetObjParams*) {
            Current()->mKills.push_back(handle == kSelf ? Current()->mhSelf : handle);
        };
        mGameObj.Activate = [](GameObjHandle handle, GetObjParams*, unsigned int mode) {
            Current()->mActivations.push_back({handle, mode});
        };
        // The type is ignored: a crc finds the same object whatever type is asked for.
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e, unsigned int crc) -> GameObjHandle {
            auto it = Current()->mNamed.find(crc);
            return it != Current()->mNamed.end() ? it->second : kNoGameObjHandle;
        };
        gpAPIGameObj = &mGameObj;
    }

    void Install3dObj()
    {
        m3dObj = API3dObj{};
        m3dObj.GeometryGet = [](GameObjHandle handle, GetObjParams*) { return ObjectOf(handle).geometry; };
        // A geometry the test has not described counts as having no submodels.
        m3dObj.GetNbSubModel = [](ResourceHandle geometry) {
            return static_cast<uint32_t>(Current()->mSubModels[geometry].size());
        };
        // An index past the end returns false and leaves out untouched; with 3 submodels, 2 is the
        // last good index.
        m3dObj.GetSubModelInfo = [](ResourceHandle geometry, uint32_t index, SubModelInfo& out) {
            const std::vector<SubModelInfo>& list = Current()->mSubModels[geometry];
            if (index >= list.size())
                return false;
            out = list[index];
            return true;
        };
        // Without a source there is no copy: no record is made and no handle number is used up.
        m3dObj.CopyAndSetHierarchy = [](GameObjHandle source, GetObjParams*, const BaseArgs*, ResourceHandle hierarchy,
                                        uint32_t) -> GameObjHandle {
            if (source == kNoGameObjHandle)
                return kNoGameObjHandle;
            const GameObjHandle copy = Current()->mhNextCopy++;
            Current()->mCopies.push_back({source, hierarchy, copy});
            return copy;
        };
        m3dObj.SetGeometry = [](GameObjHandle handle, GetObjParams*, ResourceHandle geometry) {
            Current()->mGeometrySets[handle] = geometry;
        };
        m3dObj.SetObjectLightGridEnable = [](GameObjHandle handle, GetObjParams*, bool on) {
            Current()->mLightGrid[handle] = on;
        };
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            auto it = Current()->mBoneIndices.find(crc);
            return it != Current()->mBoneIndices.end() ? it->second : GLAPI3dObj::kNoBone;
        };
        m3dObj.BoneGetWorldPos = [](GameObjHandle handle, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            // A bone without an entry is created with identity axes at the world origin. The
            // stored frame is already in world space and is not combined with the object's own.
            const Frame f = ObjectOf(handle).bones[bone];
            if (right != nullptr)
                *right = f.right;
            if (up != nullptr)
                *up = f.up;
            if (at != nullptr)
                *at = f.at;
            if (position != nullptr)
                *position = f.position;
        };
        m3dObj.BoneSetWorldPos = [](GameObjHandle handle, GetObjParams*, uint32_t, const BUVector3* up,
                                    const BUVector3* at, const BUVector3* position) {
            Current()->mBoneSets.push_back({handle, false, *up, *at, *position});
        };
        m3dObj.GetBSphere = [](GameObjHandle handle, GetObjParams*, BUVector3* centre, float* radius) {
            const Object& o = ObjectOf(handle);
            if (centre != nullptr)
                *centre = o.centre;
            if (radius != nullptr)
                *radius = o.radius;
        };
        gpAPI3dObj = &m3dObj;
    }

    void InstallOthers()
    {
        mResource = APIResource{};
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) { return ResourceOf(type, crc); };
        gpAPIResource = &mResource;
        mLogic = APILogic{};
        // SendMessage is given no size, so a test must enter the payload size for the id in
        // mPayloadSizes first. For an id not listed the message is still recorded, but with an
        // empty payload.
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void* data) -> uint32_t {
            auto it = Current()->mPayloadSizes.find(id);
            const size_t size = it != Current()->mPayloadSizes.end() ? it->second : 0;
            Current()->Record(target, id, data, size, false, ENGINE_STATE_CURRENT_PHASE);
            return 1;
        };
        // Here the caller passes the size, so mPayloadSizes plays no part, and the requested phase
        // is kept for the test to check.
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t size,
                                EngineStates_e phase) { Current()->Record(target, id, data, size, true, phase); };
        // Logic objects of the tests are built directly: their states live here.
        mLogic.GetStatePointers = [](uint32_t count) {
            // Each call refills the same vector, so pointers from an earlier call must not be used
            // any more: one set of states can be live at a time.
            Current()->mStates.assign(count, BaseObjectStateEntry{});
            return Current()->mStates.data();
        };
        mLogic.NotifyObjStateChange = [] {};
        // Index 1 is answered from muiDifficultyLevel, every other index with 0.
        mLogic.GetMultiValueState = [](uint32_t index) { return index == 1 ? Current()->muiDifficultyLevel : 0u; };
        gpAPILogic = &mLogic;
        mEngine = APIEngine{};
        // The frame count stands still until the test changes muiFrame.
        mEngine.GetFrameCount = []() { return Current()->muiFrame; };
        gpAPIEngine = &mEngine;
        mHUD = APIHUD{};
        // An unknown crc gives kNoString, so a test can cover a missing text by leaving mStrings
        // empty.
        mHUD.FindStringFromCRC = [](uint32_t crc) -> StringHandle {
            auto it = Current()->mStrings.find(crc);
            return it != Current()->mStrings.end() ? it->second : HUDTxtChars::kNoString;
        };
        gpAPIHUD = &mHUD;
    }

    // The tables belong to the fixture because the global API pointers refer to them for as long
    // as the test runs.
    APIPhysic mPhysic{};
    APIGameObj mGameObj{};
    API3dObj m3dObj{};
    APIResource mResource{};
    APILogic mLogic{};
    APIEngine mEngine{};
    APIHUD mHUD{};
    // What the global pointers held before SetUp, null included; TearDown puts them back
    // unchanged.
    APIPhysic* mpSavedPhysic = nullptr;
    API3dObj* mpSaved3dObj = nullptr;
    APIGameObj* mpSavedGameObj = nullptr;
    APIResource* mpSavedResource = nullptr;
    APILogic* mpSavedLogic = nullptr;
    APIEngine* mpSavedEngine = nullptr;
    APIHUD* mpSavedHUD = nullptr;
};
