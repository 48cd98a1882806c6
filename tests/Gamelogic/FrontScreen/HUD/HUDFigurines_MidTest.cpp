/*
 * Runs the figurine and suit viewers against hand-built parameter data; both share the carousel,
 * the model view and its inputs. The fixture makes the windows, model and stand, and replaces
 * three engine functions so that tests can set the view axes and supply a suit table. A test makes
 * one viewer from its entry list, opens it in the name of the extras recorder and checks windows,
 * trace lines and object placement. Where a test unlocks items or builds a suit table, it does so
 * before making the viewer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "GalleryWorld.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SuitTable.h"
#include "Gamelogic/FrontScreen/HUD/HUDAlternativeSuit_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDFigurines_Mid.h"

namespace HUDFigurines_MidTest_cpp {

using Figurines = HUDFigurines_Mid;
using Suits = HUDAlternativeSuit_Mid;
using Viewer = FrontScreenViewer;

// Each kind of id has its own range, so a value found in a window or the trace tells both kind and
// entry: kNameBase + 1 can only be the name of entry 1.
constexpr uint32_t kLockedName = 0x10C4ED20u;
constexpr uint32_t kLockedModel = 0x10C4ED21u;
constexpr uint32_t kLockedThumbnail = 0x10C4ED22u;
constexpr uint32_t kModelBase = 0xB0000000u;
constexpr uint32_t kThumbnailBase = 0xB1000000u;
constexpr uint32_t kNameBase = 0xB2000000u;
constexpr uint32_t kBioBase = 0xB3000000u;
// Starts at 20 rather than 0, so an entry index used where an unlock id belongs would miss: entry
// 1 has id 21.
constexpr uint32_t kUnlockBase = 20;
constexpr ResourceHandle kSuitTableResource = 0x5017;

struct Placement {
    BXVector3 pos;
    BXVector3 at;
};

class ViewerTest : public GalleryWorld {
protected:
    // The replaced engine functions are plain function pointers, whose lambdas cannot capture the
    // fixture; they reach the running test through here.
    static ViewerTest& V() { return static_cast<ViewerTest&>(W()); }

    void SetUp() override
    {
        GalleryWorld::SetUp();
        Figurines::smuiCurSelected = Kit::kNoSelection;
        Suits::smuiCurSelected = Kit::kNoSelection;
        PlayerData::smPlayerInfo.muiSuitValue = 0;
        for (uint32_t name : {Figurines::kListName, Suits::kListName, Viewer::kNameWindowName, Viewer::kLockedName,
                              Figurines::kBioButtonName, Figurines::kBioPanelName, Figurines::kBioTextName})
            Window(name);
        GalleryCarousel::Names names = {};
        for (uint32_t i = 0; i < GalleryCarousel::kSlots; ++i) {
            names.mThumbnails[i] = Viewer::kThumbnailNames[i];
            names.mMarkers[i] = Viewer::kBadgeNames[i];
        }
        for (uint32_t i = 0; i < GalleryCarousel::kArrows; ++i) {
            names.mArrows[i] = Viewer::kArrowNames[i];
            names.mAreas[i] = Figurines::kAreaNames[i];
            Recorder("area " + Hex(Suits::kAreaNames[i]), Suits::kAreaNames[i]);
        }
        Strip(names);
        mNames = names;
        Recorder("area " + Hex(Figurines::kBioAreaName), Figurines::kBioAreaName);
        mModel = Thing("model", Viewer::kModelName, GAMEOBJ_3DOBJ);
        mStand = Thing("stand", Viewer::kStandName, GAMEOBJ_3DOBJ);
        // The expected numbers of the view tests start from here: height 1 and depth 3 for the
        // model, and the same depth for the stand.
        Place(mModel, BXVector3(0.0f, 1.0f, 3.0f));
        Place(mStand, BXVector3(0.0f, 0.0f, 3.0f));
        // The view inputs are read on the menu layer like the sticks.
        smGetInput = mInputFamily.GetInput;
        mInputFamily.GetInput = [](uint32_t index, uint32_t layers) -> float {
            const auto found = V().mAxes.find(index);
            return found != V().mAxes.end() ? found->second : smGetInput(index, layers);
        };
        smFindResource = mResource.FindResourceFromCRC;
        // The suit table is found only once SuitTableOf has filled the words; until then the
        // request goes on to the former function, which is what the test without a table relies
        // on.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == SuitTable::kBlockName && !V().mSuitWords.empty())
                return kSuitTableResource;
            return smFindResource(type, crc);
        };
        smGetBlock = mResource.GetParamBlock;
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            return resource == kSuitTableResource ? &V().mSuitBlock : smGetBlock(resource, index);
        };
        mTrace.clear();
    }
    void TearDown() override
    {
        Figurines::smuiCurSelected = Kit::kNoSelection;
        Suits::smuiCurSelected = Kit::kNoSelection;
        PlayerData::smPlayerInfo.muiSuitValue = 0;
        // The block points into mSuitWords and does not own it, so the pointer is dropped before
        // teardown.
        mSuitBlock.mpData = nullptr;
        GalleryWorld::TearDown();
    }

    // Figurines: entry i has unlock id 20 + i and a biography when bios[i].
    void MakeFigurines(const std::vector<bool>& bios)
    {
        std::vector<std::vector<uint32_t>> items;
        for (uint32_t i = 0; i < bios.size(); ++i)
            items.push_back({kModelBase + i, kThumbnailBase + i, kNameBase + i,
                             bios[i] ? kBioBase + i : Figurines::kNoBio, kUnlockBase + i});
        // The arguments are kept in a member because the viewer is handed their address; a local
        // would be gone once this method returned.
        mArgs = Args({0, kLockedName, kLockedModel, kLockedThumbnail}, items);
        mViewer = Make("HUDFigurines_Mid", 0xF5B9B577u, &mArgs);
    }
    // Suits: entry i has suit id i.
    void MakeSuits(uint32_t count)
    {
        std::vector<std::vector<uint32_t>> items;
        for (uint32_t i = 0; i < count; ++i)
            items.push_back({kModelBase + i, kThumbnailBase + i, kNameBase + i, i});
        // The list offset counts from its own word, so moving it from byte 12 to byte 24 shortens
        // it by 12: an offset of 40 at byte 12 and one of 28 at byte 24 both lead to 52. It has to
        // be read before word 3 takes the locked name.
        mArgs = Args({kLockedName, kLockedModel, kLockedThumbnail, 0}, items);
        // The list sits at 24: move the patched word there.
        mArgs[6] = mArgs[3] - (24 - 12);
        mArgs[3] = kLockedName;
        mViewer = Make("HUDAlternativeSuit_Mid", 0x50B9C8BEu, &mArgs);
    }
    // The suit table: suit i wears model 0x5A170000 + i.
    void SuitTableOf(uint32_t rows)
    {
        // Four header words, then five words or 20 bytes for each row. The row count sits in the
        // upper half of the fourth word, 0x00020004 for two rows. The first word is the total
        // size, filled in afterwards: two rows make 14 words, 56 bytes.
        mSuitWords = {0, 0x5A17AB1Eu, 1, 4u | (rows << 16)};
        for (uint32_t i = 0; i < rows; ++i)
            mSuitWords.insert(mSuitWords.end(), {20, 0x5A17E000u, 1, i, 0x5A170000u + i});
        mSuitWords[0] = static_cast<uint32_t>(mSuitWords.size() * 4);
        // Taken after the last insert, since a growing vector may move its words and leave the
        // block with a stale pointer.
        mSuitBlock.mpData = reinterpret_cast<BaseArgs*>(mSuitWords.data());
    }
    void Open()
    {
        SendFrom(mRecorders["extras"], mViewer, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(mViewer, Viewer::STATE_ACTIVE));
        Settle();
    }
    void View()
    {
        Press(Kit::kInputMenuSelect);
        ASSERT_TRUE(RunTo(mViewer, Viewer::STATE_VIEWING));
    }
    // Keeps one input at a value for a number of frames, then lets go of it. With mfDelta at 0.1,
    // five frames amount to 0.5 of view time.
    void Hold(uint32_t input, float value, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            mAxes[input] = value;
            Step();
        }
        mAxes.clear();
    }
    // Stands the object upright with its front along +z, so a turn can be read later as atan2(x,
    // z), which is 0 here.
    static void Place(GOGameObj* object, const BXVector3& pos)
    {
        const BXVector3 up(0.0f, 1.0f, 0.0f);
        const BXVector3 at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::SetPosAt(object->GetHandle(), nullptr, &up, &at, &pos);
    }
    static Placement PlaceOf(GOGameObj* object)
    {
        Placement place;
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, &place.at, &place.pos);
        return place;
    }
    Placement ModelPlace() { return PlaceOf(mModel); }
    // Finds the slot now showing an entry by its thumbnail, as the strip moves and an entry has no
    // fixed slot. Hidden slots do not count. Gives -1 if none shows it, so callers check the
    // result before using it as an index.
    int BadgeSlotOf(uint32_t entry)
    {
        for (uint32_t k = 0; k < GalleryCarousel::kSlots; ++k)
            if (TextureOf(mNames.mThumbnails[k]) == kThumbnailBase + entry && Visible(mNames.mThumbnails[k]))
                return static_cast<int>(k);
        return -1;
    }

    static inline decltype(APIResource::FindResourceFromCRC) smFindResource = nullptr;
    static inline decltype(APIResource::GetParamBlock) smGetBlock = nullptr;
    static inline decltype(APIInput::GetInput) smGetInput = nullptr;
    GalleryCarousel::Names mNames = {};
    std::vector<uint32_t> mArgs;
    std::vector<uint32_t> mSuitWords;
    GLParamBlock mSuitBlock;
    std::map<uint32_t, float> mAxes;
    GOGameObj* mModel = nullptr;
    GOGameObj* mStand = nullptr;
    GOGameObj* mViewer = nullptr;
};

TEST_F(ViewerTest, FirstLookMarksTheEntryAndItsBadgeGoes)
{
    for (uint32_t i = 0; i < 3; ++i)
        UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_BIO, kUnlockBase + i);
    MakeFigurines({true, false, true});
    Open();
    const std::string changed = "extras " + Hex(HUDExtras_Mid::kMsgDataChanged);
    // Opening already counts as a look at entry 0, hence the one notice; entry 1 keeps its badge
    // until it is chosen.
    EXPECT_EQ(Count(changed), 1u);
    const int next = BadgeSlotOf(1);
    ASSERT_GE(next, 0);
    EXPECT_TRUE(Visible(mNames.mMarkers[next]));
    StickX(1.0f);
    Settle();
    EXPECT_EQ(Count(changed), 2u);
    EXPECT_TRUE(UnlockablesManager::IsBioViewed(kUnlockBase + 1));
    // Looked up again, because the step has moved the strip and the earlier slot may now show
    // another entry.
    const int now = BadgeSlotOf(1);
    ASSERT_GE(now, 0);
    EXPECT_FALSE(Visible(mNames.mMarkers[now]));
    EXPECT_EQ(StringOf(Viewer::kNameWindowName), kNameBase + 1);
    EXPECT_TRUE(Has("geometry model " + Hex(kModelBase + 1)));
    StickX(-1.0f);
    Settle();
    EXPECT_EQ(Count(changed), 2u);
}

// Select on a locked entry and the biography key without a biography do
// nothing; with one, the biography opens.
TEST_F(ViewerTest, LockedEntryAndMissingBiographyDoNothing)
{
    // Three situations in one list: entry 0 stays locked, entry 1 is unlocked without a biography,
    // entry 2 is unlocked with one.
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_BIO, kUnlockBase + 1);
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_BIO, kUnlockBase + 2);
    MakeFigurines({true, false, true});
    Open();
    EXPECT_TRUE(Visible(Viewer::kLockedName));
    EXPECT_EQ(StringOf(Viewer::kNameWindowName), kLockedName);
    for (uint32_t input : {Kit::kInputMenuSelect, Kit::kInputMenuOpt2}) {
        Press(input);
        Settle();
        EXPECT_EQ(StateOf(mViewer), Viewer::STATE_ACTIVE);
    }
    StickX(1.0f);
    Settle();
    EXPECT_FALSE(Visible(Viewer::kLockedName));
    Press(Kit::kInputMenuOpt2);
    Settle();
    EXPECT_EQ(StateOf(mViewer), Viewer::STATE_ACTIVE);
    EXPECT_FALSE(Visible(Figurines::kBioButtonName));
    StickX(1.0f);
    Settle();
    EXPECT_TRUE(Visible(Figurines::kBioButtonName));
    Press(Kit::kInputMenuOpt2);
    EXPECT_TRUE(RunTo(mViewer, Figurines::STATE_READBIO));
    EXPECT_EQ(StringOf(Figurines::kBioTextName), kBioBase + 2);
    // Back waits for the panel to be in.
    Settle();
    Press(Kit::kInputMenuBack);
    Settle();
    EXPECT_TRUE(RunTo(mViewer, Viewer::STATE_ACTIVE));
    EXPECT_FALSE(Visible(Figurines::kBioPanelName));
}

// A biography three lines tall scrolls between its top and its last line.
TEST_F(ViewerTest, BiographyScrollsWithinItsHeight)
{
    // Makes any text 3 high. The text can then travel from 0 to -2, its height less one, which
    // leaves the last line in view; holding the stick for 200 frames must not take it past either
    // end.
    mHudWorld->API().TextWndGetStringHeight = [](HUDWndHandle, const char16_t*) { return 3.0f; };
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_BIO, kUnlockBase);
    MakeFigurines({true});
    Open();
    Press(Kit::kInputMenuOpt2);
    ASSERT_TRUE(RunTo(mViewer, Figurines::STATE_READBIO));
    Settle();
    EXPECT_FLOAT_EQ(HUD(Figurines::kBioTextName).GetHeight(), 3.0f);
    Hold(Kit::kInputMenuY, 1.0f, 200);
    EXPECT_FLOAT_EQ(HUD(Figurines::kBioTextName).GetPosY(), -2.0f);
    Hold(Kit::kInputMenuY, -1.0f, 200);
    EXPECT_FLOAT_EQ(HUD(Figurines::kBioTextName).GetPosY(), 0.0f);
}

// The model turned in the view turns back over the transition and stands
// at its first place and front when the list is back.
TEST_F(ViewerTest, TurnBackTrace)
{
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_BIO, kUnlockBase);
    MakeFigurines({true});
    Open();
    View();
    mfDelta = 0.1f;
    // Five frames of 0.1 at full deflection turn the model by 0.5 radians; -1 on the axis gives a
    // positive angle.
    Hold(Viewer::kInputTurn, -1.0f, 5);
    Hold(Viewer::kInputZoom, 1.0f, 3);
    const BXVector3 turned = ModelPlace().at;
    EXPECT_NEAR(std::atan2(turned.x, turned.z), 0.5f, 1e-4f);
    Press(Kit::kInputMenuBack);
    std::vector<float> angles;
    // Notes the angle after each step. The limit of ten keeps a transition that does not end from
    // hanging the test, and the state check after the loop reports it.
    for (int i = 0; i < 10 && StateOf(mViewer) != Viewer::STATE_ACTIVE; ++i) {
        Step();
        angles.push_back(std::atan2(ModelPlace().at.x, ModelPlace().at.z));
    }
    EXPECT_EQ(StateOf(mViewer), Viewer::STATE_ACTIVE);
    // The front goes back steadily, and ends where it started.
    for (size_t i = 1; i < angles.size(); ++i)
        EXPECT_LE(std::fabs(angles[i]), std::fabs(angles[i - 1]) + 1e-5f);
    EXPECT_NEAR(ModelPlace().at.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ModelPlace().at.z, 1.0f, 1e-5f);
    EXPECT_NEAR(ModelPlace().pos.z, 3.0f, 1e-5f);
    EXPECT_NEAR(PlaceOf(mStand).pos.z, 3.0f, 1e-5f);
}

TEST_F(ViewerTest, ZoomAndRaiseStopAtTheirReach)
{
    struct Case {
        uint32_t input;
        float value;
        float z;
        float y;
    };
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_BIO, kUnlockBase);
    MakeFigurines({false});
    Open();
    mfDelta = 0.1f;
    // Forty frames of 0.1 ask for more than the reach allows: depth stops at 3 plus or minus 1.5,
    // height at 1 plus or minus 0.75, with a positive raise input moving the model down. The last
    // case, 0.1, is too weak to move anything.
    for (const Case& c : {Case{Viewer::kInputZoom, 1.0f, 4.5f, 1.0f}, Case{Viewer::kInputZoom, -1.0f, 1.5f, 1.0f},
                          Case{Viewer::kInputRaise, 1.0f, 3.0f, 0.25f}, Case{Viewer::kInputRaise, -1.0f, 3.0f, 1.75f},
                          Case{Viewer::kInputZoom, 0.1f, 3.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.input << " by " << c.value);
        View();
        Hold(c.input, c.value, 40);
        EXPECT_NEAR(ModelPlace().pos.z, c.z, 1e-4f);
        EXPECT_NEAR(ModelPlace().pos.y, c.y, 1e-4f);
        EXPECT_NEAR(PlaceOf(mStand).pos.z - ModelPlace().pos.z, 0.0f, 1e-4f);
        Press(Kit::kInputMenuBack);
        ASSERT_TRUE(RunTo(mViewer, Viewer::STATE_ACTIVE));
    }
}

TEST_F(ViewerTest, EmptyEntryListShowsTheLockedState)
{
    // With no entries there is no valid index to step to, select or read about, so the four
    // presses and stick moves have to leave the viewer active.
    MakeFigurines({});
    Open();
    StickX(1.0f);
    StickX(-1.0f);
    Press(Kit::kInputMenuSelect);
    Press(Kit::kInputMenuOpt2);
    Settle();
    EXPECT_EQ(StateOf(mViewer), Viewer::STATE_ACTIVE);
    EXPECT_TRUE(Visible(Viewer::kLockedName));
    EXPECT_EQ(StringOf(Viewer::kNameWindowName), kLockedName);
    EXPECT_FALSE(Visible(Viewer::kArrowNames[0]));
    EXPECT_FALSE(Visible(Viewer::kArrowNames[1]));
    Press(Kit::kInputMenuBack);
    Settle();
    EXPECT_TRUE(Has("extras ACTIVATE"));
    EXPECT_FALSE(mModel->IsActive());
}

// Putting on the suit worn does nothing; another suit is worn, the hero
// preview takes its model and the confirmation opens.
TEST_F(ViewerTest, PuttingOnASuit)
{
    for (uint32_t i = 0; i < 2; ++i)
        UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_SUIT, i);
    SuitTableOf(2);
    MakeSuits(2);
    Open();
    View();
    mTrace.clear();
    // Suit 0 is worn from SetUp on, so this press must leave the trace empty, without even a sound
    // line.
    Press(Kit::kInputMenuSelect);
    EXPECT_TRUE(mTrace.empty());
    Press(Kit::kInputMenuBack);
    ASSERT_TRUE(RunTo(mViewer, Viewer::STATE_ACTIVE));
    StickX(1.0f);
    Settle();
    View();
    mTrace.clear();
    Press(Kit::kInputMenuSelect);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitValue, 1u);
    EXPECT_TRUE(Has("geometry figure " + Hex(0x5A170001u)));
    EXPECT_TRUE(Has("extras " + Hex(HUDExtras_Mid::kMsgDataChanged)));
    EXPECT_TRUE(Has("dialog attach"));
}

// Without a suit table the hero keeps the model it has.
TEST_F(ViewerTest, SuitWithoutATableKeepsTheModel)
{
    // SuitTableOf is not called, so no table is found. The suit is still stored as worn; only the
    // change of model is left out.
    UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_SUIT, 1);
    MakeSuits(2);
    Open();
    StickX(1.0f);
    Settle();
    View();
    mTrace.clear();
    Press(Kit::kInputMenuSelect);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitValue, 1u);
    EXPECT_TRUE(Lines("geometry figure").empty());
}

} // namespace HUDFigurines_MidTest_cpp
