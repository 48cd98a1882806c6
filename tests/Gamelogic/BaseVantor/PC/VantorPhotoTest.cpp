#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/Manager/DynamicTextureManager.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoManager.h"
#include "Gamelogic/BaseVantor/HUD/PhotoScreenMsg.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/Manager/PhotoHUDManager.h"
#include "Gamelogic/BaseVantor/PC/VantorPerch.h"
#include "Gamelogic/BaseVantor/PC/VantorPhoto.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "support/DynamicTextureHooks.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/Math/RGBA.h"
#include "VantorFixture.h"

namespace VantorPhotoTest_cpp {

namespace {

constexpr uint32_t kFeedbackName = 0x7E000001;
constexpr uint32_t kReviewName = 0x7E000002;
constexpr uint32_t kTexture = 5;
constexpr uint32_t kStartCounter = 12;
constexpr uint32_t kLevel = 7;
constexpr float kDt = 1.0f / 30.0f;

using Photo = VantorPhoto;

// Besides being the fixture, the class is the screenshot service, since it overrides
// GrabScreenshot and installs itself in SetUp. The recorders keep their messages in fixture
// members, so a test compares both the content and the order of the traffic.
class VantorPhotoTest : public VantorFixture, public DynamicTextureHooks {
protected:
    // What the recording objects got.
    struct Got {
        uint32_t muiId;
        // A copy taken during delivery, because senders may pass the address of a local that is
        // gone when the test looks. Empty when the payload was null or its recorder keeps 0 bytes.
        std::vector<uint8_t> mBytes;
    };

    // The order matters: base fixture, then sPhoto, then API tables and recorders, and the hero
    // last, so that whatever the hero looks up while it is created or activated meets the
    // replacements.
    void SetUp() override
    {
        VantorFixture::SetUp();
        // The API tables hold plain function pointers, so the lambdas put there cannot capture
        // this. They reach the fixture through this static, which must be set before one of them
        // runs.
        sPhoto = this;
        SaveGameManager::smbAutoSave = true;
        GameManager::smuiCurrentLevel = kLevel;
        DynamicTextureHooks::Install(this);
        // The photo HUD's block names the two screens.
        struct {
            // The header's first number is the block size in bytes: three header words and two
            // names make 12 + 8 = 20. Adding a name means raising it.
            BaseArgs header;
            uint32_t mauiNames[2];
        } params{{20, 0x1, 1}, {kReviewName, kFeedbackName}};
        mParams.SetParamBlock(&params.header);
        mBands.SetParamBlock(reinterpret_cast<const BaseArgs*>(BandBlock().data()));
        mpSavedResource = gpAPIResource;
        // The table is copied whole and two entries are replaced in the copy. Other calls still go
        // to the original functions, and TearDown has just one pointer to restore.
        mResource = *gpAPIResource;
        // The name itself serves as the handle, which lets GetParamBlock below tell the two blocks
        // apart without a lookup table. Other names or resource types get kNoResourceHandle.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            const bool known = crc == PhotoHUDManager::kParamsName || crc == Photo::kColourBandBlockName;
            return type == CM_RESOURCE_PARAM_BLOCK && known ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            if (resource == Photo::kColourBandBlockName)
                return &sPhoto->mBands;
            return resource == PhotoHUDManager::kParamsName ? &sPhoto->mParams : nullptr;
        };
        gpAPIResource = &mResource;
        mpSaved3DS = gpAPI3DS;
        // The table may be absent at this point, so an empty one is used then. In that case
        // AllowSleepAndPower is the single entry that can be called.
        m3DS = gpAPI3DS != nullptr ? *gpAPI3DS : API3DS{};
        m3DS.AllowSleepAndPower = [](bool allow) { sPhoto->mSleepAllowed.push_back(allow); };
        gpAPI3DS = &m3DS;

        mFeedback = Recorder(kFeedbackName);
        // The review screen's recorder keeps 4 bytes for the shot count and none for other
        // messages, whose ids are enough for the tests. The save question is answered by writing
        // one byte through the payload pointer.
        Logic(Recorder(kReviewName))->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            sPhoto->Record(kReviewName, id, data, id == PhotoScreenMsg::kSetShotCount ? sizeof(uint32_t) : 0);
            if (id == PhotoScreenMsg::kIsSaveSelected)
                *static_cast<uint8_t*>(data) = sPhoto->mbSaveSelected ? 1 : 0;
            return 1;
        };
        // Same scheme as the review screen, except that here the bytes of kShowHUD are kept, since
        // a test checks the picture and reward text in it.
        Logic(mFeedback)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            sPhoto->Record(kFeedbackName, id, data, id == PhotoScreenMsg::kShowHUD ? sizeof(PhotoShowHUD_MsgData) : 0);
            if (id == PhotoScreenMsg::kIsSaveSelected)
                *static_cast<uint8_t*>(data) = sPhoto->mbSaveSelected ? 1 : 0;
            return 1;
        };
        // Name 0 leaves this object without a registered name; it is found through the manager
        // handle. A loan hands out kTexture whenever asked, so two shots in one test share the
        // number, and mReleased has to be cleared between them to tell their releases apart.
        GOGameObj* textures = Recorder(0);
        DynamicTextureManager::smhDynamicTextureManager = textures->GetHandle();
        Logic(textures)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == DynamicTextureManager::kMsgLend)
                static_cast<DynamicTextureManager::LendRequest*>(data)->mhTexture = kTexture;
            if (id == DynamicTextureManager::kMsgRelease)
                sPhoto->mReleased.push_back(*static_cast<uint32_t*>(data));
            return 1;
        };
        // The size given is how many bytes are copied from a payload. It must not exceed what the
        // sender passes, and it must cover the struct that a test later copies out.
        FileManager::smhFileManager = Recording(0, sizeof(FileManager::FileMgrMsgParameters));
        SaveGameManager::smhSaveManager = Recording(0, 0);
        mhResults = Recording(0, 1);
        Managers::smManagers[Managers::MANAGER_ENCOUNTERRESULTS] = mhResults;
        mhPhotoManager = Recording(PhotoManager::kName, sizeof(PhotoManager::PhotoInfo));

        CreateHero();
        ActivateHero();
        // Loads the counter as a saved game would, so the first picture saved in a test gets
        // number 12 and the counter then stands at 13.
        Photo().HandleMessage(Photo::kMsgSetLoadedData, &mCounter);
    }

    // The rush targets let go of their block arrays first, as those arrays belong to this fixture
    // and not to the objects. sPhoto is cleared last because the recorders' lambdas use it and the
    // base teardown still runs before that.
    void TearDown() override
    {
        for (GOGameObj* target : mRushTargets)
            target->paramBlocks = nullptr;
        gpAPIResource = mpSavedResource;
        gpAPI3DS = mpSaved3DS;
        DynamicTextureHooks::Install(nullptr);
        DynamicTextureManager::smhDynamicTextureManager = kNoGameObjHandle;
        FileManager::smhFileManager = kNoGameObjHandle;
        SaveGameManager::smhSaveManager = kNoGameObjHandle;
        SaveGameManager::smbAutoSave = false;
        Managers::smManagers[Managers::MANAGER_ENCOUNTERRESULTS] = kNoGameObjHandle;
        VantorFixture::TearDown();
        sPhoto = nullptr;
    }

    // The return value says only whether the grab was taken on. The finished picture is reported
    // separately, by the kMsgScreenshotDone that a test sends, so the wait between the two can be
    // tested.
    bool GrabScreenshot(DynamicTextureHandle texture, GameObjHandle, bool hideHUD) override
    {
        EXPECT_EQ(texture, kTexture);
        EXPECT_FALSE(hideHUD);
        ++miGrabs;
        return mbGrabAccepted;
    }

    // Builds an object with a TestLogic instance whose mOnMessage the caller fills in. A name
    // other than 0 is registered, so code that looks the object up by name finds it. The instance
    // is given its code and attached to the object before its constructor runs.
    GOGameObj* Recorder(uint32_t name)
    {
        GOGameObj* object = Plain(name);
        if (name != 0)
            mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        object->AddLogicInstance(instance);
        instance->Constructor();
        return object;
    }

    // A recorder that keeps size bytes of every payload, by its handle.
    GameObjHandle Recording(uint32_t name, size_t size)
    {
        GOGameObj* object = Recorder(name);
        const GameObjHandle handle = object->GetHandle();
        // Looked up again at delivery, so the entry must be there before the first message
        // arrives; a missing one would read as size 0 and record empty payloads.
        mSizes[handle] = size;
        Logic(object)->mOnMessage = [handle](TestLogic&, uint32_t id, void* data) -> uint32_t {
            sPhoto->Record(handle, id, data, sPhoto->mSizes[handle]);
            return 1;
        };
        return handle;
    }

    // The key is a name for the two screens and a handle for the other recorders. A non-null
    // payload must hold at least size bytes, because that many are copied without a check.
    void Record(uint32_t who, uint32_t id, void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        mGot[who].push_back(
            {id, bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>()});
    }

    // Message ids in order of arrival. A recorder that got nothing yields an empty list, which is
    // how tests show that no save or screen message was sent.
    std::vector<uint32_t> Ids(uint32_t who)
    {
        std::vector<uint32_t> ids;
        for (const Got& got : mGot[who])
            ids.push_back(got.muiId);
        return ids;
    }

    // The method shares its name with the alias above. Before :: the compiler looks for types and
    // namespaces, so Photo::kX still means the class while Photo() calls this.
    VantorPhoto& Photo() { return Hero()->GetPhoto(); }
    uint32_t PhotoState() { return Photo().GetCurrentState(0); }

    // One frame of the hero: switches, then the states' updates.
    void Step(float dt = kDt)
    {
        // The first switch makes a state requested by an earlier message current before the update
        // runs. The second does the same for requests made by the update, so a test can check the
        // new state right after Step.
        Switch();
        Instance(mHero)->UpdateState(dt);
        Switch();
    }

    // Holds exactly these inputs for one frame and then lets go of all of them. Inputs set earlier
    // are replaced, not added to.
    void Press(std::initializer_list<uint32_t> inputs)
    {
        mInputsDown = inputs;
        Step();
        mInputsDown.clear();
    }

    // Free photo mode, its camera ready and the standby layout shown.
    void EnterStandby()
    {
        // CheckPhoto1st refuses entry unless this input is held, so it is set before the call and
        // released before the mode starts to run.
        mInputsDown = {Photo::kInputStandby};
        bool entered = false;
        AsHero([&](Vantor& hero) { entered = hero.GetPhoto().CheckPhoto1st(kDt); });
        ASSERT_TRUE(entered);
        mInputsDown.clear();
        // The check merely requests the change. Two switches pass before the main module and its
        // inner state are looked at.
        Switch();
        Switch();
        // A failed ASSERT in a helper ends the helper, not the test that called it. The checks
        // after the call would then fail too, so the first failure reported is the one to read.
        ASSERT_EQ(Hero()->GetCurrentMainModuleType(), Vantor::VNMODULE_PHOTO);
        ASSERT_EQ(PhotoState(), Photo::STATE_STANDBY);
        // Stands for the camera's own report, which nothing else here sends.
        Send(Photo::kMsgCameraReady, nullptr);
    }

    // A shot taken and grabbed: the review screen shows it.
    void ReachReview()
    {
        EnterStandby();
        Press({Photo::kInputTakePhoto});
        ASSERT_EQ(PhotoState(), Photo::STATE_SHOT);
        // One long step of a quarter second, about seven and a half frames of kDt, is enough to
        // end the shot state and request the grab.
        Step(0.25f);
        ASSERT_EQ(PhotoState(), Photo::STATE_SINGLEFEEDBACK);
        // The second field is the result: 0 is a good grab, and the failure test sends 1.
        Photo::Screenshot_MsgData grabbed{kTexture, 0};
        Send(Photo::kMsgScreenshotDone, &grabbed);
        Step();
        ASSERT_EQ(PhotoState(), Photo::STATE_REVIEW);
    }

    // The answer must be set before the press, because the recorder gives it during that same
    // frame when the module asks whether saving is selected.
    void Accept(bool saveSelected)
    {
        mbSaveSelected = saveSelected;
        Press({Photo::kInputAccept});
    }

    // Off-centre colour bands at 0 (never chosen), 0.5 and 1.0 seconds.
    static std::vector<uint8_t> BandBlock()
    {
        // The bands start at byte 40 and take 32 bytes each, so they lie at 40, 72 and 104 and the
        // block is 40 + 96 = 136 bytes long.
        constexpr uint32_t kBandsAt = 40;
        constexpr uint32_t kBandSize = 32;
        const float thresholds[3] = {0.0f, 0.5f, 1.0f};
        std::vector<uint8_t> block(kBandsAt + 3 * kBandSize, 0);
        // Copies as many bytes as the value's type has, which is why the literals are unsigned and
        // the 16-bit fields are cast. A wrong type would overwrite the neighbouring field or leave
        // part of its own unset.
        const auto put = [&block](uint32_t at, auto value) { std::memcpy(block.data() + at, &value, sizeof(value)); };
        put(0, static_cast<uint32_t>(block.size()));
        put(4, Photo::kColourBandBlockName);
        put(8, 1u);
        // The array is described by two 16-bit numbers: the distance to its first element, counted
        // from this field itself, and the element count. Here that is 40 - 36 = 4 and 3.
        put(36, static_cast<uint16_t>(kBandsAt - 36));
        put(38, static_cast<uint16_t>(3));
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t at = kBandsAt + i * kBandSize;
            put(at, kBandSize);
            put(at + 8, 1u);
            // The value the band is chosen by. The thresholds rise with the index, giving 0, 0.5
            // and 1.0.
            put(at + 12, thresholds[i]);
            put(at + 20, 0.1f * static_cast<float>(i + 1));
        }
        return block;
    }

    // The timed sequence started by its action, with that many shots
    // required.
    void StartTimed(uint32_t required)
    {
        // Header and one word make 12 + 4 = 16 bytes. The action only requests the sequence; the
        // Step at the end makes it current, unless something such as an earlier failed rush blocks
        // it.
        struct {
            BaseArgs header;
            uint32_t muiRequired;
        } action{{16, Photo::kActionStartTimedSequence, 1}, required};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = &action.header;
        AsHero([&](Vantor& hero) { hero.GetPhoto().HandleAction(&context); });
        Step();
    }

    // A web-rush target: a named object at pos with a ghost block of its own.
    GameObjHandle RushTarget(uint32_t name, const BXVector3& pos)
    {
        GOGameObj* object = Plain(name);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &pos);
        // kTargetCRC is used as a byte offset, so the block is just long enough to hold the word
        // at that offset.
        constexpr uint32_t kGhostBlockSize = WebRushGhostParams::kTargetCRC + 4;
        // The reference is good until the next target is added, as the outer vector may then move.
        // The words themselves stay where they are when a vector is moved, so the pointer taken
        // from them remains valid.
        std::vector<uint32_t>& words = mGhostWords.emplace_back(kGhostBlockSize / 4, 0u);
        words[0] = kGhostBlockSize;
        words[1] = WebRushGhostParams::kTypeId;
        words[2] = 1;
        // Held through a unique_ptr so that the block keeps its address when further targets make
        // the outer vector grow; the array below points straight at it.
        GLParamBlock& block = *mGhostBlocks.emplace_back(std::make_unique<GLParamBlock>());
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(words.data()));
        GLParamBlockArray& array = *mGhostArrays.emplace_back(std::make_unique<GLParamBlockArray>());
        array.muiCount = 1;
        array.mpBlock = &block;
        object->paramBlocks = &array;
        // Remembered so that TearDown can detach the array before the fixture frees it.
        mRushTargets.push_back(object);
        return object->GetHandle();
    }

    // The start-web-rush-sequence action over these target names, looking
    // at the hero first, at half speed.
    void StartRush(const std::vector<uint32_t>& names)
    {
        // Elements begin at byte 28 and take 20 bytes each. Three names give 28 + 60 = 88 bytes,
        // or 22 words, and that size goes into the first word.
        constexpr uint32_t kElementSize = 20;
        constexpr uint32_t kElementsAt = 28;
        std::vector<uint32_t> words(kElementsAt / 4 + names.size() * kElementSize / 4, 0u);
        words[0] = static_cast<uint32_t>(words.size() * 4);
        words[1] = Photo::kActionStartWebRushSequence;
        words[2] = 1;
        words[3] = 1;
        const float scale = 0.5f;
        std::memcpy(&words[4], &scale, sizeof(scale));
        // Offset and count share the word at byte 24. The offset counts from that word, so it is
        // 28 - 24 = 4.
        const uint16_t array[2] = {kElementsAt - 24, static_cast<uint16_t>(names.size())};
        std::memcpy(&words[6], array, sizeof(array));
        for (size_t i = 0; i < names.size(); ++i) {
            uint32_t* element = &words[kElementsAt / 4 + i * kElementSize / 4];
            element[0] = kElementSize;
            element[2] = 1;
            // The target's name sits at byte 12 of its element. A name without an object is
            // allowed here; the module leaves it out of its ghosts.
            element[3] = names[i];
        }
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words.data());
        AsHero([&](Vantor& hero) { hero.GetPhoto().HandleAction(&context); });
        Step();
    }

    // Frames of kDt, a square lens, and the hero seen where the test says.
    void InstallRushCamera()
    {
        gpAPIEngine->GetDeltaTime = [](DeltaTypes_e) -> float { return kDt; };
        gpAPICamera->GetAspectRatio = [](GameObjHandle, GetObjParams*) -> float { return 1.0f; };
        // The world position is ignored and mScreen is returned, so a test decides directly where
        // on the screen the hero appears, whatever the real positions are.
        gpAPICamera->WorldToScreen = [](GameObjHandle, GetObjParams*, const BUVector3&, uint32_t, BUVector3& screen) {
            screen = sPhoto->mScreen;
        };
    }

    // One camera update of the staged web rush with the hero seen at x, y.
    void RushCameraUpdate(float x, float y)
    {
        // Must be set before the message goes out, since the module projects the hero while
        // handling it. 0.5, 0.5 is the centre.
        mScreen = BUVector3(x, y, 0.0f);
        Send(Photo::kMsgSequenceCameraUpdate, nullptr);
    }

    // The first byte of each sequence result posted to the encounter results object, oldest first.
    // They are taken from the posted messages, not from the recorder's own list, so they can be
    // checked before delivery.
    std::vector<uint8_t> Results() const
    {
        std::vector<uint8_t> results;
        for (const Posted& posted : mPosted)
            if (posted.muiId == Photo::kMsgSequenceResult && posted.mhTarget == mhResults && !posted.mBytes.empty())
                results.push_back(posted.mBytes[0]);
        return results;
    }

    static inline VantorPhotoTest* sPhoto = nullptr;
    GLParamBlock mParams;
    GLParamBlock mBands;
    GameObjHandle mhResults = kNoGameObjHandle;
    APIResource mResource{};
    APIResource* mpSavedResource = nullptr;
    API3DS m3DS{};
    API3DS* mpSaved3DS = nullptr;
    GOGameObj* mFeedback = nullptr;
    GameObjHandle mhPhotoManager = kNoGameObjHandle;
    std::map<GameObjHandle, size_t> mSizes;
    // Names and handles share this one map as keys; see Record.
    std::map<uint32_t, std::vector<Got>> mGot;
    std::vector<bool> mSleepAllowed;
    std::vector<uint32_t> mReleased;
    VantorPhotoSaveData mCounter{kStartCounter};
    bool mbSaveSelected = true;
    bool mbGrabAccepted = true;
    int miGrabs = 0;
    std::vector<GOGameObj*> mRushTargets;
    std::vector<std::vector<uint32_t>> mGhostWords;
    // These pointers and the arrays below are what the target objects refer to, so they must
    // outlive that use. TearDown clears the objects' side first.
    std::vector<std::unique_ptr<GLParamBlock>> mGhostBlocks;
    std::vector<std::unique_ptr<GLParamBlockArray>> mGhostArrays;
    BUVector3 mScreen{0.5f, 0.5f, 0.0f};
};

// Follows one picture through the whole exchange: shot, grab, review, picture save, game save,
// close. Each answer is sent only after the state before it has been checked, so a step taken too
// early shows up where it happens.
TEST_F(VantorPhotoTest, ShotGrabAcceptSaveAndBackToStandby)
{
    EnterStandby();
    EXPECT_TRUE(Photo().IsCameraReady());
    Press({Photo::kInputTakePhoto});
    ASSERT_EQ(PhotoState(), Photo::STATE_SHOT);
    // The world stands still while the shot shows.
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_PHOTO), 1u);
    Step(0.25f);
    ASSERT_EQ(PhotoState(), Photo::STATE_SINGLEFEEDBACK);
    EXPECT_EQ(miGrabs, 1);
    EXPECT_EQ(Photo().GetPictureTexture(), kTexture);
    Photo::Screenshot_MsgData grabbed{kTexture, 0};
    Send(Photo::kMsgScreenshotDone, &grabbed);
    Step();
    ASSERT_EQ(PhotoState(), Photo::STATE_REVIEW);
    ASSERT_EQ(Ids(kFeedbackName), (std::vector<uint32_t>{PhotoScreenMsg::kFastFade, PhotoScreenMsg::kShowHUD}));
    PhotoShowHUD_MsgData shown{};
    // The list was just asserted to hold two messages, so index 1 is the kShowHUD one. The bytes
    // are copied into a struct because a byte vector should not be read through a struct pointer.
    std::memcpy(&shown, mGot[kFeedbackName][1].mBytes.data(), sizeof(shown));
    EXPECT_EQ(shown.mhPicture, kTexture);
    EXPECT_EQ(shown.mhRewardText, Photo::kNoHandle);

    Accept(true);
    // Saved under the running number; sleep waits for the save.
    ASSERT_EQ(Ids(FileManager::smhFileManager), std::vector<uint32_t>{FileManager::kMsgSave});
    FileManager::FileMgrMsgParameters request{};
    std::memcpy(&request, mGot[FileManager::smhFileManager][0].mBytes.data(), sizeof(request));
    // The picture takes the number from before the increment, 12, while the counter already reads
    // 13 with the save still running.
    EXPECT_EQ(request.muiIndex, kStartCounter);
    EXPECT_EQ(mSleepAllowed, std::vector<bool>{false});
    EXPECT_EQ(Photo().GetPhotoCounter(), kStartCounter + 1);
    EXPECT_TRUE(Photo().IsSaveInProgress());

    Photo::SaveFinished_MsgData saved{kStartCounter, 0};
    Send(Photo::kMsgSaveFinished, &saved);
    // Only the finished file is announced to the photo manager, under the number it was saved
    // with. The game save follows from the same message, which is why the save still counts as in
    // progress below.
    ASSERT_EQ(Ids(mhPhotoManager), std::vector<uint32_t>{PhotoManager::kMsgAddPhoto});
    PhotoManager::PhotoInfo added{};
    std::memcpy(&added, mGot[mhPhotoManager][0].mBytes.data(), sizeof(added));
    EXPECT_EQ(added.muiPicture, kStartCounter);
    EXPECT_EQ(added.muiLevel, kLevel);
    EXPECT_EQ(Ids(SaveGameManager::smhSaveManager), std::vector<uint32_t>{SaveGameManager::kMsgSave});
    EXPECT_TRUE(Photo().IsSaveInProgress());

    // The game save is the last stage. Its answer permits sleep again and asks the screen to
    // close; the mode itself goes back when the screen reports kClosed.
    Send(Photo::kMsgSaveDoneAutoSave, nullptr);
    EXPECT_EQ(mSleepAllowed, (std::vector<bool>{false, true}));
    EXPECT_FALSE(Photo().IsSaveInProgress());
    EXPECT_EQ(Ids(kFeedbackName).back(), PhotoScreenMsg::kClose);

    Send(PhotoScreenMsg::kClosed, nullptr);
    Step();
    EXPECT_EQ(PhotoState(), Photo::STATE_STANDBY);
    // The texture is handed back on the way to standby, exactly once, after the saves no longer
    // need it.
    EXPECT_EQ(mReleased, std::vector<uint32_t>{kTexture});
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_PHOTO), 0u);
    VantorPhotoSaveData persisted{};
    // The return value is 2 when the counter was written and 1 when there was no payload to write
    // to.
    EXPECT_EQ(Photo().HandleMessage(Photo::kMsgGetDataToSave, &persisted), 2u);
    EXPECT_EQ(persisted.muiPhotoCount, kStartCounter + 1);
}

TEST_F(VantorPhotoTest, AFailedGrabGoesBackToStandbyWithTheTextureReleased)
{
    EnterStandby();
    Press({Photo::kInputTakePhoto});
    Step(0.25f);
    // Result 1 is a failed grab. No screen has to close in this case, so one step brings standby
    // back.
    Photo::Screenshot_MsgData failed{kTexture, 1};
    Send(Photo::kMsgScreenshotDone, &failed);
    Step();
    EXPECT_EQ(PhotoState(), Photo::STATE_STANDBY);
    EXPECT_EQ(mReleased, std::vector<uint32_t>{kTexture});
    EXPECT_EQ(Photo().GetPictureTexture(), Photo::kNoHandle);
    // The world does not stay frozen.
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_PHOTO), 0u);

    // A grab the service refuses at once ends the same way.
    mbGrabAccepted = false;
    // Without this the release from the first half would still be in the list and the comparison
    // at the end would see two entries.
    mReleased.clear();
    Press({Photo::kInputTakePhoto});
    Step(0.25f);
    // No kMsgScreenshotDone is sent here. The refusal alone must request standby, and this extra
    // step carries it out.
    Step();
    EXPECT_EQ(PhotoState(), Photo::STATE_STANDBY);
    EXPECT_EQ(mReleased, std::vector<uint32_t>{kTexture});
}

TEST_F(VantorPhotoTest, TakeAndRejectInOneFrameLeavesWithoutAShot)
{
    EnterStandby();
    // Both inputs are down in the same frame, and reject wins: the mode ends before a grab is
    // asked for or the photo busy flag is left set.
    Press({Photo::kInputTakePhoto, Photo::kInputReject});
    EXPECT_EQ(miGrabs, 0);
    EXPECT_NE(Hero()->GetCurrentMainModuleType(), Vantor::VNMODULE_PHOTO);
    EXPECT_EQ(PhotoState(), Photo::kNoState);
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_PHOTO), 0u);
}

TEST_F(VantorPhotoTest, WithoutAutoSaveAcceptingClosesWithoutASave)
{
    ReachReview();
    // Turned off after the review is reached, so the difference lies in what accepting does. With
    // no save selected the number is not used and the counter stays at 12.
    SaveGameManager::smbAutoSave = false;
    Accept(false);
    EXPECT_TRUE(Ids(FileManager::smhFileManager).empty());
    EXPECT_EQ(Ids(kFeedbackName).back(), PhotoScreenMsg::kClose);
    EXPECT_EQ(Photo().GetPhotoCounter(), kStartCounter);

    // A save the file manager cannot take leaves sleep allowed and still
    // uses up the number.
    Send(PhotoScreenMsg::kClosed, nullptr);
    Step();
    // Drops the first picture's messages, so the last screen message checked below belongs to the
    // second picture.
    mGot.clear();
    Press({Photo::kInputTakePhoto});
    Step(0.25f);
    Photo::Screenshot_MsgData grabbed{kTexture, 0};
    Send(Photo::kMsgScreenshotDone, &grabbed);
    Step();
    Accept(true);
    EXPECT_TRUE(Ids(FileManager::smhFileManager).empty());
    // The list holds a single true and no false before it: sleep was not forbidden for a save that
    // could not be handed over.
    EXPECT_EQ(mSleepAllowed, std::vector<bool>{true});
    EXPECT_EQ(Photo().GetPhotoCounter(), kStartCounter + 1);
    // Nothing waits for an answer that will not come: the screen closes.
    EXPECT_FALSE(Photo().IsSaveInProgress());
    EXPECT_EQ(Ids(kFeedbackName).back(), PhotoScreenMsg::kClose);
}

// Here the message goes through the hero's own message handling, to show that another module with
// the same message does not swallow it. The next test calls the photo module directly.
TEST_F(VantorPhotoTest, TheLeaveMessageSentToTheHeroReachesThePhotoMode)
{
    EnterStandby();
    // The crawl answers the same message only while it or the wall idle runs.
    Send(Photo::kMsgLeave, nullptr);
    Step();
    EXPECT_NE(Hero()->GetCurrentMainModuleType(), Vantor::VNMODULE_PHOTO);
}

TEST_F(VantorPhotoTest, LeavingDuringASaveKeepsThePictureUntilTheSaveEnds)
{
    ReachReview();
    Accept(true);
    ASSERT_TRUE(Photo().IsSaveInProgress());
    AsHero([](Vantor& hero) { hero.GetPhoto().HandleMessage(Photo::kMsgLeave, nullptr); });
    Step();
    ASSERT_NE(Hero()->GetCurrentMainModuleType(), Vantor::VNMODULE_PHOTO);
    // The file manager still reads the picture.
    EXPECT_TRUE(mReleased.empty());
    EXPECT_EQ(mSleepAllowed, std::vector<bool>{false});

    // This answer ends the saving without a game save. It arrives after the module has been left,
    // so the sleep permission and the texture release must not depend on the mode still running.
    Send(Photo::kMsgSaveDoneNoSave, nullptr);
    EXPECT_EQ(mSleepAllowed, (std::vector<bool>{false, true}));
    EXPECT_FALSE(Photo().IsSaveInProgress());
    EXPECT_EQ(mReleased, std::vector<uint32_t>{kTexture});

    // The next picture saves again.
    mGot.clear();
    // A save left marked as running would hold back this second one, so the whole way to a new
    // save request is walked again.
    ReachReview();
    Accept(true);
    EXPECT_EQ(Ids(FileManager::smhFileManager), std::vector<uint32_t>{FileManager::kMsgSave});
}

TEST_F(VantorPhotoTest, EntryIsRefusedWhileDisabledBusySavingOrDying)
{
    // Holds the input just for the call, so a refusal can be put down to the condition under test
    // and not to a missing press.
    const auto check = [this] {
        mInputsDown = {Photo::kInputStandby};
        bool entered = false;
        AsHero([&](Vantor& hero) { entered = hero.GetPhoto().CheckPhoto1st(kDt); });
        mInputsDown.clear();
        return entered;
    };
    AsHero([](Vantor& hero) { hero.GetPhoto().SetPhotoEnabled(false); });
    EXPECT_FALSE(check());
    AsHero([](Vantor& hero) { hero.GetPhoto().SetPhotoEnabled(true); });
    // AddBusyFlag returns the number that RemoveBusyFlag takes, so it has to be kept to lift this
    // very flag again.
    const unsigned int saving = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_SAVEGAME);
    EXPECT_FALSE(check());
    GameStateManager::RemoveBusyFlag(saving);
    EXPECT_FALSE(Photo().CheckPhoto1st(kDt)) << "not held";

    // Dying: the check passes but the main slot stays with death.
    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetDeath()); });
    // The check passing is not the same as entering. Death was requested first, and the photo
    // request does not displace it when the switch is made.
    EXPECT_TRUE(check());
    Switch();
    EXPECT_EQ(Hero()->GetCurrentMainModuleType(), Vantor::VNMODULE_DEATH);
}

// A null payload is answered with 1 in both directions and leaves the loaded counter of 12 as it
// was.
TEST_F(VantorPhotoTest, SavedCounterNeedsAPayload)
{
    EXPECT_EQ(Photo().HandleMessage(Photo::kMsgGetDataToSave, nullptr), 1u);
    EXPECT_EQ(Photo().HandleMessage(Photo::kMsgSetLoadedData, nullptr), 1u);
    EXPECT_EQ(Photo().GetPhotoCounter(), kStartCounter);
}

// --- Scripted sequences ----------------------------------------------------------------------

TEST_F(VantorPhotoTest, OffCentreDrainsTheGaugeByDistanceAndCentringFillsIt)
{
    // The changes are per second. Off centre, the drain is 2 at a distance of 0.25 and 4 from 0.8
    // upwards, where it stops growing; centred, the gauge gains 1. One frame at 0.25 thus gives
    // 7.5 - 2/30, about 7.433.
    struct Case {
        bool centred;
        float dist;
        float change;
    } const cases[] = {{false, 0.25f, -2.0f}, {false, 0.8f, -4.0f}, {false, 1.5f, -4.0f}, {true, 0.1f, 1.0f}};
    for (const Case& c : cases) {
        // Set anew for each case, so the results do not build on one another.
        Photo().SetCentringGauge(7.5f);
        Photo().UpdateStagedWebRushHUD(kDt, c.centred, c.dist);
        EXPECT_NEAR(Photo().GetCentringGauge(), 7.5f + c.change * kDt, 1e-5f) << c.dist;
    }
    // Centred, the gauge grows past its start and the indicator stays green.
    EXPECT_GT(Photo().GetCentringGauge(), 7.5f);
    EXPECT_EQ(Photo::IndicatorColour(Photo().GetCentringGauge()).x, RGBA(Photo::kColourGreen).ToVector4().x);
}

TEST_F(VantorPhotoTest, IndicatorColoursRunFromRedToGreen)
{
    // The colours sit at quarters of the starting gauge of 7.5: red up to 1.875, orange at 3.75,
    // yellow at 5.625, green at 7.5. Values above that, such as 30, stay green instead of running
    // past the end.
    struct Case {
        float gauge;
        uint32_t colour;
    } const cases[] = {{0.0f, Photo::kColourRed},      {1.875f, Photo::kColourRed}, {3.75f, Photo::kColourOrange},
                       {5.625f, Photo::kColourYellow}, {7.5f, Photo::kColourGreen}, {30.0f, Photo::kColourGreen}};
    for (const Case& c : cases) {
        const BXVector4 got = Photo::IndicatorColour(c.gauge);
        const BXVector4 want = RGBA(c.colour).ToVector4();
        EXPECT_NEAR(got.x, want.x, 0.01f) << c.gauge;
        EXPECT_NEAR(got.y, want.y, 0.01f) << c.gauge;
        EXPECT_NEAR(got.z, want.z, 0.01f) << c.gauge;
    }
}

TEST_F(VantorPhotoTest, AColourBandIsChosenOnlyPastItsThreshold)
{
    // The comparison is strict: 0.5 itself chooses nothing, and 1.0 still gets the 0.5 band. At
    // 0.25 there is no band either, although 0.25 is past the first threshold of 0.
    struct Case {
        float offCentre;
        float threshold; // 0: none
    } const cases[] = {{0.25f, 0.0f}, {0.5f, 0.0f}, {0.75f, 0.5f}, {1.0f, 0.5f}, {3.0f, 1.0f}};
    for (const Case& c : cases) {
        const Photo::ColourBand* band = Photo().ChooseColourBand(c.offCentre);
        if (c.threshold == 0.0f) {
            EXPECT_EQ(band, nullptr) << c.offCentre;
            // The case ends here, because the checks below read through the pointer.
            continue;
        }
        ASSERT_NE(band, nullptr) << c.offCentre;
        EXPECT_FLOAT_EQ(band->mfThreshold, c.threshold);
    }
}

TEST_F(VantorPhotoTest, DriftTurnsTheScreenHeadingByTheDraw)
{
    // The game's generator seeded with 1 draws 41, then 18467.
    struct Case {
        // The draw runs from 0 to 32767 and turns the heading by 5 to 15 degrees, with negate
        // choosing the side. Draw 0 gives 3 cos 5° = 2.9886 and 3 sin 5° = 0.2615. The result has
        // length 3 although the heading passed in has length 0.5.
        uint32_t draw;
        bool negate;
        float x;
        float y;
    } const cases[] = {{0, false, 2.9885841f, 0.2614672f},
                       {41, false, 2.9885269f, 0.2621199f},
                       {41, true, 2.9885269f, -0.2621199f},
                       {32767, false, 2.8977775f, 0.7764569f}};
    for (const Case& c : cases) {
        const BXVector2 target = Photo::DriftTargetFor(BXVector2(0.5f, 0.0f), c.draw, c.negate);
        EXPECT_NEAR(target.x, c.x, 1e-4f) << c.draw;
        EXPECT_NEAR(target.y, c.y, 1e-4f) << c.draw;
    }
    EXPECT_NEAR(Photo::DriftDelayFor(0), 2.0f, 1e-6f);
    // The delay goes from 2 to 4 seconds with the draw: 18467 / 32767 is about 0.5636, and 2 + 2 ×
    // 0.5636 gives 3.127.
    EXPECT_NEAR(Photo::DriftDelayFor(18467), 3.1271703f, 1e-4f);
    EXPECT_NEAR(Photo::DriftDelayFor(32767), 4.0f, 1e-3f);
}

TEST_F(VantorPhotoTest, TheLookTargetLiesFiftyBeyondTheGhostLeft)
{
    // The direction runs from the first point to the second and is carried 50 further: from 10 to
    // 4 is towards negative z, so 4 - 50 = -46.
    const BXVector3 beyond = Photo::LookTargetBeyond(BXVector3(0.0f, 0.0f, 10.0f), BXVector3(0.0f, 0.0f, 4.0f));
    EXPECT_NEAR(beyond.z, -46.0f, 1e-4f);
    // Two equal points give no direction to normalise. The result then goes along positive z, 3 +
    // 50 = 53, instead of being undefined.
    const BXVector3 same = Photo::LookTargetBeyond(BXVector3(1.0f, 2.0f, 3.0f), BXVector3(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(same.x, 1.0f, 1e-5f);
    EXPECT_NEAR(same.z, 53.0f, 1e-4f);
}

TEST_F(VantorPhotoTest, ARushWithoutTargetsDoesNotStart)
{
    // The same layout as in StartRush with an array of no elements: 12 bytes of header and four
    // words make 28. The scale is copied over the second word afterwards, because the array holds
    // integers.
    struct {
        BaseArgs header;
        uint32_t mauiWords[4];
    } action{{28, Photo::kActionStartWebRushSequence, 1}, {1, 0, 0, 0}};
    float scale = 0.5f;
    std::memcpy(&action.mauiWords[1], &scale, sizeof(scale));
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = &action.header;
    AsHero([&](Vantor& hero) { hero.GetPhoto().HandleAction(&context); });
    Step();
    EXPECT_EQ(Photo().GetGhostCount(), 0u);
    EXPECT_NE(Hero()->GetCurrentModule(Photo::kSequenceSlot), &Photo());
    // The failure is reported even though the sequence never took its slot, so whoever waits for a
    // result still gets one.
    EXPECT_EQ(Results(), std::vector<uint8_t>{Photo::kResultRushFailed});
}

// A staged web rush over two targets (a third name has no object): the
// rush goes to the first, the lens follows while the hero stays centred,
// the second target follows the first, and a camera that drifts off the
// hero drains the gauge until the sequence fails, which then blocks a timed
// sequence.
TEST_F(VantorPhotoTest, StagedWebRushFollowsItsTargetsAndFailsWhenTheHeroDriftsOffCentre)
{
    InstallRushCamera();
    const GameObjHandle first = RushTarget(0x7E100001, BXVector3(0.0f, 0.0f, 10.0f));
    const GameObjHandle second = RushTarget(0x7E100003, BXVector3(0.0f, 0.0f, 20.0f));
    StartRush({0x7E100001, 0x7E100002, 0x7E100003});
    // Three names but two ghosts: the name without an object is dropped, so index 1 below means
    // the third name.
    ASSERT_EQ(Photo().GetGhostCount(), 2u);
    ASSERT_EQ(Hero()->GetCurrentModule(Photo::kSequenceSlot), &Photo());
    ASSERT_EQ(PhotoState(), Photo::STATE_STAGEDWEBRUSH);
    EXPECT_EQ(Hero()->GetWebRush().GetNextGhost().Register.Object, first);
    EXPECT_FLOAT_EQ(Photo().GetCentringGauge(), Photo::kfCentringGaugeStart);

    // Centred, the gauge grows.
    for (int i = 0; i < 3; ++i)
        RushCameraUpdate(0.5f, 0.5f);
    EXPECT_NEAR(Photo().GetCentringGauge(), Photo::kfCentringGaugeStart + 3.0f * kDt, 1e-5f);

    // The first target reached: on to the second, the camera looking back
    // 50 beyond the first.
    WebRushGhost reached = Hero()->GetWebRush().GetNextGhost();
    // The ghost was copied beforehand because handling this message changes which ghost is next.
    Send(Photo::kMsgTargetReached, &reached);
    EXPECT_EQ(Photo().GetGhostIndex(), 1u);
    EXPECT_EQ(Hero()->GetWebRush().GetNextGhost().Register.Object, second);
    // The line runs from the second target at 20 to the first at 10 and 50 further on, so 10 - 50
    // = -40.
    EXPECT_NEAR(Photo().GetLookTarget().z, -40.0f, 1e-4f);

    // The camera drifts off the hero by 0.05 of the screen a frame.
    std::vector<float> gauges;
    int frames = 0;
    // The offset is raised before the update, so frame 0 is already 0.05 off. The limit of 200
    // ends the loop if the gauge should fail to empty.
    for (float x = 0.5f; Photo().GetCentringGauge() > 0.0f && frames < 200; ++frames) {
        x = std::min(x + 0.05f, 1.0f);
        RushCameraUpdate(x, 0.5f);
        gauges.push_back(Photo().GetCentringGauge());
    }
    // Centred up to 0.2 off; exactly 0.25 off drains 2 dt, then faster
    // with the distance up to the screen's edge, which holds the hero at
    // 0.5 off: the indicator runs from green through yellow and orange to
    // red, and the gauge is empty after 85 frames.
    const struct {
        // Between 0.25 and 0.8 the drain rises evenly from 2 to 4 a second. At the edge, 0.5 off,
        // it is about 2.909, or 0.097 a frame; twelve frames from frame 12 take 1.164, from 6.9515
        // to 5.7879. The colours blend likewise: 6.9515 is about 29% of the way from green to
        // yellow, and so is its red of 0x4A, 74 of 255.
        size_t frame;
        float gauge;
        uint32_t colour;
    } golden[] = {
        {0, 7.633333f, 0x008000FFu},  {3, 7.733333f, 0x008000FFu},  {4, 7.666667f, 0x008000FFu},
        {5, 7.593939f, 0x008000FFu},  {12, 6.951516f, 0x4AA500FFu}, {24, 5.787880f, 0xE8F300FFu},
        {30, 5.206063f, 0xFFEA00FFu}, {42, 4.042428f, 0xFFB300FFu}, {54, 2.878792f, 0xFF5800FFu},
        {66, 1.715157f, 0xFF0000FFu}, {84, -0.030298f, 0xFF0000FFu},
    };
    // Has to be fatal: the table below reads up to index 84 of the gauges.
    ASSERT_EQ(frames, 85);
    for (const auto& g : golden) {
        EXPECT_NEAR(gauges[g.frame], g.gauge, 1e-4f) << g.frame;
        const BXVector4 got = Photo::IndicatorColour(gauges[g.frame]);
        const BXVector4 want = RGBA(g.colour).ToVector4();
        // Half of one step of an 8-bit channel, so a channel that is one whole step off already
        // fails.
        EXPECT_NEAR(got.x, want.x, 0.5f / 255.0f) << g.frame;
        EXPECT_NEAR(got.y, want.y, 0.5f / 255.0f) << g.frame;
        EXPECT_NEAR(got.z, want.z, 0.5f / 255.0f) << g.frame;
    }
    // Still running while the gauge is above 0; the next frame ends it.
    EXPECT_EQ(Hero()->GetCurrentModule(Photo::kSequenceSlot), &Photo());
    // The camera messages drain the gauge, but the end is decided in the state's update. Without a
    // frame the sequence would still hold its slot with the gauge below 0.
    Step();
    EXPECT_NE(Hero()->GetCurrentModule(Photo::kSequenceSlot), &Photo());
    EXPECT_EQ(Results(), std::vector<uint8_t>{Photo::kResultRushFailed});
    // The failure keeps a timed sequence from starting.
    StartTimed(1);
    EXPECT_NE(Hero()->GetCurrentModule(Photo::kSequenceSlot), &Photo());
}

// A rush sequence started while the hero perches: the perch answers the
// start notice with its whole perch point, which the module keeps.
TEST_F(VantorPhotoTest, ARushSequenceStartedOnAPerchTakesThePerchPoint)
{
    const BXVector3 perch(2.0f, 6.0f, -3.0f);
    AsHero([&](Vantor& hero) {
        hero.GetPerch().SetForcedPerch(perch, BXMatrix3::sIdentity, kNoGameObjHandle);
        hero.SafeSetNextMainModule(&hero.GetPerch());
    });
    // The perch is only requested above; this frame makes it the running module, which it must be
    // to answer the notice.
    Step();
    ASSERT_EQ(Hero()->GetCurrentMainModuleType(), VantorPerch::kModuleType);
    // One real target is needed, as a rush without targets would end before a start point
    // mattered.
    RushTarget(0x7E100001, BXVector3(0.0f, 0.0f, 10.0f));
    StartRush({0x7E100001});
    const BXVector3 kept = Photo().GetSequenceStartPoint().GetPos();
    EXPECT_NEAR(kept.x, perch.x, 1e-5f);
    EXPECT_NEAR(kept.y, perch.y, 1e-5f);
    EXPECT_NEAR(kept.z, perch.z, 1e-5f);
    EXPECT_EQ(Photo().GetGhostCount(), 1u);
}

TEST_F(VantorPhotoTest, TimedSequenceReviewSavesEveryShotThenTheGameOnce)
{
    StartTimed(3);
    ASSERT_EQ(Hero()->GetCurrentModule(Photo::kSequenceSlot), &Photo());
    ASSERT_EQ(PhotoState(), Photo::STATE_TIMEDSEQUENCE);
    // The shots are handed in directly, without a loan or a grab. Their textures differ from one
    // another so that the order of release can be checked at the end.
    for (uint32_t texture : {21u, 22u, 23u})
        EXPECT_TRUE(Photo().AddTimedSequenceShot(texture, Photo::ShotImage{}));
    // The review is entered from outside.
    Photo().SetNextState(Photo::STATE_TIMEDSEQUENCEREVIEW, 0);
    Step();
    ASSERT_EQ(PhotoState(), Photo::STATE_TIMEDSEQUENCEREVIEW);
    // Three shots against three required. Entering the review also posts kResultTimedLeft, before
    // the player has decided anything.
    EXPECT_TRUE(Photo().IsSequenceComplete());
    EXPECT_EQ(Ids(kReviewName), (std::vector<uint32_t>{PhotoScreenMsg::kSetShotCount, PhotoScreenMsg::kShowReview,
                                                       PhotoScreenMsg::kSetPictures}));
    EXPECT_EQ(Results(), std::vector<uint8_t>{Photo::kResultTimedLeft});

    // One accept covers all the shots. From here on, the saves are driven by the answers alone.
    Accept(true);
    for (uint32_t shot = 0; shot < 3; ++shot) {
        // The pictures are saved one at a time: request 12 goes out at once, 13 after the answer
        // for 12, and 14 after that for 13. Fatal, because the request is then read by index.
        ASSERT_EQ(Ids(FileManager::smhFileManager).size(), shot + 1) << shot;
        FileManager::FileMgrMsgParameters request{};
        std::memcpy(&request, mGot[FileManager::smhFileManager][shot].mBytes.data(), sizeof(request));
        EXPECT_EQ(request.muiIndex, kStartCounter + shot);
        // The game save waits for the last picture, so it must not have been asked for while one
        // is still open.
        EXPECT_TRUE(Ids(SaveGameManager::smhSaveManager).empty());
        Photo::SaveFinished_MsgData saved{kStartCounter + shot, 0};
        Send(Photo::kMsgSaveFinished, &saved);
    }
    EXPECT_EQ(Ids(FileManager::smhFileManager).size(), 3u);
    EXPECT_EQ(Ids(mhPhotoManager).size(), 3u);
    EXPECT_EQ(Ids(SaveGameManager::smhSaveManager), std::vector<uint32_t>{SaveGameManager::kMsgSave});
    EXPECT_EQ(Photo().GetPhotoCounter(), kStartCounter + 3);
    // The pictures are done but the game save is not, and the screen stays up until that is
    // answered.
    EXPECT_NE(Ids(kReviewName).back(), PhotoScreenMsg::kClose);
    Send(Photo::kMsgSaveDoneAutoSave, nullptr);
    EXPECT_FALSE(Photo().IsSaveInProgress());
    EXPECT_EQ(Ids(kReviewName).back(), PhotoScreenMsg::kClose);

    Send(PhotoScreenMsg::kClosed, nullptr);
    Step();
    EXPECT_EQ(mReleased, (std::vector<uint32_t>{21, 22, 23}));
    // The second byte tells how the review ended: 1 here, and 0 in the incomplete case below.
    EXPECT_EQ(Results(), (std::vector<uint8_t>{Photo::kResultTimedLeft, 1}));
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_PHOTO), 0u);
}

// Two shots are required but the set is filled to its limit, which is at least three as the test
// above shows. A count above the requirement is not taken as complete.
TEST_F(VantorPhotoTest, AnIncompleteReviewLeavesAtOnceAndAFullSetRefusesMore)
{
    StartTimed(2);
    for (uint32_t texture = 0; texture < Photo::kMaxShots; ++texture)
        EXPECT_TRUE(Photo().AddTimedSequenceShot(30 + texture, Photo::ShotImage{}));
    EXPECT_FALSE(Photo().AddTimedSequenceShot(99, Photo::ShotImage{}));
    Photo().SetNextState(Photo::STATE_TIMEDSEQUENCEREVIEW, 0);
    Step();
    // The first step enters the review and the second leaves it, with no input and no answer from
    // a screen.
    Step();
    EXPECT_FALSE(Photo().IsSequenceComplete());
    EXPECT_TRUE(Ids(kReviewName).empty());
    EXPECT_EQ(Results(), (std::vector<uint8_t>{Photo::kResultTimedLeft, 0}));
    // The refused shot with texture 99 is not among those released; a rejected texture is not
    // taken over by the module.
    EXPECT_EQ(mReleased.size(), Photo::kMaxShots);
}

} // namespace

} // namespace VantorPhotoTest_cpp
