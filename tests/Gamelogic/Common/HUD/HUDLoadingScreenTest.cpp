// The loading screen through a load script (activate, load, DeActivate,
// MENUSTART, final deactivate) with its flags and windows at each step, the
// no-wait and leave-at-once modes, the tips (unlocked ones, at most 50, the
// random pick, leafing with the stick) and the level name and picture from
// the data; and the mini loading indicator.
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDLoadingScreen.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDMiniLoading.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "HUDWorld.h"

namespace HUDLoadingScreenTest_cpp {

namespace {

using LS = HUDLoadingScreen;
using GSM = GameStateManager;

// One resource stands for the whole data file, and the three indexes below select its tips, levels
// and pictures blocks. They also index mBlockWords and mBlocks in the fixture, so a new block
// needs larger arrays there and a new limit in GetParamBlock.
constexpr ResourceHandle kData = 0x0DA7A;
constexpr uint32_t kTipsIndex = 0;
constexpr uint32_t kLevelsIndex = 1;
constexpr uint32_t kPicturesIndex = 2;
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
// Textures are found under their own name hash.
constexpr uint32_t kTextureTag = 0x7E000000u;

// A parameter block: at offset 12 an array of records, each the record
// head and its fields; then, for pictures, each record's level list.
std::vector<uint32_t> Block(const std::vector<std::vector<uint32_t>>& records,
                            const std::vector<std::vector<uint32_t>>& lists = {})
{
    std::vector<uint32_t> words = {0, 0xB10C, 1, 0};
    // The field count is taken from the first record and used for the whole block, so the records
    // of one block must all have the same number of fields.
    const uint32_t fields = records.empty() ? 0 : static_cast<uint32_t>(records[0].size());
    // An array word holds the count in its high half and, in its low half, the byte distance from
    // the word itself to the first element. The records start right after this word, hence 4.
    // Block({}) gives a count and distance of 0, which is a block that exists but has no records.
    words[3] = (static_cast<uint32_t>(records.size()) << 16) | (records.empty() ? 0u : 4u);
    std::vector<size_t> listFields;
    for (const std::vector<uint32_t>& record : records) {
        // Each record starts with its own size in bytes, counting the three head words and the
        // fields but not the level list, which is stored after all the records.
        words.push_back((3 + fields) * 4);
        words.push_back(0x5EC);
        words.push_back(1);
        for (uint32_t field : record)
            words.push_back(field);
        // Remembers the index of the record's second field, which the loop below turns into the
        // list's array word. After a first record of two fields there are 9 words, so the index is
        // 9 - 2 + 1 = 8.
        if (!lists.empty())
            listFields.push_back(words.size() - fields + 1);
    }
    for (size_t i = 0; i < lists.size(); ++i) {
        // The distance is measured from the list's own array word, not from the start of the
        // block. With two records of two fields and the lists {5} and {9, own}, the first list
        // word is 8 and its data starts at word 14, so the distance is 24 bytes. The second is
        // word 13 with data at word 15, so it is 8 bytes. There must not be more lists than
        // records.
        const uint32_t offset = static_cast<uint32_t>((words.size() - listFields[i]) * 4);
        words[listFields[i]] = (static_cast<uint32_t>(lists[i].size()) << 16) | offset;
        for (uint32_t level : lists[i])
            words.push_back(level);
    }
    // The total size in bytes can only be filled in once the lists have been appended.
    words[0] = static_cast<uint32_t>(words.size() * 4);
    return words;
}

class HUDLoadingScreenTest : public UtilityObjFixture {
protected:
    // The engine tables take plain function pointers, so their lambdas cannot capture the fixture.
    // They reach the running test through this pointer, which is valid only between SetUp and the
    // end of TearDown.
    static HUDLoadingScreenTest*& Current()
    {
        static HUDLoadingScreenTest* current = nullptr;
        return current;
    }

    static void SetText(HUDWndHandle window, StringHandle text, va_list) { Current()->mTexts[window] = text; }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        // Set before the tables are replaced, because the replacement functions dereference it
        // without a check.
        Current() = this;
        HUDManager::ResetStatics();
        GameManager::ResetAll();
        mHudWorld = std::make_unique<HUDWorld>();
        for (uint32_t name : {LS::kBackdropName, LS::kLoadingTextName, LS::kPressStartTextName, LS::kSpinnerName,
                              LS::kLowerBackdropName, LS::kPanelName, LS::kTipTextName, LS::kLevelArtName,
                              LS::kPanelFrameName, LS::kPictureName, LS::kLevelNameName})
            mWindows[name] = mHudWorld->Named(name);
        APIHUD& hud = mHudWorld->API();
        hud.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        hud.TextWndSetTextVA = &SetText;
        hud.Wnd2DSetTexture = [](HUDWndHandle window, ResourceHandle texture, bool) {
            Current()->mTextures[window] = texture;
        };
        // The window's own handle doubles as its style handle, so mLineHeights can be looked up by
        // window.
        hud.TextWndGetStyle = [](HUDWndHandle window) -> ResourceHandle { return window; };
        hud.TextStyleSetLineHeightScale = [](ResourceHandle style, float scale) {
            Current()->mLineHeights[style] = scale;
        };
        Install();
        mPartner = Named("partner", LS::kPartnerName);
        mSubtitles = Named("subtitles", LS::kSubtitleManagerName);
        mControl = Built("control");
        GameManager::smhSectionLevelControl = mControl->GetHandle();
    }

    void Install()
    {
        // Only the pointers are saved here. TearDown puts them back, so this must run before any
        // of them is redirected to the test's own tables.
        mPrevious = {gpAPIResource, gpAPIEngine, gpAPI3DS, gpAPIInput, gpAPILogic};
        // The resource and logic tables start as copies of the installed ones, so the entries not
        // replaced below keep working. The engine, 3DS and input tables start from FillNotInit
        // instead and offer just the functions set here.
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == LS::kDataName)
                return kData;
            // Keeps the low 24 bits of the hash under a fixed tag, so 0xC2 becomes 0x7E0000C2.
            // Expected handles in the tests must be built the same way, and two hashes that differ
            // only in the top byte would give the same handle.
            if (type == CM_RESOURCE_TEXTURE && Current()->mMissingTextures.count(crc) == 0)
                return kTextureTag | (crc & 0xFFFFFFu);
            return kNoResourceHandle;
        };
        mResource.FindParamBlockIndexFromCRC = [](ResourceHandle resource, uint32_t crc) -> uint32_t {
            if (resource != kData)
                return kNoIndex;
            return crc == LS::kTipsBlock       ? kTipsIndex
                   : crc == LS::kLevelsBlock   ? kLevelsIndex
                   : crc == LS::kPicturesBlock ? kPicturesIndex
                                               : kNoIndex;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            // A block with no words at all is reported as missing. This is different from
            // Block({}), whose header words are present and which is returned with zero records.
            if (resource != kData || index > kPicturesIndex || Current()->mBlockWords[index].empty())
                return nullptr;
            return &Current()->mBlocks[index];
        };
        mResource.IsDiscardableDataLoaded = [](ResourceHandle) { return true; };
        // Loads and unloads are only recorded, so a test can check which texture handle was
        // released without real texture data.
        mResource.LoadDiscardableData = [](ResourceHandle r) { Current()->mLoads.push_back(r); };
        mResource.UnloadDiscardableData = [](ResourceHandle r) { Current()->mUnloads.push_back(r); };
        gpAPIResource = &mResource;
        mEngine.FillNotInit();
        mEngine.SetIsInBlockingLoadingScreen = [](bool on) { Current()->mbBlocking = on; };
        mEngine.GetDeltaTime = [](DeltaTypes_e) { return Current()->mfDelta; };
        gpAPIEngine = &mEngine;
        mDS.FillNotInit();
        mDS.SetStereoActive = [](bool on) { Current()->mbStereo = on; };
        gpAPI3DS = &mDS;
        mInput.FillNotInit();
        mInput.GetInput = [](uint32_t index, uint32_t mask) -> float {
            // Every stick read must use the screen's own input mask. Any other mask fails the
            // running test here, whichever test that is.
            EXPECT_EQ(mask, LS::kInputMask);
            return index == 10 ? Current()->mfStickX : index == 11 ? Current()->mfStickY : 0.0f;
        };
        mInput.IsInputDown = [](uint32_t index, uint32_t mask) {
            return index == 17 && mask == LS::kInputMask && Current()->mbStart;
        };
        gpAPIInput = &mInput;
        mLogic = *gpAPILogic;
        // The real function is kept before the entry is replaced. The wrapper notes the target and
        // id, then forwards the call, so posted messages still reach their objects and can be
        // counted by Received.
        smPost = mLogic.PostMessage;
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data,
                                uint32_t length, EngineStates_e phase) {
            Current()->mPosts.push_back({target, id});
            smPost(target, params, id, data, length, phase);
        };
        // Delayed messages are recorded and not delivered. A test that needs the effect of one
        // sends that message itself.
        mLogic.PostDelayedMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void*, uint32_t,
                                       uint32_t frames, MsgTimeDelayTypes_e, float, uint32_t) {
            Current()->mDelayed.push_back({target, id, frames});
        };
        gpAPILogic = &mLogic;
    }

    void TearDown() override
    {
        // The mask stack first, while the input family is still the test's.
        while (GSM::smInputMask.GetCount() != 0)
            GSM::smInputMask.RemoveMask(GSM::smInputMask.GetTopKey());
        // The saved families belong to the base fixture's engine: they go
        // back before it tears down.
        gpAPIResource = mPrevious.resource;
        gpAPIEngine = mPrevious.engine;
        gpAPI3DS = mPrevious.ds;
        gpAPIInput = mPrevious.input;
        gpAPILogic = mPrevious.logic;
        UtilityObjFixture::TearDown();
        // These flag sets, like the other statics reset here, outlive the fixture object. A count
        // left over from one test would show up in the next test's Dump.
        for (FlagHelper* flags :
             std::initializer_list<FlagHelper*>{&GSM::smBusyFlag, &GSM::smPauseFlag, &GSM::smHUDManagerFlag})
            flags->Reset();
        GSM::smuiLoadingScreenId = kNoGameObjHandle;
        GameManager::ResetAll();
        GameManager::smhSectionLevelControl = kNoGameObjHandle;
        HUDManager::ResetStatics();
        MathUtil::smRandGen.SetSeed(0);
        // The blocks' words belong to the test.
        for (GLParamBlock& block : mBlocks)
            block.mpData = nullptr;
        mHudWorld.reset();
        // Cleared last, since the replacement functions go through this pointer.
        Current() = nullptr;
    }

    GOGameObj* Named(const char* name, uint32_t crc)
    {
        GOGameObj* object = Built(name);
        // Registers the object under its name hash, so code that looks it up by hash finds this
        // one.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, crc, object->GetHandle());
        return object;
    }

    void SetBlock(uint32_t index, std::vector<uint32_t> words)
    {
        mBlockWords[index] = std::move(words);
        // The block points straight into the vector's storage, so it has to be set again whenever
        // the words change. An empty vector gives a null pointer and makes GetParamBlock report
        // the block as missing.
        mBlocks[index].mpData =
            mBlockWords[index].empty() ? nullptr : reinterpret_cast<BaseArgs*>(mBlockWords[index].data());
    }

    LS* Screen()
    {
        // The object is built on the first call and kept for the rest of the test, so blocks,
        // seeds and checkpoints that matter at creation can be set beforehand. Say, Step and Dump
        // use mScreen directly and need one call to this first.
        if (mScreen == nullptr) {
            mScreen = Object("HUDLoadingScreen");
            Instance(mScreen)->Constructor();
            Instance(mScreen)->Init();
            Instance(mScreen)->PostInit();
        }
        return As<LS>(mScreen);
    }

    void Say(uint32_t id, void* data = nullptr) { Send(mScreen, id, data); }
    void Step(float dt = 0.1f)
    {
        // The same time is given both to GetDeltaTime and to the frame call, so the two sources
        // cannot disagree.
        mfDelta = dt;
        Frame(mScreen, dt);
    }
    bool Visible(uint32_t name) { return HUD(name).IsVisible(); }
    // Reads 0 when no text was ever set, because the map lookup creates the entry. Tests that must
    // tell an untouched text from a set one use a marker value or count().
    uint32_t TipShown() { return mTexts[mWindows[LS::kTipTextName]]; }
    size_t PostsOf(uint32_t id) const
    {
        size_t count = 0;
        for (const auto& post : mPosts)
            count += post.second == id;
        return count;
    }

    // "name:+" per window and flag counts, one line.
    std::string Dump()
    {
        std::string dump;
        for (auto [name, label] : {std::pair{LS::kBackdropName, "back"}, std::pair{LS::kLoadingTextName, "load"},
                                   std::pair{LS::kPressStartTextName, "press"}, std::pair{LS::kSpinnerName, "spin"},
                                   std::pair{LS::kLowerBackdropName, "lower"}})
            dump += std::string(label) + (Visible(name) ? "+ " : "- ");
        // The pause, HUD and mask numbers are counts, not on/off values, so a flag raised twice or
        // never lowered is visible in the line.
        dump += "pause" + std::to_string(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_LOADINGSCREEN));
        dump += " hud" + std::to_string(GSM::smHUDManagerFlag.GetFlagCount(LS::kHUDManagerFlagKind));
        dump += " mask" + std::to_string(GSM::smInputMask.GetCount());
        dump += mbStereo ? " 3d" : " 2d";
        dump += mbBlocking ? " blocking" : "";
        dump += " state" + std::to_string(CurrentState(mScreen));
        return dump;
    }

    struct Delayed {
        GameObjHandle target;
        uint32_t id;
        uint32_t frames;
    };
    struct Previous {
        APIResource* resource;
        APIEngine* engine;
        API3DS* ds;
        APIInput* input;
        APILogic* logic;
    };
    static inline decltype(APILogic::PostMessage) smPost = nullptr;

    std::unique_ptr<HUDWorld> mHudWorld;
    std::map<uint32_t, HUDWndHandle> mWindows;
    std::map<HUDWndHandle, StringHandle> mTexts;
    std::map<HUDWndHandle, ResourceHandle> mTextures;
    std::map<ResourceHandle, float> mLineHeights;
    Previous mPrevious{};
    APIResource mResource;
    APIEngine mEngine;
    API3DS mDS;
    APIInput mInput;
    APILogic mLogic;
    std::vector<uint32_t> mBlockWords[3];
    GLParamBlock mBlocks[3];
    std::set<uint32_t> mMissingTextures;
    std::vector<ResourceHandle> mLoads;
    std::vector<ResourceHandle> mUnloads;
    std::vector<std::pair<GameObjHandle, uint32_t>> mPosts;
    std::vector<Delayed> mDelayed;
    GOGameObj* mScreen = nullptr;
    GOGameObj* mPartner = nullptr;
    GOGameObj* mSubtitles = nullptr;
    GOGameObj* mControl = nullptr;
    bool mbBlocking = false;
    // Starts on, so the 3d in the first Dump is the untouched default and a later 2d proves that
    // the screen switched stereo off.
    bool mbStereo = true;
    bool mbStart = false;
    float mfDelta = 0.0f;
    float mfStickX = 0.0f;
    float mfStickY = 0.0f;
};

TEST_F(HUDLoadingScreenTest, LoadScriptRaisesFlagsOnceAndHandsOverToTheLevel)
{
    Screen();
    EXPECT_EQ(GSM::smuiLoadingScreenId, mScreen->GetHandle());
    EXPECT_EQ(HUDManager::smHudData[LS::kHUDEntry].object, mScreen->GetHandle());
    EXPECT_EQ(Dump(), "back- load- press- spin- lower- pause0 hud0 mask0 3d state65535");

    // Three activations in a row, by two different messages, must raise each flag and push the
    // mask only once.
    Say(LS::kMsgActivate);
    Say(LS::kMsgActivate);
    Say(LS::kMsgActivateB);
    Step();
    EXPECT_EQ(Dump(), "back+ load+ press- spin+ lower+ pause1 hud1 mask1 2d blocking state2");
    EXPECT_EQ(mTexts[mWindows[LS::kLoadingTextName]], LS::kLoadingStringName);
    EXPECT_EQ(Received("subtitles", LS::kMsgSubtitleLoading), 1u);
    bool loading = false;
    // The screen answers through the passed pointer, so the variable starts as false to make the
    // reply visible.
    Say(LS::kMsgIsLoading, &loading);
    EXPECT_TRUE(loading);

    // Loading for three seconds: the spinner turns.
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_EQ(CurrentState(mScreen), LS::STATE_LOADING);

    // Without data, DeActivate means that the load is done but the player must still press start.
    // Pause, HUD flag and mask stay up, while the blocking mode ends.
    Say(LS::kMsgDeActivate);
    Step();
    EXPECT_EQ(Dump(), "back+ load- press+ spin- lower+ pause1 hud1 mask1 2d state3");
    EXPECT_EQ(mTexts[mWindows[LS::kPressStartTextName]], LS::kPressStartStringName);
    EXPECT_EQ(Received("partner", LS::kMsgActivate), 1u);
    // The text blinks once a second.
    Step(1.0f);
    EXPECT_FALSE(Visible(LS::kPressStartTextName));
    Step(1.0f);
    EXPECT_TRUE(Visible(LS::kPressStartTextName));

    mbStart = true;
    // Start stays down for both frames, yet the level control must get its message only once. The
    // backdrops, the input mask and 2D mode remain until the final deactivation, which keeps the
    // picture covered while the level takes over.
    Step();
    Step();
    EXPECT_EQ(Dump(), "back+ load- press- spin- lower+ pause0 hud0 mask1 2d state0");
    EXPECT_EQ(Received("partner", LS::kMsgDeActivate), 1u);
    EXPECT_EQ(Received("subtitles", LS::kMsgSubtitleLoading), 2u);
    EXPECT_EQ(PostsOf(LS::kMsgLevelControlGo), 1u);
    EXPECT_EQ(mPosts.back().first, mControl->GetHandle());

    // The level controller ends it.
    Say(LS::kMsgFinalDeactivate);
    Step();
    EXPECT_EQ(Dump(), "back- load- press- spin- lower- pause0 hud0 mask0 3d state0");
    EXPECT_EQ(PostsOf(LS::kMsgLevelControlGo), 1u);
}

TEST_F(HUDLoadingScreenTest, LeavingAtOnceKeepsTheMaskUntilTheFinalStepFourFramesLater)
{
    Screen();
    Say(LS::kMsgActivate);
    Step();
    // A pointer to a zero byte asks DeActivate to skip the wait for start, unlike the null data
    // used in the test above.
    uint8_t leaveNow = 0;
    Say(LS::kMsgDeActivate, &leaveNow);
    // No frame has run since the message. Windows and flags have already changed, but the state is
    // still 2 because it follows on a later frame.
    EXPECT_EQ(Dump(), "back+ load- press- spin- lower+ pause0 hud0 mask1 2d state2");
    ASSERT_EQ(mDelayed.size(), 1u);
    EXPECT_EQ(mDelayed[0].target, mScreen->GetHandle());
    EXPECT_EQ(mDelayed[0].id, LS::kMsgFinalDeactivate);
    EXPECT_EQ(mDelayed[0].frames, LS::kFinalDelayFrames);
    // The delayed message was only recorded, so the test plays its arrival here.
    Say(LS::kMsgFinalDeactivate);
    Step();
    EXPECT_EQ(Dump(), "back- load- press- spin- lower- pause0 hud0 mask0 3d state0");

    // Not loading: DeActivate does nothing; 0x84C6F9F3 activates anyway.
    Say(LS::kMsgDeActivate);
    EXPECT_EQ(CurrentState(mScreen), LS::STATE_IDLE);
    Say(LS::kMsgReloadActivate);
    Step();
    EXPECT_EQ(CurrentState(mScreen), LS::STATE_LOADING);
}

TEST_F(HUDLoadingScreenTest, NoWaitModeEndsOnTheFirstPressStartUpdateWithoutShowingIt)
{
    Screen();
    // The mode is chosen before the activation. It holds for this one load, as the final
    // deactivation at the end returns the screen to MODE_LEVEL.
    Say(LS::kMsgNoWait);
    Say(LS::kMsgActivate);
    Step();
    Say(LS::kMsgDeActivate);
    Step();
    // The press start state is still entered, but neither its text nor the partner object is
    // switched on. The next update leaves it without any input.
    EXPECT_EQ(CurrentState(mScreen), LS::STATE_PRESS_START);
    EXPECT_FALSE(Visible(LS::kPressStartTextName));
    Step();
    EXPECT_EQ(CurrentState(mScreen), LS::STATE_IDLE);
    EXPECT_EQ(Received("partner", LS::kMsgActivate), 0u);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_LOADINGSCREEN), 0u);
    Say(LS::kMsgFinalDeactivate);
    EXPECT_EQ(Screen()->GetMode(), LS::MODE_LEVEL);
}

TEST_F(HUDLoadingScreenTest, TipsAreTheUnlockedOnesAtMostFiftyPickedAtRandom)
{
    std::vector<std::vector<uint32_t>> tips;
    // The second field is the checkpoint a tip needs. At checkpoint 5 the first 60 tips (needing
    // 2) are unlocked and the last 10 (needing 9) are not, so both the filter and the limit of 50
    // take effect.
    for (uint32_t i = 0; i < 70; ++i)
        tips.push_back({0x7100 + i, i < 60 ? 2u : 9u});
    SetBlock(kTipsIndex, Block(tips));
    GameManager::smuiCheckpointIndex = 5;
    MathUtil::smRandGen.SetSeed(12345);
    // Repeats one step of the random generator. For 12345 the new seed is 2644521496, its upper
    // half is 40352, masked to 15 bits that is 7584, and modulo 50 it gives tip 34, text 0x7122.
    // The modulo uses the capped count, and the pick must be the first draw after seeding.
    const uint32_t seed = 12345u * 214013u + 2531011u;
    const uint32_t pick = ((seed >> 16) & 0x7FFF) % 50;
    Screen();
    Say(LS::kMsgActivate);
    Step();
    EXPECT_EQ(Screen()->GetTipCount(), 50u);
    EXPECT_EQ(Screen()->GetTip(49), 0x7100u + 49);
    EXPECT_EQ(Screen()->GetCurrentTip(), pick);
    EXPECT_EQ(TipShown(), 0x7100u + pick);
    EXPECT_FLOAT_EQ(mLineHeights[mWindows[LS::kTipTextName]], LS::kTipLineHeightScale);
    Say(LS::kMsgFinalDeactivate);
    // The tip's line spacing is put back by the message itself, with no frame in between.
    EXPECT_FLOAT_EQ(mLineHeights[mWindows[LS::kTipTextName]], LS::kNormalLineHeightScale);
}

TEST_F(HUDLoadingScreenTest, NoTipUnlockedLeavesTheTextAndThePadAlone)
{
    // The only tip needs checkpoint 3 while the game is at 2, so the list stays empty.
    SetBlock(kTipsIndex, Block({{0x7100, 3}}));
    GameManager::smuiCheckpointIndex = 2;
    Screen();
    // A marker that no tip uses. It survives only if the screen never writes the tip text, even
    // with the stick held up.
    mTexts[mWindows[LS::kTipTextName]] = 0xAAAA;
    Say(LS::kMsgActivate);
    mfStickY = 1.0f;
    Step();
    Step();
    EXPECT_EQ(Screen()->GetTipCount(), 0u);
    EXPECT_EQ(TipShown(), 0xAAAAu);
}

TEST_F(HUDLoadingScreenTest, HoldingTheStickStepsEveryFourTenthsVerticalFirstAndWraps)
{
    SetBlock(kTipsIndex, Block({{0x7100, 0}, {0x7101, 0}, {0x7102, 0}}));
    MathUtil::smRandGen.SetSeed(0);
    // Seed 0 picks tip 2531011 >> 16 = 38, 38 mod 3 = 2.
    Screen();
    // The stick is still centred during activation, so the tip checked below is the random pick
    // and not the result of a step.
    Say(LS::kMsgActivate);
    Step();
    ASSERT_EQ(Screen()->GetCurrentTip(), 2u);
    // Vertical wins: up (positive) steps forward past the last to the first.
    // With quarter-second frames the 0.4 s repeat lets every third frame step.
    mfStickX = -1.0f;
    mfStickY = 0.5f;
    Step(0.25f);
    EXPECT_EQ(Screen()->GetCurrentTip(), 0u);
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(Screen()->GetCurrentTip(), 0u);
    Step(0.25f);
    EXPECT_EQ(Screen()->GetCurrentTip(), 1u);
    // Below the threshold vertically, the horizontal value steps back.
    mfStickY = 0.2f;
    for (int i = 0; i < 3; ++i)
        Step(0.25f);
    EXPECT_EQ(Screen()->GetCurrentTip(), 0u);
    EXPECT_EQ(TipShown(), 0x7100u);
    for (int i = 0; i < 3; ++i)
        Step(0.25f);
    EXPECT_EQ(Screen()->GetCurrentTip(), 2u);
    EXPECT_FLOAT_EQ(mLineHeights[mWindows[LS::kTipTextName]], LS::kTipLineHeightScale);
}

TEST_F(HUDLoadingScreenTest, LevelNameAndPictureComeFromTheData)
{
    // No level is set in this test, so this is the level value the screen searches the records
    // for.
    constexpr uint32_t own = LevelUtil::kNoGameLevel;
    struct Case {
        const char* what;
        std::vector<std::vector<uint32_t>> levels;
        std::vector<std::vector<uint32_t>> pictures;
        std::vector<std::vector<uint32_t>> lists;
        StringHandle name;
        // The expected values show the order of choice. A level record with the current level wins
        // over an earlier one, and without a match the first record is used. If the pictures block
        // has a record whose list contains the level, the picture comes from there while the name
        // still comes from the level record.
        ResourceHandle picture;
    } const cases[] = {
        {"own record", {{7, 0xA1, 0, 0xC1}, {own, 0xA2, 0, 0xC2}}, {}, {}, 0xA2, kTextureTag | 0xC2},
        {"first record", {{7, 0xA1, 0, 0xC1}, {8, 0xA2, 0, 0xC2}}, {}, {}, 0xA1, kTextureTag | 0xC1},
        {"pictures block", {{own, 0xA1, 0, 0xC1}}, {{0xD1, 0}, {0xD2, 0}}, {{5}, {9, own}}, 0xA1, kTextureTag | 0xD2},
    };
    for (const Case& c : cases) {
        SetBlock(kLevelsIndex, Block(c.levels));
        // Without pictures the block must be missing, so an empty vector is passed rather than a
        // block with no records.
        SetBlock(kPicturesIndex, c.pictures.empty() ? std::vector<uint32_t>{} : Block(c.pictures, c.lists));
        Screen();
        Say(LS::kMsgReloadActivate);
        Step();
        EXPECT_EQ(mTexts[mWindows[LS::kLevelNameName]], c.name) << c.what;
        EXPECT_EQ(Screen()->GetPicture(), c.picture) << c.what;
        EXPECT_EQ(mTextures[mWindows[LS::kPictureName]], c.picture) << c.what;
        // The same screen object serves all the cases, so each one ends with a full deactivation
        // before the next activation.
        Say(LS::kMsgFinalDeactivate);
        Step();
    }
}

TEST_F(HUDLoadingScreenTest, MissingOrEmptyLevelsBlockLeavesNameAndPictureUnset)
{
    // The first pass has no levels block at all, the second has one with zero records. Both must
    // leave the name and picture alone.
    for (bool empty : {false, true}) {
        SetBlock(kLevelsIndex, empty ? Block({}) : std::vector<uint32_t>{});
        Screen();
        // Removes any earlier entry, so the count of 0 below proves that no text was set during
        // this pass.
        mTexts.erase(mWindows[LS::kLevelNameName]);
        Say(LS::kMsgReloadActivate);
        Step();
        EXPECT_EQ(mTexts.count(mWindows[LS::kLevelNameName]), 0u) << empty;
        EXPECT_EQ(Screen()->GetPicture(), kNoResourceHandle) << empty;
        Say(LS::kMsgFinalDeactivate);
        Step();
    }
}

TEST_F(HUDLoadingScreenTest, BackdropActionAndFixedPictureModes)
{
    Screen();
    // A hand-made action: its size of 20 bytes for five words, its id, a 1, and then its values.
    // The first value, 0xE1, is the one expected on the backdrop.
    uint32_t action[5] = {20, LS::kActionBackdropTexture, 1, 0xE1, 0xE2};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(action);
    EXPECT_EQ(Send(mScreen, TriggerUtil::kMsgDoAction, &context), 1u);
    EXPECT_EQ(Screen()->GetMode(), LS::MODE_ACTION_TEXTURE);
    EXPECT_EQ(mTextures[mWindows[LS::kBackdropName]], kTextureTag | 0xE1);
    Say(LS::kMsgFinalDeactivate);
    // Ending the screen takes the texture off the window, unloads it and drops the mode, so the
    // next load starts from the level's own data.
    EXPECT_EQ(mTextures[mWindows[LS::kBackdropName]], kNoResourceHandle);
    ASSERT_FALSE(mUnloads.empty());
    EXPECT_EQ(mUnloads.back(), kTextureTag | 0xE1);
    EXPECT_EQ(Screen()->GetMode(), LS::MODE_LEVEL);

    Say(LS::kMsgFixedPicture);
    EXPECT_EQ(Screen()->GetMode(), LS::MODE_FIXED_PICTURE);
    // The constant is cut to 24 bits because the test's texture lookup keeps only those.
    EXPECT_EQ(Screen()->GetPicture(), kTextureTag | (LS::kFixedPictureTexture & 0xFFFFFF));
    EXPECT_EQ(mTextures[mWindows[LS::kPictureName]], Screen()->GetPicture());
}

// Reuses the loading screen fixture for its engine tables and HUD world. Screen() is not called
// here, so mScreen stays null and the test uses Send and Frame with its own object in place of Say
// and Step.
class HUDMiniLoadingTest : public HUDLoadingScreenTest {};

TEST_F(HUDMiniLoadingTest, EnablesWithAPauseAndDisablesOnRequest)
{
    mHudWorld->Named(HUDMiniLoading::kRootName);
    mHudWorld->Named(HUDMiniLoading::kTextName);
    mHudWorld->Named(HUDMiniLoading::kEmblemName);
    GOGameObj* mini = Object("HUDMiniLoading");
    Instance(mini)->Constructor();
    Instance(mini)->Init();
    Frame(mini, 0.0f);
    EXPECT_FALSE(HUD(HUDMiniLoading::kRootName).IsVisible());
    Send(mini, HUDMiniLoading::kMsgActivate, nullptr);
    Frame(mini, 0.1f);
    EXPECT_TRUE(HUD(HUDMiniLoading::kRootName).IsVisible());
    // The indicator uses the same pause flag kind as the full loading screen. With no such screen
    // in this test, the count of 1 comes from the indicator alone.
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_LOADINGSCREEN), 1u);
    EXPECT_TRUE(mbBlocking);
    bool enabled = false;
    Send(mini, HUDMiniLoading::kMsgIsEnabled, &enabled);
    EXPECT_TRUE(enabled);
    Send(mini, HUDMiniLoading::kMsgDeActivate, nullptr);
    Frame(mini, 0.1f);
    EXPECT_FALSE(HUD(HUDMiniLoading::kRootName).IsVisible());
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_LOADINGSCREEN), 0u);
    EXPECT_FALSE(mbBlocking);
    // Disabling also takes the object itself out of the active set, beyond hiding its window and
    // releasing the pause.
    EXPECT_FALSE(GLAPIGameObj::IsActive(mini->GetHandle(), nullptr));
}

} // namespace

} // namespace HUDLoadingScreenTest_cpp
