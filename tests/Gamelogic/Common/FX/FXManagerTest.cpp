// The effect manager: a fixture level whose trigger fires every effect
// action once, traced against a golden file (replies, messages sent and
// posted with their payloads, engine calls and the state of the objects),
// and the cases where a record or a lookup stops an action.
#include "Gamelogic/Common/FX/Manager/FXManager.h"

#include "FXGolden.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/EffectPlacementWorld.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/FX/FXDecalManager.h"
#include "Gamelogic/Common/FX/Material/FXMultiMaterialsManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Common/Util/CameraShakeByDistance_MsgData.h"
#include "Gamelogic/Common/Util/CameraShake_MsgData.h"
#include "Gamelogic/Common/Util/VFXActionArgs.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace FXManagerTest_cpp {

namespace {

namespace PDB = ParamDescBlocks;

// Tests the effect manager by sending it action records and watching what leaves it. Fire wraps a
// record in an action context and sends it; the results are a reply, messages sent or posted to
// other objects, and calls into the 3D-object, environment and resource tables, which SetUp
// replaces with stubs. Step gathers these as text in mTrace, before and after a flush, and the
// main test compares the whole text with a golden file. The smaller tests call Fire and Flush
// themselves and look at single messages, objects or the trace.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kActingName = 0xAC7;
constexpr uint32_t kTargetName = 0x7A6;
constexpr uint32_t kListName = 0x11A;
constexpr uint32_t kKillName = 0x4B1;
constexpr uint32_t kParentName = 0x9A4;
constexpr uint32_t kRefName = 0x4EF;
constexpr uint32_t kTemplateName = 0x7E3;
constexpr uint32_t kEmitterName = 0xE17;
constexpr uint32_t kTrailName = 0x7B1;
constexpr uint32_t kMaterialA = 0xA1;
constexpr uint32_t kMaterialB = 0xA2;
constexpr uint32_t kAnimName = 0xB1;
constexpr uint32_t kEnvName = 0xE1;
constexpr uint32_t kLayersName = 0xD5;
constexpr uint32_t kTrailCount = 2;
constexpr EnvironmentHandle kEnvironment = 7;
constexpr ResourceHandle kLayersResource = 0x77;
// Group id that SetUp gives to the emitter the trace calls CopyKiller.
constexpr uint32_t kCopyKillerGroup = 44;
// Size of one decal layer. The create-decal action record in the golden test is one word longer,
// 80 bytes, and has its height at the same offset 28.
constexpr uint32_t kDecalArgsSize = 76;
// Each id gets its own step in the golden trace, with a bare 12-byte record, so a change in how
// one of them is answered shows up under its name.
constexpr uint32_t kFXManagerNoOps[] = {0x096EDB58, 0x222FDCCC, 0x2B18DEA9, 0x37932B9F, 0x5304C1EF,
                                        0x5B3FCC3A, 0x65C23CFD, 0xBDB9C44F, 0xC651CE84, 0xD0290ABD,
                                        0xF8CE55A5, 0xF9D52CFB, 0xFB0C99ED};

void ExpectGolden(const std::string& name, const std::string& trace)
{
    fxgolden::Expect("FXManager_" + name, trace);
}

// The %g format prints up to six significant digits and drops trailing zeros, so 0.25f gives
// "0.25" and 1000 gives "1000". This keeps tiny rounding differences out of the golden text.
std::string Num(float f)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", f);
    return text;
}

// A decal record in place at offset 12 of a record: a height, so the
// record names a real decal.
EffectRecord DecalLayer(float height)
{
    EffectRecord r(0xDEC, kDecalArgsSize);
    return r.F(28, height);
}

// A small level around one effect manager. The time-scale and multi-material managers are real, so
// their own lists can be checked, while the decal manager, post-effect manager, hero and named
// targets are test objects that log what they receive. Handles turn into names through mNames,
// because raw handle values do not belong in a golden file.
class FXManagerTest : public EffectPlacementWorld {
protected:
    // The stubs capture nothing and reach the trace through this pointer, which is set from SetUp
    // to TearDown.
    static FXManagerTest*& Self()
    {
        static FXManagerTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        EffectPlacementWorld::SetUp();
        Self() = this;
        TestLogicClasses::Add("FXManager", &GLInstanciateFXManager);
        TestLogicClasses::Add("TimeScaleManager", &GLInstanciateTimeScaleManager);
        TestLogicClasses::Add("FXMultiMaterialsManager", &GLInstanciateFXMultiMaterialsManager);
        // Saved before any manager is built, because the rest of SetUp changes these static
        // handles. The brace list follows the member order of mSaved.
        mSaved = {gpAPI3dObj,
                  gpAPIEnvironment,
                  gpAPIResource,
                  TimeScaleManager::smhTimeScaleManager,
                  FXDecalManager::smhFXDecalManager,
                  FXMultiMaterialsManager::smuiMyHandle,
                  PostFXManager::smhMyHandle};
        Install3dObj();
        InstallEnvironment();
        InstallResource();

        mManager = Object("FXManager");
        // Names for the handles the trace may meet, two reserved ones included; a handle without
        // an entry is printed as a numbered copy or as "?".
        mNames[mManager->GetHandle()] = "manager";
        mNames[kSelf] = "self";
        mNames[GOGameObjMgrBC::kHandleQueryLast] = "query-last";
        Instance(mManager)->Constructor();
        Instance(mManager)->Init();
        mActing = Named("Acting", kActingName);
        mTarget = Named("Target", kTargetName);
        mList = Named("List", kListName);
        mKill = Named("KillMe", kKillName);
        mParent = Named("Parent", kParentName);
        mHolder = Named("Holder", 0);
        // The real time-scale manager keeps the requests it is sent.
        mTimeScale = Object("TimeScaleManager");
        mNames[mTimeScale->GetHandle()] = "TimeScale";
        Instance(mTimeScale)->Constructor();
        Instance(mTimeScale)->Init();
        // The request list is static, so entries from an earlier test could still be in it.
        Send(mTimeScale, TimeScaleManager::kMsgCancelAll, nullptr);
        mDecals = Named("Decals", 0);
        // The real multi-material manager plays the sequences it is given.
        mMulti = Object("FXMultiMaterialsManager");
        mNames[mMulti->GetHandle()] = "Multi";
        Instance(mMulti)->Constructor();
        Instance(mMulti)->Init();
        mPostFX = Named("PostFX", 0);
        mHero = Named("Hero", 0);
        mRef = Plain(kRefName, BXVector3(4.0f, 0.0f, 0.0f));
        mNames[mRef->GetHandle()] = "Ref";
        mNames[mCamera->GetHandle()] = "Camera";
        mTemplate = Plain(kTemplateName, BXVector3());
        mNames[mTemplate->GetHandle()] = "Template";
        mEmitter =
            Plain(kEmitterName, BXVector3(), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_EMITTER);
        GLAPIGameObj::SetGroupId(mEmitter->GetHandle(), nullptr, kCopyKillerGroup);
        mNames[mEmitter->GetHandle()] = "CopyKiller";
        // A position away from the origin and from Ref at (4, 0, 0), so the trace shows which
        // object a placement was taken from.
        Place(mActing, BXVector3(1.0f, 2.0f, 3.0f));

        // The holder, hero, decal and post-effect objects are reached through these static
        // handles, not by name, so they were built with name 0.
        PlayerData::smPlayerInfo.mhCameraHolder = mHolder->GetHandle();
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        FXDecalManager::smhFXDecalManager = mDecals->GetHandle();
        FXMultiMaterialsManager::smuiMyHandle = mMulti->GetHandle();
        PostFXManager::smhMyHandle = mPostFX->GetHandle();
        // The decal request carries pointers to its transform and arguments, so it is written down
        // while the message is being handled.
        Logic(mDecals)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == FXDecalManager::kMsgCreateDecal)
                Self()->NoteDecal(*static_cast<FXCreateDecal_MsgData*>(data));
            return 1;
        };
    }

    void TearDown() override
    {
        EffectPlacementWorld::TearDown();
        // The block holds the test's words: it must not free them.
        mBlock.mpData = nullptr;
        gpAPI3dObj = mSaved.obj;
        gpAPIEnvironment = mSaved.env;
        gpAPIResource = mSaved.resource;
        TimeScaleManager::smhTimeScaleManager = mSaved.timeScale;
        FXDecalManager::smhFXDecalManager = mSaved.decals;
        FXMultiMaterialsManager::smuiMyHandle = mSaved.multi;
        PostFXManager::smhMyHandle = mSaved.postFX;
        Self() = nullptr;
    }

    // A named test-logic object.
    GOGameObj* Named(const char* name, uint32_t crc)
    {
        GOGameObj* object = Built(name);
        object->nameCrc = crc;
        object->packageIndex = kPackage;
        // 0 means the object has no name: it is not entered in the table and can be reached by
        // handle only.
        if (crc != 0)
            mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, crc, object->GetHandle());
        mNames[object->GetHandle()] = name;
        return object;
    }

    static void Place(GOGameObj* object, const BXVector3& position)
    {
        const BXVector3 up(0.0f, 1.0f, 0.0f);
        const BXVector3 at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &position);
    }

    // Looking up a copy of the template for the first time gives it the next number: copy0, then
    // copy1. The numbers follow the order of first lookups, so a change in what the trace prints
    // first also renames copies in the golden text. The map is asked before the template test, so
    // names set by hand win.
    std::string Name(GameObjHandle handle)
    {
        if (handle == kNoGameObjHandle)
            return "none";
        const auto it = mNames.find(handle);
        if (it != mNames.end())
            return it->second;
        if (GLAPIGameObj::GetSourceGameObj(handle, nullptr) == mTemplate->GetHandle()) {
            const std::string name = "copy" + std::to_string(muiCopies++);
            mNames[handle] = name;
            return name;
        }
        return "?";
    }

    void Note(const std::string& line) { mTrace << line << "\n"; }

    // Writes the height and the four rows of the transform. Because the last row is then spoiled,
    // a manager that shared one transform between layers would show 1000 as the x of the position
    // in the next layer's line.
    void NoteDecal(const FXCreateDecal_MsgData& request)
    {
        const BXMatrix4& m = *request.mpTransform;
        std::string line = "  decal height " + Num(request.mpArgs->mfHeight) + " rows";
        for (int r = 0; r < 4; ++r)
            line += " (" + Num(m.m[r][0]) + " " + Num(m.m[r][1]) + " " + Num(m.m[r][2]) + " " + Num(m.m[r][3]) + ")";
        Note(line);
        // The manager may rewrite the transform: later layers must not see it.
        request.mpTransform->m[3][0] = 1000.0f;
    }

    // Entries not replaced keep the functions of the table that was copied. The lookup stubs
    // answer from fixed names, and the stubs for calls that change something add a line to the
    // trace, so a quiet trace means the manager changed nothing through them.
    void Install3dObj()
    {
        m3d = *gpAPI3dObj;
        m3d.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kMaterialA ? 1 : crc == kMaterialB ? 2 : GLAPI3dObj::kNoIndex;
        };
        // The handle contains the material index, so the trace shows whether the animation was
        // looked up for the right material: index 2 gives 0x52, printed as 82.
        m3d.FindMaterialAnimHandleFromCRC = [](GameObjHandle, GetObjParams*, uint32_t material,
                                               uint32_t crc) -> MaterialAnimHandle {
            return crc == kAnimName ? 0x50 + material : kNoMaterialAnimHandle;
        };
        m3d.MaterialAnimPlay = [](GameObjHandle o, GetObjParams*, uint32_t material, MaterialAnimHandle anim,
                                  uint32_t flags, GameObjHandle notify, GetObjParams*) {
            Self()->Note("  3d " + Self()->Name(o) + " anim play " + std::to_string(material) + " " +
                         std::to_string(anim) + " flags " + std::to_string(flags) + " notify " + Self()->Name(notify));
        };
        m3d.MaterialAnimStop = [](GameObjHandle o, GetObjParams*, uint32_t material) {
            Self()->Note("  3d " + Self()->Name(o) + " anim stop " + std::to_string(material));
        };
        m3d.MaterialAnimSetSpeedScale = [](GameObjHandle o, GetObjParams*, uint32_t material, float scale) {
            Self()->Note("  3d " + Self()->Name(o) + " anim speed " + std::to_string(material) + " " + Num(scale));
        };
        m3d.SetMaterialColor = [](GameObjHandle o, GetObjParams*, const BUVector4& c) {
            Self()->Note("  3d " + Self()->Name(o) + " color " + Num(c.x) + " " + Num(c.y) + " " + Num(c.z) + " " +
                         Num(c.w));
        };
        m3d.MaterialSwap = [](GameObjHandle o, GetObjParams*, uint32_t a, uint32_t b) {
            Self()->Note("  3d " + Self()->Name(o) + " swap " + std::to_string(a) + " " + std::to_string(b));
        };
        // One named trail at index 1 of two, so acting on a single trail and acting on the whole
        // count look different in the trace.
        m3d.FindMotionTrailIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kTrailName ? 1 : GLAPI3dObj::kNoIndex;
        };
        m3d.MotionTrailGetCount = [](GameObjHandle, GetObjParams*) -> uint32_t { return kTrailCount; };
        m3d.MotionTrailSetEnable = [](GameObjHandle o, GetObjParams*, bool on, uint32_t trail) {
            Self()->Note("  3d " + Self()->Name(o) + " trail " + std::to_string(trail) + " enable " +
                         std::to_string(on));
        };
        m3d.MotionTrailSetPause = [](GameObjHandle o, GetObjParams*, bool on, uint32_t trail) {
            Self()->Note("  3d " + Self()->Name(o) + " trail " + std::to_string(trail) + " pause " +
                         std::to_string(on));
        };
        m3d.HaloParamsGet = [](GameObjHandle, GetObjParams*, HaloParams&) {};
        m3d.HaloParamsSet = [](GameObjHandle o, GetObjParams*, const HaloParams&) {
            Self()->Note("  3d " + Self()->Name(o) + " halo set");
        };
        gpAPI3dObj = &m3d;
    }

    void InstallEnvironment()
    {
        mEnv = APIEnvironment{};
        mEnv.FillNotInit();
        mEnv.FindEnvironmentFromCRC = [](uint32_t crc) -> EnvironmentHandle {
            return crc == kEnvName ? kEnvironment : GLAPIEnvironment::kNoEnvironment;
        };
        mEnv.FindMaterialIndexFromCRC = [](EnvironmentHandle, uint32_t crc) -> uint32_t {
            return crc == kMaterialA ? 1 : crc == kMaterialB ? 2 : GLAPIEnvironment::kNoIndex;
        };
        // Handles start at 0x60 here and at 0x50 for 3D objects, so the two kinds cannot be
        // mistaken in the trace. Material B, index 2, gives 0x62, printed as 98.
        mEnv.FindMaterialAnimHandleFromCRC = [](EnvironmentHandle, uint32_t material,
                                                uint32_t crc) -> MaterialAnimHandle {
            return crc == kAnimName ? 0x60 + material : kNoMaterialAnimHandle;
        };
        mEnv.MaterialAnimPlay = [](EnvironmentHandle e, uint32_t material, MaterialAnimHandle anim, uint32_t flags,
                                   GameObjHandle notify, GetObjParams*) -> int {
            Self()->Note("  env " + std::to_string(e) + " anim play " + std::to_string(material) + " " +
                         std::to_string(anim) + " flags " + std::to_string(flags) + " notify " + Self()->Name(notify));
            return 1;
        };
        mEnv.MaterialAnimStop = [](EnvironmentHandle e, uint32_t material) {
            Self()->Note("  env " + std::to_string(e) + " anim stop " + std::to_string(material));
            return true;
        };
        mEnv.MaterialSwap = [](EnvironmentHandle e, uint32_t a, uint32_t b) {
            Self()->Note("  env " + std::to_string(e) + " swap " + std::to_string(a) + " " + std::to_string(b));
        };
        gpAPIEnvironment = &mEnv;
    }

    // Resolves one parameter-block resource, and only when both type and name match. Its block 0
    // exists once a test has given mBlock its words; before that the lookup ends in null, like any
    // other index.
    void InstallResource()
    {
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && crc == kLayersName ? kLayersResource : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            GLParamBlock& block = Self()->mBlock;
            return resource == kLayersResource && index == 0 && block.mpData != nullptr ? &block : nullptr;
        };
        gpAPIResource = &mResource;
    }

    // Delivers the action from the acting object; its reply.
    uint32_t Fire(const EffectRecord& record, GOGameObj* acting, const ActionContext* base = nullptr)
    {
        // Without base, the context is a local that names the acting object and ends with the
        // call. With base, acting is ignored and the caller's context is used, which lets a test
        // add properties or control how long the context lives.
        ActionContext context(acting != nullptr ? acting->GetHandle() : kNoGameObjHandle, 0);
        const ActionContext* sent = base != nullptr ? base : &context;
        const_cast<ActionContext*>(sent)->mpAction = record.As();
        return Send(mManager, BaseLogic::kMsgDoAction, const_cast<ActionContext*>(sent));
    }

    // Runs the three delivery phases in order. What the manager posted stays pending until here,
    // which is what separates the two halves of a step.
    void Flush()
    {
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    template <class T>
    static T PayloadAs(const Message& m)
    {
        // Copies as many bytes as both sides have. A short payload leaves the rest of the value
        // zero, and a longer one is cut; memcpy needs no alignment of the payload bytes.
        T value{};
        std::memcpy(&value, m.payload.data(), std::min(sizeof(T), m.payload.size()));
        return value;
    }

    // Turns a logged message into one line: send or post, the id as eight hex digits and the
    // receiver's name. For the posted messages known here the payload is added field by field, so
    // the golden text covers its contents and not just its arrival. Checks run from the specific
    // ids down to the size test, and the first match returns.
    std::string Decode(const Message& m)
    {
        char id[16];
        std::snprintf(id, sizeof(id), "%08X", m.id);
        std::string line = std::string("  ") + (m.posted ? "post " : "send ") + id + " to " + Name(m.to);
        if (m.posted && m.id == TimeScaleManager::kMsgSetTimeScale) {
            const auto r = PayloadAs<TimeScaleRequestData>(m);
            return line + " key " + Name(r.mhKey) + " manager " + Name(r.mhManager) + " scale " + Num(r.mfScale) +
                   " priority " + std::to_string(r.muiPriority) + " in " + Num(r.mfBlendIn) + " hold " + Num(r.mfHold) +
                   " out " + Num(r.mfBlendOut) + " flags " + std::to_string(r.muiFlags) + " notify " +
                   Name(r.mhNotify) + " hero " + Num(r.mfHeroScale) + " bytes " + std::to_string(r.mucHeroOwnScale) +
                   std::to_string(r.mucHeroChildren) + std::to_string(r.mucThird);
        }
        if (m.posted && m.id == 0x1D0534A4) {
            const auto s = PayloadAs<CameraShake_MsgData>(m);
            return line + " shake " + std::to_string(s.muiFirst) + " " + std::to_string(s.muiSecond) + " " +
                   std::to_string(s.muiThird) + " " + Num(s.mfStep) + " " + std::to_string(s.muiFourth);
        }
        if (m.posted && m.id == 0x8806A757) {
            const auto s = PayloadAs<CameraShakeByDistance_MsgData>(m);
            return line + " shake " + std::to_string(s.muiZero) + " " + Num(s.mfField12) + " " + Num(s.mfField8) + " " +
                   Num(s.mfStep) + " " + Num(s.mfField9) + " from " + Name(s.mListener.GetObjHandle()) + "/" +
                   std::to_string(s.mListener.GetBone()) + " to " + Name(s.mSource.GetObjHandle()) + "/" +
                   std::to_string(s.mSource.GetBone()) + " " + Num(s.mfField7) + " " + Num(s.mfField6) + " " +
                   Num(s.mfField4) + " " + Num(s.mfField3) + " " + Num(s.mfField5) + " " + Num(s.mfLast);
        }
        if (m.posted && (m.id == FXManager::kSpawnObjAction || m.id == FXManager::kSpawnRandomObjAction)) {
            const auto p = PayloadAs<SpawnObjectParams>(m);
            return line + " spawn " + Name(p.mhTemplate) + " by " + Name(p.mhSpawner) + " package " +
                   std::to_string(p.muiPackage) + " at (" + Num(p.mPosition.x) + " " + Num(p.mPosition.y) + " " +
                   Num(p.mPosition.z) + ") up (" + Num(p.mUp.x) + " " + Num(p.mUp.y) + " " + Num(p.mUp.z) + ") keep " +
                   std::to_string(p.mbKeepPosOri) + " parent " + Name(p.mhParent);
        }
        // No id is tested here: a post to the self handle with a payload of exactly this size is
        // read as a deferred action. Posted spawns have returned above, so they do not get this
        // far.
        if (m.posted && m.to == kSelf && m.payload.size() == sizeof(FXManagerDeferred_MsgData)) {
            const auto d = PayloadAs<FXManagerDeferred_MsgData>(m);
            return line + " deferred acting " + Name(d.mhActing);
        }
        return line;
    }

    // The messages logged since the last call, then the messages the test
    // objects received.
    void NoteMessages()
    {
        // Both counters carry on from the last call, so each message is noted once and under the
        // half of the step in which it happened.
        for (; muiLogged < mMessages.size(); ++muiLogged)
            Note(Decode(mMessages[muiLogged]));
        const std::string prefix = "Message ";
        for (; muiReceived < LogicLog().size(); ++muiReceived) {
            const std::string& line = LogicLog()[muiReceived];
            if (line.compare(0, prefix.size(), prefix) != 0)
                continue;
            // The id is what follows the last space, so the name may contain spaces itself. It is
            // logged in decimal and printed in hex: "Message Target 4660" becomes "Target got
            // 00001234".
            const size_t space = line.rfind(' ');
            char id[16];
            std::snprintf(id, sizeof(id), "%08lX", std::stoul(line.substr(space + 1)));
            Note("  " + line.substr(prefix.size(), space - prefix.size()) + " got " + id);
        }
    }

    // The state of the objects the actions change, each line only when it
    // differs from the step before.
    void NoteState()
    {
        // Lines are compared by position with those of the step before, so their number and order
        // must stay the same from call to call: four objects, the requests, the sequences, the
        // copies.
        std::vector<std::string> lines;
        for (GOGameObj* object : {mTarget, mList, mKill, mActing}) {
            const GameObjHandle h = object->GetHandle();
            lines.push_back("  state " + Name(h) + " active " + std::to_string(GLAPIGameObj::IsActive(h, nullptr)) +
                            " killed " + std::to_string(GLAPIGameObj::IsKilled(h, nullptr)) + " parent " +
                            Name(GLAPIGameObj::GetParent(h, nullptr)) + " at " + Num(PosOf(h).x) + " " +
                            Num(PosOf(h).y) + " " + Num(PosOf(h).z));
        }
        std::string requests = "  time-scale requests";
        for (uint32_t i = 0; i < TimeScaleManager::smTimeScaleRequestList.GetCount(); ++i) {
            const TimeScaleRequestData& r = TimeScaleManager::smTimeScaleRequestList[i];
            requests += " {" + Name(r.mhKey) + " " + Num(r.mfScale) + " p" + std::to_string(r.muiPriority) + "}";
        }
        lines.push_back(requests);
        lines.push_back("  multi-material sequences " + std::to_string(Multi().GetSequenceCount()));
        std::string copies = "  copies";
        for (GameObjHandle copy : CopiesOf(mTemplate->GetHandle()))
            copies += " " + Name(copy) + "@" + Name(GLAPIGameObj::GetParent(copy, nullptr));
        lines.push_back(copies);
        // On the first call this adds empty strings, so every line differs and the first step
        // prints the full state.
        mLastState.resize(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] != mLastState[i])
                Note(lines[i]);
            mLastState[i] = lines[i];
        }
    }

    FXMultiMaterialsManager& Multi() { return *As<FXMultiMaterialsManager>(mMulti); }

    // Walks the object list and keeps what was copied from the source. Being in the list is not
    // enough: a killed object is left out even while it is still linked.
    std::vector<GameObjHandle> CopiesOf(GameObjHandle source)
    {
        std::vector<GameObjHandle> copies;
        for (GOGameObj* o = mGameObjMgr->GetFirstObj(GAMEOBJ_BASE); o != nullptr; o = o->listNext)
            if (o->sourceHandle == source && !GLAPIGameObj::IsKilled(o->GetHandle(), nullptr))
                copies.push_back(o->GetHandle());
        return copies;
    }

    // A copy of the template hung from the parent, as a spawn leaves it.
    GameObjHandle CopyOnParent()
    {
        const GameObjHandle copy = GLAPIGameObj::Copy(mTemplate->GetHandle(), nullptr, nullptr, 0);
        GLAPIGameObj::AddChild(mParent->GetHandle(), nullptr, copy, nullptr);
        return copy;
    }

    // One step of the level's trigger: fire, note what happened at once,
    // flush and note what the flush did.
    void Step(const char* name, const EffectRecord& record, GOGameObj* acting)
    {
        // The indentation gives the layout: the step's name, then reply and flush one space in,
        // then events two spaces in. Lines before the flush show immediate effects, lines after it
        // posted ones. State comes last and covers both halves.
        Note(name);
        const uint32_t reply = Fire(record, acting);
        Note(" reply " + std::to_string(reply));
        NoteMessages();
        Note(" flush");
        Flush();
        NoteMessages();
        NoteState();
    }

    struct {
        API3dObj* obj;
        APIEnvironment* env;
        APIResource* resource;
        GameObjHandle timeScale;
        GameObjHandle decals;
        GameObjHandle multi;
        GameObjHandle postFX;
    } mSaved{};
    API3dObj m3d{};
    APIEnvironment mEnv{};
    APIResource mResource{};
    GLParamBlock mBlock;
    std::vector<EffectRecord> mRecords;
    std::map<GameObjHandle, std::string> mNames;
    std::ostringstream mTrace;
    // Position in mMessages up to which NoteMessages has read; the next counter does the same for
    // the logic log. A test that clears mMessages must set this back to 0 before it uses Step, or
    // new messages are passed over.
    size_t muiLogged = 0;
    size_t muiReceived = 0;
    std::vector<std::string> mLastState;
    uint32_t muiCopies = 0;
    GOGameObj* mManager = nullptr;
    GOGameObj* mActing = nullptr;
    GOGameObj* mTarget = nullptr;
    GOGameObj* mList = nullptr;
    GOGameObj* mKill = nullptr;
    GOGameObj* mParent = nullptr;
    GOGameObj* mHolder = nullptr;
    GOGameObj* mTimeScale = nullptr;
    GOGameObj* mDecals = nullptr;
    GOGameObj* mMulti = nullptr;
    GOGameObj* mPostFX = nullptr;
    GOGameObj* mHero = nullptr;
    GOGameObj* mRef = nullptr;
    GOGameObj* mTemplate = nullptr;
    GOGameObj* mEmitter = nullptr;
};

using Pos = PDB::FXPositionArgs;

// A position record: at the reference (the acting object for -1) with the
// offset, keeping its frame.
EffectRecord Position(uint32_t reference, const BXVector3& offset)
{
    EffectRecord r(0x705, Pos::kSize);
    r.U(Pos::kReference, reference).U(Pos::kBone, kNone).U(Pos::kAttach, 0).V(Pos::kOffset, offset);
    r.U(Pos::kOrientation, Pos::ORIENT_KEEP).U(Pos::kParent, kNone).U(Pos::kParentBone, kNone);
    return r.U(Pos::kPlacement, Pos::PLACE_AT_REFERENCE);
}

EffectRecord SpawnRecord(uint32_t condition)
{
    // The position at 16 and the condition at 24 are nested records. The gate's own word at 16 is
    // the condition: 0 spawns nothing, and the tests use 1 to let the spawn through.
    EffectRecord r(FXManager::kSpawnObjAction, 28);
    r.U(12, kTemplateName).F(20, 0.0f);
    r.Records(16, {Position(kNone, BXVector3(0.0f, 0.0f, 2.0f))});
    EffectRecord gate(0x6A7, 20);
    gate.U(16, condition);
    return r.Records(24, {gate});
}

// Scale goes at 12, duration at 24 and 0.5 at 32, which comes back as mfBlendOut in the posted
// request. The clamping test varies the first two only.
EffectRecord TimeScaleRecord(float scale, float duration)
{
    EffectRecord r(PDB::FXSetTimeScaleActionArgs::kId, 36);
    return r.F(12, scale).U(16, 4).U(20, 1).F(24, duration).F(28, 0.0f).F(32, 0.5f);
}

// The steps share one level, and state lines appear only when something changed, so the order of
// steps is part of the golden text. Later steps work on what earlier ones left behind, such as
// killed or deactivated objects; a step added in the middle can change the lines after it.
TEST_F(FXManagerTest, EveryActionOnceGivesTheGoldenTrace)
{
    // Two copies hang from Parent before the first step, ready for the steps below that give a
    // template and a parent name. Naming them at once keeps copy0 free for the first real spawn.
    mNames[CopyOnParent()] = "onParentA";
    mNames[CopyOnParent()] = "onParentB";
    // The layered decal's resource: block 0 lists three layers at 12.
    EffectRecord layers(0xB10, 16);
    layers.Records(12, {DecalLayer(1.0f), DecalLayer(2.0f), DecalLayer(3.0f)});
    mRecords.push_back(layers);
    mBlock.mpData = const_cast<BaseArgs*>(mRecords.back().As());

    Step("spawn", SpawnRecord(1), mActing);

    EffectRecord random(FXManager::kSpawnRandomObjAction, 24);
    // One candidate only, so the random choice has a single outcome and the trace is the same on
    // every run.
    EffectRecord possible(0x90, 20);
    possible.F(12, 1.0f).U(16, kTemplateName);
    random.Records(12, {possible}).Records(16, {Position(kRefName, BXVector3(0.0f, 1.0f, 0.0f))});
    Step("spawn random", random, mActing);

    Step("kill", EffectRecord(PDB::FXKillObjActionArgs::kId, 20).U(12, kKillName).U(16, 0), mActing);
    Step("move",
         EffectRecord(PDB::FXMoveObjActionArgs::kId, 20)
             .U(12, kTargetName)
             .Records(16, {Position(kRefName, BXVector3(1.0f, 0.0f, 0.0f))}),
         mActing);

    // The word 0 at offset 12 turns objects off. The main object is named at 16 and further ones
    // are in the list at 20, so one step covers both the target and the list object.
    EffectRecord activate(PDB::FXActivateObjActionArgs::kId, 28);
    EffectRecord entry(0x91, 20);
    entry.U(12, 0).U(16, kListName);
    activate.U(12, 0).U(16, kTargetName).U(24, 0).Records(20, {entry});
    Step("activate", activate, mActing);

    Step("kill emitter copy",
         EffectRecord(PDB::FXKillEmitterCopyActionArgs::kId, 32).U(12, 3).U(16, kNone).U(20, 1).U(24, kNone).U(28, 1),
         mActing);
    Step("kill spawned emitter",
         EffectRecord(PDB::FXKillSpawnedFXEmitterActionArgs::kId, 28)
             .U(12, 1)
             .U(16, kTemplateName)
             .U(20, kParentName)
             .U(24, kNone),
         mActing);
    Step("stop spawned emitter",
         EffectRecord(PDB::FXStopSpawnedFXEmitterActionArgs::kId, 24)
             .U(12, kTemplateName)
             .U(16, kParentName)
             .U(20, kNone),
         mActing);
    Step("start spawned emitter",
         EffectRecord(PDB::FXStartSpawnedFXEmitterActionArgs::kId, 24)
             .U(12, kTemplateName)
             .U(16, kParentName)
             .U(20, kNone),
         mActing);
    Step("kill spawned",
         EffectRecord(PDB::FXKillSpawnedObjActionArgs::kId, 28)
             .U(12, kTemplateName)
             .U(16, kParentName)
             .U(20, kNone)
             .U(24, 0),
         mActing);
    Step("detach spawned",
         EffectRecord(PDB::FXDetachSpawnedObjActionArgs::kId, 24).U(12, kTemplateName).U(16, kParentName).U(20, kNone),
         mActing);
    Step("trail",
         EffectRecord(PDB::FXActivateMotionTrailActionArgs::kId, 28).U(12, kTrailName).U(16, 1).U(20, kNone).U(24, 0),
         mActing);
    Step("trails", EffectRecord(PDB::FXActivateMotionTrailsActionArgs::kId, 24).U(12, kNone).U(16, 1).U(20, 1),
         mActing);

    EffectRecord decal(PDB::FXCreateDecalActionArgs::kId, 80);
    decal.F(28, 0.5f).U(76, kNone);
    Step("decal", decal, mActing);
    // The name leads through FindResourceFromCRC and GetParamBlock to the three layers stored
    // above, whose heights 1, 2 and 3 tell their lines apart.
    Step("layered decal", EffectRecord(PDB::FXCreateLayeredDecalActionArgs::kId, 20).U(12, kLayersName).U(16, kNone),
         mActing);

    Step("play mat anim",
         EffectRecord(PDB::FXPlayMatAnimActionArgs::kId, 28).U(12, kNone).U(16, 1).U(20, kAnimName).U(24, kMaterialA),
         mActing);
    Step("stop mat anim", EffectRecord(PDB::FXStopMatAnimActionArgs::kId, 20).U(12, kTargetName).U(16, kMaterialB),
         mActing);
    Step("mat anim scale",
         EffectRecord(PDB::FXSetMatAnimTimeScaleActionArgs::kId, 24).F(12, 2.5f).U(16, kNone).U(20, kMaterialA),
         mActing);
    Step("mat color",
         EffectRecord(PDB::FXSetMatColorActionArgs::kId, 32)
             .F(12, 0.25f)
             .F(16, 0.5f)
             .F(20, 0.75f)
             .F(24, 1.0f)
             .U(28, kNone),
         mActing);
    Step("swap mat", EffectRecord(PDB::FXSwapMatActionArgs::kId, 24).U(12, kMaterialA).U(16, kMaterialB).U(20, kNone),
         mActing);
    Step("env mat anim",
         EffectRecord(PDB::FXStartEnvMatAnimActionArgs::kId, 28)
             .U(12, 0)
             .U(16, kEnvName)
             .U(20, kMaterialB)
             .U(24, kAnimName),
         mActing);
    Step("env stop mat anim", EffectRecord(PDB::FXStopEnvMatAnimActionArgs::kId, 20).U(12, kEnvName).U(16, kMaterialA),
         mActing);
    Step("env swap mat",
         EffectRecord(PDB::FXEnvSwapMatActionArgs::kId, 24).U(12, kMaterialB).U(16, kMaterialA).U(20, kEnvName),
         mActing);
    Step("time scale", TimeScaleRecord(0.25f, 3.0f), mActing);
    // Words 1 to 4 here and 5 to 7 in the stop are all different, so a field copied from the wrong
    // place shows in the trace.
    Step("cam shake", EffectRecord(PDB::FXStartCamShakeActionArgs::kId, 28).U(12, 1).U(16, 2).U(20, 3).U(24, 4),
         mActing);
    Step("cam shake stop", EffectRecord(PDB::FXStopCamShakeActionArgs::kId, 24).U(12, 5).U(16, 6).U(20, 7), mActing);
    EffectRecord byDistance(PDB::FXStartCamShakeByDistanceActionArgs::kId, 60);
    // Each float holds its own offset, 20 at 20 up to 44 at 44 and later 56 at 56, so the decoded
    // line shows directly which word of the record ended up in which field.
    for (uint32_t at = 20; at <= 44; at += 4)
        byDistance.F(at, float(at));
    byDistance.U(12, kNone).U(16, kNone).U(48, kNone).U(52, kNone).F(56, 56.0f);
    Step("cam shake by distance", byDistance, mActing);
    Step("start fog", EffectRecord(0xA399FD9B, 52), mActing);
    Step("stop fog", EffectRecord(0x867623E2, 20), mActing);
    Step("start bloom", EffectRecord(0xC89A1D2F, 48), mActing);
    Step("stop bloom", EffectRecord(0x570C05AC, 20), mActing);
    Step("start halo", EffectRecord(0xDFABF429, 40).U(12, kNone), mActing);
    Step("stop halo", EffectRecord(0xF657D26F, 16).U(12, kNone), mActing);
    Step("multi start",
         EffectRecord(PDB::FXStartMultiMaterialActionArgs::kId, 40)
             .U(12, 1)
             .U(16, kNone)
             .U(20, kAnimName)
             .U(24, kNone)
             .U(28, kAnimName)
             .U(32, kMaterialA)
             .F(36, 0.0f),
         mActing);
    Step("multi stop",
         EffectRecord(PDB::FXStopMultiMaterialActionArgs::kId, 24).U(12, kNone).U(16, 1).U(20, kMaterialB), mActing);
    for (uint32_t id : kFXManagerNoOps) {
        char name[24];
        std::snprintf(name, sizeof(name), "no-op %08X", id);
        Step(name, EffectRecord(id, 12), mActing);
    }
    Step("unknown", EffectRecord(0x12345678, 12), mActing);
    ExpectGolden("EveryAction", mTrace.str());
}

// Follows one sequence from start to finish. Both names are the same animation on material B,
// handle 0x50 + 2 = 82, so intro and outro give identical lines and only their number tells them
// apart. The intro's end starts the 4-second loop time; 3.5 s is too short, another 0.5 s reaches
// it and the outro plays, and the outro's end removes the sequence.
TEST_F(FXManagerTest, TheMultiMaterialManagerPlaysTheRequestedSequence)
{
    // The target is looked up as a 3D object: a plain object is not one.
    Fire(EffectRecord(PDB::FXStartMultiMaterialActionArgs::kId, 40)
             .U(12, 0)
             .U(16, kTargetName)
             .U(20, kAnimName)
             .U(24, kNone)
             .U(28, kAnimName)
             .U(32, kMaterialB)
             .F(36, 0.0f),
         mActing);
    EXPECT_EQ(Multi().GetSequenceCount(), 0u);
    EXPECT_EQ(mTrace.str(), "");
    // Intro and outro named, no loop, four seconds of looping.
    Fire(EffectRecord(PDB::FXStartMultiMaterialActionArgs::kId, 40)
             .U(12, 1)
             .U(20, kAnimName)
             .U(24, kNone)
             .U(28, kAnimName)
             .U(32, kMaterialB)
             .F(36, 4.0f),
         mActing);
    EXPECT_EQ(Multi().GetSequenceCount(), 1u);
    EXPECT_EQ(mTrace.str(), "  3d Acting anim play 2 82 flags 4 notify Multi\n");
    ANMaterialAnimEnd_MsgData intro{0, 2, mActing->GetHandle(), 0x52};
    Send(mMulti, ANMaterialAnim::kMsgMaterialAnimEnd, &intro);
    Frame(mMulti, 3.5f);
    EXPECT_EQ(mTrace.str(), "  3d Acting anim play 2 82 flags 4 notify Multi\n") << "still looping";
    Frame(mMulti, 0.5f);
    EXPECT_EQ(mTrace.str(), "  3d Acting anim play 2 82 flags 4 notify Multi\n"
                            "  3d Acting anim play 2 82 flags 4 notify Multi\n")
        << "the loop time ran out: the outro plays";
    ANMaterialAnimEnd_MsgData outro{0, 2, mActing->GetHandle(), 0x52};
    Send(mMulti, ANMaterialAnim::kMsgMaterialAnimEnd, &outro);
    EXPECT_EQ(Multi().GetSequenceCount(), 0u);
}

// The kill is posted, so it runs when the trigger's context no longer exists. The name kNone with
// 1 at offset 16 makes the acting object the victim, which means the manager has to carry the
// acting handle over in what it posts. The record is declared outside the inner scope and is still
// there at the flush.
TEST_F(FXManagerTest, ADeferredKillKeepsItsActingObjectAndRecordAfterTheFrame)
{
    EffectRecord kill(PDB::FXKillObjActionArgs::kId, 20);
    kill.U(12, kNone).U(16, 1);
    {
        // The trigger's context goes away with its frame.
        ActionContext context(mKill->GetHandle(), 0);
        EXPECT_EQ(Fire(kill, nullptr, &context), 1u);
    }
    EXPECT_FALSE(GLAPIGameObj::IsKilled(mKill->GetHandle(), nullptr)) << "not before the flush";
    Flush();
    EXPECT_TRUE(GLAPIGameObj::IsKilled(mKill->GetHandle(), nullptr));
    EXPECT_FALSE(GLAPIGameObj::IsKilled(mTarget->GetHandle(), nullptr));
}

// A scale of 0 or below is raised to 0.0001 and a hold of 1e9 is cut to 315360000, while -5 goes
// through unchanged, so the hold is limited only from above. The slow-motion flag accompanies the
// two tiny scales and is absent for 2.
TEST_F(FXManagerTest, TimeScaleRequestsAreClamped)
{
    const struct {
        float scale, duration;
        float sentScale, sentHold;
        uint32_t flags;
    } cases[] = {
        {0.0f, 1e9f, 0.0001f, 315360000.0f, TimeScaleRequestData::kFlagSlowMotion},
        {2.0f, 3.0f, 2.0f, 3.0f, 0},
        {-1.0f, -5.0f, 0.0001f, -5.0f, TimeScaleRequestData::kFlagSlowMotion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        // Emptied for each case, so index 0 is the request of this case.
        mMessages.clear();
        Fire(TimeScaleRecord(c.scale, c.duration), mActing);
        ASSERT_EQ(mMessages.size(), 1u);
        const auto request = PayloadAs<TimeScaleRequestData>(mMessages[0]);
        EXPECT_EQ(mMessages[0].to, mTimeScale->GetHandle());
        EXPECT_EQ(request.mhKey, mManager->GetHandle());
        EXPECT_FLOAT_EQ(request.mfScale, c.sentScale);
        EXPECT_FLOAT_EQ(request.mfHold, c.sentHold);
        EXPECT_FLOAT_EQ(request.mfBlendIn, 0.000001f);
        EXPECT_FLOAT_EQ(request.mfBlendOut, 0.5f);
        EXPECT_EQ(request.muiFlags, c.flags);
        EXPECT_EQ(request.mucThird, TimeScaleRequestData::kThirdByte);
        Flush();
    }
}

// The list is worked through only when there is a main object. With no name at 16 and flag 0 at 24
// there is none, so the list object stays active too. Setting the flag makes the acting object the
// main one, and both are turned off. No flush is needed, as the change is complete when Fire
// returns.
TEST_F(FXManagerTest, ActivateWithNoObjectAndNoActingFlagDoesNothingListIncluded)
{
    EffectRecord activate(PDB::FXActivateObjActionArgs::kId, 28);
    EffectRecord entry(0x91, 20);
    entry.U(12, 0).U(16, kListName);
    activate.U(12, 0).U(16, kNone).U(24, 0).Records(20, {entry});
    EXPECT_EQ(Fire(activate, mActing), 1u);
    EXPECT_TRUE(GLAPIGameObj::IsActive(mList->GetHandle(), nullptr));
    EXPECT_TRUE(GLAPIGameObj::IsActive(mActing->GetHandle(), nullptr));
    EXPECT_EQ(Received("List", 0xF5A9CE6C), 0u);

    // With the flag the acting object is the main target, then the list.
    activate.U(24, 1);
    EXPECT_EQ(Fire(activate, mActing), 1u);
    EXPECT_FALSE(GLAPIGameObj::IsActive(mActing->GetHandle(), nullptr));
    EXPECT_FALSE(GLAPIGameObj::IsActive(mList->GetHandle(), nullptr));
    EXPECT_EQ(Received("Acting", 0xF5A9CE6C), 1u);
    EXPECT_EQ(Received("List", 0xF5A9CE6C), 1u);
}

// A spawn runs only if the condition word is not 0, and a transform carried by the firing replaces
// the placement from the record: the copy stands at (7, 8, 9), without the record's offset of 2
// along z and not at the acting object's (1, 2, 3).
TEST_F(FXManagerTest, SpawnNeedsItsConditionWordAndTakesTheFiringsTransform)
{
    EXPECT_EQ(Fire(SpawnRecord(0), mActing), 1u);
    EXPECT_TRUE(mMessages.empty()) << "a zero condition word spawns nothing";

    // The firing carries a transform property: rows right, up, at, position.
    struct {
        ActionContext context;
        uint32_t header[2];
        float rows[16];
    } fired{{mActing->GetHandle(), 0}, {FXManager::kPropTransform, FXManager::kTransformSize}, {}};
    // The frame is turned a quarter about x, with up (0, 0, 1) and at (0, -1, 0), so a spawn that
    // kept the default orientation would fail.
    const float rows[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 7, 8, 9, 1};
    std::memcpy(fired.rows, rows, sizeof(rows));
    // The property data lies right behind the context in one struct, and its size covers the
    // id-and-size header and the matrix: 8 + 64 = 72 bytes.
    fired.context.muiPropertySize = sizeof(fired.header) + sizeof(fired.rows);
    EffectRecord spawn = SpawnRecord(1);
    EXPECT_EQ(Fire(spawn, nullptr, &fired.context), 1u);
    Flush();
    const std::vector<GameObjHandle> copies = CopiesOf(mTemplate->GetHandle());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(Near(PosOf(copies[0]), BXVector3(7.0f, 8.0f, 9.0f)));
    EXPECT_TRUE(Near(UpOf(copies[0]), BXVector3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(Near(AtOf(copies[0]), BXVector3(0.0f, -1.0f, 0.0f)));
}

// In each record one thing cannot be resolved or used: a name 0x999 that no stub knows, a missing
// environment, a speed scale of 0, or a record too short. The manager still replies 1, yet sends
// no message and makes no call that the stubs note.
TEST_F(FXManagerTest, LookupsThatFindNothingStopTheActionSilently)
{
    const EffectRecord records[] = {
        EffectRecord(PDB::FXPlayMatAnimActionArgs::kId, 28).U(12, kNone).U(16, 1).U(20, 0x999).U(24, kMaterialA),
        EffectRecord(PDB::FXPlayMatAnimActionArgs::kId, 28).U(12, kNone).U(16, 1).U(20, kAnimName).U(24, 0x999),
        EffectRecord(PDB::FXPlayMatAnimActionArgs::kId, 28).U(12, 0x999).U(16, 1).U(20, kAnimName).U(24, kMaterialA),
        EffectRecord(PDB::FXSetMatAnimTimeScaleActionArgs::kId, 24).F(12, 0.0f).U(16, kNone).U(20, kMaterialA),
        EffectRecord(PDB::FXSwapMatActionArgs::kId, 24).U(12, kMaterialA).U(16, 0x999).U(20, kNone),
        EffectRecord(PDB::FXEnvSwapMatActionArgs::kId, 24).U(12, kMaterialA).U(16, kMaterialB).U(20, kNone),
        EffectRecord(PDB::FXStartEnvMatAnimActionArgs::kId, 28).U(16, 0x999).U(20, kMaterialA).U(24, kAnimName),
        EffectRecord(PDB::FXCreateLayeredDecalActionArgs::kId, 20).U(12, 0x999).U(16, kNone),
        // A decal record cut short of the decal fields.
        EffectRecord(PDB::FXCreateDecalActionArgs::kId, 40),
        EffectRecord(PDB::FXStartCamShakeByDistanceActionArgs::kId, 60)
            .U(12, 0x999)
            .U(16, kNone)
            .U(48, kNone)
            .U(52, kNone),
        EffectRecord(PDB::FXStopMultiMaterialActionArgs::kId, 24).U(12, kNone).U(16, 1).U(20, 0x999),
    };
    for (const EffectRecord& record : records) {
        SCOPED_TRACE(record.As()->muiTypeId);
        EXPECT_EQ(Fire(record, mActing), 1u);
        // Flushed as well, so an effect that was only put off would still show up in the checks
        // below.
        Flush();
    }
    EXPECT_TRUE(mMessages.empty());
    EXPECT_TRUE(mTrace.str().empty()) << mTrace.str();
}

} // namespace

} // namespace FXManagerTest_cpp
