// The web sensor on a fixture "sensor": a sensor object at the origin
// facing +z with three look-at points (ahead at +z, right at +x, left at
// -x), the shake values the sensor object answers, the web and tip
// templates copied into recorded objects, and the hero 2 m behind it.
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "ArgRecord.h"
#include "ContextualLayerShown.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSensor.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace VantorWebSensorTest_cpp {

using S = VantorWebSensor;

constexpr uint32_t kSensorName = 0x5E750001;
constexpr uint32_t kCameraManager = 0x5E750002;
constexpr uint32_t kCameraHolderName = 0x5E750003;
constexpr uint32_t kPlayerCameraName = 0x5E750004;
constexpr uint32_t kActiveCameraName = 0x5E750005;
// Index i here, in kLookAtPos and in mauiShake means the same look-at point, so the three arrays
// must keep one order.
constexpr uint32_t kLookAtNames[3] = {0x5E750010, 0x5E750011, 0x5E750012};
const BXVector3 kLookAtPos[3] = {{0.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 0.0f}, {-10.0f, 0.0f, 0.0f}};
constexpr uint32_t kShakeSound = 0x50D00001;
constexpr uint32_t kShakeStopSound = 0x50D00002;
// Byte size of one look-at record, used by SensorBlock as the step between array elements. The
// field offsets themselves come from the sensor class.
constexpr uint32_t kLookAtSize = 0x14;
constexpr uint32_t kEndBone = 3;
constexpr uint32_t kTipBone = 4;
constexpr uint32_t kInputMask = 128;

// Builds the argument block a sensor object would carry: the two sound events, then one appended
// record per point. Names repeat after the third, so a block of 11 points is valid and its record
// 3 names the same object as record 0.
ArgRecord SensorBlock(uint32_t points)
{
    ArgRecord r(0x5E75B10C, 0x18);
    r.Set<uint32_t>(S::kArgShakeSound, kShakeSound);
    r.Set<uint32_t>(S::kArgShakeStopSound, kShakeStopSound);
    uint32_t first = 0;
    for (uint32_t i = 0; i < points; ++i) {
        const uint32_t at = r.Append(kLookAtSize);
        // Only the first record's offset is kept, because the array field needs the start and the
        // count; later records follow it.
        first = i == 0 ? at : first;
        r.Set<uint32_t>(at + S::kLookAtObject, kLookAtNames[i % 3]);
    }
    // With no points there is no first record to refer to, so the array field stays as the new
    // block left it.
    if (points > 0)
        r.SetArray(S::kArgLookAtPoints, first, static_cast<uint16_t>(points));
    return r;
}

// Runs the real sensor against recorded engine calls. SetUp builds the objects and swaps the API
// tables, the helpers below drive states by hand, and the tests read the recordings. The replaced
// tables and PlayerData are globals, so whatever SetUp changes there has to be put back in
// TearDown.
class WebSensorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: the lambdas installed below capture nothing and find the fixture's
        // recordings and settings through Current().
        Current() = this;
        mhSensorCam = Named(S::kSensorCameraName, GAMEOBJ_BASE, BXVector3(0, 0, 0));
        mhModel = Named(S::kModelName, GAMEOBJ_3DOBJ, BXVector3(0, 0, 0));
        mhWebTemplate = Named(S::kWebTemplateName, GAMEOBJ_3DOBJ, BXVector3(0, 0, 0));
        mhTipTemplate = Named(S::kTipTemplateName, GAMEOBJ_3DOBJ, BXVector3(0, 0, 0));
        mhSensor = Named(kSensorName, GAMEOBJ_BASE, BXVector3(0, 0, 0));
        mhHolder = Named(kCameraHolderName, GAMEOBJ_BASE, BXVector3(0, 0, 0));
        mhPlayerCam = Named(kPlayerCameraName, GAMEOBJ_BASE, BXVector3(0, 0, 0));
        mhActiveCam = Named(kActiveCameraName, GAMEOBJ_BASE, BXVector3(0, 0, 0));
        for (uint32_t i = 0; i < 3; ++i)
            Named(kLookAtNames[i], GAMEOBJ_BASE, kLookAtPos[i]);
        // The player's camera looks toward the right point.
        SetFront(mhPlayerCam, BXVector3(1.0f, 0.0f, 0.2f));
        // The tables are in place before the hero is built, so calls made from here on reach the
        // recorders.
        InstallTables();
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlayerData::smPlayerInfo.mhCameraHolder = mhHolder;
        PlayerData::smPlayerInfo.mahCameras[0] = mhPlayerCam;
        PlaceHero(BXVector3(0.0f, 0.0f, -2.0f));
        // The sensor camera allows its registration by writing 1 to the payload. The return value
        // alone would not carry that answer.
        mWorld.mAnswers[mhSensorCam] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        // The payload holds the index of the point asked about, and the answer is the return
        // value. By default only point 1 has a value other than 0; an index past the three fixture
        // points answers 0.
        mWorld.mAnswers[mhSensor] = [](uint32_t id, void* data) -> uint32_t {
            if (id != S::kMsgGetShakeValue)
                return 0;
            const uint32_t point = *static_cast<const uint32_t*>(data);
            return point < 3 ? Current()->mauiShake[point] : 0;
        };
        mWorld.mAnswers[kCameraManager] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = Current()->mhActiveCam;
            return 1;
        };
        // Only the first float of the camera input is written. Tests set it through mfCameraX to
        // play the part of a camera turn.
        mWorld.mAnswers[mhActiveCam] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetCameraInput)
                static_cast<float*>(data)[0] = Current()->mfCameraX;
            return 1;
        };
        Sensor().InitAnimHandle();
        // A fixed seed makes the random web rates the same on each run.
        MathUtil::smRandGen.SetSeed(7);
        ShowAllLayers();
    }

    // The hero goes first, while the replaced tables and Current() still stand, so anything its
    // destruction calls still finds them. Only then are the saved pointers and the shared player
    // data restored.
    void TearDown() override
    {
        mpHero.reset();
        gpAPIGameObj = mpSavedGameObj;
        gpAPI3dObj = mpSaved3dObj;
        gpAPIAnimation = mpSavedAnimation;
        gpAPILogic = mpSavedLogic;
        gpAPIInput = mpSavedInput;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mahCameras[0] = kNoGameObjHandle;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        ShowAllLayers();
        Current() = nullptr;
    }

    // Holds the running fixture, or null between tests. A function-local static needs no separate
    // definition outside the class.
    static WebSensorTest*& Current()
    {
        static WebSensorTest* current = nullptr;
        return current;
    }

    // Creates and registers an object at pos with identity orientation. A name of 0 skips the name
    // lookup, which lets the Copy recorder make any number of nameless copies without one
    // replacing another under a shared name.
    static GameObjHandle Named(uint32_t name, GameObjectTypes_e type, const BXVector3& pos)
    {
        auto* object = new GOGameObj(name, type);
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->worldMatrix = BXMatrix4::sIdentity;
        object->worldMatrix.SetRow(3, pos);
        gpGameObjMgrPtr->Register(object);
        if (name != 0)
            gpGameObjMgrPtr->SetObjectHandle(type, name, object->GetHandle());
        return object->GetHandle();
    }

    // Turns an object so that its at row points along front, with +y as the wanted up. Rows 0 to 2
    // are replaced and row 3, the position, is left alone. The direction is normalized here, so
    // callers may pass any length except zero.
    static void SetFront(GameObjHandle object, BXVector3 front)
    {
        front.Normalize();
        BXMatrix3 ori;
        ori.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), front);
        GOGameObj* o = GOGameObjMgrBC::ResolveHandle(object, false);
        for (int row = 0; row < 3; ++row)
            o->worldMatrix.SetRow(row, ori.GetRow(row));
    }

    // The hero's frame lives in the player data and not in a registered object. This replaces the
    // whole frame, so it also resets his orientation to identity.
    static void PlaceHero(const BXVector3& pos)
    {
        BXMatrix4 at = BXMatrix4::sIdentity;
        at.SetTranslation(pos);
        PlayerData::smHeroPos = at;
    }

    // The object and bone operations the sensor's webs and tips need,
    // recorded; the hero's own frame is the player data's.
    void InstallTables()
    {
        // The same pattern serves each table: save the global pointer, copy a working table,
        // override the entries a test needs, then point the global at the copy. Entries not
        // overridden keep their original behaviour.
        mpSavedGameObj = gpAPIGameObj;
        mGameObjFamily.Init();
        mpRealGameObj = mGameObjFamily.GetAPI();
        mGameObj = *mpRealGameObj;
        mGameObj.GetGameObj = [](GameObjHandle h, GetObjParams*) -> GameObjHandle {
            return h == GOGameObjMgrBC::kHandleCurrentLogic ? FakeHero::kSelf : h;
        };
        // Copies are sorted by source: tip template copies go to mTips, everything else to mWebs.
        // A failed copy adds nothing, so after a failure an index into mWebs no longer equals the
        // sensor's web slot.
        mGameObj.Copy = [](GameObjHandle source, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            // The counter advances for failed calls too. With mFailCopies = {1, 2, 3, 4}, calls 0,
            // 5, 6 and 7 still succeed.
            if (Current()->mFailCopies.count(Current()->muiCopyCalls++) != 0)
                return kNoGameObjHandle;
            const GameObjHandle copy = Named(0, GAMEOBJ_3DOBJ, BXVector3(0, 0, 0));
            (source == Current()->mhTipTemplate ? Current()->mTips : Current()->mWebs).push_back(copy);
            return copy;
        };
        mGameObj.Kill = [](GameObjHandle h, GetObjParams*) { Current()->mKilled.insert(h); };
        mGameObj.AddChild = [](GameObjHandle parent, GetObjParams*, GameObjHandle child, GetObjParams*) {
            Current()->mChildren.push_back({parent, child});
        };
        mGameObj.LeaveParent = [](GameObjHandle h, GetObjParams*) { Current()->mLeft.push_back(h); };
        // The current-logic handle means the hero, whose rows come from the player data; other
        // handles go to the real function. Each output may be null when the caller does not want
        // that row.
        mGameObj.GetPos = [](GameObjHandle h, GetObjParams* p, BUVector3* right, BUVector3* up, BUVector3* at,
                             BUVector3* pos) {
            if (h != GOGameObjMgrBC::kHandleCurrentLogic) {
                Current()->mpRealGameObj->GetPos(h, p, right, up, at, pos);
                return;
            }
            const BXMatrix4 hero = PlayerData::GetHeroPos();
            for (auto [row, out] : {std::pair{0, right}, std::pair{1, up}, std::pair{2, at}, std::pair{3, pos}})
                if (out != nullptr)
                    *out = hero.GetRow(row);
        };
        // The counterpart of GetPos: a move of the hero rebuilds his matrix from up and at and
        // stores it in the player data, where the tests read it. For the hero all three pointers
        // are dereferenced, so none may be null.
        mGameObj.SetPos = [](GameObjHandle h, GetObjParams* p, const BUVector3* up, const BUVector3* at,
                             const BUVector3* pos) {
            if (h != GOGameObjMgrBC::kHandleCurrentLogic) {
                Current()->mpRealGameObj->SetPos(h, p, up, at, pos);
                return;
            }
            BXMatrix3 ori;
            ori.FromUpAndWantedAt(BXVector3(*up), BXVector3(*at));
            BXMatrix4 hero = BXMatrix4::sIdentity;
            for (int row = 0; row < 3; ++row)
                hero.SetRow(row, ori.GetRow(row));
            hero.SetTranslation(*pos);
            PlayerData::smHeroPos = hero;
        };
        // Records the placement without moving the object. A later call for the same handle
        // overwrites the earlier one, so the map's size counts distinct tips.
        mGameObj.SetPosAt = [](GameObjHandle h, GetObjParams*, const BUVector3*, const BUVector3* at,
                               const BUVector3* pos) {
            Current()->mTipPlacements[h] = {BXVector3(*pos), BXVector3(*at)};
        };
        gpAPIGameObj = &mGameObj;

        mpSaved3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        // The two web bones get distinct indices other than 0, so a test can tell them apart; any
        // other name gives 0.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == S::kWebEndBoneName ? kEndBone : crc == S::kWebTipBoneName ? kTipBone : 0;
        };
        // Only the position is answered. A bone that no test has placed reads as the origin.
        m3dObj.BoneGetWorldPos = [](GameObjHandle h, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*, BUVector3*,
                                    BUVector3* pos) {
            auto found = Current()->mBonePos.find({h, bone});
            if (pos != nullptr)
                *pos = found != Current()->mBonePos.end() ? found->second : BXVector3(0.0f, 0.0f, 0.0f);
        };
        // Moves are recorded but not written back to mBonePos, so reading a bone afterwards still
        // gives the position the test chose.
        m3dObj.BoneSetWorldPos = [](GameObjHandle h, GetObjParams*, uint32_t bone, const BUVector3*, const BUVector3*,
                                    const BUVector3* pos) {
            Current()->mBonesSet.push_back({h, bone, BXVector3(*pos)});
        };
        gpAPI3dObj = &m3dObj;

        mpSavedAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        // Each cue holds one animation, and the next entry returns the cue's own handle for it, so
        // no real animation resource is needed.
        mAnimation.AnimCueResourceGetAnimsCount = [](ResourceHandle) -> unsigned int { return 1; };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int, ResourceHandle* out) -> unsigned int {
            *out = cue;
            return 1;
        };
        // Puts the bone one unit ahead in the first frame. This is the rest length of a web, from
        // which the tip rays get their length of 5.
        mAnimation.AnimGetBoneFirstFramePosition = [](GameObjHandle, GetObjParams*, unsigned int, ResourceHandle,
                                                      BUVector3*, BUVector3*, BUVector3*, BUVector3* pos) {
            *pos = BUVector3(0.0f, 0.0f, 1.0f);
            return true;
        };
        // The play parameters are read as an AnimCueProcTransitionBone, so the procedural cues
        // played here must carry that type. Row 2 of the target orientation is the at direction,
        // which is what the fan test compares.
        mAnimation.AnimCuePlayProc = [](GameObjHandle h, GetObjParams*, const AnimCueGetParams& cue,
                                        const AnimCuePlayParams* play, unsigned int) -> unsigned int {
            const auto* record = static_cast<const AnimCueProcTransitionBone*>(play);
            const float(&m)[3][3] = record->mTargetOrientation.m;
            Current()->mProcs.push_back(
                {h, cue.muiNameCRC, play->muiCue, play->mfSpeed, BXVector3(m[2][0], m[2][1], m[2][2])});
            return 1;
        };
        mAnimation.AnimCueStop = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) {
            Current()->mStops.push_back(cue.muiNameCRC);
        };
        gpAPIAnimation = &mAnimation;

        mpSavedLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        mLogic.RedirectMessageHandler = [](GameObjHandle from, GetObjParams*, GameObjHandle to, GetObjParams*) {
            Current()->mRedirects.push_back({from, to});
        };
        gpAPILogic = &mLogic;

        mpSavedInput = gpAPIInput;
        mInputFamily.Init();
        mInput = *mInputFamily.GetAPI();
        // Only index 51 under the one mask reads the stick; any other query gives 0, so a lookup
        // of the wrong input would show up as a missing step.
        mInput.GetInput = [](uint32_t index, uint32_t mask) -> float {
            return index == 51 && mask == kInputMask ? Current()->mfStick : 0.0f;
        };
        // The mask is ignored: an index counts as held for as long as it is in mDown.
        mInput.IsInputDown = [](uint32_t index, uint32_t) -> bool { return Current()->mDown.count(index) != 0; };
        gpAPIInput = &mInput;
    }

    Vantor& Hero() { return **mpHero; }
    S& Sensor() { return Hero().GetWebSensor(); }

    // The block is kept in the fixture because the sensor is handed its arguments by reference to
    // this storage. It has to outlive the call.
    void GiveSensor(uint32_t points)
    {
        mBlock = SensorBlock(points);
        Sensor().SetSensor(mhSensor, mBlock.Args());
    }

    // The runtime's switch of the requested state: exit, then enter.
    void SwitchStates()
    {
        // An Enter or Exit may request a further state, so the switch repeats until no request is
        // left. The limit of four stops two states that keep requesting each other from hanging
        // the test.
        for (int guard = 0; guard < 4; ++guard) {
            BaseObjectStateInfo* info = Sensor().GetStateInfo(0);
            if (info->muiNextState == BaseObjectStateInfo::kNoState)
                return;
            const uint32_t from = info->muiCurrentState;
            const uint32_t request = info->muiNextState;
            // Request values from kFirstSpecialState upward are not states with handlers; they are
            // run as a switch to no state.
            const uint32_t to = request >= BaseObject::kFirstSpecialState ? S::kNoState : request;
            // Cleared before the handlers run. Clearing it afterwards would lose a request made
            // inside Exit or Enter.
            info->muiNextState = BaseObjectStateInfo::kNoState;
            // Exit is told the coming state while the current one is still the old. The current
            // state changes between the two calls, so Enter already sees the new one and gets the
            // old as its argument.
            if (const BaseObjectStateEntry* entry = Sensor().GetStateEntry(from); entry && entry->mExit)
                (Sensor().*(entry->mExit))(to);
            info->muiCurrentState = static_cast<uint16_t>(to);
            mTrace.push_back(to);
            if (const BaseObjectStateEntry* entry = Sensor().GetStateEntry(to); entry && entry->mEnter)
                (Sensor().*(entry->mEnter))(from);
        }
    }

    // Switches the sensor on as the hero's module, coming from ground movement. Activate only
    // requests a state, and SwitchStates then carries the request out, so after Start the sensor
    // is in In, or in no state if it refused.
    void Start()
    {
        mpHero->Run(&Hero().GetGroundMove());
        LogicModuleEnabled_MsgData enabled{&Hero().GetGroundMove()};
        Sensor().AddFlags(BaseObject::kFlagActive);
        Sensor().Activate(enabled);
        SwitchStates();
    }

    // One frame: the current state's update, then any switch it asked for. A state entered here
    // gets its own first update in the next call.
    void Update(float dt)
    {
        FakeHero::Update(Sensor(), Sensor().GetCurrentState(0), dt);
        SwitchStates();
    }

    // Reports the end of the cue the sensor holds under this handle. The sensor must accept the
    // message, and the switch it requests runs at once, without a frame in between.
    void EndCue(S::VNAnimHandles_e cue)
    {
        AnimCueEnd_MsgData end;
        end.muiEndedAnim = Sensor().GetCue(cue);
        EXPECT_EQ(Sensor().HandleAnimEnd(&end), 1u);
        SwitchStates();
    }

    // From Start to the first Selection frame.
    void ClimbOn()
    {
        Start();
        EndCue(S::VNANIM_IN);
    }

    size_t ShakeQuestions() const { return mWorld.Of(S::kMsgGetShakeValue).size(); }
    // Counts the shake layer started on the hero. The webs' layers use another cue and are not
    // included.
    size_t ShakeLayers() const
    {
        size_t count = 0;
        for (const FakeHeroWorld::Play& play : mWorld.mPlays)
            count += play.cue == S::kShakeAddBlender;
        return count;
    }

    // One procedural cue as played: the object it ran on, its name, the resource behind it, its
    // rate and the direction its bone turns to.
    struct Proc {
        GameObjHandle object;
        uint32_t cue;
        ResourceHandle resource;
        float speed;
        BXVector3 at;
    };
    struct BoneSet {
        GameObjHandle object;
        uint32_t bone;
        BXVector3 pos;
    };
    struct Placement {
        BXVector3 pos;
        BXVector3 at;
    };

    FakeHeroWorld mWorld;
    std::unique_ptr<FakeHero> mpHero;
    // Starts as a bare header; GiveSensor replaces it.
    ArgRecord mBlock{0, BaseArgs::kHeaderSize};
    GameObjHandle mhSensorCam = kNoGameObjHandle;
    GameObjHandle mhModel = kNoGameObjHandle;
    GameObjHandle mhWebTemplate = kNoGameObjHandle;
    GameObjHandle mhTipTemplate = kNoGameObjHandle;
    GameObjHandle mhSensor = kNoGameObjHandle;
    GameObjHandle mhHolder = kNoGameObjHandle;
    GameObjHandle mhPlayerCam = kNoGameObjHandle;
    GameObjHandle mhActiveCam = kNoGameObjHandle;
    // Shake value for each look-at point, read at the time of the question, so a test may change
    // it midway.
    uint32_t mauiShake[3] = {0, 5, 0};
    float mfStick = 0.0f;
    float mfCameraX = 0.0f;
    std::set<uint32_t> mDown;
    // In order of creation, which matches the web slots only as long as no copy fails.
    std::vector<GameObjHandle> mWebs;
    // Copies (counted from 0) that fail, as for a missing template.
    std::set<uint32_t> mFailCopies;
    uint32_t muiCopyCalls = 0;
    std::vector<GameObjHandle> mTips;
    std::set<GameObjHandle> mKilled;
    std::vector<std::pair<GameObjHandle, GameObjHandle>> mChildren;
    std::vector<std::pair<GameObjHandle, GameObjHandle>> mRedirects;
    std::vector<GameObjHandle> mLeft;
    std::map<std::pair<GameObjHandle, uint32_t>, BXVector3> mBonePos;
    std::vector<BoneSet> mBonesSet;
    std::map<GameObjHandle, Placement> mTipPlacements;
    std::vector<Proc> mProcs;
    std::vector<uint32_t> mStops;
    // States entered, in order, including a switch to no state.
    std::vector<uint32_t> mTrace;
    APIGameObj mGameObj;
    APIGameObj* mpSavedGameObj = nullptr;
    GLAPIGameObj mGameObjFamily;
    APIGameObj* mpRealGameObj = nullptr;
    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
    APILogic mLogic;
    APILogic* mpSavedLogic = nullptr;
    GLAPIInput mInputFamily;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
};

// --- A whole session --------------------------------------------------------------------------

// In, three steps to the right (wrapping round), out: the states, where the
// hero stands and which point he faces.
TEST_F(WebSensorTest, GoldenSession)
{
    GiveSensor(3);
    // Only rays with this environment mask hit. The hit lies straight below the ray's start at y =
    // -3, which gives the final drop its target height.
    mWorld.mRayFn = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
        if (in.environmentMask != 0x21)
            return false;
        out.point = BUVector3(in.start.x, -3.0f, in.start.z);
        return true;
    };
    Start();
    EXPECT_EQ(Sensor().GetCurPoint(), 1u) << "the point nearest the camera's view";
    const auto reg = mWorld.Of(CameraMsg::kRegister);
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<RegisterCamData>(reg[0]).muiPriority, 10u);
    EXPECT_FALSE(LayerShown(CONTEXTUALLAYER_WEBSENSOR));
    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);
    EXPECT_EQ(mWebs.size(), S::kWebCount);
    EXPECT_EQ(mRedirects.size(), S::kWebCount);

    // The glide: 0.2 s still, then 0.5 s onto the sensor, turned to the point.
    struct Sample {
        float dt;
        float z;
    };
    // The still time uses up the first two samples. After that the eased progress is 0.5 + 4(t -
    // 0.5)^3: at 0.3 s t is 0.2, progress 0.392 and z = -2 + 2 * 0.392 = -1.216; at 0.5 s t is
    // 0.6, progress 0.504 and z = -0.992. The curve is quick at both ends and slow in the middle.
    const Sample glide[] = {{0.1f, -2.0f}, {0.1f, -2.0f}, {0.1f, -1.216f}, {0.2f, -0.992f}, {0.2f, 0.0f}};
    for (const Sample& s : glide) {
        Update(s.dt);
        EXPECT_NEAR(PlayerData::GetHeroPos().GetTranslation().z, s.z, 1e-4f);
    }
    EXPECT_NEAR(PlayerData::GetHeroPos().GetRow(2).x, 1.0f, 1e-4f) << "facing the right point";

    EndCue(S::VNANIM_IN);
    ASSERT_EQ(mWorld.Of(S::kMsgSensorInPlace).size(), 1u);
    // The webs are detached from their parent when the climb ends, one call for each.
    EXPECT_EQ(mLeft.size(), S::kWebCount);

    // Three steps to the right: 1 -> 2 -> 0 -> 1.
    std::vector<uint32_t> points;
    // The stick is released before the turn's cue ends. Held, it would ask for another step in the
    // next Selection frame.
    for (int step = 0; step < 3; ++step) {
        mfStick = 0.8f;
        Update(0.05f);
        mfStick = 0.0f;
        points.push_back(Sensor().GetCurPoint());
        EXPECT_FALSE(Sensor().IsTurnToPrev());
        EndCue(S::VNANIM_STEPNEXT);
    }
    EXPECT_EQ(points, (std::vector<uint32_t>{2, 0, 1}));

    mDown = {57};
    Update(0.05f);
    mDown.clear();
    EXPECT_EQ(mTrace,
              (std::vector<uint32_t>{S::STATE_IN, S::STATE_SELECTION, S::STATE_TURN, S::STATE_SELECTION, S::STATE_TURN,
                                     S::STATE_SELECTION, S::STATE_TURN, S::STATE_SELECTION, S::STATE_OUT}));
    // Down to the ground after 0.5 s, in 0.5 s.
    const Sample drop[] = {{0.5f, 0.0f}, {0.25f, -1.5f}, {0.25f, -3.0f}};
    // The samples' z field holds the expected height here. Halfway through the drop the easing
    // gives exactly 0.5, hence -1.5 on the way from 0 to -3.
    for (const Sample& s : drop) {
        Update(s.dt);
        EXPECT_NEAR(PlayerData::GetHeroPos().GetTranslation().y, s.z, 1e-4f);
    }
    EXPECT_GE(mWorld.Of(S::kMsgFollowWebs).size(), 3u);
    EndCue(S::VNANIM_OUT);
    EXPECT_EQ(mpHero->NextMain(), &Hero().GetGroundMove());

    // Cleared so that the counts below cover only what Deactivate sends.
    mWorld.mMessages.clear();
    LogicModuleDisabled_MsgData disabled{&Hero().GetGroundMove()};
    Sensor().Deactivate(disabled);
    ASSERT_EQ(mWorld.Of(S::kMsgSensorEnd).size(), 1u);
    ASSERT_EQ(mWorld.Of(CameraMsg::kUnregister).size(), 1u);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<RegisterCamData>(mWorld.Of(CameraMsg::kUnregister)[0]).mhCamera, mhSensorCam);
    EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_WEBSENSOR));
    // Gravity, which was 0 during the session, pulls down again.
    EXPECT_LT(mWorld.mParams.gravity.y, 0.0f);
    for (GameObjHandle web : mWebs)
        EXPECT_EQ(mKilled.count(web), 1u);
    // Killing the objects is not enough: the slots must be emptied too, or the next session would
    // start with stale handles.
    for (uint32_t i = 0; i < S::kWebCount; ++i)
        EXPECT_EQ(Sensor().GetWeb(i), kNoGameObjHandle);
}

// --- Steps ------------------------------------------------------------------------------------

TEST_F(WebSensorTest, StepChoice)
{
    // The rule behind the rows: the input with the larger magnitude decides, the camera wins when
    // they are equal, and a step needs more than 0.5. The sign gives the direction, and the index
    // wraps, so with two points 1 + 1 becomes 0. In the leaving row the point still moves to 2,
    // but the requested state is Out.
    struct Case {
        const char* name;
        uint32_t points;
        float stick;
        float camera;
        bool exit;
        uint32_t state;
        uint32_t point;
    };
    // Each starts facing point 1.
    const Case cases[] = {
        {"0.5 does not step", 3, 0.5f, 0.0f, false, S::STATE_SELECTION, 1},
        {"0.51 steps", 3, 0.51f, 0.0f, false, S::STATE_TURN, 2},
        {"left steps back", 3, -0.7f, 0.0f, false, S::STATE_TURN, 0},
        {"stick beats a smaller camera", 3, -0.7f, 0.6f, false, S::STATE_TURN, 0},
        {"camera wins a tie", 3, -0.7f, 0.7f, false, S::STATE_TURN, 2},
        {"camera alone", 3, 0.0f, -0.9f, false, S::STATE_TURN, 0},
        {"leaving beats a step", 3, 0.9f, 0.0f, true, S::STATE_OUT, 2},
        {"two points wrap", 2, 0.9f, 0.0f, false, S::STATE_TURN, 0},
    };
    for (const Case& c : cases) {
        mTrace.clear();
        GiveSensor(c.points);
        ClimbOn();
        ASSERT_EQ(Sensor().GetCurPoint(), 1u) << c.name;
        mfStick = c.stick;
        mfCameraX = c.camera;
        if (c.exit)
            mDown = {81};
        Update(0.05f);
        EXPECT_EQ(Sensor().GetCurrentState(0), c.state) << c.name;
        EXPECT_EQ(Sensor().GetCurPoint(), c.point) << c.name;
        mfStick = 0.0f;
        mfCameraX = 0.0f;
        mDown.clear();
        // The cases share one sensor, so each ends its session here. Deactivate is not followed by
        // a state switch, so the state is then reset by hand for the next Start.
        LogicModuleDisabled_MsgData disabled{nullptr};
        Sensor().Deactivate(disabled);
        FakeHero::SetState(Sensor(), S::kNoState);
    }
}

// Stepping by one among one point would wrap to the same point, so the test checks the state as
// well as the index: no Turn may start in either direction.
TEST_F(WebSensorTest, OnePointNeverTurns)
{
    GiveSensor(1);
    ClimbOn();
    for (float v : {1.0f, -1.0f}) {
        mfStick = v;
        Update(0.05f);
        EXPECT_EQ(Sensor().GetCurrentState(0), S::STATE_SELECTION);
        EXPECT_EQ(Sensor().GetCurPoint(), 0u);
    }
}

// --- Shake ------------------------------------------------------------------------------------

// The first check comes in the first Selection frame, then every 2 s, and
// at once on the camera's notice; a point valued 0 shakes nothing.
TEST_F(WebSensorTest, ShakeTiming)
{
    GiveSensor(3);
    Start();
    // Web 3's tip lies ahead of the camera holder: it is the front web.
    SetFront(mhHolder, BXVector3(1.0f, 0.0f, 0.0f));
    mBonePos[{mWebs[3], kTipBone}] = BXVector3(4.0f, 0.0f, 0.0f);
    mBonePos[{mWebs[5], kTipBone}] = BXVector3(-4.0f, 0.0f, 0.0f);
    EndCue(S::VNANIM_IN);
    EXPECT_EQ(Sensor().GetFrontWeb(), 3);
    Update(0.05f);
    EXPECT_EQ(ShakeQuestions(), 1u);
    EXPECT_EQ(ShakeLayers(), 1u);
    ASSERT_EQ(mWorld.mSounds.size(), 1u);
    EXPECT_EQ(mWorld.mSounds[0].event, kShakeSound);
    EXPECT_EQ(mWorld.mSounds[0].object, mWebs[3]);
    // The first check set the period going. These 39 frames of 0.05 s make 1.95 s, just short of 2
    // s, and the next 0.06 s brings it to 2.01 s.
    for (int frame = 0; frame < 39; ++frame)
        Update(0.05f);
    EXPECT_EQ(ShakeQuestions(), 1u) << "1.95 s later";
    Update(0.06f);
    EXPECT_EQ(ShakeQuestions(), 2u) << "past 2 s";
    EXPECT_EQ(mWorld.mSounds.size(), 1u) << "the running sound is not started again";
    EXPECT_EQ(Sensor().HandleMessageWhenActive(S::kMsgCameraTurned, nullptr), 1u);
    EXPECT_EQ(ShakeQuestions(), 3u);
    // The notice also restarts the full period, so the next timed check does not follow right
    // behind it.
    EXPECT_FLOAT_EQ(Sensor().GetShakeTimer(), S::kfShakePeriod);

    // Leaving the selection ends the sound on the front web's tip.
    mDown = {53};
    Update(0.05f);
    ASSERT_EQ(mWorld.mSounds.size(), 2u);
    EXPECT_EQ(mWorld.mSounds[1].event, kShakeStopSound);
    EXPECT_EQ(Sensor().GetShakeSound(), S::kNoSound);

    // A point valued 0: asked, but nothing shakes.
    mauiShake[1] = 0;
    // Taken before the notice, so the comparison sees only layers started by it.
    const size_t layers = ShakeLayers();
    EXPECT_EQ(Sensor().HandleMessageWhenActive(S::kMsgCameraTurned, nullptr), 1u);
    EXPECT_EQ(ShakeLayers(), layers);
}

// --- Refused sensors --------------------------------------------------------------------------

// A sensor without a block or without points has nowhere to turn: the hero
// is released at once, and the switch-off frees the sensor without touching
// another camera's slot.
TEST_F(WebSensorTest, SensorWithoutPointsReleasesTheHero)
{
    // Both kinds of refusal run on the same sensor, which also shows that a refused session leaves
    // it usable for the next.
    for (bool withBlock : {false, true}) {
        if (withBlock)
            GiveSensor(0);
        else
            Sensor().SetSensor(mhSensor, nullptr);
        mTrace.clear();
        // Without this the second pass would also count the end message of the first.
        mWorld.mMessages.clear();
        Start();
        EXPECT_TRUE(mTrace.empty());
        EXPECT_EQ(mpHero->NextMain(), &Hero().GetGroundMove());
        EXPECT_TRUE(mWorld.Of(CameraMsg::kRegister).empty());
        LogicModuleDisabled_MsgData disabled{&Hero().GetGroundMove()};
        Sensor().Deactivate(disabled);
        EXPECT_EQ(mWorld.Of(S::kMsgSensorEnd).size(), 1u);
        // No camera was registered, so none may be taken out either.
        EXPECT_TRUE(mWorld.Of(CameraMsg::kUnregister).empty());
    }
}

// More look-at records than the sensor object keeps values for: only eight
// are used.
TEST_F(WebSensorTest, AtMostEightPoints)
{
    // Eleven records are more than the limit, and the count is already cut when the sensor is set,
    // before any activation.
    GiveSensor(11);
    EXPECT_EQ(Sensor().GetLookAtCount(), S::kMaxLookAtPoints);
}

// --- Out --------------------------------------------------------------------------------------

TEST_F(WebSensorTest, OutWithoutGroundKeepsTheHeroInPlace)
{
    GiveSensor(3);
    ClimbOn();
    // A height other than 0 makes an unwanted drop or a reset to the origin visible.
    PlaceHero(BXVector3(0.0f, 1.0f, 0.0f));
    mDown = {57};
    Update(0.05f);
    mDown.clear();
    ASSERT_EQ(Sensor().GetCurrentState(0), S::STATE_OUT);
    // 30 frames of 0.05 s are 1.5 s, longer than the 0.5 s wait and the 0.5 s drop together, so a
    // drop would have finished by now. No ray function is set, so no ground is given.
    for (int frame = 0; frame < 30; ++frame)
        Update(0.05f);
    EXPECT_NEAR(PlayerData::GetHeroPos().GetTranslation().y, 1.0f, 1e-5f);
}

// --- Webs -------------------------------------------------------------------------------------

// The first strictly slowest web leads; the fan angle counts empty slots.
TEST_F(WebSensorTest, WebsFanOutAndFollowTheSlowest)
{
    GiveSensor(3);
    ClimbOn();
    EXPECT_EQ(Sensor().GetOutWeb(), 0u);
    // A second generator starting from the same state, taken just before the webs are thrown,
    // repeats the draws the sensor is about to make. This holds only while the sensor draws one
    // number per web, in slot order, with no other draw before them.
    RandGen probe(MathUtil::smRandGen.GetState());
    mDown = {57};
    Update(0.05f);
    mDown.clear();
    std::vector<float> rates;
    for (const Proc& proc : mProcs)
        if (proc.cue == S::kWebBlender)
            rates.push_back(proc.speed);
    ASSERT_EQ(rates.size(), S::kWebCount);
    uint32_t slowest = 0;
    for (uint32_t i = 0; i < S::kWebCount; ++i) {
        // Rates run from 0.8 for a draw of 0 to 1.2 for a draw of 32767.
        const float expected = 0.8f + static_cast<float>(probe.Rand()) * 0.4f / 32767.0f;
        EXPECT_FLOAT_EQ(rates[i], expected) << i;
        // The strict comparison keeps the lower slot when two rates are equal, as the sensor must.
        if (rates[i] < rates[slowest])
            slowest = i;
    }
    EXPECT_EQ(Sensor().GetOutWeb(), slowest);

    // Web 1 reaches its attach event; the others' ends follow the slowest.
    mBonePos[{mWebs[slowest], kEndBone}] = BXVector3(1.0f, 2.0f, 3.0f);
    AnimEvent_MsgData attach{};
    attach.muiId = S::kEventWebAttached;
    // The webs' messages reach the hero wrapped like this, and the sender's handle tells the
    // sensor which web attached.
    GOGameObj::RedirectedMessage redirected{mWebs[1], 6, &attach};
    EXPECT_EQ(Sensor().HandleMessageWhenActive(GOGameObj::kMsgRedirected, &redirected), 1u);
    EXPECT_TRUE(Sensor().IsWebAttached(1));
    EXPECT_EQ(Sensor().HandleMessageWhenActive(S::kMsgFollowWebs, nullptr), 1u);
    std::set<GameObjHandle> moved;
    for (const BoneSet& set : mBonesSet) {
        EXPECT_EQ(set.bone, kEndBone);
        EXPECT_FLOAT_EQ(set.pos.z, 3.0f);
        moved.insert(set.object);
    }
    // Only the attached web is left out. The slowest web is itself among those moved, to its own
    // end position.
    EXPECT_EQ(moved.size(), S::kWebCount - 1);
    EXPECT_EQ(moved.count(mWebs[1]), 0u);
}

// Web 5 turns by five eighths of a turn even when slots before it are
// empty.
TEST_F(WebSensorTest, FanAngleCountsEmptySlots)
{
    GiveSensor(3);
    // Call 0 fills slot 0 and calls 5 to 7 fill slots 5 to 7. From here webs are looked up by
    // GetWeb(slot), since mWebs[1] is now slot 5.
    mFailCopies = {1, 2, 3, 4};
    ClimbOn();
    ASSERT_EQ(mWebs.size(), 4u);
    EXPECT_EQ(Sensor().GetWeb(2), kNoGameObjHandle);
    // Drops the cues played while climbing on, so the map below holds only this throw.
    mProcs.clear();
    Sensor().PlayWebOut();
    std::map<GameObjHandle, BXVector3> fan;
    for (const Proc& proc : mProcs)
        if (proc.cue == S::kWebBlender)
            fan[proc.object] = proc.at;
    ASSERT_EQ(fan.size(), 4u);
    const float r = 1.0f / std::sqrt(2.0f);
    // Each slot adds an eighth of a turn, and z is the cosine: slot 5 is at 225 degrees with z =
    // -0.707, slot 6 at 270 with 0, slot 7 at 315 with 0.707. Counting only filled slots would put
    // web 5 at 45 degrees, with z = +0.707.
    EXPECT_NEAR(fan[Sensor().GetWeb(0)].z, 1.0f, 1e-5f);
    EXPECT_NEAR(fan[Sensor().GetWeb(5)].z, -r, 1e-5f);
    // The absolute value leaves open which way round the fan turns.
    EXPECT_NEAR(std::fabs(fan[Sensor().GetWeb(5)].x), r, 1e-5f);
    EXPECT_NEAR(fan[Sensor().GetWeb(6)].z, 0.0f, 1e-5f);
    EXPECT_NEAR(fan[Sensor().GetWeb(7)].z, r, 1e-5f);
}

// A second tip pass fills only the webs that have none.
TEST_F(WebSensorTest, SecondTipPassFillsOnlyMissingTips)
{
    GiveSensor(3);
    Start();
    int calls = 0;
    mWorld.mRayFn = [&calls](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
        // Other rays are turned away before the counter, so they do not disturb the alternation.
        if (in.objectMask != 2)
            return false;
        out.point = BUVector3(0.0f, 0.0f, 5.0f);
        out.normal = BUVector3(0.0f, 0.0f, -1.0f);
        // Every second tip ray hits: of the eight webs' rays, numbers 0, 2, 4 and 6 succeed, which
        // gives four tips.
        return calls++ % 2 == 0;
    };
    EXPECT_EQ(Sensor().HandleMessageWhenActive(S::kMsgCreateTips, nullptr), 1u);
    EXPECT_EQ(mTips.size(), 4u);
    ASSERT_FALSE(mWorld.mRays.empty());
    EXPECT_FLOAT_EQ(mWorld.mRays[0].rayVector.z, 5.0f) << "five rest lengths";
    EXPECT_EQ(mWorld.mRays[0].ignoredObject, FakeHero::kSelf);
    mWorld.mRayFn = [](const PSRayIntersectionIn&, PSRayIntersectionOut& out) {
        out.point = BUVector3(0.0f, 0.0f, 5.0f);
        out.normal = BUVector3(0.0f, 0.0f, -1.0f);
        return true;
    };
    Sensor().CreateWebTips();
    // Eight in all means the second pass copied just four more. Had it redone the webs that
    // already had tips, there would be twelve.
    EXPECT_EQ(mTips.size(), S::kWebCount);
    for (uint32_t i = 0; i < S::kWebCount; ++i)
        EXPECT_NE(Sensor().GetWebTip(i), kNoGameObjHandle);
    EXPECT_EQ(mTipPlacements.size(), S::kWebCount);
    // A tip faces along the normal of the surface it was placed on.
    EXPECT_FLOAT_EQ(mTipPlacements.begin()->second.at.z, -1.0f);
}

// With every tip behind the hero no web is in front, and a shake moves
// only the hero's layer.
TEST_F(WebSensorTest, WebsBehindTheHolderShakeNothing)
{
    GiveSensor(3);
    Start();
    SetFront(mhHolder, BXVector3(0.0f, 0.0f, 1.0f));
    // The holder looks along +z from the origin, so tips at z = -5 are all behind it and none
    // qualifies as the front web.
    for (GameObjHandle web : mWebs)
        mBonePos[{web, kTipBone}] = BXVector3(0.0f, 0.0f, -5.0f);
    EndCue(S::VNANIM_IN);
    EXPECT_EQ(Sensor().GetFrontWeb(), S::kNoWeb);
    Update(0.05f);
    EXPECT_EQ(ShakeLayers(), 1u);
    for (const FakeHeroWorld::Play& play : mWorld.mPlays)
        EXPECT_NE(play.cue, S::kWebAddBlender);
    // The shake sound plays on the front web, so without one there is no sound, although the
    // hero's own layer still starts.
    EXPECT_TRUE(mWorld.mSounds.empty());
}

} // namespace VantorWebSensorTest_cpp
