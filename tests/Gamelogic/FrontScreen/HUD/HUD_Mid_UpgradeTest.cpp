/*
 * Tests the two upgrade shops, organic and web tech, and the menu that leads to them. ShopArgs
 * builds the argument block of a shop from short lists of levels, and the fixture supplies
 * windows, sounds, picture loading and recorded managers. Prices are paid from the static
 * PlayerData, and the selected tab and cell are statics shared by both shops, so SetUp and
 * TearDown reset them. A test makes a shop, sets the player's points, opens the shop and then
 * reads the trace, the windows and the points.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../FrontEndWorld.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_Upgrade.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeOrganic.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeWebTech.h"

namespace HUD_Mid_UpgradeTest_cpp {

using Shop = HUD_Mid_UpgradeBase;
using Organic = HUD_Mid_UpgradeOrganic;
using WebTech = HUD_Mid_UpgradeWebTech;
using UpgradeMenu = HUD_Mid_Upgrade;

constexpr ResourceHandle kInGameSoundsResource = 0x16A3;
constexpr uint32_t kMoveSound = 0x5E0011;
constexpr uint32_t kBackOutSound = 0x5E0013;
constexpr uint32_t kBuySound = 0x5E0014;
constexpr uint32_t kPipEmpty = 0x919E0000u;
constexpr uint32_t kPipFilled = 0x919F0000u;
constexpr uint32_t kBlockedFrame = 0xB10C0000u;
constexpr uint32_t kFrame = 0xF4A30000u;
constexpr uint32_t kTabSelected = 0x7AB50000u;
constexpr uint32_t kTabUnselected = 0x7AB60000u;
constexpr uint32_t kIconBase = 0x1C000000u;
// Names and pictures are a base plus the upgrade id, and descriptions lie 0x8000 above the names.
// The text in the detail panel thus tells which level the shop has picked.
constexpr uint32_t kNameBase = 0x4A000000u;
constexpr uint32_t kPictureBase = 0x91C00000u;
// Words of one level: header, name, description, picture, then the id
// (organic) or the cost and the id (web tech).
constexpr uint32_t kOrganicLevelWords = 7;
constexpr uint32_t kWebTechLevelWords = 8;
constexpr uint32_t kElementHeadWords = 5;

// The cost goes into the block for web tech alone. Organic levels leave it at 0, since their price
// follows from the experience level.
struct Level {
    uint32_t id;
    uint32_t cost;
};
using Upgrade = std::vector<Level>;
using List = std::vector<Upgrade>;

// A shop's construction arguments with its two upgrade lists; every
// element keeps room for three levels.
std::vector<uint32_t> ShopArgs(bool webTech, const List& first, const List& second)
{
    const uint32_t levelWords = webTech ? kWebTechLevelWords : kOrganicLevelWords;
    // With three levels an organic element takes 5 + 3 * 7 = 26 words and a web tech element 5 + 3
    // * 8 = 29.
    const uint32_t elementWords = kElementHeadWords + Shop::kMaxLevels * levelWords;
    std::vector<uint32_t> words(17, 0);
    words[1] = 0xA1650000u;
    words[2] = 1;
    words[3] = kPipEmpty;
    words[4] = kPipFilled;
    words[5] = kBlockedFrame;
    words[6] = kFrame;
    words[8] = kTabSelected;
    words[9] = kTabUnselected;
    const uint32_t* offsets = webTech ? WebTech::kArgLists : Organic::kArgLists;
    const List* lists[] = {&first, &second};
    for (uint32_t t = 0; t < Shop::kTypeCount; ++t) {
        const List& list = *lists[t];
        const uint32_t start = static_cast<uint32_t>(words.size()) * 4;
        // The low half is the distance from this field to the list, the high half the number of
        // upgrades. The first list starts at byte 68, after the 17 head words, so a field at byte
        // 40 would hold 28 in its low half.
        words[offsets[t] / 4] = (start - offsets[t]) | static_cast<uint32_t>(list.size()) << 16;
        for (size_t i = 0; i < list.size(); ++i) {
            const uint32_t icon = kIconBase + t * 0x100 + static_cast<uint32_t>(i);
            // The last head word describes the levels: they start 4 bytes on, right behind the
            // word itself, and the high half counts the real ones. Two levels give 0x20004.
            words.insert(words.end(), {elementWords * 4, 0xE1E00000u, 1, icon,
                                       4u | static_cast<uint32_t>(list[i].size()) << 16});
            for (uint32_t j = 0; j < Shop::kMaxLevels; ++j) {
                // Slots past the end of the list are filled with zeros to keep the element size
                // fixed. The count above leaves them out.
                const Level level = j < list[i].size() ? list[i][j] : Level{0, 0};
                words.insert(words.end(), {levelWords * 4, 0x1E7E0000u, 1, kNameBase + level.id,
                                           kNameBase + 0x8000 + level.id, kPictureBase + level.id});
                if (webTech)
                    words.push_back(level.cost);
                words.push_back(level.id);
            }
        }
    }
    // The size in bytes is known only after both lists have been written.
    words[0] = static_cast<uint32_t>(words.size()) * 4;
    return words;
}

class UpgradeTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        for (const auto& cell : Shop::kCellWindowNames)
            for (uint32_t name : cell)
                Window(name);
        for (uint32_t name : {Shop::kRootName, Shop::kNameTextName, Shop::kDescriptionName, Shop::kPictureName,
                              Shop::kDetailFrameName, Shop::kTypeHeaderName, Shop::kTypeTitleName,
                              Shop::kSecondDetailFrameName, Shop::kFundsName, UpgradeMenu::kRootName,
                              UpgradeMenu::kHighlightName})
            Window(name);
        Window(Shop::kLowerName, HUDWindowBC::kLowerRoot);
        Window(UpgradeMenu::kLowerName, HUDWindowBC::kLowerRoot);
        for (uint32_t name : Shop::kTabNames)
            Window(name);
        for (uint32_t i = 0; i < UpgradeMenu::CHOICE_COUNT; ++i) {
            Window(UpgradeMenu::kChoiceNames[i]);
            Window(UpgradeMenu::kBadgeNames[i]);
            Recorder("area " + Hex(UpgradeMenu::kAreaNames[i]), UpgradeMenu::kAreaNames[i]);
        }
        for (uint32_t name : Shop::kCellAreaNames)
            Recorder("area " + Hex(name), name);
        for (uint32_t name : Shop::kTabAreaNames)
            Recorder("area " + Hex(name), name);
        // The in-game sounds beside the front end's.
        smFind = mResource.FindResourceFromCRC;
        // The previous functions are saved before they are replaced, because the replacements pass
        // on each request that is not for the in-game sounds.
        smBlock = mResource.GetParamBlock;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && crc == Shop::kSoundsName ? kInGameSoundsResource
                                                                               : smFind(type, crc);
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            return resource == kInGameSoundsResource && index == 0 ? &Current2().mInGameBlock
                                                                   : smBlock(resource, index);
        };
        // A picture counts as loaded only once a test puts it into mPictures. The load hook merely
        // records the request, so the test decides when the data arrives.
        mResource.IsDiscardableDataLoaded = [](ResourceHandle picture) {
            return Current2().mPictures.count(picture) != 0;
        };
        mResource.LoadDiscardableData = [](ResourceHandle picture) {
            Current2().mTrace.push_back("load picture " + Hex(picture));
        };
        mResource.UnloadDiscardableData = [](ResourceHandle picture) {
            Current2().mTrace.push_back("release picture " + Hex(picture));
            // A released picture is gone and has to be loaded again.
            Current2().mPictures.erase(picture);
        };
        // 28 is the size of these seven words in bytes. The block below points into the vector, so
        // the vector must not grow afterwards.
        mInGameWords = {28, Shop::kSoundsType, 1, kMoveSound, 0, kBackOutSound, kBuySound};
        mInGameBlock.mpData = reinterpret_cast<BaseArgs*>(mInGameWords.data());
        // The upgrade manager applies unlocks to its sets.
        UpgradeManager::smhUpgradeManager = Recorder("upgrades", 0x09A0E000u)->GetHandle();
        // The handler records the unlock and leaves the unlocked sets as they are, which lets the
        // price cases buy upgrade 3 again after each reopening.
        Logic(mRecorders["upgrades"])->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == UpgradeManager::kMsgUnlock && data != nullptr) {
                const auto* unlock = static_cast<const UpgradeManager::UpgradeData*>(data);
                Current2().mTrace.push_back("unlock " + std::to_string(unlock->muiType) + " " +
                                     std::to_string(unlock->muiNumber));
            }
            return 1;
        };
        Logic(mRecorders["dialog"])->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == BaseWindowComponentObj::kMsgAttach && data != nullptr) {
                const auto* attach = static_cast<const BaseWindowComponentObj::Attach_MsgData*>(data);
                // The cast requires that the shops attach nothing but text components to the
                // dialog. The text's handle tells which refusal was shown.
                Current2().mTrace.push_back(
                    "refused " + Hex(static_cast<const TextWindowComponent*>(attach->mpComponent)->mhText));
            }
            return 1;
        };
        // With nothing unlocked and nothing blocked, a test has to set only the bits it is about.
        UpgradeManager::smuiCombatUpgradesUnlocked = 0;
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        UpgradeManager::smuiCombatUpgradesBlocked = 0;
        UpgradeManager::smuiWebRushUpgradesBlocked = 0;
        UpgradeManager::smuiWebTechUpgradesBlocked = 0;
        PlayerData::smPlayerInfo = PlayerDataInfo();
        ResetSelection();
        SaveGameManager::smuiCurrentSaveSlot = 0;
        // Slot 0 gets a record, so purchases reach the save data. One test moves to slot 7 to have
        // none.
        SetSlot(0, true);
        mPhone = Recorder("phone", 0x9403E000u);
        mTrace.clear();
    }

    void TearDown() override
    {
        ResetSelection();
        // The blocked sets go back to their new-game values, not to the zeros of SetUp, so that
        // later tests find the usual state.
        UpgradeManager::smuiCombatUpgradesBlocked = UpgradeManagerSaveData::kNewCombatBlocked;
        UpgradeManager::smuiWebRushUpgradesBlocked = UpgradeManagerSaveData::kNewWebRushBlocked;
        UpgradeManager::smuiWebTechUpgradesBlocked = UpgradeManagerSaveData::kNewWebTechBlocked;
        UpgradeManager::smuiCombatUpgradesUnlocked = 0;
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        UpgradeManager::smhUpgradeManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo = PlayerDataInfo();
        SaveGameManager::smbAutoSave = false;
        mInGameBlock.mpData = nullptr;
        FrontEndWorld::TearDown();
    }

    static UpgradeTest& Current2() { return static_cast<UpgradeTest&>(W()); }
    // The selection is static and outlives a shop. Without a reset, a shop would open on the tab
    // and cell that an earlier test left behind.
    static void ResetSelection()
    {
        Shop::smuiCurTypeSelected = Shop::kNoSelection;
        Shop::smuiCurSelectedX = Shop::kNoSelection;
        Shop::smuiCurSelectedY = Shop::kNoSelection;
        Shop::smuiCurrentIndex = 0;
        UpgradeMenu::smuiCurSelected = UpgradeMenu::kNoSelection;
    }

    GOGameObj* MakeOrganic(const List& combat, const List& webRush)
    {
        // The words live in a member because the shop is given their address and they have to
        // outlast this call.
        mOrganicArgs = ShopArgs(false, combat, webRush);
        return Make("HUD_Mid_UpgradeOrganic", UpgradeMenu::kShopNames[UpgradeMenu::CHOICE_ORGANIC], &mOrganicArgs);
    }
    GOGameObj* MakeWebTech(const List& first, const List& second)
    {
        mWebTechArgs = ShopArgs(true, first, second);
        return Make("HUD_Mid_UpgradeWebTech", UpgradeMenu::kShopNames[UpgradeMenu::CHOICE_WEBTECH], &mWebTechArgs);
    }
    void OpenShop(GOGameObj* shop, GOGameObj* from)
    {
        SendFrom(from, shop, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(shop, Shop::STATE_ACTIVE));
        // Drops the lines of the opening. A test that needs them sends the activation itself.
        mTrace.clear();
    }
    // Frames until the object has left its outro (or the limit).
    void Finish(GOGameObj* object, int limit = 100)
    {
        for (int i = 0; i < limit && StateOf(object) != BaseObject::kNoState; ++i)
            Step();
    }
    uint32_t TouchCell(GOGameObj* shop, uint32_t action, uint32_t column, uint32_t row)
    {
        // Five words make 20 bytes. The cell is given by column and row in the action, so the
        // context needs no source object.
        const uint32_t words[5] = {20, action, 1, column, row};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        return Send(shop, TriggerUtil::kMsgDoAction, &context);
    }
    uint32_t TouchTab(GOGameObj* shop, uint32_t type)
    {
        const uint32_t words[4] = {16, Shop::kActionTab, 1, type};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        return Send(shop, TriggerUtil::kMsgDoAction, &context);
    }
    // The pips of the cell at column and row: '#' filled, 'o' empty, '.' hidden.
    std::string Pips(uint32_t column, uint32_t row)
    {
        std::string pips;
        for (uint32_t i = 0; i < Shop::kMaxLevels; ++i) {
            // The window table runs down the columns, while the upgrade list runs along the rows.
            // Column 1, row 0 is window entry kRows but list entry 1.
            const uint32_t name = Shop::kCellWindowNames[column * Shop::kRows + row][Shop::CELL_PIP_1 + i];
            // Visibility is tested first, since a hidden pip may still carry a texture.
            pips += !Visible(name) ? '.' : mTextures[WindowOf(name)] == kPipFilled ? '#' : 'o';
        }
        return pips;
    }
    ResourceHandle TextureOf(uint32_t name) { return mTextures[WindowOf(name)]; }
    static bool Available(GOGameObj* object)
    {
        // Starts false, so a shop that leaves the message unanswered counts as having nothing to
        // buy.
        bool available = false;
        W().Send(object, Shop::kMsgHasUpgrade, &available);
        return available;
    }

    static inline decltype(APIResource::FindResourceFromCRC) smFind = nullptr;
    static inline decltype(APIResource::GetParamBlock) smBlock = nullptr;
    std::vector<uint32_t> mInGameWords;
    GLParamBlock mInGameBlock;
    std::vector<uint32_t> mOrganicArgs;
    std::vector<uint32_t> mWebTechArgs;
    GOGameObj* mPhone = nullptr;
    // Pictures whose data has arrived.
    std::set<ResourceHandle> mPictures;
};

// Experience for a purchase at level L is 2250 + 250 L: exactly that much
// buys, while the count shown at opening only counts prices strictly below.
TEST_F(UpgradeTest, OrganicBuysWithExperienceExactlyAtThePrice)
{
    struct Case {
        uint32_t experience;
        uint32_t level;
        bool bought;
        uint32_t shownPoints;
    };
    // In the fourth case 4751 exceeds 2250 and leaves 2501, which exceeds the next price of 2500,
    // so two are counted. In the first case 2250 is not above 2250: the count is 0, yet the
    // purchase goes through.
    const Case cases[] = {
        {2250, 0, true, 0},           // exactly the price
        {2249, 0, false, 0},          // one short
        {2251, 0, true, 1},           // strictly more: counted
        {2250 + 2500 + 1, 0, true, 2}, // two prices and a bit
        {9000, 10, true, 1},          // 4750 at level 10, then 5000 > 4250 left
        {100000, 28, false, 0},       // the last level is reached
    };
    // One shop serves all the cases and is closed at the end of each, so every opening computes
    // the count afresh.
    GOGameObj* shop = MakeOrganic({{{3, 0}, {4, 0}}}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.experience);
        PlayerData::smPlayerInfo = PlayerDataInfo();
        PlayerData::smPlayerInfo.muiExperiencePoints = c.experience;
        PlayerData::smPlayerInfo.muiExperienceLevel = c.level;
        OpenShop(shop, mPhone);
        const uint32_t shown = Get<Organic>(shop).GetPointsCount();
        EXPECT_EQ(shown, c.shownPoints);
        Press(Kit::kInputMenuSelect);
        // The first number is the upgrade type: 1 and 2 for the two organic lists, 3 for web tech.
        // The second is the upgrade id.
        EXPECT_EQ(Has("unlock 1 3"), c.bought);
        EXPECT_EQ(Has("refused " + Hex(Organic::kRefusalMessage)), !c.bought);
        if (c.bought) {
            EXPECT_EQ(PlayerData::smPlayerInfo.muiExperienceLevel, c.level + 1);
            EXPECT_EQ(PlayerData::smPlayerInfo.muiExperiencePoints, c.experience - Organic::Price(c.level));
            EXPECT_EQ(PlayerData::smPlayerInfo.muiPurchases, 1u);
            // The purchase must reach the save record too, with the same level and the same
            // remainder as the live data.
            const PlayerDataSaveData* saved = SaveDataManager::GetPlayerDataSaveData();
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->muiExperienceLevel, c.level + 1);
            EXPECT_EQ(saved->muiExperience, c.experience - Organic::Price(c.level));
            // One of two levels is bought, and the third pip stays hidden because the upgrade has
            // no third level.
            EXPECT_EQ(Pips(0, 0), "#o.");
        } else {
            EXPECT_EQ(PlayerData::smPlayerInfo.muiExperiencePoints, c.experience);
            EXPECT_EQ(Pips(0, 0), "oo.");
            EXPECT_EQ(Lines("buttons add").back(), "buttons add 12");
        }
        Press(Kit::kInputMenuBack);
        Finish(shop);
        mTrace.clear();
    }
}

TEST_F(UpgradeTest, WebTechRefusesBelowCostAndBuysAtIt)
{
    GOGameObj* shop = MakeWebTech({{{5, 300}, {6, 500}}}, {{{7, 400}}});
    // One point short of the cost of 300. The refusal must not touch the points.
    PlayerData::smPlayerInfo.muiTechPoints = 299;
    OpenShop(shop, mPhone);
    EXPECT_EQ(StringOf(Shop::kCellWindowNames[0][Shop::CELL_COST_TEXT]), Shop::kCostFormat);
    EXPECT_TRUE(Visible(Shop::kCellWindowNames[0][Shop::CELL_COST_TAG]));
    EXPECT_FALSE(Available(shop));
    Press(Kit::kInputMenuSelect);
    EXPECT_TRUE(Has("refused " + Hex(WebTech::kRefusalMessage)));
    EXPECT_FALSE(Has("unlock 3 5"));
    EXPECT_EQ(PlayerData::smPlayerInfo.muiTechPoints, 299u);
    // The points change while the shop is open, so the second press passes only if the shop reads
    // them at that moment.
    PlayerData::smPlayerInfo.muiTechPoints = 300;
    Press(Kit::kInputMenuSelect);
    EXPECT_TRUE(Has("unlock 3 5"));
    EXPECT_EQ(PlayerData::smPlayerInfo.muiTechPoints, 0u);
    EXPECT_EQ(SaveDataManager::GetPlayerDataSaveData()->muiTechPoints, 0u);
    EXPECT_EQ(Pips(0, 0), "#o.");
    EXPECT_TRUE(Get<WebTech>(shop).IsProgressChanged());
}

// Without a record for the current slot a purchase still changes the live
// values.
TEST_F(UpgradeTest, PurchaseWithoutASaveRecordChangesOnlyTheLiveValues)
{
    GOGameObj* organic = MakeOrganic({{{3, 0}}}, {});
    GOGameObj* webTech = MakeWebTech({{{5, 300}}}, {});
    // SetUp gave only slot 0 a record, so the lookup returns null here and the purchase has to
    // cope with that.
    SaveGameManager::smuiCurrentSaveSlot = 7;
    ASSERT_EQ(SaveDataManager::GetPlayerDataSaveData(), nullptr);
    PlayerData::smPlayerInfo.muiExperiencePoints = 3000;
    PlayerData::smPlayerInfo.muiTechPoints = 400;
    OpenShop(organic, mPhone);
    Press(Kit::kInputMenuSelect);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiExperienceLevel, 1u);
    // 3000 less the level 0 price of 2250 leaves 750.
    EXPECT_EQ(PlayerData::smPlayerInfo.muiExperiencePoints, 750u);
    OpenShop(webTech, mPhone);
    Press(Kit::kInputMenuSelect);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiTechPoints, 100u);
}

TEST_F(UpgradeTest, AllLevelsBoughtShowsFullPipsLastDetailsAndNoBuyIcon)
{
    // The sets hold one bit for each upgrade id, here ids 3, 4 and 5, the three levels of the
    // first upgrade.
    UpgradeManager::smuiCombatUpgradesUnlocked = (1u << 3) | (1u << 4) | (1u << 5);
    GOGameObj* shop = MakeOrganic({{{3, 0}, {4, 0}, {5, 0}}, {{6, 0}}}, {});
    PlayerData::smPlayerInfo.muiExperiencePoints = 100000;
    SendFrom(mPhone, shop, Kit::kMsgActivate);
    // Cleared before the run to STATE_ACTIVE and not after it as in OpenShop, because the button
    // lines checked below are added on the way.
    mTrace.clear();
    ASSERT_TRUE(RunTo(shop, Shop::STATE_ACTIVE));
    EXPECT_EQ(Pips(0, 0), "###");
    // List entry 1 is column 1, row 0.
    EXPECT_EQ(Pips(1, 0), "o..");
    // With no level left to buy, the details stay on the last one, id 5.
    EXPECT_EQ(StringOf(Shop::kNameTextName), kNameBase + 5);
    EXPECT_FALSE(Has("buttons add 8"));
    EXPECT_TRUE(Has("buttons add 21"));
    Press(Kit::kInputMenuSelect);
    EXPECT_TRUE(Lines("unlock").empty());
    // A finished upgrade is neither bought nor refused: confirm does nothing, however many points
    // there are.
    EXPECT_FALSE(Has("refused " + Hex(Organic::kRefusalMessage)));
}

// The picture shows the loading text until its data is in; another cell
// releases it and asks for its own.
TEST_F(UpgradeTest, PicturesLoadOnDemand)
{
    GOGameObj* shop = MakeOrganic({{{3, 0}}, {{4, 0}}}, {});
    SendFrom(mPhone, shop, Kit::kMsgActivate);
    // Checked before any frame has run, so the request has to come from the activation itself.
    EXPECT_TRUE(Has("load picture " + Hex(kPictureBase + 3)));
    ASSERT_TRUE(RunTo(shop, Shop::STATE_ACTIVE));
    EXPECT_EQ(StringOf(Shop::kPictureName), Shop::kLoadingString);
    EXPECT_EQ(TextureOf(Shop::kPictureName), kNoResourceHandle);
    // The data arrives without any message. The next frame must notice it and replace the loading
    // text.
    mPictures.insert(kPictureBase + 3);
    Step();
    EXPECT_EQ(TextureOf(Shop::kPictureName), kPictureBase + 3);
    TouchCell(shop, Shop::kActionCell, 1, 0);
    EXPECT_TRUE(Has("release picture " + Hex(kPictureBase + 3)));
    EXPECT_TRUE(Has("load picture " + Hex(kPictureBase + 4)));
    // The new cell's picture is not loaded yet, so the old texture has to go at once and not stay
    // until the data is there.
    EXPECT_EQ(TextureOf(Shop::kPictureName), kNoResourceHandle);
    EXPECT_EQ(StringOf(Shop::kPictureName), Shop::kLoadingString);
}

// The page inputs switch the tab; the selection goes back to the first cell.
TEST_F(UpgradeTest, PageInputsSwitchTheType)
{
    GOGameObj* shop = MakeOrganic({{{3, 0}}, {{4, 0}}}, {{{9, 0}}});
    OpenShop(shop, mPhone);
    // Moves off the first cell, since otherwise the check that the tab change resets the column
    // would prove nothing.
    TouchCell(shop, Shop::kActionCell, 1, 0);
    for (int i = 0; i < 20; ++i)
        Step();
    Press(Kit::kInputMenuNextPage);
    EXPECT_EQ(Get<Organic>(shop).GetCurrentType(), 1u);
    EXPECT_EQ(Shop::smuiCurTypeSelected, 1u);
    EXPECT_EQ(Shop::smuiCurSelectedX, 0u);
    EXPECT_EQ(TextureOf(Shop::kTabNames[1]), kTabSelected);
    EXPECT_EQ(TextureOf(Shop::kTabNames[0]), kTabUnselected);
    // The second list has one upgrade, so the cell at column 1 is hidden after the switch.
    EXPECT_EQ(Pips(1, 0), "...");
    EXPECT_EQ(StringOf(Shop::kNameTextName), kNameBase + 9);
    for (int i = 0; i < 20; ++i)
        Step();
    Input both;
    // Both page inputs in one frame cancel out and the tab stays.
    both.down = {Kit::kInputMenuPrevPage, Kit::kInputMenuNextPage};
    Step(both);
    EXPECT_EQ(Get<Organic>(shop).GetCurrentType(), 1u);
    Press(Kit::kInputMenuPrevPage);
    EXPECT_EQ(Get<Organic>(shop).GetCurrentType(), 0u);
    // Buying on the second tab unlocks a web-rush upgrade.
    for (int i = 0; i < 20; ++i)
        Step();
    // Enough for the level 0 price, so the purchase on the second tab cannot fail for lack of
    // points.
    PlayerData::smPlayerInfo.muiExperiencePoints = 5000;
    Press(Kit::kInputMenuNextPage);
    for (int i = 0; i < 20; ++i)
        Step();
    Press(Kit::kInputMenuSelect);
    EXPECT_TRUE(Has("unlock 2 9"));
}

// An upgrade id past the manager's sets counts as blocked: nothing is
// spent on an upgrade that cannot be unlocked.
TEST_F(UpgradeTest, UpgradeIdsPastTheSetsCannotBeBought)
{
    // kUpgradeCount is the first id past the sets. The 500 points cover the cost of 100, so the
    // block alone stops the purchase.
    GOGameObj* shop = MakeWebTech({{{UpgradeManager::kUpgradeCount, 100}}}, {});
    PlayerData::smPlayerInfo.muiTechPoints = 500;
    OpenShop(shop, mPhone);
    EXPECT_EQ(TextureOf(Shop::kCellWindowNames[0][Shop::CELL_FRAME]), kBlockedFrame);
    EXPECT_FALSE(Available(shop));
    Press(Kit::kInputMenuSelect);
    EXPECT_TRUE(Lines("unlock").empty());
    EXPECT_EQ(PlayerData::smPlayerInfo.muiTechPoints, 500u);
}

TEST_F(UpgradeTest, BlockedLevelShowsTheBlockedFrameAndCannotBeBought)
{
    UpgradeManager::smuiCombatUpgradesBlocked = 1u << 3;
    GOGameObj* shop = MakeOrganic({{{3, 0}}}, {});
    // Far above the price, which leaves the blocked bit as the only reason for the purchase to
    // fail.
    PlayerData::smPlayerInfo.muiExperiencePoints = 100000;
    OpenShop(shop, mPhone);
    EXPECT_EQ(TextureOf(Shop::kCellWindowNames[0][Shop::CELL_FRAME]), kBlockedFrame);
    EXPECT_EQ(TextureOf(Shop::kCellWindowNames[0][Shop::CELL_ICON]), kNoResourceHandle);
    // A blocked cell hides its pips, whereas an upgrade that is merely unbought shows an empty
    // one.
    EXPECT_EQ(Pips(0, 0), "...");
    EXPECT_FALSE(Available(shop));
    Press(Kit::kInputMenuSelect);
    EXPECT_TRUE(Lines("unlock").empty());
}

TEST_F(UpgradeTest, TapOnTheSelectedCellBuysOnAnotherSelects)
{
    GOGameObj* shop = MakeOrganic({{{3, 0}}, {{4, 0}}, {{5, 0}}, {{6, 0}}}, {});
    OpenShop(shop, mPhone);
    // List index 1 is column 1, row 0.
    TouchCell(shop, Shop::kActionCell, 1, 0);
    EXPECT_EQ(Shop::smuiCurSelectedX, 1u);
    EXPECT_EQ(Shop::smuiCurrentIndex, 1u);
    EXPECT_EQ(StringOf(Shop::kNameTextName), kNameBase + 4);
    EXPECT_FALSE(Has("post input " + Hex(InputManager::kMsgForceInput)));
    // This action never buys, even on the cell that is already selected.
    TouchCell(shop, Shop::kActionCellNoBuy, 1, 0);
    EXPECT_FALSE(Has("post input " + Hex(InputManager::kMsgForceInput)));
    TouchCell(shop, Shop::kActionCell, 1, 0);
    // The second tap on a selected cell does not buy directly. It posts a forced input, so the
    // test ends at that message and expects no unlock.
    EXPECT_EQ(Count("post input " + Hex(InputManager::kMsgForceInput)), 1u);
}

// Cells off the grid and tabs past the second are ignored; touches count
// only while the shop is active.
TEST_F(UpgradeTest, TouchesOffTheGridOrOutsideActiveAreIgnored)
{
    GOGameObj* shop = MakeOrganic({{{3, 0}}}, {{{9, 0}}});
    SendFrom(mPhone, shop, Kit::kMsgActivate);
    // Sent before the first frame, while the shop is not active yet. It is answered with 1 and has
    // no effect.
    EXPECT_EQ(TouchTab(shop, 1), 1u);
    EXPECT_EQ(Get<Organic>(shop).GetCurrentType(), 0u);
    ASSERT_TRUE(RunTo(shop, Shop::STATE_ACTIVE));
    // One past the last column, one past the last row, and a column that would be -1 if it were
    // signed.
    for (const auto& cell : std::vector<std::pair<uint32_t, uint32_t>>{{3, 0}, {0, 3}, {0xFFFFFFFFu, 0}}) {
        EXPECT_EQ(TouchCell(shop, Shop::kActionCell, cell.first, cell.second), 1u);
        EXPECT_EQ(Shop::smuiCurSelectedX, 0u);
        EXPECT_EQ(Shop::smuiCurSelectedY, 0u);
    }
    EXPECT_EQ(TouchTab(shop, 2), 1u);
    EXPECT_EQ(Get<Organic>(shop).GetCurrentType(), 0u);
    EXPECT_EQ(TouchTab(shop, 1), 1u);
    EXPECT_EQ(Get<Organic>(shop).GetCurrentType(), 1u);
    EXPECT_EQ(StringOf(Shop::kNameTextName), kNameBase + 9);
}

TEST_F(UpgradeTest, StickMovesOnTheGridAndStopsAtHiddenCells)
{
    GOGameObj* shop = MakeOrganic({{{3, 0}}, {{4, 0}}, {{5, 0}}, {{6, 0}}}, {});
    OpenShop(shop, mPhone);
    StickX(1.0f);
    EXPECT_EQ(Shop::smuiCurrentIndex, 1u);
    EXPECT_EQ(Count("sound " + Hex(kMoveSound)), 1u);
    for (int i = 0; i < 20; ++i)
        Step();
    // Column 1, row 1 is list entry 4, past the four upgrades.
    StickY(1.0f);
    EXPECT_EQ(Shop::smuiCurrentIndex, 1u);
    // A move that is refused makes no sound, so the count stays at the one real move.
    EXPECT_EQ(Count("sound " + Hex(kMoveSound)), 1u);
    for (int i = 0; i < 20; ++i)
        Step();
    StickX(-1.0f);
    for (int i = 0; i < 20; ++i)
        Step();
    StickY(1.0f);
    EXPECT_EQ(Shop::smuiCurSelectedX, 0u);
    EXPECT_EQ(Shop::smuiCurSelectedY, 1u);
    // The index is row * 3 + column, so column 0, row 1 is entry 3, whose upgrade id is 6.
    EXPECT_EQ(Shop::smuiCurrentIndex, 3u);
    EXPECT_EQ(StringOf(Shop::kNameTextName), kNameBase + 6);
}

TEST_F(UpgradeTest, LeavingAfterABuySavesOnceAndWaitsForEitherAnswer)
{
    // Both messages have to release the shop: one reports the finished save, the other that
    // automatic saving was not done.
    for (uint32_t answer : {Kit::kMsgSaveDone, Kit::kMsgDoneNoAutoSave}) {
        SCOPED_TRACE(answer);
        ResetSelection();
        GOGameObj* shop = MakeOrganic({{{3, 0}}}, {});
        SaveGameManager::smbAutoSave = true;
        PlayerData::smPlayerInfo = PlayerDataInfo();
        PlayerData::smPlayerInfo.muiExperiencePoints = 3000;
        OpenShop(shop, mPhone);
        Press(Kit::kInputMenuSelect);
        Press(Kit::kInputMenuBack);
        EXPECT_EQ(Count("save SAVE for HUD_Mid_UpgradeOrganic"), 1u);
        // Far more frames than the outro needs. The shop stays in STATE_OUTRO and does not
        // activate the phone until the answer arrives.
        for (int i = 0; i < 100; ++i)
            Step();
        EXPECT_EQ(StateOf(shop), Shop::STATE_OUTRO);
        EXPECT_FALSE(Has("post phone " + MessageName(Kit::kMsgActivate)));
        Send(shop, answer, nullptr);
        Finish(shop);
        EXPECT_EQ(StateOf(shop), BaseObject::kNoState);
        EXPECT_EQ(Count("post phone " + MessageName(Kit::kMsgActivate)), 1u);
        // Still one: neither the wait nor the answer sends a second save.
        EXPECT_EQ(Count("save SAVE for HUD_Mid_UpgradeOrganic"), 1u);
        EXPECT_EQ(Shop::smuiCurTypeSelected, Shop::kNoSelection);
        mTrace.clear();
    }
}

TEST_F(UpgradeTest, LeavingWithoutABuyDoesNotSave)
{
    GOGameObj* shop = MakeOrganic({{{3, 0}}}, {});
    // Automatic saving is on, so the missing save comes from there being no purchase.
    SaveGameManager::smbAutoSave = true;
    OpenShop(shop, mPhone);
    Press(Kit::kInputMenuBack);
    Finish(shop);
    EXPECT_TRUE(Lines("save").empty());
    EXPECT_EQ(StateOf(shop), BaseObject::kNoState);
}

// ---- the upgrade menu ------------------------------------------------------

class UpgradeMenuTest : public UpgradeTest {
protected:
    void SetUp() override
    {
        UpgradeTest::SetUp();
        // Each shop has one upgrade for sale, at 2250 experience and 300 tech points. They are
        // made under the names in kShopNames, by which the menu reaches them.
        mOrganic = MakeOrganic({{{3, 0}}}, {});
        mWebTech = MakeWebTech({{{5, 300}}}, {});
        mMenu = Make("HUD_Mid_Upgrade", 0x09E40000u);
        mTrace.clear();
    }
    void Open(GOGameObj* from)
    {
        // Unlike OpenShop, this keeps the trace, so the lines of the opening count in later
        // checks.
        SendFrom(from, mMenu, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(mMenu, UpgradeMenu::STATE_ACTIVE));
    }

    GOGameObj* mOrganic = nullptr;
    GOGameObj* mWebTech = nullptr;
    GOGameObj* mMenu = nullptr;
};

TEST_F(UpgradeMenuTest, BadgesFollowTheShopsAnswers)
{
    struct Case {
        uint32_t experience;
        uint32_t currency;
        bool organic;
        bool webTech;
    };
    // The second and third cases sit exactly on one price each, so a badge appears as soon as the
    // points are equal to the price.
    for (const Case& c : {Case{0, 0, false, false}, Case{2250, 0, true, false}, Case{0, 300, false, true},
                          Case{5000, 500, true, true}}) {
        PlayerData::smPlayerInfo.muiExperiencePoints = c.experience;
        PlayerData::smPlayerInfo.muiTechPoints = c.currency;
        Open(mPhone);
        EXPECT_EQ(Visible(UpgradeMenu::kBadgeNames[0]), c.organic);
        EXPECT_EQ(Visible(UpgradeMenu::kBadgeNames[1]), c.webTech);
        // The menu answers the same question as the shops, with yes if either of them says yes.
        EXPECT_EQ(Available(mMenu), c.organic || c.webTech);
        // The menu is closed between the cases, so that the next opening asks the shops again with
        // the new points.
        Press(Kit::kInputMenuBack);
        Finish(mMenu);
    }
}

TEST_F(UpgradeMenuTest, BackFromAShopSlidesInFromTheLeftAndKeepsTheOpener)
{
    Open(mPhone);
    StickY(1.0f);
    EXPECT_EQ(UpgradeMenu::smuiCurSelected, 1u);
    Press(Kit::kInputMenuSelect);
    Finish(mMenu);
    EXPECT_TRUE(Has("activate HUD_Mid_UpgradeWebTech"));
    // Going into a shop keeps the selection, so the menu comes back on the same choice. Backing
    // out, at the end of this test, clears it.
    EXPECT_EQ(UpgradeMenu::smuiCurSelected, 1u);
    ASSERT_TRUE(RunTo(mWebTech, Shop::STATE_ACTIVE));
    Press(Kit::kInputMenuBack);
    Finish(mWebTech);
    // The shop posts its hand-back; delivered as the engine would.
    SendFrom(mWebTech, mMenu, Kit::kMsgActivate);
    // Checked before the next frame, while the root window still stands left of its home position.
    EXPECT_LT(HUD(UpgradeMenu::kRootName).GetPosX(), kHomeX);
    ASSERT_TRUE(RunTo(mMenu, UpgradeMenu::STATE_ACTIVE));
    // The shop sent this activation, but the menu must not take it as its opener, or back would
    // lead into the shop again.
    EXPECT_EQ(Get<UpgradeMenu>(mMenu).GetOpener(), mPhone->GetHandle());
    EXPECT_EQ(UpgradeMenu::smuiCurSelected, 1u);
    mTrace.clear();
    Press(Kit::kInputMenuBack);
    Finish(mMenu);
    // The phone may be reached by a posted or by a direct activation, and either trace line will
    // do.
    EXPECT_TRUE(Has("phone " + MessageName(Kit::kMsgActivate)) || Has("activate phone"));
    EXPECT_EQ(UpgradeMenu::smuiCurSelected, UpgradeMenu::kNoSelection);
}

TEST_F(UpgradeMenuTest, BackWinsOverConfirmInTheSameFrame)
{
    Open(mPhone);
    Input both;
    // If confirm won, the organic shop would open and the selection would be kept. Both checks
    // below rule that out.
    both.down = {Kit::kInputMenuSelect, Kit::kInputMenuBack};
    Step(both);
    Finish(mMenu);
    EXPECT_FALSE(Has("activate HUD_Mid_UpgradeOrganic"));
    EXPECT_EQ(UpgradeMenu::smuiCurSelected, UpgradeMenu::kNoSelection);
}

TEST_F(UpgradeMenuTest, TouchesDuringIntroAndIndexesPastTheChoicesDoNothing)
{
    SendFrom(mPhone, mMenu, Kit::kMsgActivate);
    Step();
    // A choice action opens a shop and is therefore ignored during the intro, although it is
    // answered with 1.
    EXPECT_EQ(Action(mMenu, UpgradeMenu::kActionChoose[1]), 1u);
    EXPECT_EQ(StateOf(mMenu), UpgradeMenu::STATE_INTRO);
    EXPECT_EQ(UpgradeMenu::smuiCurSelected, 0u);
    // 2 is one past the last choice, so the highlight stays where it is.
    Touch(mMenu, 2);
    EXPECT_EQ(UpgradeMenu::smuiCurSelected, 0u);
    // A plain touch only moves the highlight, which is allowed during the intro already.
    Touch(mMenu, 1);
    EXPECT_EQ(UpgradeMenu::smuiCurSelected, 1u);
    EXPECT_EQ(ParentOf(UpgradeMenu::kHighlightName), WindowOf(UpgradeMenu::kChoiceNames[1]));
    ASSERT_TRUE(RunTo(mMenu, UpgradeMenu::STATE_ACTIVE));
    // Once the menu is active, the same kind of action both selects its choice and opens the shop,
    // although the highlight was on the other one.
    Action(mMenu, UpgradeMenu::kActionChoose[0]);
    Finish(mMenu);
    EXPECT_TRUE(Has("activate HUD_Mid_UpgradeOrganic"));
    EXPECT_EQ(UpgradeMenu::smuiCurSelected, 0u);
}

} // namespace HUD_Mid_UpgradeTest_cpp
