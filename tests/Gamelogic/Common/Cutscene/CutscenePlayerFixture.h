// Fixture of the cutscene player tests: a scripted cutscene service (the
// test delivers 130, 116, 117, 22 and 148 when it chooses), parameter
// resources for the global parameters and the transitions, scripted logic
// inputs, and traced objects (hero, dialogue manager, cutscene camera
// stand-in, camera manager, prompt object, a bystander to hide). Everything
// the player does lands, in order, in one trace of short lines.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../HUD/HUDWorld.h"
#include "../Util/UtilityObjFixture.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICutscene.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "../Audio/Music/CutsceneMusicStage.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/RedirectionObj.h"
#include "support/writer/ParamBlockWriter.h"

// The player's arguments that the tests vary.
struct CutscenePlayerOptions {
    bool loadAtStart = true;
    bool killAtEnd = false;
    // Written unchanged into the word at offset 36 of the player's arguments.
    uint32_t heroWord = 0x4E20;
    float cameraBlend = 0.5f;
    bool skippable = true;
    bool music = true;
    bool replay = false;
    // Selects the name stored at offset 60: kOpeningName when set, otherwise 0xFFFFFFFF, for which
    // the resource lookup finds nothing. The closing flag does the same at offset 64.
    bool opening = true;
    bool closing = false;
    bool nonBlocking = false;
    bool controllable = false;
    bool retainVO = true;
    bool keepHeroBlend = false;
    bool prompt = true;
    // The player's own object names two prompt icons.
    bool icons = false;
};

class CutscenePlayerFixture : public UtilityObjFixture {
protected:
    using CP = CutscenePlayer;
    using GSM = GameStateManager;
    using Options = CutscenePlayerOptions;

    static constexpr uint32_t kCutsceneName = 0xC0C0A001;
    // Handles pair with the name constants below: FindResourceFromCRC turns a name into one of
    // these, and GetParamBlock turns the three parameter handles into blocks. A new parameter
    // resource needs a case in both switches.
    static constexpr ResourceHandle kResource = 0x500;
    static constexpr ResourceHandle kGlobalResource = 0x601;
    static constexpr ResourceHandle kOpeningResource = 0x602;
    static constexpr ResourceHandle kClosingResource = 0x603;
    static constexpr ResourceHandle kGeometry = 0x700;
    static constexpr uint32_t kGlobalName = 0x42A4DC87;
    static constexpr uint32_t kGlobalType = 0x081160DE;
    static constexpr uint32_t kOpeningName = 0x0BE11001;
    static constexpr uint32_t kClosingName = 0x0BE11002;
    static constexpr uint32_t kActorName = 0xAC700001;
    static constexpr uint32_t kHeroName = 0xAC700002;
    static constexpr uint32_t kCameraObjectName = 0x27D4B1BB;
    static constexpr uint32_t kPromptName = 0xAC700003;
    static constexpr uint32_t kPromptIconsType = 0xF4333C0B;
    // Used twice, as the names of the two icon objects and as the two words of the icon block, so
    // the names in the block resolve to traced objects.
    static constexpr uint32_t kIconNames[2] = {0x1C0A0001, 0x1C0A0002};
    static constexpr uint32_t kWindow = 0x5C1B0001;
    static constexpr uint32_t kHoldText = 0x7E470001;
    static constexpr uint32_t kCannotSkipText = 0x7E470002;
    // Prepare hands out handles counting up from here, so the first one in a test is traced as
    // "Prepare 100" and the second as "Prepare 101".
    static constexpr CutsceneHandle kFirstHandle = 0x100;
    static constexpr float kDuration = 3.0f;
    // Global parameters: hold 1 s to skip, the prompt hides after 2 s, and
    // the skip transition covers the view after 0.25 + 0.5 / 2 s.
    static constexpr float kHoldToSkip = 1.0f;
    static constexpr float kPromptHide = 2.0f;
    static constexpr float kSkipFadeIn = 0.25f;
    static constexpr float kSkipFadeOut = 0.25f;
    static constexpr float kSkipHold = 0.5f;
    // An eighth of a second is exact in binary and divides each duration above, so summed frame
    // times carry no rounding error: the 1 s hold is 8 steps, the 2 s prompt time 16 and the 0.5 s
    // until the view is covered 4.
    static constexpr float kStep = 0.125f;
    // Actions fired by the player's lists have this tag and the list's offset.
    static constexpr uint32_t kActionTag = 0xAC000000;

    // One per-object record of the player's settings list. PlayerArgs writes the fields in the
    // record's order, which differs from the order here. The defaults on the last three let a test
    // give just the first seven values.
    struct Setting {
        uint32_t name;
        uint32_t placeAtEnd;
        uint32_t activation;
        float blendIn;
        float blendOut;
        uint32_t keepCollisions;
        uint32_t holdLastFrame;
        uint32_t clearActivationWord = 0;
        uint32_t placeAtStart = 0;
        uint32_t replacement = 0;
    };

    // The API tables hold plain function pointers, so their lambdas cannot capture the fixture and
    // reach it through this pointer. It is set early in SetUp and is null again after TearDown, so
    // a hook that uses it may run only in between. Returning a reference makes it assignable.
    static CutscenePlayerFixture*& Current()
    {
        static CutscenePlayerFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        // Taken before InstallTables swaps the pointers, so TearDown can put the same tables back.
        // The HUD table is not in this set; TraceSkipPrompt saves it in mpHudFamily.
        mSaved = {gpAPICutscene, gpAPIResource, gpAPI3dObj, gpAPIInput, gpAPICamera, gpAPILogic};
        InstallTables();
        // The real transition screen, in entry 0 of the HUD table.
        mHudWorld = std::make_unique<HUDWorld>();
        mHudWorld->Named(HUDTransitionScreen::kWindowName);
        mSkipPrompt = mHudWorld->Named(kWindow);
        TraceSkipPrompt();
        HUDManager::ResetStatics();
        mpScreen = Game("HUDTransitionScreen");
        mMusicStage = std::make_unique<CutsceneMusicStage>(kMusicManager);
        VOManager::smiRetainCount = 0;
        // Has to come before SetUpSharedHandles, which fills several of the same statics; run
        // later, it would blank the handles just stored.
        ResetStatics();
        BuildBlocks();

        mHero = Traced("hero", GAMEOBJ_3DOBJ, kHeroName);
        mActor = Traced("actor", GAMEOBJ_3DOBJ, kActorName);
        // A cutscene object listed in mObjects, distinct from mCamera below, which is the object
        // passed to SetCameraCutscene and answers the focus request.
        mCameraObject = Traced("camobj", GAMEOBJ_3DOBJ, kCameraObjectName);
        mCamera = Traced("camera", GAMEOBJ_BASE, 0);
        mDialog = Traced("dialog", GAMEOBJ_BASE, 0);
        mCameraManager = Traced("cammgr", GAMEOBJ_BASE, 0);
        mTimeScale = Traced("timescale", GAMEOBJ_BASE, 0);
        mPrompt = Traced("prompt", GAMEOBJ_BASE, kPromptName);
        mBystander = Traced("bystander", GAMEOBJ_3DOBJ, 0);
        // The bystander is the one traced object given a group mask here, which sets it apart from
        // the others.
        GLAPIGameObj::AddGroupMask(mBystander->GetHandle(), nullptr, 0x8);
        mIcons[0] = Traced("icon0", GAMEOBJ_3DOBJ, kIconNames[0]);
        mIcons[1] = Traced("icon1", GAMEOBJ_3DOBJ, kIconNames[1]);
        romwriter::ArgsRecordWriter icons(kPromptIconsType);
        icons.U32(kIconNames[0]).U32(kIconNames[1]);
        SetBlock(mIconBlock, mIconWords, icons);
        // The array and its block are fixture members that a player with the icons option points
        // to, so TearDown clears that pointer in each player.
        mIconArray.muiCount = 1;
        mIconArray.mpBlock = &mIconBlock;
        // The cutscene camera stand-in accepts the focus.
        Logic(mCamera)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            // The answer goes back through the message data as a byte, not through the return
            // value. This handler replaces the default one from Traced, so it has to add the trace
            // line itself.
            if (id == CameraMsg::kMayRegister && data != nullptr)
                *static_cast<uint8_t*>(data) = 1;
            Current()->Note(logic.mName, id);
            return 1;
        };
        // Needs the objects created above, as it reads their handles.
        SetUpSharedHandles();
        // The order is the index order GetObjByIndex reports: actor 0, hero 1, camera object 2.
        mObjects = {mActor->GetHandle(), mHero->GetHandle(), mCameraObject->GetHandle()};
        // By default only the actor has a setting: place at end, activation 1, blend in over 0.5,
        // no blend out, hold the last frame. A test that wants others must change the list before
        // MakePlayer, which reads it once while building the arguments.
        mSettings = {{kActorName, 1, 1, 0.5f, 0.0f, 0, 1}};
    }

    void TearDown() override
    {
        // Terminate goes first, while the hooked tables, the traced objects and Current() are
        // still in place, because calls the player makes on its way out may land in them.
        if (mpPlayer != nullptr)
            Instance(mpPlayer)->Terminate();
        // A player may point at mIconArray, which belongs to the fixture. The list holds each
        // player made in the test, not just the latest, so none keeps that pointer into the base
        // teardown.
        for (GOGameObj* player : mPlayers)
            player->paramBlocks = nullptr;
        mMusicStage.reset();
        PostFXManager::ResetStatics();
        VOManager::smiRetainCount = 0;
        ResetStatics();
        // The previous tables return before Current() becomes null; a hooked call after that point
        // would dereference a null fixture.
        gpAPICutscene = mSaved.cutscene;
        gpAPIResource = mSaved.resource;
        gpAPI3dObj = mSaved.obj;
        gpAPIInput = mSaved.input;
        gpAPICamera = mSaved.camera;
        gpAPILogic = mSaved.logic;
        gpAPIHUD = mpHudFamily;
        Current() = nullptr;
        HUDManager::ResetStatics();
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
    }

    // The statics that name the fixture's objects.
    void SetUpSharedHandles()
    {
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        // A bare handle value with no traced object behind it, so NameOf would print it as "1E45".
        PlayerData::smPlayerInfo.mahCameras[0] = mLens;
        PlayerData::smhDialogManager = mDialog->GetHandle();
        CameraManager::smhMyHandle = mCameraManager->GetHandle();
        TimeScaleManager::smhTimeScaleManager = mTimeScale->GetHandle();
        CP::SetCameraCutscene(mCamera->GetHandle());
    }

    // Runs at both ends of a test: in SetUp against whatever earlier tests left, and in TearDown
    // so no handle of this fixture's objects stays behind in a static.
    static void ResetStatics()
    {
        for (FlagHelper* flags : std::initializer_list<FlagHelper*>{&GSM::smBusyFlag, &GSM::smPauseFlag,
                                                                    &GSM::smHUDManagerFlag, &GSM::smDisableRenderFlag})
            flags->Reset();
        // Key 0 means no mask is left. Each pass removes the current top entry, so the loop
        // empties the stack whatever keys a test pushed.
        while (GSM::smInputMask.GetTopKey() != 0)
            GSM::smInputMask.RemoveMask(GSM::smInputMask.GetTopKey());
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mahCameras[0] = kNoGameObjHandle;
        PlayerData::smhDialogManager = kNoGameObjHandle;
        CameraManager::smhMyHandle = kNoGameObjHandle;
        TimeScaleManager::smhTimeScaleManager = kNoGameObjHandle;
        CP::SetCameraCutscene(kNoGameObjHandle);
        CP::SetControllableCameraCutscene(kNoGameObjHandle);
        // The block served for the global parameters is a fixture member, so a pointer kept in
        // this static past the test would dangle.
        CP::smpCutsceneGlobalParams = nullptr;
        CP::smhHUD = HUD::kNoWindow;
    }

    // Static and routed through Current(), so it also works where no fixture instance is at hand,
    // but only between SetUp and TearDown.
    static GameObjHandle Bystander() { return Current()->mBystander->GetHandle(); }

    // --- Trace ----------------------------------------------------------------------

    static std::string Hex(uint32_t value)
    {
        // Eight digits and the terminator fit with room to spare. The text is upper case without
        // prefix or padding.
        char text[16];
        std::snprintf(text, sizeof(text), "%X", value);
        return text;
    }

    // Message ids appear in hexadecimal, so expected lines must use that form: message 130 to the
    // hero reads "hero 82", and 148 reads "hero 94".
    void Note(const std::string& who, uint32_t id) { mTrace.push_back(who + " " + Hex(id)); }

    // A request on its way to the transition screen.
    void NoteTransition(const HUDTransitionScreenData& data)
    {
        // Relies on mpPlayer already naming the player that sends the request; MakePlayer assigns
        // it before Constructor and Init for that reason among others.
        EXPECT_EQ(data.mhRequester, mpPlayer->GetHandle());
        // The order is in, hold, out, and std::to_string prints six decimals: times of 0.25, 0.5
        // and 0.25 give "Transition 0.250000 0.500000 0.250000".
        mTrace.push_back("Transition " + std::to_string(data.mfInTime) + " " + std::to_string(data.mfHoldTime) + " " +
                         std::to_string(data.mfOutTime));
    }

    // The trace since the last call.
    std::vector<std::string> Take()
    {
        // Swapping with an empty vector returns the lines and clears the trace in one go, so a
        // test can drop the setup lines with one call and then compare only what follows.
        std::vector<std::string> taken;
        taken.swap(mTrace);
        return taken;
    }

    // --- Objects ---------------------------------------------------------------------

    GOGameObj* Traced(const char* name, GameObjectTypes_e type, uint32_t nameCrc)
    {
        GOGameObj* object = new GOGameObj(nameCrc, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        // An object with name 0 is registered but gets no entry by name, so it can be reached by
        // handle only.
        if (nameCrc != 0)
            mGameObjMgr->SetObjectHandle(type, nameCrc, object->GetHandle());
        // The order matters: the code handle says which logic to build, the instance is attached
        // to the object, and Constructor then creates the TestLogic that the Logic(object) lines
        // below use.
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        object->AddLogicInstance(instance);
        instance->Constructor();
        Logic(object)->mName = std::string(name);
        // Default behaviour of a traced object: note the message under its name and answer 1. A
        // test may replace it per object, as SetUp does for the camera.
        Logic(object)->mOnMessage = [](TestLogic& logic, uint32_t id, void*) -> uint32_t {
            Current()->Note(logic.mName, id);
            return 1;
        };
        return object;
    }

    // --- Data ------------------------------------------------------------------------

    static std::vector<uint32_t> Words(const romwriter::Bytes& bytes)
    {
        // Rounds up to whole words, so 10 bytes become 3 words with the last two bytes zero.
        // Storing words instead of bytes gives the alignment that the casts to BaseArgs need.
        std::vector<uint32_t> words((bytes.size() + 3) / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }

    void SetBlock(GLParamBlock& block, std::vector<uint32_t>& storage, const romwriter::ArgsRecordWriter& writer)
    {
        // The storage is filled before its address is passed on, since the assignment can move the
        // buffer. Callers pass a fixture member and not a local, so the words outlive this call.
        storage = Words(writer.Build());
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(storage.data()));
    }

    void BuildBlocks()
    {
        romwriter::ArgsRecordWriter global(kGlobalType);
        // The order is the record layout: hold, prompt time, fade in, fade out, then the
        // transition's hold. That differs from the in, hold, out order of the traced transition
        // line.
        global.F32(kHoldToSkip).F32(kPromptHide).F32(kSkipFadeIn).F32(kSkipFadeOut).F32(kSkipHold);
        global.U32(kWindow).U32(kHoldText).U32(kCannotSkipText);
        SetBlock(mGlobalBlock, mGlobalWords, global);
        romwriter::ArgsRecordWriter opening(0x7A);
        // Opening and closing differ in the second float, 0.25 against 0, and in the three words,
        // 1 2 3 against 4 5 6, so a test can tell which block was read.
        opening.F32(0.5f).F32(0.25f).F32(0.5f).U32(1).U32(2).U32(3).F32(1.0f);
        SetBlock(mOpeningBlock, mOpeningWords, opening);
        romwriter::ArgsRecordWriter closing(0x7A);
        closing.F32(0.5f).F32(0.0f).F32(0.5f).U32(4).U32(5).U32(6).F32(1.0f);
        SetBlock(mClosingBlock, mClosingWords, closing);
    }

    // An action list of one action aimed at the player, typed by the list's offset.
    static void ActionList(romwriter::ArgsRecordWriter& writer, uint32_t at,
                           std::vector<std::pair<uint32_t, uint32_t>>& links)
    {
        // List offsets count from the offset field itself, not from the start of the record. The
        // first list sits at 12 and its action at 108, so 96 is stored.
        writer.PatchU16(at, static_cast<uint16_t>(writer.Pos() - at));
        writer.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(GLActionArgs::kTargetSelf);
        // Remembers where this action's own argument offset lies, before the two zero halves are
        // written. PlayerArgs fills it in once the argument records have a position.
        links.push_back({writer.Pos(), at});
        writer.U16(0).U16(0);
    }

    // Builds the record in four parts: fixed fields up to offset 108, one action for each of five
    // lists, the settings, then one argument record per action. Offsets are written as 0 first and
    // patched when their target is reached. The trailing numbers are byte offsets, so adding or
    // removing a field shifts the later ones and the positions used in the patches.
    std::vector<uint32_t> PlayerArgs(const Options& o) const
    {
        const auto flag = [](bool on) { return on ? 1u : 0u; };
        romwriter::ArgsRecordWriter writer(0xC5);
        // Each pair is an offset, patched later, and a count of 1.
        writer.U16(0).U16(1).U16(0).U16(1).U16(0).U16(1);                          // 12, 16, 20
        writer.U32(kCutsceneName).U32(flag(o.loadAtStart)).U32(flag(o.killAtEnd)); // 24, 28, 32
        writer.U32(o.heroWord).F32(o.cameraBlend);                                 // 36, 40
        // The count follows mSettings. With an empty list both halves stay 0, because the patch
        // below is skipped.
        writer.U16(0).U16(static_cast<uint16_t>(mSettings.size()));                // 44
        writer.U32(flag(o.skippable)).U32(flag(o.music)).U32(flag(o.replay));      // 48, 52, 56
        writer.U32(o.opening ? kOpeningName : 0xFFFFFFFFu).U32(o.closing ? kClosingName : 0xFFFFFFFFu);
        writer.U32(flag(o.nonBlocking)).U32(flag(o.controllable)).U32(0xFFFFFFFFu); // 68, 72, 76
        writer.U16(0).U16(1).U16(0).U16(1);                                         // 80, 84
        writer.U32(flag(o.retainVO)).U32(flag(o.keepHeroBlend));                    // 88, 92
        writer.U32(o.prompt ? kPromptName : 0xFFFFFFFFu).U32(0).U32(0);             // 96, 100, 104
        std::vector<std::pair<uint32_t, uint32_t>> links;
        // The offsets of the five lists written above; they have to match the fixed part exactly,
        // as ActionList patches whatever lies there.
        for (uint32_t at : {12u, 16u, 20u, 80u, 84u})
            ActionList(writer, at, links);
        if (!mSettings.empty())
            writer.PatchU16(44, static_cast<uint16_t>(writer.Pos() - 44));
        // Each setting takes 15 words, which is the 60 written as its size. With five actions of
        // 20 bytes the first one starts at 208, so the field at 44 holds 164.
        for (const Setting& s : mSettings) {
            writer.U32(60).U32(0x5E7).U32(1).U32(s.placeAtEnd).U32(s.activation).F32(s.blendIn).F32(s.blendOut);
            writer.U32(s.name).U32(s.keepCollisions).U32(s.clearActivationWord).U16(0).U16(0).U16(0).U16(0);
            writer.U32(s.placeAtStart).U32(s.replacement).U32(s.holdLastFrame);
        }
        // The type of each argument record carries the list's offset, which is how a fired action
        // is recognised: list 12 gives 0xAC00000C, and the SendMessage hook strips the tag and
        // traces "Action 12".
        for (const auto& [link, list] : links) {
            writer.PatchU16(link, static_cast<uint16_t>(writer.Pos() - link));
            writer.U32(12).U32(kActionTag | list).U32(1);
        }
        return Words(writer.Build());
    }

    GOGameObj* MakePlayer(const Options& options = Options{})
    {
        // Kept in a member because the parameter block is created from a pointer to these words.
        mArgs = PlayerArgs(options);
        mpPlayer = Object("CutscenePlayer");
        mPlayers.push_back(mpPlayer);
        if (options.icons)
            mpPlayer->paramBlocks = &mIconArray;
        // The arguments and any icon blocks are attached before Constructor and Init run, so both
        // can read them.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(mpPlayer)->mpParamBlock);
        Instance(mpPlayer)->Constructor();
        Instance(mpPlayer)->Init();
        return mpPlayer;
    }

    CP* Player() { return As<CP>(mpPlayer); }
    uint32_t State() { return CurrentState(mpPlayer); }
    void Step(float dt = kStep) { Frame(mpPlayer, dt); }

    // Loaded and ready: the geometry arrives on the second frame.
    void Load(const Options& options = Options{})
    {
        MakePlayer(options);
        Step();
        Step();
        // From here IsDiscardableDataLoaded answers yes for the actor's geometry. The first two
        // steps therefore ran with it still missing, and the last two let the player notice it and
        // move on.
        mLoaded.insert(kGeometry);
        Step();
        Step();
    }

    // Played up to the first frame of playback: play asked, the opening
    // transition covered the view, playback entered and updated once.
    void Play(const Options& options = Options{})
    {
        Load(options);
        // The transition screen is not waited for: the test sends the covered message itself, and
        // does so whichever transition options are set. The steps between the messages give the
        // player a frame to react to each.
        Send(mpPlayer, CP::kMsgPlay, nullptr);
        Step();
        Send(mpPlayer, CP::kMsgTransitionCovered, nullptr);
        Step();
        Step();
    }

    // The resource is fixed but the handle is the caller's choice, so a test can also send a
    // notice for a cutscene other than the current one.
    Cutscene_MsgData Notice(CutsceneHandle handle) const
    {
        return {{Cutscene_MsgData::kTagEnd, sizeof(Cutscene_MsgData)}, kResource, handle, 0, 0};
    }

    uint32_t End(CutsceneHandle handle)
    {
        Cutscene_MsgData end = Notice(handle);
        return Send(mpPlayer, CP::kMsgCutsceneEnd, &end);
    }

    // The message is the caller's, passed by reference, so the test can look at it after the
    // player has handled it. Earlier contents are wiped, and the cutscene handle is the one the
    // player reports at the time of the call.
    uint32_t ObjStart(GOGameObj* object, CutSceneObjectStart_MsgData& start)
    {
        start = {};
        start.mHeader = {CutSceneObjectStart_MsgData::kTag, sizeof(start)};
        start.mhResource = kResource;
        start.mhCutscene = Player()->GetCutscene();
        start.mhObject = object->GetHandle();
        start.mhAttachTarget = kNoGameObjHandle;
        return Send(mpPlayer, CP::kMsgObjectStart, &start);
    }

    uint32_t ObjStop(GOGameObj* object, CutSceneObjectStop_MsgData& stop)
    {
        stop = {};
        stop.mHeader = {CutSceneObjectStop_MsgData::kTag, sizeof(stop)};
        stop.mhResource = kResource;
        stop.mhCutscene = Player()->GetCutscene();
        stop.mhObject = object->GetHandle();
        return Send(mpPlayer, CP::kMsgObjectStop, &stop);
    }

    // An animation event of a cutscene object, as the redirection delivers it.
    uint32_t Event(GOGameObj* sender, uint32_t id, const romwriter::ArgsRecordWriter& record)
    {
        // The block must be filled before the event that points to it is sent. Event and wrapper
        // live on the stack, which is enough because Send hands them over and returns the player's
        // answer within this call.
        SetBlock(mEventBlock, mEventWords, record);
        AnimEvent_MsgData event{0, id, 0, &mEventBlock, 0.0f};
        RedirectionObj::Redirected redirected{sender->GetHandle(), ANJobsKF::kMsgAnimEvent, &event};
        return Send(mpPlayer, CP::kMsgRedirected, &redirected);
    }

    // Replaces the whole set, so an empty set releases all inputs.
    void Hold(const std::set<uint32_t>& inputs) { mHeld = inputs; }

    // --- Tables ------------------------------------------------------------------------

    void InstallTables()
    {
        // Each table starts as a copy of the current one, so entries not overridden here keep
        // their behaviour. The base SetUp must have run first, since the copy reads through the
        // global pointer.
        mCutscene = *gpAPICutscene;
        mCutscene.Prepare = [](const CutscenePlayParams& params) -> CutsceneHandle {
            auto* f = Current();
            EXPECT_EQ(params.mhResource, kResource);
            // The handle enters mPrepared at once, so IsPrepared is true from the next call on. A
            // test that wants a delay has to erase it from the set.
            const CutsceneHandle handle = f->muiNextHandle++;
            f->mPrepared.insert(handle);
            f->mTrace.push_back("Prepare " + Hex(handle));
            return handle;
        };
        mCutscene.IsPrepared = [](CutsceneHandle handle) { return Current()->mPrepared.count(handle) != 0; };
        mCutscene.PlayPrepared = [](const CutscenePlayPreparedParams& params) -> uint32_t {
            Current()->mTrace.push_back("Play " + Hex(params.mhCutscene) + " cam " + Hex(params.muiCamera));
            return 1;
        };
        // Skip and StopNew only leave a trace line. No end notice follows by itself; the test
        // sends one with End when it wants the cutscene to finish.
        mCutscene.Skip = [](const CutsceneSkipParams& params) {
            Current()->mTrace.push_back("Skip " + Hex(params.mhCutscene));
        };
        mCutscene.StopNew = [](const CutsceneStopParams& params) {
            Current()->mTrace.push_back("Stop " + Hex(params.mhCutscene));
        };
        // Playback time is whatever the test last put in mfTime. Step does not advance it, so a
        // test that needs progress must set it.
        mCutscene.GetTime = [](CutsceneHandle) { return Current()->mfTime; };
        mCutscene.GetDuration = [](ResourceHandle resource) { return resource == kResource ? kDuration : 0.0f; };
        mCutscene.GetObjCount = [](ResourceHandle resource) {
            return resource == kResource ? static_cast<uint32_t>(Current()->mObjects.size()) : 0u;
        };
        mCutscene.GetObjByIndex = [](ResourceHandle resource, uint32_t index) -> uint32_t {
            const auto& objects = Current()->mObjects;
            return resource == kResource && index < objects.size() ? objects[index] : kNoGameObjHandle;
        };
        gpAPICutscene = &mCutscene;

        mResource = *gpAPIResource;
        // Unknown names and other resource types give no handle; nothing is passed on to the
        // previous table.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_CUTSCENE)
                return crc == kCutsceneName ? kResource : kNoResourceHandle;
            if (type != CM_RESOURCE_PARAM_BLOCK)
                return kNoResourceHandle;
            switch (crc) {
            case kGlobalName:
                return kGlobalResource;
            case kOpeningName:
                return kOpeningResource;
            case kClosingName:
                return kClosingResource;
            default:
                return kNoResourceHandle;
            }
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            auto* f = Current();
            if (index != 0)
                return nullptr;
            switch (resource) {
            case kGlobalResource:
                return &f->mGlobalBlock;
            case kOpeningResource:
                return &f->mOpeningBlock;
            case kClosingResource:
                return &f->mClosingBlock;
            default:
                return nullptr;
            }
        };
        // Loading is recorded but not carried out: mLoaded changes only when a test changes it,
        // which keeps the arrival of data under the test's control. Unloading likewise leaves the
        // set alone.
        mResource.LoadDiscardableData = [](ResourceHandle resource) {
            Current()->mTrace.push_back("LoadData " + Hex(resource));
        };
        mResource.UnloadDiscardableData = [](ResourceHandle resource) {
            Current()->mTrace.push_back("UnloadData " + Hex(resource));
        };
        mResource.IsDiscardableDataLoaded = [](ResourceHandle resource) {
            return Current()->mLoaded.count(resource) != 0;
        };
        gpAPIResource = &mResource;

        mObj = *gpAPI3dObj;
        // Only the actor has geometry, so the hero and the camera object give the player nothing
        // to wait for here.
        mObj.GeometryGet = [](GameObjHandle object, GetObjParams*) -> ResourceHandle {
            return object == Current()->mActor->GetHandle() ? kGeometry : kNoResourceHandle;
        };
        mObj.SetRenderCamMask = [](GameObjHandle object, GetObjParams*, uint32_t mask) {
            auto* f = Current();
            // Only the masks 15 and 0 are expected; another value shows as "?" and so fails a
            // comparison with the expected lines.
            f->mTrace.push_back(f->NameOf(object) + (mask == 15 ? " shown" : mask == 0 ? " hidden" : " ?"));
        };
        gpAPI3dObj = &mObj;

        mInput = *gpAPIInput;
        mInput.GetInput = [](uint32_t index, uint32_t) { return Current()->mHeld.count(index) != 0 ? 1.0f : 0.0f; };
        mInput.IsInputDown = [](uint32_t index, uint32_t mask) {
            EXPECT_EQ(mask, 0x800u);
            return Current()->mHeld.count(index) != 0;
        };
        mInput.AddInputMask = [](uint32_t bits) { Current()->mTrace.push_back("InputMask " + Hex(bits)); };
        // Deliberately silent: added masks are traced, removed ones leave no line.
        mInput.RemoveInputMask = [](uint32_t) {};
        gpAPIInput = &mInput;

        mCamera3 = *gpAPICamera;
        mCamera3.SetNearClipping = [](GameObjHandle, GetObjParams*, float value) { Current()->mfNear = value; };
        mCamera3.SetFarClipping = [](GameObjHandle, GetObjParams*, float value) { Current()->mfFar = value; };
        gpAPICamera = &mCamera3;

        mLogic = *gpAPILogic;
        // The previous function is saved before the entry is overwritten, so the hook can pass
        // messages on without calling itself. It is static because the lambda cannot capture.
        smSend = mLogic.SendMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            if (id == TriggerUtil::kMsgDoAction && data != nullptr)
                Current()->mTrace.push_back(
                    "Action " + std::to_string(static_cast<ActionContext*>(data)->mpAction->muiTypeId & ~kActionTag));
            if (id == HUDManager::kMsgAddTransitionScreen && data != nullptr)
                Current()->NoteTransition(*static_cast<const HUDTransitionScreenData*>(data));
            // Passed on after tracing, so the action or transition line stands before the lines
            // its receiver adds.
            return smSend(target, params, id, data);
        };
        // Posted messages are recorded but not delivered. The payload is copied, since the
        // sender's buffer need not outlive the call. Music switches get their own wording in the
        // trace but are stored in mPosts like the rest.
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            auto* f = Current();
            const auto* bytes = static_cast<const uint8_t*>(data);
            f->mPosts.push_back({target, id, std::vector<uint8_t>(bytes, bytes + length)});
            if (CutsceneMusicStage::IsSwitch(target, id))
                f->mTrace.push_back(CutsceneMusicStage::IsOn() ? "Music on" : "Music off");
            else
                f->mTrace.push_back("Post " + f->NameOf(target) + " " + Hex(id));
        };
        gpAPILogic = &mLogic;
    }

    std::string NameOf(GameObjHandle handle)
    {
        // The transition screen is checked apart because it is a real object without a TestLogic
        // name. A handle that matches nothing comes back in hexadecimal.
        if (mpScreen != nullptr && mpScreen->GetHandle() == handle)
            return "screen";
        for (GOGameObj* object : {mHero, mActor, mCameraObject, mCamera, mDialog, mCameraManager, mTimeScale, mPrompt,
                                  mBystander, mIcons[0], mIcons[1]})
            if (object != nullptr && object->GetHandle() == handle)
                return Logic(object)->mName;
        return Hex(handle);
    }

    // --- The skip prompt ---------------------------------------------------------------

    // The real HUD family, with the skip-prompt window's text and hiding
    // traced; strings are their name hashes, as no string library loads.
    void TraceSkipPrompt()
    {
        // Three pieces are kept: the old pointer for TearDown, an untouched copy that the hooks
        // call, and the hooked copy that becomes current.
        mpHudFamily = gpAPIHUD;
        mHudFamily = *gpAPIHUD;
        mTracedHud = mHudFamily;
        mTracedHud.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        mTracedHud.TextWndSetTextVA = [](HUDWndHandle window, StringHandle text, va_list args) {
            // Text for the skip prompt is traced and goes no further, so the hold text reads
            // "SkipPrompt 7E470001". Other windows get the normal call with their arguments.
            if (window == Current()->mSkipPrompt)
                Current()->mTrace.push_back("SkipPrompt " + Hex(text));
            else
                Current()->mHudFamily.TextWndSetTextVA(window, text, args);
        };
        mTracedHud.WndRemoveFlags = [](HUDWndHandle window, uint32_t flags) {
            // Traced only when the visible flag is among those removed; the call itself is passed
            // on in either case.
            if (window == Current()->mSkipPrompt && (flags & HUD::kFlagVisible) != 0)
                Current()->mTrace.push_back("HideSkipPrompt");
            Current()->mHudFamily.WndRemoveFlags(window, flags);
        };
        gpAPIHUD = &mTracedHud;
    }

    struct PostRecord {
        GameObjHandle target;
        uint32_t id;
        std::vector<uint8_t> payload;
    };

    // The loop does not stop at a match, so the latest post with this id wins. Payloads shorter
    // than T are skipped, and without a match the result is a zeroed T. T must be trivially
    // copyable, as it is filled with memcpy.
    template <class T>
    T PostedPayload(uint32_t id) const
    {
        T value{};
        for (const PostRecord& post : mPosts)
            if (post.id == id && post.payload.size() >= sizeof(T))
                std::memcpy(&value, post.payload.data(), sizeof(T));
        return value;
    }

    // SetUp fills this by position, so the field order must match the list there.
    struct Saved {
        APICutscene* cutscene;
        APIResource* resource;
        API3dObj* obj;
        APIInput* input;
        APICamera* camera;
        APILogic* logic;
    } mSaved{};

    static inline decltype(APILogic::SendMessage) smSend = nullptr;
    // The global API pointers refer to these members during a test, so they must not be moved or
    // go away before TearDown has restored the old tables.
    APICutscene mCutscene{};
    APIResource mResource{};
    API3dObj mObj{};
    APIInput mInput{};
    APICamera mCamera3{};
    APILogic mLogic{};

    GLParamBlock mGlobalBlock;
    GLParamBlock mOpeningBlock;
    GLParamBlock mClosingBlock;
    GLParamBlock mEventBlock;
    GLParamBlock mIconBlock;
    GLParamBlockArray mIconArray;
    std::vector<uint32_t> mIconWords;
    std::vector<GOGameObj*> mPlayers;
    GOGameObj* mIcons[2] = {};
    std::vector<uint32_t> mGlobalWords;
    std::vector<uint32_t> mOpeningWords;
    std::vector<uint32_t> mClosingWords;
    std::vector<uint32_t> mEventWords;
    std::vector<uint32_t> mArgs;

    GOGameObj* mpPlayer = nullptr;
    std::unique_ptr<HUDWorld> mHudWorld;
    GOGameObj* mpScreen = nullptr;
    GOGameObj* mHero = nullptr;
    GOGameObj* mActor = nullptr;
    GOGameObj* mCameraObject = nullptr;
    GOGameObj* mCamera = nullptr;
    GOGameObj* mDialog = nullptr;
    GOGameObj* mCameraManager = nullptr;
    GOGameObj* mTimeScale = nullptr;
    GOGameObj* mPrompt = nullptr;
    GOGameObj* mBystander = nullptr;
    GameObjHandle mLens = 0x1E45;

    std::vector<GameObjHandle> mObjects;
    std::vector<Setting> mSettings;
    std::set<CutsceneHandle> mPrepared;
    std::set<ResourceHandle> mLoaded;
    std::set<uint32_t> mHeld;
    std::vector<std::string> mTrace;
    // Take does not clear this list, so it holds the posts of the whole test.
    std::vector<PostRecord> mPosts;
    CutsceneHandle muiNextHandle = kFirstHandle;
    float mfTime = 0.0f;
    float mfNear = 0.0f;
    float mfFar = 0.0f;
    HUDWndHandle mSkipPrompt = HUD::kNoWindow;
    APIHUD* mpHudFamily = nullptr;
    APIHUD mHudFamily{};
    APIHUD mTracedHud{};
    std::unique_ptr<CutsceneMusicStage> mMusicStage;
    static constexpr GameObjHandle kMusicManager = 0x3D5C0;
};
