// Composite HUDs: element animations on unscaled time (fade, move, rotate,
// resize), window addressing, the scale message, and the composite's
// elements, slot limit and activity tracking.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Hud/HUDWindow.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/CompositeHUD.h"
#include "Gamelogic/Common/HUD/CompositeHUDDialog.h"
#include "Gamelogic/Common/HUD/CompositeHUDElem.h"
#include "Gamelogic/Common/HUD/CompositeHUDProgressBar.h"
#include "Gamelogic/Common/HUD/CompositeHUDVideo.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/Audio/DialogManager.h"
#include "Gamelogic/Common/Movie/BaseMovieSequence.h"
#include "Gamelogic/Common/Movie/MoviePlayer.h"
#include "HUDWorld.h"
#include "support/writer/ParamBlockWriter.h"

namespace CompositeHUDTest_cpp {

namespace {

// Names the tests give their windows: kOwnWindow is the composite's own, while kElemWindow and
// kOtherWindow belong to its elements. Messages and actions carry these values to pick an element.
constexpr uint32_t kOwnWindow = 0x11110001u;
constexpr uint32_t kElemWindow = 0x11110002u;
constexpr uint32_t kOtherWindow = 0x11110003u;
constexpr uint32_t kUnknownType = 0x12345678u;
// 0.1 has no exact binary form, so sums of this step carry a little rounding. Tests that compare a
// landing frame by frame mostly step by 0.125, whose sums are exact.
constexpr float kDt = 0.1f;
constexpr float kEps = 1e-4f;

// Runs composites and single elements against a fake HUD world and a replaced engine table, so a
// test decides how much time passes. RecordTimers and RecordActions additionally swap the game
// object and logic tables for logging copies; a test that needs them calls them before building
// its composite. The fixture owns the memory behind the param blocks it builds, and TearDown
// undoes the swaps.
class CompositeHUDTest : public UtilityObjFixture {
protected:
    // The stub lambdas capture nothing, so they reach the running test through this pointer. It is
    // set before any stub can run and cleared last in TearDown.
    static CompositeHUDTest*& Current()
    {
        static CompositeHUDTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        HUDManager::ResetStatics();
        Current() = this;
        mHudWorld = std::make_unique<HUDWorld>();
        // Saved after the base SetUp, so the pointer restored later is the one the base fixture
        // expects to find when it tears down.
        mpPreviousEngine = gpAPIEngine;
        mEngine.FillNotInit();
        mEngine.IsInSingleThreadedState = [] { return true; };
        // Animations read the clamped delta, which a test sets through mfUnscaled. Other delta
        // types report 0, so an element that took its time from one of them would stand still and
        // fail the tests.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_CLAMPED ? Current()->mfUnscaled : 0.0f; };
        gpAPIEngine = &mEngine;
        // The handles of these two windows are kept for direct checks. The third window only has
        // to exist; a test that inspects it calls Window again for a handle.
        mOwn = Window(kOwnWindow);
        mElem = Window(kElemWindow);
        Window(kOtherWindow);
    }

    void TearDown() override
    {
        // mpPreviousLogic is null unless RecordActions ran, so it doubles as the flag for whether
        // there is a table to put back.
        if (mpPreviousLogic != nullptr)
            gpAPILogic = mpPreviousLogic;
        // A static that the dialogue test sets; left alone it would carry over into the next test.
        DialogManager::smhMyHandle = kNoGameObjHandle;
        // The arrays belong to this fixture and not to the objects, so the objects let go of them
        // before the base fixture tears down.
        for (GOGameObj* object : mObjects)
            object->paramBlocks = nullptr;
        mObjects.clear();
        gpAPIEngine = mpPreviousEngine;
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        if (mpPreviousGameObj != nullptr && gpAPIGameObj == &mGameObj)
            gpAPIGameObj = mpPreviousGameObj;
        UtilityObjFixture::TearDown();
        HUDManager::ResetStatics();
        // The HUD world goes after the base teardown and the static reset, so windows still exist
        // while both of those run.
        mHudWorld.reset();
        Current() = nullptr;
    }

    // A named window at (0, 0), half the parent's size, full alpha, hidden.
    HUD Window(uint32_t name)
    {
        // The half-parent size set below is the base of most expected numbers in this file: a full
        // bar is 0.5 wide, and a scale factor of 2 gives 1.0.
        const HUDWndHandle handle = mHudWorld->Named(name);
        mHudWorld->Mgr().GetWin(handle)->SetNameCRC(name);
        HUD hud;
        hud.InitFromHandle(handle);
        hud.SetSizeAndPos(BURect{0.0f, 0.0f, 0.5f, 0.5f});
        hud.SetAlpha(1.0f, false);
        return hud;
    }

    static std::vector<uint32_t> Words(const romwriter::Bytes& bytes)
    {
        // Rounds up to whole words and pads with zeros, so 5 bytes become (5 + 3) / 4 = 2 words.
        // Word storage also gives the alignment needed when the data is later read as BaseArgs.
        std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }

    // An element block of the given type on window.
    static std::vector<uint32_t> Block(uint32_t type, uint32_t window)
    {
        // The type id selects which element class the composite builds. The first argument word is
        // the window name and the other two stay zero.
        romwriter::ArgsRecordWriter writer(type);
        writer.U32(window).U32(0).U32(0);
        return Words(writer.Build());
    }

    // A composite on its own window, seen in every HUD state, with the blocks.
    GOGameObj* Composite(const std::vector<std::vector<uint32_t>>& blocks, float autoHide = 0.0f)
    {
        // The order of these writes is the layout the composite reads, so a value must not move.
        // The auto-hide time is the sixth argument, followed by the six per-state flags.
        romwriter::ArgsRecordWriter writer(0);
        writer.U32(kOwnWindow).U32(0).U32(0).U32(0).U32(0).F32(autoHide);
        for (int i = 0; i < 6; ++i)
            writer.U32(1);
        writer.F32(1.0f).U32(1);
        // The words sit behind a unique_ptr because raw pointers into them are handed out below.
        // Growing the outer vector moves the unique_ptr but not the words it owns.
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(Words(writer.Build())));
        for (const std::vector<uint32_t>& block : blocks)
            mBlockData.push_back(std::make_unique<std::vector<uint32_t>>(block));
        mArrays.push_back(std::make_unique<GLParamBlockArray>());
        mPointers.push_back(std::make_unique<std::vector<GLParamBlock*>>());
        // Index of the first block added by this call, so a second composite in the same test does
        // not pick up the blocks of the first.
        const size_t first = mBlockData.size() - blocks.size();
        for (size_t i = first; i < mBlockData.size(); ++i) {
            mBlocks.push_back(std::make_unique<GLParamBlock>());
            mBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(mBlockData[i]->data()));
            mPointers.back()->push_back(mBlocks.back().get());
        }
        // The array has two forms: a single block is pointed to directly by mpBlock, while several
        // go through the pointer table in mppBlocks. With no blocks neither is set and the count
        // is 0.
        GLParamBlockArray& array = *mArrays.back();
        array.muiCount = static_cast<uint32_t>(blocks.size());
        if (blocks.size() == 1)
            array.mpBlock = mPointers.back()->front();
        else if (!blocks.empty())
            array.mppBlocks = mPointers.back()->data();

        GOGameObj* object = Object("CompositeHUD");
        // Must be set before the construction calls below, which build the elements from these
        // blocks.
        object->paramBlocks = &array;
        mObjects.push_back(object);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        // The three construction steps run in this order with the instance pushed as the current
        // one, and the pop afterwards keeps the stack balanced.
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        GLLogicMgrBC::PopLogicInstance();
        return object;
    }

    // Action ids fired as the four end lists of a progress bar.
    static constexpr uint32_t kAtMaximum = 0xA0000001u;
    static constexpr uint32_t kAtZero = 0xA0000002u;
    static constexpr uint32_t kLeftMaximum = 0xA0000003u;
    static constexpr uint32_t kLeftZero = 0xA0000004u;

    // A progress bar block whose end lists each fire one action on the composite.
    static std::vector<uint32_t> BarBlock(float maximum, bool vertical, bool anchored, uint32_t window = kElemWindow)
    {
        romwriter::ArgsRecordWriter writer(CompositeHUD::kTypeProgressBar);
        writer.U32(window).U32(0).U32(0).U32(vertical ? 1 : 0).U32(anchored ? 1 : 0).F32(maximum);
        // Start of four list heads, each a 16-bit offset and a 16-bit count, so head i lies at
        // first + 4 * i. The offsets are written as 0 and patched once their targets have a
        // position.
        const uint32_t first = writer.Pos();
        const uint32_t ids[] = {kAtMaximum, kAtZero, kLeftMaximum, kLeftZero};
        for (uint32_t i = 0; i < 4; ++i)
            writer.U16(0).U16(1);
        std::vector<uint32_t> links;
        for (uint32_t i = 0; i < 4; ++i) {
            // Offsets count from the head itself. The link records start 16 bytes after first and
            // take 20 bytes each, so head 0 gets 16 and head 1 gets 16 + 20 - 4 = 32.
            writer.PatchU16(first + 4 * i, static_cast<uint16_t>(writer.Pos() - (first + 4 * i)));
            writer.U32(sizeof(GLActionArgs)).U32(0).U32(1).U32(GLActionArgs::kTargetSelf);
            // Remembers where this link's offset to its action lies, since the actions are written
            // after all four links.
            links.push_back(writer.Pos());
            writer.U16(0).U16(0);
        }
        for (uint32_t i = 0; i < 4; ++i) {
            // Again relative to the field being patched: the actions start 96 bytes after first
            // and the field of link 0 lies at 32, which gives 64.
            writer.PatchU16(links[i], static_cast<uint16_t>(writer.Pos() - links[i]));
            // The action is a bare header of size, id and 1, without arguments. The id is what the
            // recorder in RecordActions stores.
            writer.U32(BaseArgs::kHeaderSize).U32(ids[i]).U32(1);
        }
        return Words(writer.Build());
    }

    // The value message, delivered through the composite as data would.
    static void SetBarValue(GOGameObj* object, float value)
    {
        // Word 3 is the window, word 4 the value, word 5 the time and word 6 the animate flag.
        // Time and flag are zero, so the value lands at once. The window is fixed, so the bar must
        // have been built on kElemWindow.
        uint32_t payload[7] = {0, 0, 0, kElemWindow, 0, 0, 0};
        std::memcpy(&payload[4], &value, sizeof(float));
        Send(object, CompositeHUDProgressBar::kMsgSetValue, payload); // the composite answers for itself
    }

    // The HUD manager's disappear timer, recorded instead of run.
    static constexpr unsigned int kTimer = 7;
    // Call this before Composite, because the auto-hide interval is set while the composite is
    // being built and would otherwise be missed.
    void RecordTimers()
    {
        mpPreviousGameObj = gpAPIGameObj;
        // Starts from a full copy of the current table, so entries that are not replaced below
        // keep working.
        mGameObj = *gpAPIGameObj;
        // Every timer gets the same id, so the log shows the order of calls but not which timer
        // they were for.
        mGameObj.TimerCreate = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int { return kTimer; };
        mGameObj.TimerSetInterval = [](unsigned int, float seconds) { Current()->mTimerLog.push_back(seconds); };
        mGameObj.TimerStop = [](unsigned int) { Current()->mTimerLog.push_back(-1.0f); };
        mGameObj.TimerStart = [](unsigned int) { Current()->mTimerLog.push_back(1.0f); };
        // Resets and kills are accepted but not logged, so expected logs hold intervals, stops and
        // starts alone.
        mGameObj.TimerReset = [](unsigned int) {};
        mGameObj.TimerKill = [](unsigned int) {};
        gpAPIGameObj = &mGameObj;
    }

    void RecordActions()
    {
        // Kept for three uses: forwarding from the stubs, restoring in TearDown, and marking that
        // the table was swapped.
        mpPreviousLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        // Logs the type id of an action and then passes the message on, so the receiver still gets
        // it and the return value is the real one.
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            if (id == TriggerUtil::kMsgDoAction && data != nullptr)
                Current()->mFired.push_back(static_cast<ActionContext*>(data)->mpAction->muiTypeId);
            return Current()->mpPreviousLogic->SendMessage(target, params, id, data);
        };
        // Copies the payload into mPosts, because the sender's buffer need not outlive the call,
        // and then forwards the post to the previous table.
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data,
                                uint32_t size, EngineStates_e phase) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            Current()->mPosts.emplace_back(id, std::vector<uint8_t>(bytes, bytes + size));
            // The size check keeps the copy below inside the payload.
            if (id == DialogManager::kMsgStop && size == sizeof(uint32_t)) {
                uint32_t dialog;
                std::memcpy(&dialog, data, sizeof(dialog));
                Current()->mStopped.emplace_back(target, dialog);
            }
            Current()->mpPreviousLogic->PostMessage(target, params, id, data, size, phase);
        };
        gpAPILogic = &mLogic;
    }

    static void FadeIn(GOGameObj* object, float time)
    {
        // Word 4 is the direction, 1 for in and 0 for out, word 5 the animate flag and word 6 the
        // time as raw float bits.
        uint32_t fade[7] = {0, 0, 0, kElemWindow, 1, 1, 0};
        std::memcpy(&fade[6], &time, sizeof(float));
        Send(object, CompositeHUDElem::kMsgFadeHUD, fade);
    }

    void Run(GOGameObj* object, float dt)
    {
        // The element clock and the frame time are separate inputs. Both get dt here, before the
        // frame runs, so that they agree.
        mfUnscaled = dt;
        Frame(object, dt);
    }

    static CompositeHUD* As(GOGameObj* object) { return UtilityObjFixture::As<CompositeHUD>(object); }
    static uint32_t UpdateSlotState(GOGameObj* object)
    {
        return As(object)->GetCurrentState(CompositeHUD::kUpdateSlot);
    }

    std::unique_ptr<HUDWorld> mHudWorld;
    // The global logic pointer refers to this member after RecordActions, so the fixture has to
    // restore it before it goes away; mGameObj and mEngine follow the same rule.
    APILogic mLogic;
    APILogic* mpPreviousLogic = nullptr;
    std::vector<uint32_t> mFired;
    APIGameObj mGameObj;
    APIGameObj* mpPreviousGameObj = nullptr;
    // Intervals set, -1 for a stop, 1 for a start.
    std::vector<float> mTimerLog;
    // Target handle and dialogue id of each stop message posted.
    std::vector<std::pair<GameObjHandle, uint32_t>> mStopped;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> mPosts;

    // Counts recorded posts by message id; it stays at 0 unless RecordActions was called.
    size_t PostCount(uint32_t id) const
    {
        size_t count = 0;
        for (const auto& post : mPosts)
            count += post.first == id;
        return count;
    }
    APIEngine mEngine;
    APIEngine* mpPreviousEngine = nullptr;
    float mfUnscaled = 0.0f;
    HUD mOwn;
    HUD mElem;
    std::vector<GOGameObj*> mObjects;
    // This vector and the ones below own what the param blocks point to. They must live as long as
    // the composites that read from them.
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgs;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mBlockData;
    std::vector<std::unique_ptr<GLParamBlock>> mBlocks;
    std::vector<std::unique_ptr<std::vector<GLParamBlock*>>> mPointers;
    std::vector<std::unique_ptr<GLParamBlockArray>> mArrays;
};

// A free element (no owner) stepped once a frame.
struct FreeElem {
    // No owner handle and null for the last two arguments: such an element animates without a
    // composite being told about it.
    explicit FreeElem(uint32_t window) : mElem(window, 0, kNoGameObjHandle, nullptr, nullptr) {}
    // Takes the fixture's mfUnscaled by reference because the animations read their time from the
    // engine stub and not just from dt.
    void Step(float& unscaled, float dt)
    {
        unscaled = dt;
        mElem.Update(dt);
    }
    CompositeHUDElem mElem;
};

// Two animated half turns queue up to one full turn, 2 * pi. The instant quarter turn that follows
// sets pi / 2 outright and is not added to the 2 * pi already there.
TEST_F(CompositeHUDTest, AnimatedRotationsAddUpWhileInstantOnesAreAbsolute)
{
    FreeElem e(kElemWindow);
    e.mElem.RotateHUD(0.5f, 2.0f, true);
    e.mElem.RotateHUD(0.5f, 2.0f, true);
    // The cap of 100 steps turns an animation that never ends into a failed check instead of a
    // hang.
    for (int i = 0; i < 100 && e.mElem.GetAnimFlags() != 0; ++i)
        e.Step(mfUnscaled, kDt);
    EXPECT_EQ(e.mElem.GetAnimFlags(), 0);
    EXPECT_NEAR(mElem.GetRotation(), CompositeHUDElem::kTwoPi, kEps);

    e.mElem.RotateHUD(0.25f, 1.0f, false);
    EXPECT_NEAR(mElem.GetRotation(), CompositeHUDElem::kTwoPi / 4.0f, kEps);
}

// The window has alpha 1 but is hidden, so the fade restarts from 0. Five steps of 0.125 s give
// 0.625 and three more reach 1. Fading changes alpha alone, so showing the window is a separate
// request.
TEST_F(CompositeHUDTest, FadeInOnAHiddenWindowStartsAtZeroAndKeepsItHidden)
{
    FreeElem e(kElemWindow);
    e.mElem.FadeHUD(true, 1.0f, true);
    EXPECT_FLOAT_EQ(mElem.GetAlpha(), 0.0f);
    for (int i = 0; i < 5; ++i)
        e.Step(mfUnscaled, 0.125f);
    EXPECT_NEAR(mElem.GetAlpha(), 0.625f, kEps);
    EXPECT_NE(e.mElem.GetAnimFlags(), 0);
    for (int i = 0; i < 3; ++i)
        e.Step(mfUnscaled, 0.125f);
    EXPECT_FLOAT_EQ(mElem.GetAlpha(), 1.0f);
    EXPECT_EQ(e.mElem.GetAnimFlags(), 0);
    EXPECT_FALSE(mElem.IsVisible());
}

// The fade time is for the whole range from 0 to 1, so the rate is 1 per second whatever the
// starting alpha. From 0.5, three steps leave 0.5 - 0.375 = 0.125 and the fourth reaches 0.
TEST_F(CompositeHUDTest, FadeOutFromHalfAlphaEndsAfterHalfASecond)
{
    FreeElem e(kElemWindow);
    mElem.SetAlpha(0.5f, false);
    e.mElem.FadeHUD(false, 1.0f, true);
    for (int i = 0; i < 3; ++i)
        e.Step(mfUnscaled, 0.125f);
    EXPECT_NEAR(mElem.GetAlpha(), 0.125f, kEps);
    e.Step(mfUnscaled, 0.125f);
    EXPECT_FLOAT_EQ(mElem.GetAlpha(), 0.0f);
    EXPECT_EQ(e.mElem.GetAnimFlags(), 0);
}

// With a move time of 2 s each axis covers 0.5 per second, or 0.05 per step. Y reaches 0.2 after
// four steps and stays there, while X needs ten to reach 0.5, so the animation is still running
// after nine.
TEST_F(CompositeHUDTest, MoveRunsEachAxisAtOneScreenPerMoveTime)
{
    FreeElem e(kElemWindow);
    e.mElem.MoveHUD(0.5f, 0.2f, 2.0f, true);
    for (int i = 0; i < 4; ++i)
        e.Step(mfUnscaled, kDt);
    EXPECT_NEAR(mElem.GetPosX(), 0.2f, kEps);
    EXPECT_FLOAT_EQ(mElem.GetPosY(), 0.2f);
    for (int i = 0; i < 5; ++i)
        e.Step(mfUnscaled, kDt);
    EXPECT_NE(e.mElem.GetAnimFlags(), 0);
    e.Step(mfUnscaled, kDt);
    EXPECT_FLOAT_EQ(mElem.GetPosX(), 0.5f);
    EXPECT_EQ(e.mElem.GetAnimFlags(), 0);
}

// Unlike a move, both sides take the full time and finish together. Halfway, the width is 0.5 +
// 0.25 = 0.75 and the height 0.5 - 0.125 = 0.375.
TEST_F(CompositeHUDTest, ResizeMovesLinearlyToItsTarget)
{
    FreeElem e(kElemWindow);
    e.mElem.ResizeHUD(1.0f, 0.25f, 1.0f, true);
    for (int i = 0; i < 5; ++i)
        e.Step(mfUnscaled, kDt);
    EXPECT_NEAR(mElem.GetWidth(), 0.75f, kEps);
    EXPECT_NEAR(mElem.GetHeight(), 0.375f, kEps);
    // Six steps where five would do on paper: the extra one absorbs the rounding of 0.1, and the
    // target is then held exactly.
    for (int i = 0; i < 6; ++i)
        e.Step(mfUnscaled, kDt);
    EXPECT_FLOAT_EQ(mElem.GetWidth(), 1.0f);
    EXPECT_FLOAT_EQ(mElem.GetHeight(), 0.25f);
    EXPECT_EQ(e.mElem.GetAnimFlags(), 0);
}

// The return value says whether the message id was handled, not whether the window matched:
// another window's name still gives 1 with no effect, and an unknown id gives 0.
TEST_F(CompositeHUDTest, MessagesActOnlyOnTheirWindow)
{
    FreeElem e(kElemWindow);
    uint32_t show[5] = {0, 0, 0, kOtherWindow, 1};
    EXPECT_EQ(e.mElem.HandleMessage(CompositeHUDElem::kMsgShowHUD, show), 1u);
    EXPECT_FALSE(mElem.IsVisible());
    show[3] = kElemWindow;
    EXPECT_EQ(e.mElem.HandleMessage(CompositeHUDElem::kMsgShowHUD, show), 1u);
    EXPECT_TRUE(mElem.IsVisible());
    EXPECT_EQ(e.mElem.HandleMessage(0xABCDEF01u, show), 0u);

    // The scale message names no window, so whichever element receives it applies it. With the
    // animate flag at 0 the new size is set at once.
    struct {
        float factor;
        float time;
        uint8_t animate;
    } scale{2.0f, 0.0f, 0};
    mElem.SetWidth(0.1f);
    EXPECT_EQ(e.mElem.HandleMessage(CompositeHUDElem::kMsgScale, &scale), 1u);
    EXPECT_FLOAT_EQ(mElem.GetWidth(), 1.0f); // twice the construction size, not the current one
    // A negative factor is refused: the result is 0 and the size stays as it was.
    scale.factor = -1.0f;
    EXPECT_EQ(e.mElem.HandleMessage(CompositeHUDElem::kMsgScale, &scale), 0u);
    EXPECT_FLOAT_EQ(mElem.GetWidth(), 1.0f);
}

// The composite adds an element for its own window after those made from blocks, so the count is 1
// even with an empty list.
TEST_F(CompositeHUDTest, WithoutBlocksTheOnlyElementIsTheOwnWindow)
{
    GOGameObj* object = Composite({});
    EXPECT_EQ(As(object)->GetElementCount(), 1u);
    EXPECT_NE(As(object)->GetEntry(), HUDManager::kNoEntry);
    uint32_t showAll[5] = {0, 0, 0, 1, 1};
    EXPECT_EQ(Send(object, CompositeHUD::kMsgShowOrHide, showAll), 1u);
    // The last element is the composite's own window: "elements too" skips it.
    EXPECT_EQ(As(object)->GetActiveMask(), 0);
}

// Eleven blocks are given. The unknown type comes first and still uses up slot 0, which stays
// null, so nine of the plain blocks get a slot and the last one is dropped. The composite's own
// window follows at index kMaxBlockElements.
TEST_F(CompositeHUDTest, BlocksPastTheTenthAndUnknownTypesAreSkipped)
{
    std::vector<std::vector<uint32_t>> blocks;
    blocks.push_back(Block(kUnknownType, kOtherWindow));
    for (int i = 0; i < 10; ++i)
        blocks.push_back(Block(CompositeHUD::kTypeElem, kElemWindow));
    GOGameObj* object = Composite(blocks);
    EXPECT_EQ(As(object)->GetElementCount(), CompositeHUD::kMaxElements);
    EXPECT_EQ(As(object)->GetElement(0), nullptr);
    EXPECT_EQ(As(object)->GetElement(CompositeHUD::kMaxBlockElements)->GetHUDCRC(), kOwnWindow);
    // Every message walks every slot; the empty one is passed over.
    uint32_t showAll[5] = {0, 0, 0, 1, 1};
    EXPECT_EQ(Send(object, CompositeHUD::kMsgShowOrHide, showAll), 1u);
    EXPECT_TRUE(mElem.IsVisible());
    // One past the last valid index: the message is still answered with 1, but no bit is set in
    // the activity mask.
    uint32_t outOfRange = CompositeHUD::kMaxElements;
    EXPECT_EQ(Send(object, CompositeHUDElem::kMsgSignalActive, &outOfRange), 1u);
    EXPECT_EQ(As(object)->GetActiveMask(), 0);
}

// Bit i of the mask stands for element i, so two running fades give 0x3. The 0.2 s fade is over by
// the fourth frame, leaving 0x2, and the 0.5 s one by the seventh. The update slot leaves its
// state one frame after the mask becomes 0.
TEST_F(CompositeHUDTest, TwoAnimatingElementsKeepTheUpdateStateUntilBothEnd)
{
    GOGameObj* object =
        Composite({Block(CompositeHUD::kTypeElem, kElemWindow), Block(CompositeHUD::kTypeElem, kOtherWindow)});
    uint32_t fadeShort[7] = {0, 0, 0, kElemWindow, 0, 1, 0};
    float shortTime = 0.2f;
    std::memcpy(&fadeShort[6], &shortTime, sizeof(float));
    uint32_t fadeLong[7] = {0, 0, 0, kOtherWindow, 0, 1, 0};
    float longTime = 0.5f;
    std::memcpy(&fadeLong[6], &longTime, sizeof(float));
    Send(object, CompositeHUDElem::kMsgFadeHUD, fadeShort);
    Send(object, CompositeHUDElem::kMsgFadeHUD, fadeLong);
    EXPECT_EQ(As(object)->GetActiveMask(), 0x3);
    Run(object, kDt);
    EXPECT_EQ(UpdateSlotState(object), CompositeHUD::kStateUpdateElements);
    for (int i = 0; i < 3; ++i)
        Run(object, kDt);
    EXPECT_EQ(As(object)->GetActiveMask(), 0x2);
    EXPECT_EQ(UpdateSlotState(object), CompositeHUD::kStateUpdateElements);
    for (int i = 0; i < 3; ++i)
        Run(object, kDt);
    EXPECT_EQ(As(object)->GetActiveMask(), 0);
    Run(object, kDt);
    EXPECT_EQ(UpdateSlotState(object), CompositeHUD::kNoState);
}

TEST_F(CompositeHUDTest, AVisibleCompositeAdvancesItsElementsTwiceAFrame)
{
    GOGameObj* object = Composite({Block(CompositeHUD::kTypeElem, kElemWindow)});
    uint8_t animate = 0;
    Send(object, BaseHUDElement::kMsgShow, &animate);
    // A frame of zero length lets the state change to visible take effect without advancing any
    // animation.
    Run(object, 0.0f);
    ASSERT_EQ(As(object)->GetCurrentState(CompositeHUD::kElementSlot), BaseHUDElement::STATE_VISIBLE);

    uint32_t fade[7] = {0, 0, 0, kElemWindow, 1, 1, 0};
    const float time = 1.0f;
    std::memcpy(&fade[6], &time, sizeof(float));
    mElem.SetVisible(true);
    mElem.SetAlpha(0.0f, false);
    Send(object, CompositeHUDElem::kMsgFadeHUD, fade);
    std::vector<float> alphas;
    for (int i = 0; i < 4; ++i) {
        Run(object, 0.125f);
        alphas.push_back(mElem.GetAlpha());
    }
    // Over a 1 s fade a single advance of 0.125 s would add 0.125. Two advances a frame add 0.25,
    // so the fade ends after four frames instead of eight.
    EXPECT_EQ(alphas, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(As(object)->GetActiveMask(), 0);
}

// One action record as a trigger would deliver it: id, then words from offset 12.
struct ActionRecord {
    explicit ActionRecord(uint32_t id, std::vector<uint32_t> args)
    {
        // The first word is the record size in bytes, filled in once the arguments are appended.
        // Two arguments make five words, so it becomes 20.
        mWords = {0, id, 1};
        mWords.insert(mWords.end(), args.begin(), args.end());
        mWords[0] = static_cast<uint32_t>(mWords.size() * sizeof(uint32_t));
    }
    std::vector<uint32_t> mWords;
};

// Gives a float's bit pattern for use in word arrays. The memcpy avoids reading the float through
// a pointer of another type.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Drives three element kinds through one composite at once, to check that their animations run
// side by side and that activity ends only when the slowest is done.
TEST_F(CompositeHUDTest, ScriptedCompositeOfAPlainABarAndADialogueBox)
{
    constexpr uint32_t kBarWindow = kOtherWindow;
    constexpr uint32_t kBoxWindow = 0x11110004u;
    HUD bar = Window(kBarWindow);
    HUD box = Window(kBoxWindow);
    GOGameObj* object =
        Composite({Block(CompositeHUD::kTypeElem, kElemWindow), BarBlock(10.0f, false, false, kBarWindow),
                   Block(CompositeHUD::kTypeDialog, kBoxWindow)});
    // The context holds a raw pointer into the record. A temporary record is fine here because the
    // send completes before it is destroyed.
    auto fire = [&](const ActionRecord& record) {
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record.mWords.data());
        Send(object, TriggerUtil::kMsgDoAction, &context);
    };
    // Frame 0: the plain window fades in from 0 (it was hidden), is shown, over 0.5 s and moves right;
    // the bar drops to 4 of 10 over 0.5 s; the dialogue box opens.
    fire(ActionRecord(CompositeHUDElem::kActFade, {kElemWindow, 1, 1, Bits(0.5f)}));
    fire(ActionRecord(CompositeHUDElem::kActVisible, {kElemWindow, 1}));
    fire(ActionRecord(CompositeHUDElem::kActMove, {kElemWindow, Bits(0.25f), Bits(0.0f), 1, Bits(1.0f)}));
    // The value message with a time of 0.5 s and the animate flag set, so the bar glides to 4
    // instead of jumping.
    uint32_t value[7] = {0, 0, 0, kBarWindow, Bits(4.0f), Bits(0.5f), 1};
    Send(object, CompositeHUDProgressBar::kMsgSetValue, value);
    fire(ActionRecord(CompositeHUDDialog::kActShowDialog, {kBoxWindow, 5}));
    EXPECT_TRUE(box.IsVisible());
    EXPECT_TRUE(mElem.IsVisible());

    struct Trace {
        float alpha, x, barWidth;
    };
    std::vector<Trace> trace;
    for (int i = 0; i < 4; ++i) {
        Run(object, 0.125f);
        trace.push_back({mElem.GetAlpha(), mElem.GetPosX(), bar.GetWidth()});
    }
    // Each frame is 0.125 s. Alpha gains 0.125 / 0.5 = 0.25, and X gains 0.125 until it stops at
    // 0.25. The bar goes from 0.5 to 0.5 * 4 / 10 = 0.2, which is 0.3 over four frames or 0.075 a
    // frame.
    const Trace expected[] = {
        {0.25f, 0.125f, 0.425f}, {0.5f, 0.25f, 0.35f}, {0.75f, 0.25f, 0.275f}, {1.0f, 0.25f, 0.2f}};
    for (size_t i = 0; i < trace.size(); ++i) {
        EXPECT_NEAR(trace[i].alpha, expected[i].alpha, kEps) << "frame " << i;
        EXPECT_NEAR(trace[i].x, expected[i].x, kEps) << "frame " << i;
        EXPECT_NEAR(trace[i].barWidth, expected[i].barWidth, kEps) << "frame " << i;
    }
    // The bar's linear steps may land a rounding short of the end: one more frame.
    Run(object, 0.125f);
    EXPECT_FLOAT_EQ(bar.GetWidth(), 0.2f);
    EXPECT_EQ(As(object)->GetActiveMask(), 0);
    // The mask is already clear, but the update slot needs another frame to leave its state.
    Run(object, 0.125f);
    EXPECT_EQ(UpdateSlotState(object), CompositeHUD::kNoState);

    uint32_t ended = 5;
    Send(object, DialogManager::kMsgDialogFinished, &ended);
    // The cast relies on block order: the dialogue block was given third, so it sits in slot 2.
    EXPECT_EQ(static_cast<CompositeHUDDialog*>(As(object)->GetElement(2))->GetDialogId(),
              CompositeHUDDialog::kNoDialog);
}

TEST_F(CompositeHUDTest, ActivityShowsAnAutoHidingCompositeAndHoldsItsTimer)
{
    RecordTimers();
    // Puts the HUD manager in a state where the composite may be seen; its flags allow all of
    // them.
    HUDManager::smuiCurrentState = 0x1;
    GOGameObj* object = Composite({Block(CompositeHUD::kTypeElem, kElemWindow)}, 3.0f);
    EXPECT_EQ(mTimerLog, (std::vector<float>{3.0f}));
    mTimerLog.clear();

    // Showing the entry starts its timer; the active element stops it at once.
    FadeIn(object, 0.5f); // shown, the composite advances it twice a frame: 0.25 s a frame
    EXPECT_EQ(mTimerLog, (std::vector<float>{1.0f, -1.0f}));
    mTimerLog.clear();
    // The show message is posted, not sent, so it has to be processed before the next frame for
    // the composite to count as shown.
    mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase()); // the entry's show message
    Run(object, 0.125f);
    EXPECT_TRUE(As(object)->IsShown());
    // While an element stays active the timer is left alone: it is neither stopped again nor
    // restarted.
    EXPECT_TRUE(mTimerLog.empty());
    Run(object, 0.125f);
    // The last active element ends: the timer runs again from its start.
    EXPECT_FLOAT_EQ(mElem.GetAlpha(), 1.0f);
    EXPECT_EQ(mTimerLog, (std::vector<float>{1.0f}));
}

// One step of the bar: the value it is put at first, the value then sent, what it should hold
// afterwards, and the actions that second change should fire.
struct BarCase {
    float from;
    float to;
    float stored;
    std::vector<uint32_t> fired;
};

// The anchored bar keeps its far edge in place. At 25 of 100 the width is 0.5 * 0.25 = 0.125, so X
// moves to 0.5 - 0.125 = 0.375.
TEST_F(CompositeHUDTest, ProgressBarFiresEndActionsOnReachingAndLeaving)
{
    RecordActions();
    GOGameObj* object = Composite({BarBlock(100.0f, false, true)});
    auto* bar = static_cast<CompositeHUDProgressBar*>(As(object)->GetElement(0));
    ASSERT_NE(bar, nullptr);

    bar->SetValue(25.0f, 0.0f, false);
    EXPECT_NEAR(mElem.GetWidth(), 0.125f, kEps);
    EXPECT_NEAR(mElem.GetPosX(), 0.375f, kEps);

    // Values are clamped to the range, so 150 is stored as 100 and -5 as 0. Setting an end value
    // again fires its action again. 0.00005 is stored as given but still counts as zero, so it
    // fires the zero action and not the leaving one.
    const BarCase cases[] = {
        {25.0f, 150.0f, 100.0f, {kAtMaximum}},  {100.0f, 100.0f, 100.0f, {kAtMaximum}},
        {100.0f, 50.0f, 50.0f, {kLeftMaximum}}, {50.0f, 0.0f, 0.0f, {kAtZero}},
        {0.0f, -5.0f, 0.0f, {kAtZero}},         {0.0f, 0.00005f, 0.00005f, {kAtZero}},
        {0.0f, 10.0f, 10.0f, {kLeftZero}},
    };
    for (const BarCase& c : cases) {
        SetBarValue(object, c.from);
        // Cleared after the starting value is set, so actions fired on the way there do not count.
        mFired.clear();
        SetBarValue(object, c.to);
        EXPECT_FLOAT_EQ(bar->GetValue(), c.stored) << c.from << " -> " << c.to;
        EXPECT_EQ(mFired, c.fired) << c.from << " -> " << c.to;
    }
}

TEST_F(CompositeHUDTest, ProgressBarMaximumWaitsForTheNextValueAndZeroMaximumIsEmpty)
{
    GOGameObj* object = Composite({BarBlock(100.0f, true, false)});
    auto* bar = static_cast<CompositeHUDProgressBar*>(As(object)->GetElement(0));
    ASSERT_NE(bar, nullptr);
    bar->SetValue(50.0f, 0.0f, false);
    EXPECT_NEAR(mElem.GetHeight(), 0.25f, kEps);

    // In this message the maximum is word 3 and the window word 4, the other way round from the
    // value message.
    uint32_t maximum[5] = {0, 0, 0, 0, kElemWindow};
    const float zero = 0.0f;
    std::memcpy(&maximum[3], &zero, sizeof(float));
    Send(object, CompositeHUDProgressBar::kMsgSetMaximum, maximum);
    // A new maximum does not resize the bar by itself; the height stays at 0.5 * 50 / 100 = 0.25
    // until a value is set again.
    EXPECT_NEAR(mElem.GetHeight(), 0.25f, kEps);
    bar->SetValue(50.0f, 0.0f, false);
    // With a maximum of 0 the fraction cannot be computed by dividing, so the bar has to come out
    // empty rather than infinite or NaN.
    EXPECT_FLOAT_EQ(mElem.GetHeight(), 0.0f);
    EXPECT_FALSE(std::isnan(mElem.GetHeight()));
}

TEST_F(CompositeHUDTest, DialogBoxShowsForItsDialogueAndStopsItWhenDestroyed)
{
    constexpr uint32_t kDialog = 77;
    constexpr GameObjHandle kManager = 0x00120034u;
    RecordActions();
    // Stop messages are addressed to this handle, which the last check compares with the recorded
    // target.
    DialogManager::smhMyHandle = kManager;
    GOGameObj* object = Composite({Block(CompositeHUD::kTypeDialog, kElemWindow)});
    auto* box = static_cast<CompositeHUDDialog*>(As(object)->GetElement(0));
    ASSERT_NE(box, nullptr);

    uint32_t action[5] = {sizeof(action), CompositeHUDDialog::kActShowDialog, 1, kElemWindow, kDialog};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(action);
    Send(object, TriggerUtil::kMsgDoAction, &context);
    EXPECT_EQ(box->GetDialogId(), kDialog);
    EXPECT_TRUE(mElem.IsVisible());

    // The end of a different dialogue must leave the box holding its own.
    uint32_t other = kDialog + 1;
    Send(object, DialogManager::kMsgDialogFinished, &other);
    EXPECT_EQ(box->GetDialogId(), kDialog);
    uint32_t ended = kDialog;
    Send(object, DialogManager::kMsgDialogFinished, &ended);
    EXPECT_EQ(box->GetDialogId(), CompositeHUDDialog::kNoDialog);

    {
        // This box is destroyed at the end of the scope while it still holds its dialogue, which
        // is what posts the stop. The composite's box has already been told its dialogue ended, so
        // exactly one stop is expected.
        CompositeHUDDialog held(kElemWindow, 0, kNoGameObjHandle, nullptr, nullptr);
        EXPECT_EQ(held.HandleAction(&context), 1u);
        EXPECT_EQ(held.GetDialogId(), kDialog);
    }
    ASSERT_EQ(mStopped.size(), 1u);
    EXPECT_EQ(mStopped[0], std::make_pair(kManager, kDialog));
}

TEST_F(CompositeHUDTest, MovieScreenPlaysPausesWithItsCompositeAndHidesItAtTheEnd)
{
    RecordActions();
    GOGameObj* object = Composite({Block(CompositeHUD::kTypeVideo, kElemWindow)});
    auto* video = static_cast<CompositeHUDVideo*>(As(object)->GetElement(0));
    ASSERT_NE(video, nullptr);

    // The last field starts as kNoId and is an output: the handler writes the movie's id back into
    // the caller's message.
    CompositePlayMovieMsg play{"intro.moflex", kElemWindow, 0xFFFFFFFFu, CompositeHUDVideo::kNoId};
    Send(object, CompositeHUDVideo::kMsgPlayMovie, &play);
    EXPECT_EQ(play.muiMovieId, CompositeHUDVideo::kMovieId);
    ASSERT_EQ(PostCount(MoviePlayer::kMsgPlaySequence), 1u);
    BaseMovieSequence posted;
    const std::vector<uint8_t>& bytes = mPosts[0].second;
    // The size is asserted before the copy, so the memcpy cannot run past the local sequence.
    ASSERT_EQ(bytes.size(), BaseMovieSequence::SizeFor(1));
    std::memcpy(static_cast<void*>(&posted), bytes.data(), bytes.size());
    EXPECT_EQ(posted.muiId, CompositeHUDVideo::kSequenceId);
    EXPECT_EQ(posted[0].muiId, CompositeHUDVideo::kMovieId);
    EXPECT_STREQ(posted[0].mszName, "intro.moflex");
    EXPECT_TRUE(mElem.IsVisible());

    // Not started yet: the request may have been refused, so nothing is paused.
    uint8_t animate = 0;
    Send(object, BaseHUDElement::kMsgHide, &animate);
    EXPECT_EQ(PostCount(MoviePlayer::kMsgPauseSequence), 0u);

    // The started message confirms the request. From here on, hiding the composite pauses the
    // movie and showing it resumes it.
    MoviePlayer::MovieStarted_MsgData started{CompositeHUDVideo::kMovieId, 1.0f, 0};
    Send(object, MoviePlayer::kMsgMovieStarted, &started);
    EXPECT_TRUE(video->IsPlaying());
    Send(object, BaseHUDElement::kMsgHide, &animate);
    EXPECT_EQ(PostCount(MoviePlayer::kMsgPauseSequence), 1u);
    EXPECT_TRUE(video->IsPaused());
    Send(object, BaseHUDElement::kMsgShow, &animate);
    EXPECT_EQ(PostCount(MoviePlayer::kMsgUnpauseSequence), 1u);
    EXPECT_FALSE(video->IsPaused());

    // The end of the movie clears both the playing flag and the sequence id.
    MoviePlayer::MovieEnded_MsgData ended{CompositeHUDVideo::kMovieId, 0};
    Send(object, MoviePlayer::kMsgMovieEnded, &ended);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(video->GetSequenceId(), CompositeHUDVideo::kNoId);
}

TEST_F(CompositeHUDTest, MovieScreenPostsLongNamesEmptyAndARefusedRequestSkipsNothing)
{
    RecordActions();
    // A name of exactly kNameSize characters leaves no room for the terminator, so it does not
    // fit. The request is still posted, but with an empty name.
    const std::string longName(Movie::kNameSize, 'a');
    {
        // Destroyed without having received a started message, so its destructor must not post a
        // skip, which could otherwise hit a sequence it does not own.
        CompositeHUDVideo refused(kElemWindow, 0, kNoGameObjHandle, nullptr, nullptr);
        refused.PlayMovie(longName.c_str(), 0xFFFFFFFFu);
        ASSERT_EQ(PostCount(MoviePlayer::kMsgPlaySequence), 1u);
        BaseMovieSequence posted;
        std::memcpy(static_cast<void*>(&posted), mPosts[0].second.data(), mPosts[0].second.size());
        EXPECT_STREQ(posted[0].mszName, "");
    }
    EXPECT_EQ(PostCount(MoviePlayer::kMsgSkipSequence), 0u);
    {
        CompositeHUDVideo accepted(kElemWindow, 0, kNoGameObjHandle, nullptr, nullptr);
        accepted.PlayMovie("a", 0xFFFFFFFFu);
        MoviePlayer::MovieStarted_MsgData started{CompositeHUDVideo::kMovieId, 1.0f, 0};
        // Once the start is confirmed the screen owns a running sequence, and leaving the scope
        // must post one skip for it.
        accepted.HandleMessage(MoviePlayer::kMsgMovieStarted, &started);
    }
    EXPECT_EQ(PostCount(MoviePlayer::kMsgSkipSequence), 1u);
}

} // namespace

} // namespace CompositeHUDTest_cpp
