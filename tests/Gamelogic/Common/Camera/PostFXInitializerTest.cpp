// The users of the post-effect manager against a real camera lens: the
// level's initialiser (fog, bloom, halo, wind, far clip, light-shaft
// colour), the effect
// actions, and the fog object that holds a request while it is active.
#include "Gamelogic/Common/Camera/PostFXInitializer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Physic/PSWindParams.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/FXFogUtil.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/Camera/PostFXUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace PostFXInitializerTest_cpp {

namespace {

// Builds the raw argument bytes a level would supply, hands them to an initialiser object and
// reads the outcome back from the engine side. Fog and lens halo pass through PostFXManager to a
// real camera object and are read with the camera calls, while wind, object halo and light-shaft
// colour end in replaced call tables that store what they receive in the fixture. Most requests
// use a time of 0, so their result can be checked without running a frame. The manager's tables
// are static and shared by all tests, hence the resets on both sides of each one.
constexpr uint32_t kRecordSize = 360;
constexpr uint32_t kWindAt = 360;
constexpr uint32_t kWindSize = sizeof(PostFXWindArgs);

// An initialiser record with one wind record after it; every field 0 but
// the ones set.
class InitArgs {
public:
    InitArgs()
    {
        std::memset(mBytes, 0, sizeof(mBytes));
        // The first header word is the size of the whole block, wind record included, not just the
        // 360 bytes before it.
        Put<uint32_t>(0, sizeof(mBytes));
        Put<uint32_t>(4, 0x1217);
        Put<uint32_t>(8, 1);
        Put<uint32_t>(PostFXInitializerArgs::kSetupEnabled, 1);
        Put<uint32_t>(PostFXInitializerArgs::kFogEnabled, 1);
        Put<float>(PostFXInitializerArgs::kFogStart, 3.0f);
        Put<float>(PostFXInitializerArgs::kFogEnd, 30.0f);
        Put<float>(PostFXInitializerArgs::kFogAlpha, 0.7f);
        // Any value other than 0 and 1 would do here: the fog test expects mode 1 from this 5,
        // which shows that the flag is not copied through as it stands.
        Put<uint32_t>(PostFXInitializerArgs::kFogFlag, 5);
        // The wind array: one record right after the initialiser's fields.
        Put<uint16_t>(PostFXInitializerArgs::kWinds, uint16_t(kWindAt - PostFXInitializerArgs::kWinds));
        Put<uint16_t>(PostFXInitializerArgs::kWinds + 2, 1);
        // The wind record has a header of its own, with its size first and 1 in the third word;
        // the second word stays 0.
        Put<uint32_t>(kWindAt, kWindSize);
        Put<uint32_t>(kWindAt + 8, 1);
    }

    template <class T>
    InitArgs& Put(uint32_t offset, T value)
    {
        // Copies raw bytes, so T has to have the width of the field. Callers name it explicitly,
        // since a literal of another type would write a different number or pattern of bytes. The
        // offset plus the size of T must stay inside mBytes.
        std::memcpy(mBytes + offset, &value, sizeof(T));
        return *this;
    }

    // Wind fields after the record header: min, max, frequency, two angles
    // in degrees, direction frequency, direction.
    InitArgs& Wind(float min, float max, float heading, float x, float y, float z)
    {
        // Nine floats in record order. The frequency 0.25, the second angle 0 and the direction
        // frequency 0.5 are fixed; the last of these is checked again in the wind test.
        const float fields[] = {min, max, 0.25f, heading, 0.0f, 0.5f, x, y, z};
        std::memcpy(mBytes + kWindAt + BaseArgs::kHeaderSize, fields, sizeof(fields));
        return *this;
    }

    const BaseArgs* Get() const { return reinterpret_cast<const BaseArgs*>(mBytes); }

private:
    // The fixed fields must end before the wind record starts, or Wind would overwrite them.
    static_assert(kRecordSize <= kWindAt);
    // Aligned to four bytes because Get reinterprets the array as a BaseArgs.
    alignas(4) uint8_t mBytes[kWindAt + kWindSize];
};

// Owns the lens, the manager and three replaced call tables. The camera table is left alone, so
// that fog and halo are read from the camera object itself.
class PostFXInitializerTest : public UtilityObjFixture {
protected:
    // Gives the captureless functions in SetUp a way to the running fixture. It returns a
    // reference so that SetUp and TearDown can assign the pointer.
    static PostFXInitializerTest*& Self()
    {
        static PostFXInitializerTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Self() = this;
        PostFXManager::ResetStatics();
        // The classes have to be known by name before Object creates instances of them further
        // down.
        TestLogicClasses::Add("PostFXManager", &GLInstanciatePostFXManager);
        TestLogicClasses::Add("PostFXInitializer", &GLInstanciatePostFXInitializer);
        TestLogicClasses::Add("FXFogUtil", &GLInstanciateFXFogUtil);
        mLens = new GOCamera(0);
        mLens->GetHandle();
        mLens->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(mLens);
        // Saved before the default lens is overwritten, because smPlayerInfo is static and would
        // otherwise carry this test's handle into the next one.
        mSavedPlayer = PlayerData::smPlayerInfo;
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mLens->GetHandle();
        mManager = Object("PostFXManager");
        Instance(mManager)->Constructor();
        Instance(mManager)->Init();

        mSavedPhysic = gpAPIPhysic;
        mPhysic.FillNotInit();
        // Hands out default wind values; each set is appended to mWinds, so its size tells how
        // often the wind was applied.
        mPhysic.GetGlobalWindParams = [](PSWindParams& out) { out = PSWindParams{}; };
        mPhysic.SetGlobalWindParams = [](const PSWindParams& in) { Self()->mWinds.push_back(in); };
        gpAPIPhysic = &mPhysic;
        mSaved3dObj = gpAPI3dObj;
        m3dObj.FillNotInit();
        // Get and Set share mHalo, so code that reads the halo, changes one field and writes it
        // back keeps the other fields. The stop half of the halo test depends on this.
        m3dObj.HaloParamsGet = [](GameObjHandle, GetObjParams*, HaloParams& out) { out = Self()->mHalo; };
        m3dObj.HaloParamsSet = [](GameObjHandle h, GetObjParams*, const HaloParams& in) {
            Self()->mHalo = in;
            Self()->mhHaloObject = h;
        };
        gpAPI3dObj = &m3dObj;
        mSavedGraphics = gpAPIGraphics;
        mGraphics.FillNotInit();
        mGraphics.SetLightShaftColor = [](const BUVector4& colour) { Self()->mShafts.push_back(colour); };
        gpAPIGraphics = &mGraphics;
    }

    void TearDown() override
    {
        // The tables are members of the fixture, so the globals are pointed back before it goes
        // away.
        gpAPIPhysic = mSavedPhysic;
        gpAPI3dObj = mSaved3dObj;
        gpAPIGraphics = mSavedGraphics;
        PlayerData::smPlayerInfo = mSavedPlayer;
        // Static handles set during a test would name objects that the next test does not have.
        CameraManager::smhMyHandle = kNoGameObjHandle;
        PostFXInitializer::smhCurrentInitializer = kNoGameObjHandle;
        PostFXManager::ResetStatics();
        Self() = nullptr;
        UtilityObjFixture::TearDown();
    }

    GOGameObj* Initializer(const InitArgs& args)
    {
        GOGameObj* object = Object("PostFXInitializer");
        // The arguments are attached before Constructor and Init run, so that both already find
        // them in place.
        gpParamBlockMgrPtr->Create(args.Get(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    GameObjHandle Lens() const { return mLens->GetHandle(); }
    // Returns whether the lens shows fog at all; the values in fog mean something only when this
    // is true.
    bool ShownFog(PostFx_Fog& fog) const { return gpAPICamera->PostFxGetFog(Lens(), nullptr, fog); }

    GOGameObj* mLens = nullptr;
    GOGameObj* mManager = nullptr;
    PlayerData::PlayerInfo mSavedPlayer;
    APIPhysic mPhysic{};
    APIPhysic* mSavedPhysic = nullptr;
    API3dObj m3dObj{};
    API3dObj* mSaved3dObj = nullptr;
    APIGraphics mGraphics{};
    APIGraphics* mSavedGraphics = nullptr;
    std::vector<PSWindParams> mWinds;
    std::vector<BUVector4> mShafts;
    HaloParams mHalo;
    GameObjHandle mhHaloObject = kNoGameObjHandle;
};

TEST_F(PostFXInitializerTest, AppliesTheLevelFogToTheLens)
{
    GOGameObj* init = Initializer(InitArgs());
    PostFXInitializer::LenseTime_MsgData request{Lens(), 0.0f};
    // With time 0 the fog is on the lens when Send returns, so no frame is run before the checks.
    Send(init, PostFXInitializer::kMsgInitAllPostFx, &request);
    PostFx_Fog fog;
    ASSERT_TRUE(ShownFog(fog));
    EXPECT_FLOAT_EQ(fog.values[0], 3.0f);
    EXPECT_FLOAT_EQ(fog.values[1], 30.0f);
    EXPECT_FLOAT_EQ(fog.values[5], 0.7f);
    // The record's flag is 5 but the lens shows 1.
    EXPECT_EQ(fog.mode, 1);
    EXPECT_FLOAT_EQ(fog.gamma, PostFXManager::kFogFactor);
    EXPECT_EQ(As<PostFXInitializer>(init)->GetCurrentLense(), Lens());
    EXPECT_EQ(PostFXInitializer::smhCurrentInitializer, init->GetHandle());
}

TEST_F(PostFXInitializerTest, FogWithoutAlphaIsCleared)
{
    GOGameObj* init = Initializer(InitArgs().Put<float>(PostFXInitializerArgs::kFogAlpha, 0.0f));
    // Puts a fog on the lens first. Without it the last check would also hold if the initialiser
    // did nothing.
    PostFXManager::SetupFog(Lens(), PostFx_Fog{}, 0, 0.0f);
    PostFx_Fog fog;
    ASSERT_TRUE(ShownFog(fog));
    PostFXInitializer::LenseTime_MsgData request{Lens(), 0.0f};
    Send(init, PostFXInitializer::kMsgInitAllPostFx, &request);
    EXPECT_FALSE(ShownFog(fog));
}

TEST_F(PostFXInitializerTest, DisabledSetupAppliesNothingNotEvenTheWind)
{
    GOGameObj* init = Initializer(InitArgs()
                                      .Put<uint32_t>(PostFXInitializerArgs::kSetupEnabled, 0)
                                      .Put<float>(PostFXInitializerArgs::kFarClip, 80.0f)
                                      .Put<uint32_t>(PostFXInitializerArgs::kLightShaftEnabled, 1)
                                      .Wind(1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    PostFXInitializer::LenseTime_MsgData request{Lens(), 0.0f};
    Send(init, PostFXInitializer::kMsgInitAllPostFx, &request);
    PostFx_Fog fog;
    EXPECT_FALSE(ShownFog(fog));
    EXPECT_TRUE(mWinds.empty());
    EXPECT_TRUE(mShafts.empty());
    // The lens was not even given a slot in the manager, so no effect request reached it.
    EXPECT_EQ(PostFXManager::GetLenseIndex(Lens()), -1);
}

// The colour goes to the renderer as the record gives it, after everything
// and after one kind alike, and only when the record switches it on.
TEST_F(PostFXInitializerTest, TheLightShaftColourIsSetWhenTheRecordSwitchesItOn)
{
    // Four different values, so that a swapped or repeated component would be noticed.
    constexpr float kColour[4] = {0.9f, 0.8f, 0.5f, 0.25f};
    struct Case {
        uint32_t enabled;
        uint32_t message;
    };
    const Case cases[] = {
        {1, PostFXInitializer::kMsgInitAllPostFx},
        {1, PostFXInitializer::kMsgInitPostFx},
        {0, PostFXInitializer::kMsgInitAllPostFx},
        {0, PostFXInitializer::kMsgInitPostFx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", message " << c.message);
        InitArgs args;
        args.Put<uint32_t>(PostFXInitializerArgs::kLightShaftEnabled, c.enabled);
        for (uint32_t i = 0; i < 4; ++i)
            args.Put<float>(PostFXInitializerArgs::kLightShaftColour + i * sizeof(float), kColour[i]);
        GOGameObj* init = Initializer(args);
        PostFXInitializer::LenseTime_MsgData all{Lens(), 0.0f};
        // The one-kind message below carries a kind and a time but no lens, so this request comes
        // first to give the initialiser its current lens. Its own colour is then dropped from
        // mShafts, and only the message under test is counted.
        Send(init, PostFXInitializer::kMsgInitAllPostFx, &all);
        mShafts.clear();
        if (c.message == PostFXInitializer::kMsgInitPostFx) {
            PostFXInitializer::KindTime_MsgData one{uint8_t(PostFXManager::kKindBloom), 0.0f};
            Send(init, c.message, &one);
        } else {
            Send(init, c.message, &all);
        }
        // With the switch off there is no entry to look at, so the case ends before the component
        // checks.
        if (c.enabled == 0) {
            EXPECT_TRUE(mShafts.empty());
            continue;
        }
        ASSERT_EQ(mShafts.size(), 1u);
        EXPECT_FLOAT_EQ(mShafts[0].x, kColour[0]);
        EXPECT_FLOAT_EQ(mShafts[0].y, kColour[1]);
        EXPECT_FLOAT_EQ(mShafts[0].z, kColour[2]);
        EXPECT_FLOAT_EQ(mShafts[0].w, kColour[3]);
    }
}

TEST_F(PostFXInitializerTest, WindBoundsAreOrderedAndAnglesInRadians)
{
    // The expected maximum is the one passed in, so an inverted pair is not swapped: with 3 and 2
    // the minimum comes down to 2 and the maximum stays 2. A direction keeps its length, (0, 0, 2)
    // here, and a zero direction turns into (1, 0, 0).
    struct Case {
        float min, max, x, y, z;
        float wantMin;
        BUVector3 wantDirection;
    };
    const Case cases[] = {
        {3.0f, 2.0f, 0.0f, 0.0f, 2.0f, 2.0f, BUVector3(0.0f, 0.0f, 2.0f)},
        {1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, BUVector3(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        // Each round creates another initialiser, so the list is emptied for the count of one to
        // hold.
        mWinds.clear();
        GOGameObj* init = Initializer(InitArgs().Wind(c.min, c.max, 90.0f, c.x, c.y, c.z));
        PostFXInitializer::LenseTime_MsgData request{Lens(), 0.0f};
        Send(init, PostFXInitializer::kMsgInitAllPostFx, &request);
        ASSERT_EQ(mWinds.size(), 1u);
        EXPECT_FLOAT_EQ(mWinds[0].mfMinStrength, c.wantMin);
        EXPECT_FLOAT_EQ(mWinds[0].mfMaxStrength, c.max);
        EXPECT_FLOAT_EQ(mWinds[0].mDirection.x, c.wantDirection.x);
        EXPECT_FLOAT_EQ(mWinds[0].mDirection.z, c.wantDirection.z);
        // The record holds 90 degrees, which is pi / 2 in radians.
        EXPECT_NEAR(mWinds[0].mfHeadingVariation, 1.5707964f, 1e-6f);
        EXPECT_FLOAT_EQ(mWinds[0].mfDirectionFrequency, 0.5f);
    }
}

TEST_F(PostFXInitializerTest, FarClipGoesToTheCameraManager)
{
    GOGameObj* camManager = Built("CamManager");
    CameraManager::smhMyHandle = camManager->GetHandle();
    // Static because the handler cannot capture a local. It copies the payload, so the values can
    // be checked after the message has ended.
    static CamPropertySetData sent{};
    Logic(camManager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kPropertySet)
            sent = *static_cast<const CamPropertySetData*>(data);
        return 1;
    };
    GOGameObj* far = new GOCamera(PostFXInitializer::kFarClipCamera);
    far->GetHandle();
    mGameObjMgr->Register(far);
    // Files the camera under its type and name, so that it can be found by name; the request
    // carries only the handle of the ordinary lens.
    mGameObjMgr->SetObjectHandle(GAMEOBJ_CAMERA, PostFXInitializer::kFarClipCamera, far->GetHandle());
    GOGameObj* init = Initializer(InitArgs().Put<float>(PostFXInitializerArgs::kFarClip, 80.0f));
    PostFXInitializer::LenseTime_MsgData request{Lens(), 0.0f};
    Send(init, PostFXInitializer::kMsgInitAllPostFx, &request);
    EXPECT_FLOAT_EQ(sent.mfValue, 80.0f);
    EXPECT_FLOAT_EQ(sent.mfBlendIn, 0.0f);
    EXPECT_FLOAT_EQ(sent.mfBlendOut, 0.0f);
    EXPECT_FLOAT_EQ(sent.mfRate, 0.0f);
    // The longest duration a float can hold, so the value does not run out by time. Both blends
    // are 0, which puts it in place at once.
    EXPECT_EQ(sent.mfDuration, FLT_MAX);
    EXPECT_EQ(sent.muiProperty, PostFXInitializer::kFarClipProperty);
    EXPECT_EQ(sent.muiPriority, PostFXInitializer::kFarClipPriority);
    // The property is meant for the far-clip camera, not for the lens named in the request.
    EXPECT_EQ(sent.mhLens, far->GetHandle());
}

TEST_F(PostFXInitializerTest, NegativeClearTimeTakesTheDefault)
{
    // The default of 1 second differs from the 0 used to apply the fog, so the duration checked at
    // the end can only come from this field.
    GOGameObj* init = Initializer(InitArgs().Put<float>(PostFXInitializerArgs::kDefaultTime, 1.0f));
    PostFXInitializer::LenseTime_MsgData apply{Lens(), 0.0f};
    Send(init, PostFXInitializer::kMsgInitAllPostFx, &apply);
    PostFXInitializer::LenseTime_MsgData clear{Lens(), -1.0f};
    Send(init, PostFXInitializer::kMsgClearAllPostFx, &clear);
    PostFx_Fog fog;
    EXPECT_TRUE(ShownFog(fog)) << "the fog blends out over the default time";
    // Slot 0 belongs to this lens, as it is the first one registered since the statics were reset.
    EXPECT_FLOAT_EQ(PostFXManager::smLenses[0].mFog.mfBlendDuration, 1.0f);
}

// --- Effect actions ----------------------------------------------------------------------

TEST_F(PostFXInitializerTest, FogActionsGoToTheSecondaryLensWhenSet)
{
    GOGameObj* second = new GOCamera(0);
    second->GetHandle();
    mGameObjMgr->Register(second);
    // The default entry still names mLens, so both lenses are available and the checks show which
    // one is chosen.
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = second->GetHandle();
    struct {
        BaseArgs header;
        float fields[10];
    } start{{sizeof(start), 1, 1}, {0.0f, 2.0f, 20.0f, 0.1f, 0.2f, 0.3f, 0.9f, 0.0f, 0.0f, 0.0f}};
    const uint32_t priority = 4;
    // kPriority is a byte offset from the start of the record. Dividing by 4 gives a word index,
    // and the three header words come off because fields starts after them: offset 12 would be
    // fields[0]. The priority is an integer, so its bits are copied instead of being converted to
    // float.
    std::memcpy(&start.fields[ParamDescBlocks::FXStartFogActionArgs::kPriority / 4 - 3], &priority, 4);
    PostFXUtil::StartFog(start.header);
    PostFx_Fog fog;
    EXPECT_FALSE(ShownFog(fog));
    ASSERT_TRUE(gpAPICamera->PostFxGetFog(second->GetHandle(), nullptr, fog));
    EXPECT_FLOAT_EQ(fog.values[1], 20.0f);
    // Carries the same priority as the start record; that is how the stop finds the entry to
    // remove.
    struct {
        BaseArgs header;
        float time;
        uint32_t priority;
    } stop{{sizeof(stop), 2, 1}, 0.0f, priority};
    PostFXUtil::StopFog(stop.header);
    EXPECT_FALSE(gpAPICamera->PostFxGetFog(second->GetHandle(), nullptr, fog));
}

TEST_F(PostFXInitializerTest, HaloActionsSwitchTheObjectsHalo)
{
    GOGameObj* target = Built("Target");
    struct {
        BaseArgs header;
        uint32_t object;
        // kGivenObject selects the object passed as the second argument of the call, which is why
        // the target's handle does not appear in the record.
        uint32_t flag;
        float red, green, blue, unused, value;
    } start{{sizeof(start), 1, 1}, PostFXUtil::kGivenObject, 1, 0.2f, 0.4f, 0.6f, 0.0f, 3.0f};
    PostFXUtil::StartHalo(start.header, target->GetHandle());
    EXPECT_EQ(mhHaloObject, target->GetHandle());
    EXPECT_EQ(mHalo.on, 1);
    EXPECT_EQ(mHalo.third, 1);
    EXPECT_FLOAT_EQ(mHalo.blue, 0.6f);
    EXPECT_FLOAT_EQ(mHalo.value, 3.0f);
    // The same action also puts a halo effect on the default lens, since no secondary lens is set
    // here.
    PostFx_Halo shown;
    ASSERT_TRUE(gpAPICamera->PostFxGetHalo(Lens(), nullptr, shown));
    EXPECT_FLOAT_EQ(shown.values[0], 1.0f);
    struct {
        BaseArgs header;
        uint32_t object;
    } stop{{sizeof(stop), 2, 1}, PostFXUtil::kGivenObject};
    PostFXUtil::StopHalo(stop.header, target->GetHandle());
    EXPECT_EQ(mHalo.on, 0);
    // Stopping switches the halo off and leaves its other settings, so the 3 from the start is
    // still there.
    EXPECT_FLOAT_EQ(mHalo.value, 3.0f);
}

// --- Fog object ----------------------------------------------------------------------

class FXFogUtilTest : public PostFXInitializerTest {
protected:
    // Builds the object by hand because the name has to be passed to its constructor. The argument
    // block is created after the logic instance is added and before Constructor and Init, the same
    // order as in Initializer.
    GOGameObj* Fog(uint32_t name)
    {
        mArgs = {};
        mArgs.muiSize = sizeof(FXFogUtilArgs);
        mArgs.muiTypeId = 1;
        mArgs.muiThirdWord = 1;
        mArgs.mfEnd = 40.0f;
        // The fourth colour value is the alpha; it is set because the fog would otherwise have
        // none.
        mArgs.mafColour[3] = 1.0f;
        mArgs.muiPriority = 6;
        auto* object = new GOGameObj(name, GAMEOBJ_BASE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("FXFogUtil")->GetHandle());
        object->AddLogicInstance(instance);
        gpParamBlockMgrPtr->Create(&mArgs, instance->mpParamBlock);
        instance->Constructor();
        instance->Init();
        return object;
    }

    FXFogUtilArgs mArgs{};
};

TEST_F(FXFogUtilTest, HoldsItsFogWhileInItsState)
{
    GOGameObj* fog = Fog(0x1234);
    EXPECT_EQ(GLAPIGameObj::GetGroupId(fog->GetHandle(), nullptr), FXFogUtil::kGroupId);
    Send(fog, FXFogUtil::kMsgActivate, nullptr);
    // A frame of zero length after each message lets the object act on it without moving any blend
    // forward.
    Frame(fog, 0.0f);
    PostFx_Fog shown;
    ASSERT_TRUE(ShownFog(shown));
    EXPECT_FLOAT_EQ(shown.values[1], 40.0f);
    Send(fog, FXFogUtil::kMsgStop, nullptr);
    Frame(fog, 0.0f);
    EXPECT_FALSE(ShownFog(shown));
}

// Both objects get the same arguments and the same message, so the name alone makes the
// difference: the named one goes inactive but stays alive, the unnamed one is marked as killed.
TEST_F(FXFogUtilTest, UnnamedKillsItselfOnDeActivateNamedOnlyDeactivates)
{
    GOGameObj* named = Fog(0x1234);
    GOGameObj* unnamed = Fog(FXFogUtil::kUnnamed);
    Send(named, FXFogUtil::kMsgDeActivate, nullptr);
    Send(unnamed, FXFogUtil::kMsgDeActivate, nullptr);
    EXPECT_FALSE(named->flags & GOGameObj::kFlagKilled);
    EXPECT_FALSE(GLAPIGameObj::IsActive(named->GetHandle(), nullptr));
    EXPECT_TRUE(unnamed->flags & GOGameObj::kFlagKilled);
}

} // namespace

} // namespace PostFXInitializerTest_cpp
