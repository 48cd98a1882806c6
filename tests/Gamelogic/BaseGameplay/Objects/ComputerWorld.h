// The front-end world with a computer menu or a phone in it: named windows
// for the menu, twelve entries whose targets are recorders (entry 0 has a
// badge and a target with something new, entry 1 an alternative text, entry
// 11 no target), entry buttons copied from a template as recorders, the
// subtitle manager and the requester as recorders, a sound block, the menu
// inputs with their masks and a stereo display that is on.
#pragma once

#include <string>
#include <vector>

#include "../../FrontScreen/FrontEndWorld.h"
#include "Gamelogic/BaseGameplay/Objects/Computer.h"
#include "Gamelogic/BaseGameplay/Objects/Smartphone.h"

// SetUp prepares the surroundings but not the menu; a derived fixture calls MakeMenu afterwards,
// when the hooks and recorders that the menu will use are in place. Tests then feed it through
// StepWith and ButtonAction and read the results from mTrace.
class ComputerWorld : public FrontEndWorld {
protected:
    static constexpr uint32_t kMenuName = 0xC0A1E0F0u;
    static constexpr uint32_t kRootName = 0xC0A1E000u;
    static constexpr uint32_t kCursorName = 0xC0A1E001u;
    static constexpr uint32_t kExtraName = 0xC0A1E002u;
    static constexpr uint32_t kBadgeName = 0xC0A1E003u;
    // The names of entry windows, targets and texts are a base plus the entry index, so a test can
    // work out the expected name for any entry.
    static constexpr uint32_t kEntryWindowBase = 0xC0A1E100u;
    static constexpr uint32_t kTargetBase = 0x7A2E7000u;
    static constexpr uint32_t kTextBase = 0x7E870000u;
    static constexpr uint32_t kAlternativeText = 0xA17E0001u;
    static constexpr uint32_t kTemplateName = 0xB077E000u;
    static constexpr uint32_t kRequesterName = 0x9A05E000u;
    // Marks an absent reference in an entry, such as no badge or no alternative text.
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kEntries = Computer::kMaxEntries;
    static constexpr uint32_t kNoTargetEntry = 11;
    static constexpr uint32_t kAlternativeEntry = 1;
    static constexpr ResourceHandle kSoundsResource = 0x50D6;
    static constexpr uint32_t kMoveSound = 0x5E0101u;
    static constexpr uint32_t kChooseSound = 0x5E0104u;
    // A step that adds up exactly.
    static constexpr float kStep = 1.0f / 32.0f;
    // Argument record: fields, the extra-window name, then the entries.
    static constexpr uint32_t kExtrasAt = 48;
    static constexpr uint32_t kEntriesAt = 52;
    // Eight words make each entry 32 bytes long.
    static constexpr uint32_t kEntryWords = 8;

    // The hooks are plain function pointers and cannot capture the fixture, so they reach it
    // through here. The cast holds only while the current world is a ComputerWorld.
    static ComputerWorld& C() { return static_cast<ComputerWorld&>(W()); }

    void SetUp() override
    {
        FrontEndWorld::SetUp();
        mfDelta = kStep;
        for (uint32_t name : {kRootName, kCursorName, kExtraName, kBadgeName, Computer::kUpperWindowName,
                              Computer::kDescriptionName, Computer::kFrameName})
            Window(name);
        for (uint32_t i = 0; i < kEntries; ++i) {
            Window(kEntryWindowBase + i);
            // The entry without a target still names kTargetBase + 11 in its record, but no object
            // of that name is created. As it is the last entry, the indices of mTargets still
            // match the entry numbers.
            if (i != kNoTargetEntry)
                mTargets.push_back(Recorder("target " + std::to_string(i), kTargetBase + i));
        }
        // Answers the query by writing true through the data pointer, which is what makes the
        // badge of entry 0 appear.
        Logic(mTargets[0])->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Computer::kMsgHasNewContent && data != nullptr)
                *static_cast<bool*>(data) = true;
            return 1;
        };
        Recorder("template", kTemplateName);
        mRequester = Recorder("requester", kRequesterName);
        Logic(Recorder("subtitles", Smartphone::kSubtitleManagerName))->mOnMessage = [](TestLogic&, uint32_t,
                                                                                        void* data) -> uint32_t {
            // Adds the first data byte to the line just traced, which relies on the recorder
            // writing its line before it calls this handler.
            if (data != nullptr)
                C().mTrace.back() += " " + std::to_string(*static_cast<const uint8_t*>(data));
            return 1;
        };
        InstallCopies();
        InstallInputs();
        InstallSounds();
        m3DS.IsStereoActive = [] { return true; };
        // Drops what the set-up itself traced.
        mTrace.clear();
    }

    // Copies of the button template are recorders of their own.
    void InstallCopies()
    {
        // The copy's arguments are ignored and the number of copies so far gives both label and
        // name: the fourth copy is "button 3" with the name 0xB0770103. The order of copying is
        // therefore what ties a button to its entry.
        mGameObjFamily.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            ComputerWorld& world = C();
            const std::string name = "button " + std::to_string(world.mButtons.size());
            world.mButtons.push_back(world.Recorder(name, 0xB0770100u + static_cast<uint32_t>(world.mButtons.size())));
            return world.mButtons.back()->GetHandle();
        };
    }

    // The closing inputs are read on their own masks, the menu inputs on
    // the menu's.
    static uint32_t MaskOf(uint32_t input)
    {
        return input == Smartphone::kInputMenuStart  ? Smartphone::kStartInputMask
               : input == Smartphone::kInputMenuBack ? Smartphone::kBackInputMask
                                                     : Computer::kMenuInputContext;
    }
    void InstallInputs()
    {
        // The mask has to match as well as the input, so code that reads an input on the wrong
        // mask sees nothing pressed.
        mInputFamily.IsInputDown = [](uint32_t index, uint32_t mask) {
            return mask == MaskOf(index) && C().mInput.down.count(index) != 0;
        };
        mInputFamily.IsInputUp = [](uint32_t index, uint32_t mask) {
            return mask == MaskOf(index) && C().mReleased.count(index) != 0;
        };
    }

    void InstallSounds()
    {
        // The hooks in place are saved before they are replaced, because the new ones pass every
        // other request on to them. Saved afterwards, they would call themselves without end.
        smFind = mResource.FindResourceFromCRC;
        smGetBlock = mResource.GetParamBlock;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_BLOCK && crc == Computer::kSoundBlockName)
                return kSoundsResource;
            return smFind(type, crc);
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            // The sound resource has a single block at index 0; any other index yields null.
            if (resource == kSoundsResource)
                return index == 0 ? &C().mMenuSounds : nullptr;
            return smGetBlock(resource, index);
        };
        // The first word is the size in bytes, 7 words * 4 = 28. The move sound is word 3 and the
        // choose sound word 6.
        mMenuSoundWords = {28, Computer::kSoundBlockType, 1, kMoveSound, 0x5E0102u, 0x5E0103u, kChooseSound};
        // Points into the vector's storage, so the vector must not be resized while the block is
        // in use.
        mMenuSounds.mpData = reinterpret_cast<BaseArgs*>(mMenuSoundWords.data());
    }

    void TearDown() override
    {
        // The words belong to the vector, so the block lets go of them before the world is torn
        // down.
        mMenuSounds.mpData = nullptr;
        FrontEndWorld::TearDown();
    }

    // The menu of the class with twelve entries.
    GOGameObj* MakeMenu(const char* className, uint32_t rowStep)
    {
        // 52 + 12 * 8 * 4 = 436 bytes.
        const uint32_t size = kEntriesAt + kEntries * kEntryWords * 4;
        // Each list is described by one word: the low 16 bits hold the distance from the list's
        // field to its data, the high 16 bits the number of elements. The entry list has 12 in its
        // upper half, the extra windows 1. The words must keep this order, as the menu reads them
        // by offset.
        mArgs = {size,
                 0xC0A1A765u,
                 1,
                 kRootName,
                 (kEntriesAt - Computer::kArgEntries) | (kEntries << 16),
                 kTemplateName,
                 (kExtrasAt - Computer::kArgExtraWindows) | (1u << 16),
                 kCursorName,
                 rowStep,
                 0,
                 0,
                 0,
                 kExtraName};
        // Appended straight after the 13 fixed words, which puts the first entry at byte 52 as the
        // list word says. Each entry begins with its own size, 32 bytes.
        for (uint32_t i = 0; i < kEntries; ++i)
            mArgs.insert(mArgs.end(), {kEntryWords * 4, 0xE0E0E0E0u, 1, kEntryWindowBase + i, kTargetBase + i,
                                       i == 0 ? kBadgeName : kNoName, kTextBase + i,
                                       i == kAlternativeEntry ? kAlternativeText : kNoName});
        GOGameObj* menu = Make(className, kMenuName, &mArgs);
        mTrace.clear();
        return menu;
    }

    // One frame with these inputs pressed and these released.
    void StepWith(std::initializer_list<uint32_t> pressed, std::initializer_list<uint32_t> released = {},
                  float x = 0.0f, float y = 0.0f)
    {
        Input input;
        input.down.insert(pressed.begin(), pressed.end());
        input.x = x;
        input.y = y;
        // Releases are kept beside the input record and cleared after the step, so they last for
        // exactly one frame.
        mReleased.insert(released.begin(), released.end());
        Step(input);
        mReleased.clear();
    }

    // An action from the sender, as a button's action list delivers it.
    uint32_t ButtonAction(GOGameObj* menu, GameObjHandle sender, uint32_t action)
    {
        // A record of three words whose first is its size, 12 bytes. The record and its context
        // live on the stack, so they are valid only during this call.
        const uint32_t words[3] = {12, action, 1};
        ActionContext context(sender, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        return Send(menu, TriggerUtil::kMsgDoAction, &context);
    }

    // Static so that the captureless hooks can reach them; InstallSounds sets them again for each
    // test.
    static inline decltype(APIResource::FindResourceFromCRC) smFind = nullptr;
    static inline decltype(APIResource::GetParamBlock) smGetBlock = nullptr;

    std::vector<uint32_t> mArgs;
    std::vector<uint32_t> mMenuSoundWords;
    GLParamBlock mMenuSounds;
    std::vector<GOGameObj*> mTargets;
    // In order of copying, so the index is also the entry number.
    std::vector<GOGameObj*> mButtons;
    std::set<uint32_t> mReleased;
    GOGameObj* mRequester = nullptr;
};
