// The touch cursor: counted requests and releases with the default look
// restored, forcing over the count, following the stylus with its centre
// kept on the screen, parking without a locked pad, and hiding for
// cutscenes except during a pause.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Hud/HUD2dWndParam.h"
#include "Gamelogic/Common/HUD/Cursor.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "HUDWorld.h"
#include "support/writer/ParamBlockWriter.h"

namespace CursorTest_cpp {

namespace {

constexpr uint32_t kCursorWindow = 0xC0850Bu;
// Width and height in the units of the HUD, where the screen runs from 0 to 1; the expected
// positions below subtract half of it to get from the centre to the corner.
constexpr float kSize = 0.1f;
constexpr ResourceHandle kDefaultTexture = 0x21;

class CursorTest : public UtilityObjFixture {
protected:
    // The fakes are lambdas without captures, as plain function pointers need, so they reach the
    // running fixture through this pointer. It must be set before a fake is called and is cleared
    // last in TearDown.
    static CursorTest*& Current()
    {
        static CursorTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        HUDManager::ResetStatics();
        mHudWorld = std::make_unique<HUDWorld>();
        mhWindow = mHudWorld->Named(kCursorWindow, HUDWindowBC::kLowerRoot);
        mHudWorld->API().WndSetPos(mhWindow, BURect(0.3f, 0.3f, kSize, kSize));
        mHudWorld->API().WndSetColors(mhWindow, BUVector4(1, 1, 1, 1), BUVector4(1, 1, 1, 1), BUVector4(1, 1, 1, 1),
                                      BUVector4(1, 1, 1, 1));
        APIHUD& hud = mHudWorld->API();
        // Saved before the entry is replaced; read afterwards, it would hold the wrapper below,
        // which would then call itself without end.
        smGetParam = hud.WndGetParam;
        hud.Wnd2DSetTexture = [](HUDWndHandle, ResourceHandle texture, bool) { Current()->mhTexture = texture; };
        // Only queries for the picture are answered here, from mhTexture; the rest go on to the
        // HUD world's own function. A picture query leaves the other structures unfilled.
        hud.WndGetParam = [](HUDWndHandle window, HUDWndParam* params, HUD2dWndParam* picture, HUD3dWndParam* view,
                             HUDTextWndParam* text) -> bool {
            if (picture == nullptr)
                return smGetParam(window, params, picture, view, text);
            picture->hTexture = Current()->mhTexture;
            return true;
        };
        mpPreviousInput = gpAPIInput;
        mInput.FillNotInit();
        // Index 2 is the touch, 3 and 4 the point in pixels, and other indices read 0. A mask
        // other than all bits fails the test.
        mInput.GetInput = [](uint32_t index, uint32_t mask) -> float {
            EXPECT_EQ(mask, 0xFFFFFFFFu);
            return index == 2   ? (Current()->mbTouching ? 1.0f : 0.0f)
                   : index == 3 ? Current()->mfX
                   : index == 4 ? Current()->mfY
                                : 0.0f;
        };
        gpAPIInput = &mInput;
        // The cursor follows the stylus only with a locked pad, so this is the normal case; the
        // parking test sets it back to 0.
        InputManager::smPlayerInputData.mucPadLocked = 1;

        romwriter::ArgsRecordWriter writer(0xC0);
        writer.U32(kCursorWindow);
        const romwriter::Bytes bytes = writer.Build();
        // Rounds up to whole words, so 9 bytes would take 3 words. A vector of words also gives
        // the record the alignment that the cast to BaseArgs needs.
        mArgs.resize((bytes.size() + 3) / 4);
        std::memcpy(mArgs.data(), bytes.data(), bytes.size());
        mCursor = Object("Cursor");
        // The parameters name the window the cursor works on, so they have to be in place before
        // the object's start-up calls run.
        gpParamBlockMgrPtr->Create(reinterpret_cast<BaseArgs*>(mArgs.data()), Instance(mCursor)->mpParamBlock);
        Instance(mCursor)->Constructor();
        Instance(mCursor)->Init();
        Instance(mCursor)->PostInit();
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIInput = mpPreviousInput;
        UtilityObjFixture::TearDown();
        InputManager::smPlayerInputData = PlayerInputData();
        GameStateManager::smBusyFlag.Reset();
        GameStateManager::smPauseFlag.Reset();
        HUDManager::ResetStatics();
        mHudWorld.reset();
        Current() = nullptr;
    }

    Cursor* TheCursor() { return As<Cursor>(mCursor); }
    // Asks whether the object is active, not whether the window shows. Requests and releases
    // change this at once, while the tests look at the window and the state after a Step.
    bool On() { return GLAPIGameObj::IsActive(mCursor->GetHandle(), nullptr); }
    HUD Window() const { return HUD(kCursorWindow); }
    // Sends with null data and demands the answer 1, so a message whose reply is to be read goes
    // through Send directly.
    void Say(uint32_t id) { EXPECT_EQ(Send(mCursor, id, nullptr), 1u); }
    void Step() { Frame(mCursor, 1.0f / 60.0f); }
    // The touch stays down after the step; a test lifts it by clearing mbTouching.
    void Stylus(float x, float y)
    {
        mbTouching = true;
        mfX = x;
        mfY = y;
        Step();
    }

    static inline decltype(APIHUD::WndGetParam) smGetParam = nullptr;
    std::unique_ptr<HUDWorld> mHudWorld;
    HUDWndHandle mhWindow = 0;
    APIInput mInput;
    APIInput* mpPreviousInput = nullptr;
    // Kept as a member because the destruction test builds a second cursor from the same record.
    std::vector<uint32_t> mArgs;
    GOGameObj* mCursor = nullptr;
    // Plays the window's texture: the set-texture fake writes it and the picture query reads it
    // back.
    ResourceHandle mhTexture = kDefaultTexture;
    bool mbTouching = false;
    float mfX = 0.0f;
    float mfY = 0.0f;
};

TEST_F(CursorTest, ConstructionHidesRegistersAndAnswersItsWindow)
{
    EXPECT_FALSE(Window().IsVisible());
    EXPECT_EQ(HUDManager::smHudData[Cursor::kHUDEntry].object, mCursor->GetHandle());
    EXPECT_EQ(HUDManager::smHudData[Cursor::kHUDEntry].stateMask, Cursor::kHUDStateMask);
    uint32_t crc = 0;
    Send(mCursor, Cursor::kMsgGetHUDCRC, &crc);
    EXPECT_EQ(crc, kCursorWindow);
    // With nowhere to write the CRC, the message must still be answered with 1.
    Say(Cursor::kMsgGetHUDCRC);
    // The element messages are not its own: a show does nothing.
    uint8_t animate = 0;
    Send(mCursor, 0x049B34B5u, &animate);
    EXPECT_FALSE(Window().IsVisible());
}

TEST_F(CursorTest, DestructionFreesItsTableEntry)
{
    // The second cursor takes the table entry over from the fixture's one when constructed. This
    // test deletes it by hand.
    GOGameObj* other = UnlistedObject("Cursor");
    gpParamBlockMgrPtr->Create(reinterpret_cast<BaseArgs*>(mArgs.data()), Instance(other)->mpParamBlock);
    Instance(other)->Constructor();
    EXPECT_EQ(HUDManager::smHudData[Cursor::kHUDEntry].object, other->GetHandle());
    delete other;
    // The entry becomes empty; it does not fall back to the first cursor, which is still alive.
    EXPECT_EQ(HUDManager::smHudData[Cursor::kHUDEntry].object, kNoGameObjHandle);
}

TEST_F(CursorTest, RequestsCountAndEachReleaseRestoresTheLook)
{
    Say(Cursor::kMsgRequest);
    EXPECT_TRUE(On());
    Step();
    EXPECT_EQ(CurrentState(mCursor), Cursor::kStateActive);
    EXPECT_TRUE(Window().IsVisible());
    Say(Cursor::kMsgRequest);

    // Texture and colour are changed behind the cursor's back so that a restored default can be
    // told from an untouched one. The count goes from 2 to 1, which shows that the look returns
    // with a release that leaves the cursor on.
    mhTexture = 0x66;
    Window().SetColor(BXVector4(1.0f, 0.0f, 0.0f, 0.5f), false);
    Say(Cursor::kMsgRelease);
    EXPECT_EQ(TheCursor()->GetRequestCount(), 1);
    EXPECT_TRUE(On());
    EXPECT_EQ(mhTexture, kDefaultTexture);
    EXPECT_FLOAT_EQ(Window().GetColor().y, 1.0f);
    EXPECT_FLOAT_EQ(Window().GetColor().w, 1.0f);

    Say(Cursor::kMsgRelease);
    EXPECT_FALSE(On());
    Step();
    EXPECT_EQ(CurrentState(mCursor), BaseObject::kNoState);
    EXPECT_FALSE(Window().IsVisible());

    // More releases than requests leave the count at 0.
    Say(Cursor::kMsgRelease);
    EXPECT_EQ(TheCursor()->GetRequestCount(), 0);
    // One request is enough to turn it on again; a count that had gone to -1 would only come back
    // to 0 here.
    Say(Cursor::kMsgRequest);
    EXPECT_TRUE(On());
}

TEST_F(CursorTest, ForcingOverridesTheCountUntilItEnds)
{
    Say(Cursor::kMsgRequest);
    Say(Cursor::kMsgRequest);
    // The count is 2 when forced off. The release still lowers it to 1 without any visible effect,
    // and ending the force turns the cursor on because 1 request is left.
    Say(Cursor::kMsgForceOff);
    EXPECT_FALSE(On());
    Say(Cursor::kMsgRelease);
    EXPECT_EQ(TheCursor()->GetRequestCount(), 1);
    EXPECT_FALSE(On());
    uint8_t forced = 0;
    Send(mCursor, Cursor::kMsgIsForced, &forced);
    EXPECT_EQ(forced, 1u);
    Say(Cursor::kMsgEndForcing);
    EXPECT_TRUE(On());
    EXPECT_FALSE(TheCursor()->IsForced());

    // Reset while forced: the count drops, the cursor stays as forced.
    Say(Cursor::kMsgForceOn);
    // The count falls from 1 to 0 under the force, so the cursor goes off only when the force
    // ends.
    Say(Cursor::kMsgReset);
    EXPECT_EQ(TheCursor()->GetRequestCount(), 0);
    EXPECT_TRUE(On());
    Say(Cursor::kMsgEndForcing);
    EXPECT_FALSE(On());
    // Ending when not forced does nothing.
    Say(Cursor::kMsgEndForcing);
    EXPECT_FALSE(On());
}

TEST_F(CursorTest, FollowsTheStylusWithItsCentreOnTheScreen)
{
    Say(Cursor::kMsgForceOn);
    Step();
    // The position is pixel / 320 or pixel / 240, less half the window size. The last case lies
    // outside the screen: (400, -50) is held at (320, 0), giving 0.95 and -0.05.
    struct Case {
        float x, y;   // pixels
        float px, py; // window position
    } const cases[] = {
        {0.0f, 0.0f, -kSize / 2, -kSize / 2},
        {160.0f, 120.0f, 0.5f - kSize / 2, 0.5f - kSize / 2},
        {320.0f, 240.0f, 1.0f - kSize / 2, 1.0f - kSize / 2},
        {400.0f, -50.0f, 1.0f - kSize / 2, -kSize / 2},
    };
    for (const Case& c : cases) {
        Stylus(c.x, c.y);
        EXPECT_NEAR(Window().GetPosX(), c.px, 1e-6f) << c.x;
        EXPECT_NEAR(Window().GetPosY(), c.py, 1e-6f) << c.y;
    }
    // Lifting the stylus keeps the last point.
    mbTouching = false;
    // A cursor that still read the point would jump to -0.05; it has to stay at 0.95.
    mfX = 0.0f;
    Step();
    EXPECT_NEAR(Window().GetPosX(), 1.0f - kSize / 2, 1e-6f);
}

TEST_F(CursorTest, WithoutALockedPadItParksPastTheCorner)
{
    Say(Cursor::kMsgForceOn);
    InputManager::smPlayerInputData.mucPadLocked = 0;
    Step();
    // With the pad locked this point would give about 0.26 and 0.37, so 1.0 on both axes shows
    // that the touch is ignored.
    Stylus(100.0f, 100.0f);
    EXPECT_FLOAT_EQ(Window().GetPosX(), 1.0f);
    EXPECT_FLOAT_EQ(Window().GetPosY(), 1.0f);
}

TEST_F(CursorTest, CutscenesHideItExceptDuringAPause)
{
    Say(Cursor::kMsgForceOn);
    Step();
    EXPECT_TRUE(Window().IsVisible());
    const unsigned int movie = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_MOVIE);
    Step();
    EXPECT_FALSE(Window().IsVisible());

    // During a pause the visibility stays as it was, hidden or shown.
    const unsigned int pause = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MENU);
    Step();
    EXPECT_FALSE(Window().IsVisible());
    // The movie flag is still set, so without the pause the next step would hide the window again.
    Window().SetVisible(true);
    Step();
    EXPECT_TRUE(Window().IsVisible());

    GameStateManager::RemovePauseFlag(pause);
    GameStateManager::RemoveBusyFlag(movie);
    // Hidden by hand after both flags are gone, so that only the cursor's own step can make it
    // visible.
    Window().SetVisible(false);
    Step();
    EXPECT_TRUE(Window().IsVisible());
}

} // namespace

} // namespace CursorTest_cpp
