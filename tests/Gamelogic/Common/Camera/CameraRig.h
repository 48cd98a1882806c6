// The camera test rig: the camera manager built from its class, with the
// pieces it talks to replaced by plain objects the test scripts.
// - Holder stand-in: a 3D object named by the manager's arguments, with a
//   child camera object (type 261) whose field of view, near and far clip
//   and aspect ratio are plain fields of the rig; the camera family's other
//   slots are the engine's own.
// - Hero stand-in: a 3D object placed by the test, answering the state-flag
//   and camera-bone queries from rig fields.
// - Scripted test cameras: controllers on the real base class that place
//   their object at a scripted frame each update and can script their
//   transition preferences and stick input.
// - A ray stand-in that never hits (counting the queries), a clock giving
//   the frame's delta, a logic-input table with buttons held down, a
//   scripted gyroscope, the global camera parameters as an optional
//   parameter block, and zero banking.
// - The hero stand-in counts smooth pauses (on adds one, off takes one).
// Every message a rig object receives goes to one trace, "Name Message".
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SmoothPause_MsgData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

// The trace every rig object writes.
inline std::vector<std::string>& CameraTrace()
{
    static std::vector<std::string> trace;
    return trace;
}

// Readable names of the protocol's messages in traces.
inline std::string CameraMessageName(uint32_t id)
{
    static const std::map<uint32_t, const char*> names = {
        {CameraMsg::kMayRegister, "MayRegister"},
        {CameraMsg::kEvicted, "Evicted"},
        {CameraMsg::kSwitchPending, "SwitchPending"},
        {CameraMsg::kUpdateBeforeSwitch, "UpdateBeforeSwitch"},
        {CameraMsg::kHandsOverOrientation, "HandsOverOrientation"},
        {CameraMsg::kTakeOrientation, "TakeOrientation"},
        {CameraMsg::kOutgoingTransitionKind, "OutgoingKind"},
        {CameraMsg::kGetImposedBlendTime, "GetImposedBlendTime"},
        {CameraMsg::kActivate, "Activate"},
        {CameraMsg::kSetBlendTime, "SetBlendTime"},
        {CameraMsg::kEnterTransition, "EnterTransition"},
        {CameraMsg::kUpdateTransition, "UpdateTransition"},
        {CameraMsg::kExitTransition, "ExitTransition"},
        {CameraMsg::kUpdateActive, "UpdateActive"},
        {CameraMsg::kUpdateActiveOut, "UpdateActiveOut"},
        {CameraMsg::kDeactivate, "Deactivate"},
        {CameraMsg::kRecentre, "Recentre"},
        {CameraMsg::kGetCameraInput, "GetCameraInput"},
        {CameraMsg::kGetAnchor, "GetAnchor"},
        {CameraMsg::kSetTransitionAnchor, "SetTransitionAnchor"},
        {CameraMsg::kHolderActivate, "HolderActivate"},
        {CameraMsg::kHolderGetCameraObject, "GetCameraObject"},
        {CameraMsg::kHeroGetStateFlags, "GetStateFlags"},
        {CameraMsg::kHeroGetCameraBone, "GetCameraBone"},
        {CameraMsg::kCameraUpdated, "CameraUpdated"},
    };
    const auto found = names.find(id);
    if (found != names.end())
        return found->second;
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", id);
    return text;
}

// A scripted camera on the real controller base.
class RigCamera : public BaseCameraController {
public:
    explicit RigCamera(const BaseArgs* args) : BaseCameraController(args, false) {}

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (mbTraced)
            CameraTrace().push_back(mName + " " + CameraMessageName(id));
        return BaseCameraController::HandleMessage(id, data);
    }

    void UpdateActive(float dt) override
    {
        BaseCameraController::UpdateActive(dt);
        const BXVector3 up = mAxes.GetUp();
        const BXVector3 front = mAxes.GetAt();
        GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &front, &mPos);
    }

    bool GetCameraInput(float& x, float& y, bool ignoreSelector) override
    {
        if (!mbScriptedInput)
            return BaseCameraController::GetCameraInput(x, y, ignoreSelector);
        x = mfInputX;
        y = mfInputY;
        return x != 0.0f || y != 0.0f;
    }

    void SetPreferences(uint8_t incoming, uint8_t outgoing)
    {
        muiPreferredIncomingTransition = incoming;
        muiPreferredOutgoingTransition = outgoing;
    }

    std::string mName;
    bool mbTraced = true;
    BXVector3 mPos;
    BXMatrix3 mAxes = BXMatrix3::sIdentity;
    bool mbScriptedInput = false;
    float mfInputX = 0.0f;
    float mfInputY = 0.0f;
};

class CameraRig : public UtilityObjFixture {
protected:
    // A lens's field of view, near and far clip.
    struct LensValues {
        float mfFov;
        float mfNear;
        float mfFar;
    };

    static constexpr uint32_t kHolderName = 0x5A11C0DE;
    static constexpr uint32_t kLensName = 0xDB19A4C0;
    static constexpr uint32_t kHeroName = 0x4E120000;
    static constexpr float kFrameTime = 1.0f / 60.0f;

    // Arguments of a camera: the common head up to the FOV fields.
    struct CameraArgs {
        BaseArgs header;
        float mfBlendTime;
        float mfCurve1;
        float mfCurve2;
        int32_t miHandOver;
        float mfProbability;
        float mafLag[6];
        float mfImposedBlendTime;
        float mfUnused;
        float mafReturnRate[3];
        float mfFov;
        float mfFovBlend;
        float mfNear;
        float mfNearBlend;
        float mfFar;
        float mfFarBlend;
    };
    struct ManagerArgs {
        BaseArgs header;
        uint32_t muiHolderName;
        uint16_t muiParallaxOffset;
        uint16_t muiParallaxCount;
    };

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        CameraTrace().clear();
        CameraManager::smhMyHandle = kNoGameObjHandle;
        BaseCameraController::smbManualControlActivated = 1;
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
        PlayerData::smuiHeroStateFlags = 0;
        PlayerData::mbIsWebRushSelectorActive = false;
        GameManager::smbCameraXAxisInverted = false;
        GameManager::smbCameraYAxisInverted = false;
        GameManager::smbGyroEnabled = false;
        BaseCameraController::ResetAlternateInput();
        TestLogicClasses::Add("RigCamera", &GLInstanciate<RigCamera>);
        InstallTables();
        sRig = this;

        mHero = Traced("Hero", GAMEOBJ_3DOBJ, kHeroName);
        Logic(mHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kHeroGetStateFlags && data != nullptr)
                *static_cast<uint32_t*>(data) = sRig->muiHeroFlags;
            if (id == CameraMsg::kHeroGetCameraBone && data != nullptr)
                *static_cast<uint32_t*>(data) = sRig->muiHeroCameraBone;
            if (id == kMsgSmoothPause && data != nullptr) {
                const bool on = static_cast<const SmoothPause_MsgData*>(data)->mbOn != 0;
                sRig->miHeroPauseCount += on ? 1 : -1;
                ++sRig->muiHeroPauseMessages;
            }
            return 1;
        };
        mLens = NewLens(kLensName);
        mHolder = Traced("Holder", GAMEOBJ_3DOBJ, kHolderName);
        mHolder->AddChild(mLens);
        Logic(mHolder)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kHolderGetCameraObject && data != nullptr)
                *static_cast<GameObjHandle*>(data) = sRig->mLens->GetHandle();
            return 1;
        };
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        PlayerData::smPlayerInfo.mhCameraHolder = mHolder->GetHandle();
        PlayerData::smPlayerInfo.mahCameras[0] = mLens->GetHandle();
    }

    void TearDown() override
    {
        RestoreTables();
        GameManager::smbGyroEnabled = false;
        BaseCameraController::ResetAlternateInput();
        sRig = nullptr;
        CameraManager::smhMyHandle = kNoGameObjHandle;
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
        UtilityObjFixture::TearDown();
    }

    // --- Building ---------------------------------------------------------------------

    // A listed object of the type and name with a traced test logic.
    GOGameObj* Traced(const char* name, GameObjectTypes_e type, uint32_t nameCrc)
    {
        GOGameObj* object = Plain(type, nameCrc);
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        object->AddLogicInstance(instance);
        instance->Constructor();
        Logic(object)->mName = std::string(name);
        return object;
    }

    GOGameObj* Plain(GameObjectTypes_e type, uint32_t nameCrc)
    {
        GOGameObj* object = new GOGameObj(nameCrc, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        if (nameCrc != 0)
            mGameObjMgr->SetObjectHandle(type, nameCrc, object->GetHandle());
        return object;
    }

    // A listed camera object of the name: every object of type 261 is one.
    GOGameObj* NewLens(uint32_t nameCrc)
    {
        GOGameObj* object = new GOCamera(nameCrc);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        if (nameCrc != 0)
            mGameObjMgr->SetObjectHandle(GAMEOBJ_CAMERA, nameCrc, object->GetHandle());
        return object;
    }

    GOGameObj* Manager()
    {
        mManagerArgs = {{sizeof(ManagerArgs), 0x1, 1}, kHolderName, 0, 0};
        GOGameObj* object = Object("CameraManager");
        gpParamBlockMgrPtr->Create(&mManagerArgs.header, Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    CameraManager* TheManager(GOGameObj* object) { return As<CameraManager>(object); }

    // A scripted camera placed at pos, looking along +Z.
    GOGameObj* Camera(const char* name, const BXVector3& pos, float blendTime = 1.0f, float probability = 1.0f,
                      float imposedBlendTime = -1.0f, GameObjectTypes_e type = GAMEOBJ_3DOBJ)
    {
        mCameraArgs.push_back(std::make_unique<CameraArgs>());
        CameraArgs& args = *mCameraArgs.back();
        args = CameraArgs{};
        args.header = {sizeof(CameraArgs), 0x2, 1};
        args.mfBlendTime = blendTime;
        args.mfProbability = probability;
        args.mfImposedBlendTime = imposedBlendTime;
        if (mEditArgs) {
            mEditArgs(args);
            mEditArgs = nullptr;
        }
        GOGameObj* object = new GOGameObj(0, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("RigCamera")->GetHandle());
        object->AddLogicInstance(instance);
        gpParamBlockMgrPtr->Create(&args.header, instance->mpParamBlock);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        RigCamera* camera = Rig(object);
        camera->mName = name;
        camera->mPos = pos;
        return object;
    }

    static RigCamera* Rig(GOGameObj* object) { return As<RigCamera>(object); }

    // A parameter block of three floats after the header, found by name.
    void ParamBlock(uint32_t name, float a, float b, float c = 0.0f)
    {
        struct {
            BaseArgs header;
            float mafValues[3];
        } args{{24, 0x3, 1}, {a, b, c}};
        static_assert(sizeof(args) == 24);
        auto block = std::make_unique<GLParamBlock>();
        block->SetParamBlock(&args.header);
        mParamBlocks[name] = std::move(block);
    }

    // The global camera parameters with the gyroscope's sensitivity and dead
    // zone; cameras made afterwards find them.
    void GlobalParams(float sensitivity, float deadZone)
    {
        ParamBlock(BaseCameraController::kGlobalParamsName, sensitivity, deadZone);
    }

    // The values of a lens: the rig's own fields for its lens (and any lens
    // not listed).
    LensValues& Lens(GameObjHandle lens)
    {
        const auto found = mOtherLenses.find(lens);
        if (found != mOtherLenses.end())
            return found->second;
        return mOwnLens;
    }

    // --- Driving ---------------------------------------------------------------------------

    // Registration as the callers post it.
    void Register(GOGameObj* camera, uint32_t priority, uint32_t layer, uint8_t kind = CAMERA_TRANSITION_LINEAR)
    {
        const RegisterCamData request{priority, layer, camera->GetHandle(), kind};
        SendToManager(CameraMsg::kRegister, &request);
    }

    void Unregister(uint32_t priority, uint32_t layer, GameObjHandle camera)
    {
        const RegisterCamData request{priority, layer, camera, CAMERA_TRANSITION_NEGOTIATE};
        SendToManager(CameraMsg::kUnregister, &request);
    }

    uint32_t SendToManager(uint32_t id, const void* data)
    {
        return gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, id, const_cast<void*>(data));
    }

    // One frame: the manager's logic update, then the three flush points.
    void RunFrame(GOGameObj* manager)
    {
        Frame(manager, kFrameTime);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
        ++muiFrame;
    }

    // One line of the per-frame dump: frame, active camera, holder frame,
    // lens values.
    std::string Dump(GOGameObj* manager) const
    {
        BXVector3 right, up, front, pos;
        GLAPIGameObj::GetPos(mHolder->GetHandle(), nullptr, &right, &up, &front, &pos);
        char line[256];
        std::snprintf(line, sizeof(line), "%u %s pos(%.3f %.3f %.3f) front(%.3f %.3f %.3f) fov %.3f near %.3f far %.3f",
                      muiFrame, Name(As<CameraManager>(manager)->GetActiveCamera()).c_str(), pos.x, pos.y, pos.z,
                      front.x, front.y, front.z, mfFov, mfNear, mfFar);
        return line;
    }

    std::string Name(GameObjHandle handle) const
    {
        if (handle == kNoGameObjHandle)
            return "none";
        for (const auto& [object, name] : mCameraNames)
            if (object->GetHandle() == handle)
                return name;
        return "?";
    }

    void Named(GOGameObj* camera) { mCameraNames.push_back({camera, Rig(camera)->mName}); }

    // Trace lines of one rig object, in order.
    static std::vector<std::string> TraceOf(const std::string& name)
    {
        std::vector<std::string> lines;
        for (const std::string& line : CameraTrace())
            if (line.rfind(name + " ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    static BXVector3 HolderPos(GOGameObj* holder)
    {
        BXVector3 pos;
        GLAPIGameObj::GetPos(holder->GetHandle(), nullptr, nullptr, nullptr, nullptr, &pos);
        return pos;
    }

    GOGameObj* mHero = nullptr;
    GOGameObj* mHolder = nullptr;
    GOGameObj* mLens = nullptr;
    uint32_t muiHeroFlags = 0;
    uint32_t muiHeroCameraBone = BaseCameraController::kNoBone;
    float mfAspect = 1.6667f;
    float mafDelta[4] = {kFrameTime, kFrameTime, kFrameTime, kFrameTime};
    std::map<uint32_t, float> mInputs;
    std::vector<uint32_t> mButtonsDown;
    // The renderer's closest object of the last frame, and the stereo
    // parallax the manager sets.
    float mfClosestObject = 0.0f;
    float mfParallaxLimit = 0.0f;
    float mfParallaxBase = 0.5f;
    nn::hid::GyroscopeStatus mGyro;
    // Parameter-block resources by name (their handle is the name).
    std::map<uint32_t, std::unique_ptr<GLParamBlock>> mParamBlocks;
    // Lenses other than the rig's own.
    std::map<GameObjHandle, LensValues> mOtherLenses;
    LensValues mOwnLens{1.0f, 0.1f, 100.0f};
    float& mfFov = mOwnLens.mfFov;
    float& mfNear = mOwnLens.mfNear;
    float& mfFar = mOwnLens.mfFar;
    int32_t miHeroPauseCount = 0;
    uint32_t muiHeroPauseMessages = 0;
    uint32_t muiRayQueries = 0;
    // The ray stand-in's hit fraction; below 0 it never hits.
    float mfRayHitFraction = -1.0f;
    PSRayIntersectionIn mLastRay;
    // Radius of the anchor's bounding sphere around its position.
    float mfAnchorRadius = 0.5f;
    uint32_t muiFrame = 0;
    std::vector<std::unique_ptr<CameraArgs>> mCameraArgs;
    // Changes the arguments of the next camera made.
    std::function<void(CameraArgs&)> mEditArgs;
    std::vector<std::pair<GOGameObj*, std::string>> mCameraNames;

private:
    void InstallTables()
    {
        mPrevious = {gpAPICamera, gpAPIEngine, gpAPIPhysic, gpAPIInput, gpAPI3dObj, gpAPIResource, gpAPI3DS};
        m3DSFamily.Init();
        m3DS = *m3DSFamily.GetAPI();
        m3DS.GetLastFrameClosestObject = [] { return sRig->mfClosestObject; };
        m3DS.Get3DSParallax = [](float& limit, float& base) {
            limit = sRig->mfParallaxLimit;
            base = sRig->mfParallaxBase;
        };
        m3DS.Set3DSParallax = [](float limit, float base) {
            sRig->mfParallaxLimit = limit;
            sRig->mfParallaxBase = base;
        };
        gpAPI3DS = &m3DS;
        m3dObjFamily.Init();
        m3dObj = *m3dObjFamily.GetAPI();
        m3dObj.GetBSphere = [](GameObjHandle handle, GetObjParams*, BUVector3* centre, float* radius) {
            GLAPIGameObj::GetPos(handle, nullptr, nullptr, nullptr, nullptr, centre);
            *radius = sRig->mfAnchorRadius;
        };
        m3dObj.BoneGetWorldPos = [](GameObjHandle handle, GetObjParams*, uint32_t, BUVector3* right, BUVector3* up,
                                    BUVector3* at,
                                    BUVector3* pos) { GLAPIGameObj::GetPos(handle, nullptr, right, up, at, pos); };
        gpAPI3dObj = &m3dObj;
        mCameraFamily.Init();
        mCamera = *mCameraFamily.GetAPI();
        mCamera.GetFOVAngle = [](GameObjHandle lens, GetObjParams*) { return sRig->Lens(lens).mfFov; };
        mCamera.GetNearClipping = [](GameObjHandle lens, GetObjParams*) { return sRig->Lens(lens).mfNear; };
        mCamera.GetFarClipping = [](GameObjHandle lens, GetObjParams*) { return sRig->Lens(lens).mfFar; };
        mCamera.SetFOVAngle = [](GameObjHandle lens, GetObjParams*, float value) { sRig->Lens(lens).mfFov = value; };
        mCamera.SetNearClipping = [](GameObjHandle lens, GetObjParams*, float value) {
            sRig->Lens(lens).mfNear = value;
        };
        mCamera.SetFarClipping = [](GameObjHandle lens, GetObjParams*, float value) { sRig->Lens(lens).mfFar = value; };
        mCamera.GetAspectRatio = [](GameObjHandle, GetObjParams*) { return sRig->mfAspect; };
        gpAPICamera = &mCamera;
        mEngineFamily.Init();
        mEngine = *mEngineFamily.GetAPI();
        mEngine.GetDeltaTime = [](DeltaTypes_e kind) { return sRig->mafDelta[kind & 3u]; };
        gpAPIEngine = &mEngine;
        mPhysicFamily.Init();
        mPhysic = *mPhysicFamily.GetAPI();
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            ++sRig->muiRayQueries;
            sRig->mLastRay = in;
            if (sRig->mfRayHitFraction < 0.0f)
                return 0;
            out.fraction = sRig->mfRayHitFraction;
            out.point = BXVector3(in.start) + BXVector3(in.rayVector) * sRig->mfRayHitFraction;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return 1;
        };
        gpAPIPhysic = &mPhysic;
        mInputFamily.Init();
        mInput = *mInputFamily.GetAPI();
        mInput.GetInput = [](uint32_t index, uint32_t) {
            const auto found = sRig->mInputs.find(index);
            return found != sRig->mInputs.end() ? found->second : 0.0f;
        };
        mInput.IsInputDown = [](uint32_t index, uint32_t) {
            const std::vector<uint32_t>& down = sRig->mButtonsDown;
            return std::find(down.begin(), down.end(), index) != down.end();
        };
        mInput.GetGyroscopeStatus = [](nn::hid::GyroscopeStatus* out) { *out = sRig->mGyro; };
        gpAPIInput = &mInput;
        mResourceFamily.Init();
        mResource = *mResourceFamily.GetAPI();
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Animations are their own name.
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return crc;
            const bool found = type == CM_RESOURCE_PARAM_BLOCK && sRig->mParamBlocks.count(crc) != 0;
            return found ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            const auto found = sRig->mParamBlocks.find(resource);
            return found != sRig->mParamBlocks.end() && index == 0 ? found->second.get() : nullptr;
        };
        gpAPIResource = &mResource;
    }

    void RestoreTables()
    {
        gpAPICamera = mPrevious.camera;
        gpAPIEngine = mPrevious.engine;
        gpAPIPhysic = mPrevious.physic;
        gpAPIInput = mPrevious.input;
        gpAPI3dObj = mPrevious.object;
        gpAPIResource = mPrevious.resource;
        gpAPI3DS = mPrevious.stereo;
    }

    static inline CameraRig* sRig = nullptr;

    struct {
        APICamera* camera;
        APIEngine* engine;
        APIPhysic* physic;
        APIInput* input;
        API3dObj* object;
        APIResource* resource;
        API3DS* stereo;
    } mPrevious{};
    GLAPI3dObj m3dObjFamily;
    API3dObj m3dObj{};
    GLAPICamera mCameraFamily;
    APICamera mCamera{};
    GLAPIEngine mEngineFamily;
    APIEngine mEngine{};
    GLAPIPhysic mPhysicFamily;
    APIPhysic mPhysic{};
    GLAPIInput mInputFamily;
    APIInput mInput{};
    GLAPI3DS m3DSFamily;
    API3DS m3DS{};
    GLAPIResource mResourceFamily;
    APIResource mResource{};
    ManagerArgs mManagerArgs{};
};
