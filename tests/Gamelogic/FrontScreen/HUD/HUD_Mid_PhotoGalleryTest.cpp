/*
 * Runs the photo gallery against recorded photo and file managers and checks its folder grid,
 * viewer, deletion and saving. The photo recorder serves the test's own mPhotos and removes
 * entries on request, while the file recorder just notes loads and deletes. Nothing is answered by
 * itself: a test plays the file manager's part with Loaded and Deleted, and the dialog's with
 * AnswerDialog. The usual order is to fill mPhotos, call Make with the folders' levels, then Open,
 * Hover and View.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <vector>

#include "GalleryWorld.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoManager.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_LoadModule.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "support/DynamicTextureHooks.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_PhotoGallery.h"

namespace HUD_Mid_PhotoGalleryTest_cpp {

using Gallery = HUD_Mid_PhotoGallery;
using Photo = PhotoManager::PhotoInfo;

// Folder i gets its object and its window from these bases plus i, which lets a test compute the
// name of a folder from its index.
constexpr uint32_t kFolderObjectBase = 0xF0D0E000u;
constexpr uint32_t kFolderWindowBase = 0xF0D0F000u;
constexpr uint32_t kLevelBase = 100;
constexpr uint32_t kLoadedTexture = 77;

class PhotoGalleryTest : public GalleryWorld, public DynamicTextureHooks {
protected:
    // Hooks and handlers that capture nothing reach the running test through this. The cast holds
    // as long as the current world is a PhotoGalleryTest.
    static PhotoGalleryTest& P() { return static_cast<PhotoGalleryTest&>(W()); }

    void SetUp() override
    {
        GalleryWorld::SetUp();
        DynamicTextureHooks::Install(this);
        GameManager::smTaskComplete = 0;
        GameManager::smuiCurrentLevel = 0;
        SaveGameManager::smbAutoSave = true;
        for (uint32_t name : {Gallery::kMainName, Gallery::kPhotoName, Gallery::kFolderPanelName, Gallery::kTitleName,
                              Gallery::kCountName, Gallery::kErrorName, Gallery::kSecondName, Gallery::kFrameName,
                              Gallery::kPreviewName})
            Window(name);
        for (uint32_t name : {Gallery::kPreviousObjectName, Gallery::kNextObjectName, Gallery::kActionObjectNames[0],
                              Gallery::kActionObjectNames[1]})
            Recorder("object " + Hex(name), name);
        Logic(Recorder("photos", PhotoManager::kName))->mOnMessage = [](TestLogic&, uint32_t id,
                                                                        void* data) -> uint32_t {
            PhotoGalleryTest& w = P();
            // The list handed out points straight into mPhotos, so a later erase shows in it and
            // the vector must not be reallocated while the gallery may still read it.
            if (id == PhotoManager::kMsgGetPhotos && data != nullptr)
                *static_cast<PhotoManager::PhotoList_MsgData*>(data) = {w.mPhotos.data(),
                                                                        static_cast<uint32_t>(w.mPhotos.size())};
            if (id == PhotoManager::kMsgDeletePhoto && data != nullptr) {
                // Copied before the erase, because data may point into mPhotos, where erasing
                // moves the later elements down.
                const Photo deleted = *static_cast<const Photo*>(data);
                w.mTrace.push_back("delete-photo " + std::to_string(deleted.muiPicture));
                for (size_t i = 0; i < w.mPhotos.size(); ++i)
                    if (w.mPhotos[i].muiPicture == deleted.muiPicture) {
                        w.mPhotos.erase(w.mPhotos.begin() + static_cast<long>(i));
                        // Stops at the first match, so one message removes at most one photo.
                        break;
                    }
            }
            return 1;
        };
        Logic(Recorder("files", 0xF11E0000u))->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            const auto* request = static_cast<const FileManager_Module::FileMgrMsgParameters*>(data);
            // The index of the request goes into the trace, so a line such as "load 13" tells
            // which picture was asked for.
            if (request != nullptr && (id == FileManager::kMsgLoad || id == FileManager::kMsgDelete))
                P().mTrace.push_back(std::string(id == FileManager::kMsgLoad ? "load " : "delete ") +
                                     std::to_string(request->muiIndex));
            return 1;
        };
        FileManager::smhFileManager = mRecorders["files"]->GetHandle();
        mOpener = Recorder("phone", 0x9A0E0000u);
        APIHUD& hud = mHudWorld->API();
        hud.TextWndSetTextVA = [](HUDWndHandle window, StringHandle text, va_list args) {
            P().mStrings[window] = text;
            // The argument list is read for the count format alone, as other texts may come with
            // no uint32_t argument.
            if (text == Gallery::kCountFormat)
                P().mCountShown = va_arg(args, uint32_t);
        };
        mTrace.clear();
    }
    void TearDown() override
    {
        // The hooks hold a pointer to this fixture, so they are taken out before it goes away. The
        // statics below outlive the test and would otherwise leak into the next one.
        DynamicTextureHooks::Install(nullptr);
        FileManager::smhFileManager = kNoGameObjHandle;
        FileManager_LoadModule::AskConfirmationAfterErrorOnDelete(false);
        GameManager::smTaskComplete = 0;
        GalleryWorld::TearDown();
    }

    void ReplaceTexture(DynamicTextureHandle texture, ResourceHandle) override { mTrace.push_back("show " + std::to_string(texture)); }
    void RestoreTexture(DynamicTextureHandle texture, ResourceHandle) override { mTrace.push_back("hide " + std::to_string(texture)); }

    // Folders: each a list of levels; every folder's task is bit i.
    void Make(const std::vector<std::vector<uint32_t>>& levels)
    {
        std::vector<std::vector<uint32_t>> records;
        for (uint32_t i = 0; i < levels.size(); ++i) {
            const uint32_t window = kFolderWindowBase + i;
            Window(window);
            Logic(Recorder("folder" + std::to_string(i), kFolderObjectBase + i))->mOnMessage =
                [window](TestLogic&, uint32_t id, void* data) -> uint32_t {
                // Each folder object answers with the window made for it just above. The name is
                // captured by value because the handler runs long after the loop variable is gone.
                if (id == Gallery::kMsgGetWindow && data != nullptr)
                    *static_cast<HUDWndHandle*>(data) = P().WindowOf(window);
                return 1;
            };
            // The words that differ by folder are a base plus i. A title or texture seen in a test
            // therefore names both the field it came from and the folder.
            records.push_back({kFolderObjectBase + i, 0, i, 0xF0D00000u + i, 0xA0000000u + i, 0xA1000000u + i,
                               0xA2000000u + i, 0xA3000000u + i});
        }
        mArgs = Args({0, 0x10C4ED30u, 0x10C4ED31u, 0x10C4ED32u}, records);
        // Each folder's level list follows the records; the list field is
        // at 16 of a 44-byte record.
        const uint32_t first = (mArgs[3] & 0xFFFFu) + 12;
        for (uint32_t i = 0; i < levels.size(); ++i) {
            const uint32_t field = first + i * Gallery::kFolderSize + Gallery::kFolderLevels;
            // Taken before the insert below, so it is the byte position where this folder's levels
            // will start. For an empty folder it is just the end of the block, with a count of 0.
            const uint32_t at = static_cast<uint32_t>(mArgs.size() * 4);
            // The low half holds the distance from the field itself to the list, the high half the
            // number of entries. Two levels starting 100 bytes after the field give 0x20064.
            mArgs[field / 4] = (at - field) | (static_cast<uint32_t>(levels[i].size()) << 16);
            mArgs.insert(mArgs.end(), levels[i].begin(), levels[i].end());
        }
        // The first word is the size of the block in bytes, so it can be set only after all the
        // level lists have been appended.
        mArgs[0] = static_cast<uint32_t>(mArgs.size() * 4);
        mGallery = FrontEndWorld::Make("HUD_Mid_PhotoGallery", 0x9A11E000u, &mArgs);
    }
    void Open()
    {
        mTrace.clear();
        SendFrom(mOpener, mGallery, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(mGallery, Gallery::STATE_ACTIVE));
    }
    void Hover(uint32_t folder)
    {
        // The first word is the size of the action in bytes, 12 for three words. The folder is not
        // among them: it is told by the object the context comes from.
        const uint32_t words[3] = {12, Gallery::kActionFolderHovered, 1};
        ActionContext context(mRecorders["folder" + std::to_string(folder)]->GetHandle(), 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        Send(mGallery, TriggerUtil::kMsgDoAction, &context);
    }
    void Loaded(bool failed)
    {
        // The texture travels through the file manager's static data and not in the message, so it
        // has to be set before the message is sent.
        FileManager::smFileData.muiTexture = kLoadedTexture;
        // The second byte means failure here, whereas the single byte in Deleted means success.
        const uint8_t answer[2] = {0, static_cast<uint8_t>(failed ? 1 : 0)};
        SendFrom(mRecorders["files"], mGallery, FileManager_LoadModule::kMsgLoaded, const_cast<uint8_t*>(answer));
        Step();
    }
    void Deleted(bool success)
    {
        uint8_t answer[1] = {static_cast<uint8_t>(success ? 1 : 0)};
        SendFrom(mRecorders["files"], mGallery, FileManager_LoadModule::kMsgDeleted, answer);
        Step();
    }
    void AnswerDialog(bool yes)
    {
        // The answer comes first and the freed message second. The frame after them lets the
        // gallery act on the answer.
        Answer(mGallery, yes);
        SendFrom(mRecorders["dialog"], mGallery, BaseWindowComponentObj::kMsgComponentFreed);
        Step();
    }
    // Opens the folder's first photo.
    void View(uint32_t folder)
    {
        Hover(folder);
        // Confirming asks for the file. The viewer state is reached only after Loaded has answered
        // and one more frame has run.
        Press(Kit::kInputMenuSelect);
        Step();
        Loaded(false);
        ASSERT_EQ(StateOf(mGallery), Gallery::STATE_LOOKINGPHOTO);
    }

    std::vector<Photo> mPhotos;
    std::vector<uint32_t> mArgs;
    // Starts at a value no count here reaches, so a test that expects 0 fails if the count was
    // never written.
    uint32_t mCountShown = 0xFFFFFFFFu;
    GOGameObj* mOpener = nullptr;
    GOGameObj* mGallery = nullptr;
};

// A photo counts in the first folder listing its level; a folder without
// levels is never shown; a folder is open once its task is done or while
// the player is in one of its levels.
TEST_F(PhotoGalleryTest, FoldersCountAndLock)
{
    // Photos 1 and 2 go to folder 0, which lists their level first, photo 3 goes to folder 1, and
    // photo 4 belongs to no folder. That gives the counts 2 and 1.
    mPhotos = {{1, kLevelBase + 1}, {2, kLevelBase + 1}, {3, kLevelBase + 2}, {4, 999}};
    // Bit 1 opens folder 1 by its task and the current level opens folder 3. Folder 0 has neither,
    // so it shows the locked texture, title and preview from the arguments, yet still its count.
    GameManager::smTaskComplete = 1u << 1;
    GameManager::smuiCurrentLevel = kLevelBase + 5;
    Make({{kLevelBase + 1}, {kLevelBase + 1, kLevelBase + 2}, {}, {kLevelBase + 5}});
    Open();
    EXPECT_EQ(mCountShown, 2u);
    EXPECT_EQ(mTextures[WindowOf(kFolderWindowBase + 0)], 0x10C4ED30u);
    Hover(1);
    EXPECT_EQ(mCountShown, 1u);
    EXPECT_EQ(mTextures[WindowOf(kFolderWindowBase + 1)], 0xA1000001u);
    EXPECT_EQ(StringOf(Gallery::kTitleName), 0xF0D00001u);
    EXPECT_FALSE(Visible(kFolderWindowBase + 2));
    EXPECT_FALSE(Has("folder2 ACTIVATE"));
    EXPECT_TRUE(Visible(kFolderWindowBase + 3));
    EXPECT_EQ(mTextures[WindowOf(kFolderWindowBase + 3)], 0xA0000003u);
    Hover(0);
    EXPECT_EQ(StringOf(Gallery::kTitleName), 0x10C4ED31u);
    EXPECT_EQ(mTextures[WindowOf(Gallery::kPreviewName)], 0x10C4ED32u);
}

// The grid's moves run across rows and stop at its edges.
TEST_F(PhotoGalleryTest, GridMoves)
{
    struct Case {
        uint32_t from;
        float x;
        float y;
        uint32_t to;
    };
    // Twelve folders stand in rows of four. Down from 1 therefore gives 5, left from 4 crosses to
    // 3 in the row above, and down from 8 stays in the last row. A stick value of 0.3 is too weak
    // to move.
    Make(std::vector<std::vector<uint32_t>>(12, std::vector<uint32_t>{kLevelBase}));
    Open();
    for (const Case& c :
         {Case{4, -1, 0, 3}, Case{3, 1, 0, 4}, Case{0, -1, 0, 0}, Case{11, 1, 0, 11}, Case{8, 0, 1, 8},
          Case{11, 0, 1, 11}, Case{1, 0, 1, 5}, Case{5, 0, -1, 1}, Case{2, 0, -1, 2}, Case{6, 0.3f, 0, 6}}) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.x << ", " << c.y);
        Hover(c.from);
        Input moved;
        moved.x = c.x;
        moved.y = c.y;
        Step(moved);
        EXPECT_EQ(ParentOf(Gallery::kPreviewName), WindowOf(kFolderWindowBase + c.to));
    }
}

TEST_F(PhotoGalleryTest, LoadTrace)
{
    // Photo 12 is in a level the folder does not list, so the next page after 11 is 13.
    mPhotos = {{11, kLevelBase}, {12, kLevelBase + 9}, {13, kLevelBase}};
    Make({{kLevelBase}});
    Open();
    Press(Kit::kInputMenuSelect);
    Step();
    EXPECT_EQ(Lines("load"), std::vector<std::string>{"load 11"});
    Loaded(false);
    EXPECT_EQ(StateOf(mGallery), Gallery::STATE_LOOKINGPHOTO);
    EXPECT_TRUE(Has("show " + std::to_string(kLoadedTexture)));
    EXPECT_TRUE(Visible(Gallery::kPhotoName));
    EXPECT_TRUE(Has("object " + Hex(Gallery::kNextObjectName) + " ACTIVATE"));
    Press(Kit::kInputMenuNextPage);
    Step();
    EXPECT_TRUE(Has("hide " + std::to_string(kLoadedTexture)));
    EXPECT_EQ(Lines("load").back(), "load 13");
    // A file error 11 shows the error over the viewer; another code, or a
    // failed load, goes back to the folders.
    uint8_t error[2] = {Gallery::kErrorShown, 0};
    SendFrom(mRecorders["files"], mGallery, FileManager_LoadModule::kMsgLoadDone, error);
    Step();
    EXPECT_EQ(StateOf(mGallery), Gallery::STATE_LOOKINGPHOTO);
    EXPECT_TRUE(Visible(Gallery::kErrorName));
    // Going to another photo removes the error. The failed load that follows is what closes the
    // viewer.
    Press(Kit::kInputMenuPrevPage);
    Step();
    EXPECT_FALSE(Visible(Gallery::kErrorName));
    Loaded(true);
    EXPECT_EQ(StateOf(mGallery), Gallery::STATE_ACTIVE);
}

// With automatic saving off no load is sent, and the gallery stays usable.
TEST_F(PhotoGalleryTest, NoAutoSaveLoadReturnsToTheFolders)
{
    SaveGameManager::smbAutoSave = false;
    mPhotos = {{11, kLevelBase}};
    Make({{kLevelBase}});
    Open();
    Press(Kit::kInputMenuSelect);
    Step();
    EXPECT_TRUE(Lines("load").empty());
    EXPECT_EQ(StateOf(mGallery), Gallery::STATE_ACTIVE);
    Press(Kit::kInputMenuBack);
    Settle();
    EXPECT_TRUE(Has("post phone ACTIVATE"));
}

TEST_F(PhotoGalleryTest, DeleteAllOfThreeSavesOnceAndReopeningShowsTheCount)
{
    // Photo 22 belongs to the second folder and has to survive the deletion of the first.
    mPhotos = {{21, kLevelBase}, {22, kLevelBase + 1}, {23, kLevelBase}, {24, kLevelBase}};
    Make({{kLevelBase}, {kLevelBase + 1}});
    Open();
    View(0);
    mTrace.clear();
    Press(Kit::kInputMenuOpt1);
    Step();
    EXPECT_TRUE(Has("dialog attach"));
    AnswerDialog(true);
    // The deletions run one after another, with each answer leading to the next request, so three
    // answers are needed for three photos.
    for (int i = 0; i < 3; ++i)
        Deleted(true);
    const std::vector<std::string> files = {"delete 21", "delete 23", "delete 24"};
    // The space after the word keeps the delete-photo lines out of the match.
    EXPECT_EQ(Lines("delete "), files);
    EXPECT_EQ(Lines("delete-photo").size(), 3u);
    // The save is sent once for the batch and not once for each photo.
    EXPECT_EQ(Count("save SAVE for HUD_Mid_PhotoGallery"), 1u);
    EXPECT_LT(IndexOf("sleep off"), IndexOf("sleep on"));
    // The gallery goes back to its folders after the save has been answered.
    SendFrom(mRecorders["save"], mGallery, Kit::kMsgSaveDone);
    EXPECT_TRUE(RunTo(mGallery, Gallery::STATE_ACTIVE));
    EXPECT_EQ(mCountShown, 0u);
    Press(Kit::kInputMenuBack);
    Settle();
    Open();
    EXPECT_EQ(mCountShown, 0u);
    Hover(1);
    EXPECT_EQ(mCountShown, 1u);
}

// A failed deletion keeps the photo and moves past it; "no" deletes nothing.
TEST_F(PhotoGalleryTest, FailedDeletionSkipsThePhotoAndNoDeletesNothing)
{
    mPhotos = {{31, kLevelBase}, {32, kLevelBase}};
    Make({{kLevelBase}});
    Open();
    View(0);
    Press(Kit::kInputMenuOpt2);
    Step();
    AnswerDialog(false);
    EXPECT_EQ(StateOf(mGallery), Gallery::STATE_LOOKINGPHOTO);
    // Without the space the match covers file requests and photo removals alike.
    EXPECT_TRUE(Lines("delete").empty());
    Press(Kit::kInputMenuOpt1);
    Step();
    AnswerDialog(true);
    // The failure of 31 does not end the batch: 32 is requested next. Only the file that was
    // really deleted is removed from the photo list.
    Deleted(false);
    Deleted(true);
    EXPECT_EQ(Lines("delete "), (std::vector<std::string>{"delete 31", "delete 32"}));
    EXPECT_EQ(Lines("delete-photo"), std::vector<std::string>{"delete-photo 32"});
    EXPECT_EQ(Count("save SAVE for HUD_Mid_PhotoGallery"), 1u);
}

} // namespace HUD_Mid_PhotoGalleryTest_cpp
