// A level of the hero tests: the logic runtime with the hero created from
// level data (the registry's "Vantor" class), and the engine families the
// hero reaches faked around one body: a floor at y = 0 that answers rays,
// physics modules and body settings kept per call, a skeleton whose bones
// sit at the object, scripted sticks, a frame counter, and a record of the
// messages posted.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContextualLayerShown.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLLogicObjFixture.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseGameplay/Objects/WebRopeRecorder.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "HeroServices.h"

// A test calls CreateHero first and then ActivateHero or AsHero; until then mHero is null. Each
// engine table is copied, a few entries of the copy are replaced, and the global pointer is turned
// to it until TearDown. The replacements are plain functions, so they find their state through
// Current(), which allows one live fixture at a time.
class VantorFixture : public GLLogicObjFixture {
public:
    struct Posted {
        uint32_t muiId;
        GameObjHandle mhTarget;
        // A copy of the message data, since the sender's buffer need not last beyond the post.
        std::vector<uint8_t> mBytes;
    };

    // The one body of the level.
    struct Body {
        float mfMass = 1.0f;
        BUVector3 mVelocity{0.0f, 0.0f, 0.0f};
        BUVector3 mCenterOfMass{0.0f, 0.0f, 0.0f};
        PSPhysicParams mParams;
        uint32_t muiFlags = 0;
        // Keeps this value until a key primitive is set, so a test can tell that none was chosen.
        uint32_t muiKeyPrim = 0xFFFFFFFFu;
        uint32_t muiContext = 0;
        PSBody::ActivationState meActivation = PSBody::kStateSleeping;
        // Runs parallel to mModuleContexts: a module's number is its index in both, so entries
        // must be added to both together.
        std::vector<PSModuleTypes_e> mModuleTypes;
        std::vector<uint32_t> mModuleContexts;
        std::vector<PSContactPoint_Info> mContacts;
    };

    // Null outside the span between SetUp and TearDown. The fakes use it without a check, so they
    // must not be called outside that span.
    static VantorFixture*& Current()
    {
        static VantorFixture* current = nullptr;
        return current;
    }

protected:
    static constexpr GameObjHandle kSelf = 0x80000001u;
    static constexpr float kfColRadius = 0.3f;
    static constexpr float kfColHeight = 0.9f;

    // The base class goes first, because InstallOthers copies the logic table that gpAPILogic
    // points to. Current() follows before any fake can be called.
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        Current() = this;
        ResetHeroServices();
        ShowAllLayers();
        PlayerData::smPlayerInfo = {};
        // Each fixture starts again at frame 1, so a ground result cached in an earlier test could
        // pass for this frame's. This number cannot match it.
        VantorModule::smuiCachedGroundDetectFrame = 0xFFFFFFFFu;
        mInputsDown.clear();
        mInputDownCalls.clear();
        mInputReads.clear();
        InstallPhysic();
        Install3dObj();
        InstallOthers();
        // The callback holds this fixture, which is why TearDown uninstalls it.
        mRopes.Install([this] { return MakeRope(); });
    }

    // The level goes (and the hero with it) while the fakes still stand.
    void TearDown() override
    {
        mRopes.Uninstall();
        // Destroys the objects, whose code may still call the fakes. That is why the tables, and
        // Current() after them, are given back only below.
        mGameObjMgr.reset();
        // The global is a plain pointer and would otherwise still point at the destroyed manager.
        gpGameObjMgrPtr = nullptr;
        // The fake tables are members of this fixture, so each global has to leave them before it
        // is destroyed.
        gpAPIPhysic = mpPreviousPhysic;
        gpAPI3dObj = mpPrevious3dObj;
        gpAPIInput = mpPreviousInput;
        gpAPIEngine = mpPreviousEngine;
        gpAPICamera = mpPreviousCamera;
        gpAPILogic = mpPreviousLogic;
        ResetHeroServices();
        Current() = nullptr;
        GLLogicObjFixture::TearDown();
    }

    // The hero from level data, constructed, initialised and post-initialised.
    Vantor* CreateHero()
    {
        mHero = Object("Vantor");
        // The three steps run in this order on the instance, and Hero() is read only after them.
        Instance(mHero)->Constructor();
        Instance(mHero)->Init();
        Instance(mHero)->PostInit();
        return Hero();
    }

    // Valid only after CreateHero, as it follows mHero without a check.
    Vantor* Hero() { return static_cast<Vantor*>(Instance(mHero)->GetLogic()); }
    GameObjHandle HeroHandle() const { return mHero->GetHandle(); }

    // Runs fn as the hero's own logic would (its object is "self").
    template <class Fn>
    void AsHero(Fn fn)
    {
        // Push and pop must stay paired. A failed ASSERT inside fn only returns from fn, so the
        // pop still runs.
        GLLogicMgrBC::PushLogicInstance(Instance(mHero));
        fn(*Hero());
        GLLogicMgrBC::PopLogicInstance();
    }

    void ActivateHero()
    {
        // The activation runs with the hero as self, and the switch follows once the hero has been
        // popped again.
        AsHero([](Vantor& hero) { hero.Activate(nullptr); });
        Switch();
    }

    // The runtime's next module and state switch.
    void Switch() { Instance(mHero)->HandleStateTransition(); }

    uint32_t Send(uint32_t id, void* data) { return Instance(mHero)->SendMessageFromGL(id, data); }

    BXVector3 HeroPos() const
    {
        BUVector3 p;
        GLAPIGameObj::GetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, nullptr, &p);
        return p;
    }

    void PlaceHero(const BXVector3& p) { GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &p); }

    // Gives the first message with this id, or null when none was posted. The pointer leads into
    // mPosted, so it may dangle as soon as another message is posted.
    const Posted* FindPosted(uint32_t id) const
    {
        for (const Posted& posted : mPosted)
            if (posted.muiId == id)
                return &posted;
        return nullptr;
    }

    // A copy of the web-rope template, constructed and initialised.
    GameObjHandle MakeRope()
    {
        GOGameObj* rope = Object("WebRope");
        Instance(rope)->Constructor();
        Instance(rope)->Init();
        return rope->GetHandle();
    }

    // A listed object with no logic.
    GOGameObj* Plain(uint32_t name = GOGameObj::kNoName)
    {
        // The object is handed to the manager by Register and is not deleted here.
        GOGameObj* object = new GOGameObj(name, GAMEOBJ_BASE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        return object;
    }

    GOGameObj* mHero = nullptr;
    Body mBody;
    uint32_t muiRays = 0;
    PSRayIntersectionIn mLastRay;
    // Reported as the collision flags of each floor hit, so a test can change the kind of ground
    // by changing this.
    uint32_t muiFloorFlags = 0x221;
    // Advances only when a test changes it; anything kept per frame stays current until then.
    uint32_t muiFrame = 1;
    // Serves both as the next bone index and as the number of bones, so each index handed out is
    // below the count.
    uint32_t muiBoneLookups = 0;
    float mafStick[2] = {0.0f, 0.0f};
    // Logic inputs pressed this frame, and the presses asked for by input.
    std::set<uint32_t> mInputsDown;
    std::map<uint32_t, uint32_t> mInputDownCalls;
    std::map<uint32_t, uint32_t> mInputReads;
    std::vector<Posted> mPosted;
    WebRopeRecorder mRopes;

private:
    // A floor at y = 0 meets every ray that crosses it from above. Like the
    // engine, the answer is the result kind (0 when nothing was met).
    static uint32_t Ray(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
    {
        VantorFixture* world = Current();
        ++world->muiRays;
        world->mLastRay = in;
        // A ray from height 2 with a vector of -4 ends at -2 and crosses the floor. Its t is 2 / 4
        // = 0.5, so the hit lies halfway along.
        const float endY = in.start.y + in.rayVector.y;
        // Touching the floor at either end counts as a hit. The last condition rejects a level ray
        // lying in the floor, which would otherwise divide by zero below.
        if (!(in.start.y >= 0.0f && endY <= 0.0f && in.rayVector.y < 0.0f)) {
            // On a miss only the result is written; point, normal and the rest keep what the
            // caller had in them.
            out.result = PSRayIntersectionOut::kResultNone;
            return PSRayIntersectionOut::kResultNone;
        }
        const float t = in.start.y / -in.rayVector.y;
        out.point = BUVector3(in.start.x + in.rayVector.x * t, 0.0f, in.start.z + in.rayVector.z * t);
        out.normal = BUVector3(0.0f, 1.0f, 0.0f);
        out.object = PSRayIntersectionOut::kNoObject;
        out.fraction = t;
        out.collisionFlags = world->muiFloorFlags;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return PSRayIntersectionOut::kResultEnvironment;
    }

    void InstallPhysic()
    {
        // The family fills its table first and the copy is changed afterwards, so entries not
        // replaced here keep the family's own functions.
        mPhysicFamily.Init();
        mPhysic = *mPhysicFamily.GetAPI();
        mPhysic.RayIntersect = &Ray;
        // The returned number is the index of the new module, counted from 0 in order of creation.
        mPhysic.ModuleCreate = [](GameObjHandle, GetObjParams*, PSModuleTypes_e type) -> unsigned int {
            Body& body = Current()->mBody;
            body.mModuleTypes.push_back(type);
            body.mModuleContexts.push_back(0);
            return static_cast<unsigned int>(body.mModuleTypes.size() - 1);
        };
        mPhysic.ModuleSetContext = [](unsigned int module, unsigned int context) -> unsigned int {
            Body& body = Current()->mBody;
            // A number that was never handed out is ignored rather than written past the end.
            if (module < body.mModuleContexts.size())
                body.mModuleContexts[module] = context;
            return 0;
        };
        // Leaves the caller's buffer untouched, so nothing can be read back from a module's
        // parameters.
        mPhysic.ModuleGetParams = [](unsigned int, void*) {};
        mPhysic.ModuleSetParams = [](unsigned int, const void*) {};
        mPhysic.SetCenterOfMassLocal = [](GameObjHandle, GetObjParams*, const BUVector3* c) {
            Current()->mBody.mCenterOfMass = *c;
        };
        mPhysic.GetCenterOfMassLocal = [](GameObjHandle, GetObjParams*, BUVector3& out) {
            out = Current()->mBody.mCenterOfMass;
        };
        mPhysic.GetPhysicTransform = [](GameObjHandle, GetObjParams*, BUMatrix& out) {
            out.SetIdentity();
            // The body is never rotated, so the local center of mass is simply added to the
            // position. A hero at (1, 0, 2) with a center at (0, 0.9, 0) gives (1, 0.9, 2).
            out.SetRow(3, Current()->HeroPos() + BXVector3(Current()->mBody.mCenterOfMass));
            return true;
        };
        mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int context) {
            Current()->mBody.muiContext = context;
        };
        mPhysic.SetBodyActivationState = [](GameObjHandle, GetObjParams*, PSBody::ActivationState state) {
            Current()->mBody.meActivation = state;
        };
        mPhysic.SetMass = [](GameObjHandle, GetObjParams*, float mass) { Current()->mBody.mfMass = mass; };
        mPhysic.GetMass = [](GameObjHandle, GetObjParams*) { return Current()->mBody.mfMass; };
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) {
            Current()->mBody.mVelocity = v;
        };
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& v) { v = Current()->mBody.mVelocity; };
        mPhysic.SetKeyColPrimID = [](GameObjHandle, GetObjParams*, unsigned int prim) {
            Current()->mBody.muiKeyPrim = prim;
        };
        // Flags only add up; no function replaced here removes one again.
        mPhysic.AddFlags = [](GameObjHandle, GetObjParams*, unsigned int flags) { Current()->mBody.muiFlags |= flags; };
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& out) {
            out = Current()->mBody.mParams;
        };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& in) {
            Current()->mBody.mParams = in;
        };
        // Any name is found, as primitive 0, and the next function gives the same dimensions for
        // any index.
        mPhysic.ColPrimFindIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int { return 0; };
        mPhysic.ColPrimGetDim = [](GameObjHandle, GetObjParams*, unsigned int, BUVector3& dim) {
            dim = BUVector3(kfColRadius, kfColHeight, kfColRadius);
        };
        mPhysic.ColPrimGetFlags = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int { return 0; };
        mPhysic.ManifoldGetNbContactPoints = [](void*) -> unsigned int {
            return static_cast<unsigned int>(Current()->mBody.mContacts.size());
        };
        // Copies all contacts without a limit, so the caller's buffer must hold as many as the
        // count function above returns.
        mPhysic.ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
            const std::vector<PSContactPoint_Info>& contacts = Current()->mBody.mContacts;
            std::copy(contacts.begin(), contacts.end(), out);
        };
        mpPreviousPhysic = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
    }

    void Install3dObj()
    {
        m3dObjFamily.Init();
        m3dObj = *m3dObjFamily.GetAPI();
        // Each lookup gives a new index, even for a name asked before. Two lookups of one name
        // therefore yield two different bones.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t) -> uint32_t {
            return Current()->muiBoneLookups++;
        };
        // The model has one bone for each name looked up.
        m3dObj.BoneGetNb = [](GameObjHandle, GetObjParams*) -> uint32_t { return Current()->muiBoneLookups; };
        // Each output may be null and is then skipped. The bone index is ignored: all bones share
        // the hero's position and unrotated axes.
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* pos) {
            if (right != nullptr)
                *right = BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (pos != nullptr)
                *pos = Current()->HeroPos();
        };
        mpPrevious3dObj = gpAPI3dObj;
        gpAPI3dObj = &m3dObj;
    }

    void InstallOthers()
    {
        mInputFamily.Init();
        mInput = *mInputFamily.GetAPI();
        // Counts the read before answering, so inputs that rest at 0 are counted too. Only 51 and
        // 52 follow the scripted stick.
        mInput.GetInput = [](uint32_t index, uint32_t) -> float {
            ++Current()->mInputReads[index];
            return index == 51 ? Current()->mafStick[0] : index == 52 ? Current()->mafStick[1] : 0.0f;
        };
        mInput.IsInputDown = [](uint32_t index, uint32_t) -> bool {
            // Counts the question whether or not the input is down, so a test can see that an
            // input was asked for at all.
            ++Current()->mInputDownCalls[index];
            return Current()->mInputsDown.count(index) != 0;
        };
        mpPreviousInput = gpAPIInput;
        gpAPIInput = &mInput;
        mEngineFamily.Init();
        mEngine = *mEngineFamily.GetAPI();
        mEngine.GetFrameCount = []() -> uint32_t { return Current()->muiFrame; };
        mpPreviousEngine = gpAPIEngine;
        gpAPIEngine = &mEngine;
        mCameraFamily.Init();
        mCamera = *mCameraFamily.GetAPI();
        // There is no render camera, so code asking for one gets the null handle.
        mCamera.GetRenderCam = [](uint32_t) -> GameObjHandle { return kNoGameObjHandle; };
        mpPreviousCamera = gpAPICamera;
        gpAPICamera = &mCamera;
        // Posted messages are recorded, then queued as usual.
        mpPreviousLogic = gpAPILogic;
        // Copied from the table in use and not from a new family, so the runtime's messages keep
        // working with only PostMessage replaced.
        mLogic = *gpAPILogic;
        // Must be taken before the entry is replaced; afterwards it would hold the recorder
        // itself, which would call itself without end.
        smPostMessage = mLogic.PostMessage;
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data,
                                uint32_t length, EngineStates_e phase) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            // A message without data is recorded with no bytes, whatever length it states.
            Current()->mPosted.push_back(
                {id, target, bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>()});
            smPostMessage(target, params, id, data, length, phase);
        };
        gpAPILogic = &mLogic;
    }

    // Static so that the recorder, a lambda without captures, can pass the message on to the real
    // function.
    static inline decltype(APILogic::PostMessage) smPostMessage = nullptr;

    GLAPIPhysic mPhysicFamily;
    APIPhysic mPhysic;
    APIPhysic* mpPreviousPhysic = nullptr;
    GLAPI3dObj m3dObjFamily;
    API3dObj m3dObj;
    API3dObj* mpPrevious3dObj = nullptr;
    GLAPIInput mInputFamily;
    APIInput mInput;
    APIInput* mpPreviousInput = nullptr;
    GLAPIEngine mEngineFamily;
    APIEngine mEngine;
    APIEngine* mpPreviousEngine = nullptr;
    GLAPICamera mCameraFamily;
    APICamera mCamera;
    APICamera* mpPreviousCamera = nullptr;
    APILogic mLogic;
    APILogic* mpPreviousLogic = nullptr;
};
