// Fixture of the menu tests: named logic objects built from argument
// records written here, the engine's logic, game-object and resource
// tables with a few slots replaced for the test, and a trace of what the
// menus do in call order (sends, posts, fired action lists, animations
// played, menus shown and hidden).
//
// Animation stand-in: a skeletal animation played once ends after its
// listed duration with message 0 to its object (the animation in the
// record's ended-animation word); a material animation played once ends
// with message 35 to its target. Time moves only through Frame().
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/MenuManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/Managers.h"

// An argument record laid out by offset: fixed fields first, then the
// arrays and nested records each reference points to, appended in order.
class MenuArgs {
public:
    // Name hashes of one material and its animations, in the order the record stores them. Note
    // that idle comes first and enter last, unlike in Anims; brace initialisers depend on it.
    struct Material {
        uint32_t material;
        uint32_t idle;
        uint32_t exit;
        uint32_t enter;
    };
    // Name hashes of the skeletal animations; one left at its default means the record has no such
    // animation.
    struct Anims {
        uint32_t enter = MenuUtil::kNoHash;
        uint32_t exit = MenuUtil::kNoHash;
        uint32_t idle = MenuUtil::kNoHash;
        std::vector<Material> materials;
    };

    // Everything starts at 0, so a field not written reads as zero and an array as empty. The size
    // must be a multiple of 4 and at least 12, since the header words at 4 and 8 are written here;
    // the word at 0 gets the total size in Build.
    explicit MenuArgs(uint32_t fixedSize) : mBytes(fixedSize, 0)
    {
        Put(4, 0);
        Put(8, 1);
    }

    // The offset must lie inside the bytes already there, as writing does not grow the record.
    MenuArgs& U32(uint32_t at, uint32_t value)
    {
        Put(at, value);
        return *this;
    }
    MenuArgs& F32(uint32_t at, float value)
    {
        uint32_t bits;
        // The bits are copied, not converted: 1.0f is stored as 0x3F800000, not as 1.
        std::memcpy(&bits, &value, sizeof(bits));
        return U32(at, bits);
    }
    MenuArgs& Hashes(uint32_t at, const std::vector<uint32_t>& hashes)
    {
        // Taken before anything is appended, so it is where the first hash will land. In a 76-byte
        // record three hashes go to 76, 80 and 84.
        const uint32_t first = Size();
        for (uint32_t hash : hashes)
            Append(hash);
        return Array(at, first, static_cast<uint32_t>(hashes.size()));
    }
    // A list of one action whose record's type id is tag, on the firing
    // object or on the object with the target hash.
    MenuArgs& List(uint32_t at, uint32_t tag, uint32_t target = GLActionArgs::kTargetSelf)
    {
        // One action takes 32 bytes, 20 for itself and 12 for its nested record. Three lists in an
        // 88-byte record thus start at 88, 120 and 152.
        const uint32_t action = Size();
        Array(at, action, 1);
        AppendAction(tag, target);
        return *this;
    }
    MenuArgs& Anim(uint32_t at, const Anims& anims)
    {
        const uint32_t record = Size();
        // A reference counts from its own field, not from the start of the record: a nested record
        // at 72 is stored as 72 - at.
        Put16(at, static_cast<uint16_t>(record - at));
        // Seven words, 28 bytes: the header, the three animations and a place for the material
        // array, which is filled in below.
        Append(kAnimArgsSize);
        Append(0);
        Append(1);
        Append(anims.enter);
        Append(anims.exit);
        Append(anims.idle);
        Append(0);
        const uint32_t first = Size();
        for (const Material& m : anims.materials) {
            Append(kMaterialSize);
            Append(0);
            Append(1);
            Append(m.material);
            Append(m.idle);
            Append(m.exit);
            Append(m.enter);
        }
        // The field is the last word of the 28, so the entries right behind it are always at
        // offset 4.
        Array(record + kAnimMaterialsField, first, static_cast<uint32_t>(anims.materials.size()));
        // The nested record holds its material entries.
        Put(record, Size() - record);
        return *this;
    }
    // Value records of a custom value changer: {enter tag, leave tag} each.
    MenuArgs& Values(uint32_t at, const std::vector<std::pair<uint32_t, uint32_t>>& values)
    {
        const uint32_t first = Size();
        // All entries are appended before any list, because the elements of an array must lie next
        // to each other. Appending each entry's lists at once would put them between the entries.
        for (size_t i = 0; i < values.size(); ++i) {
            Append(kValueSize);
            Append(0);
            Append(1);
            Append(0);
            Append(0);
            Append(0);
        }
        Array(at, first, static_cast<uint32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            // Entry i starts i * 24 bytes after the first; its empty enter and leave references
            // are now filled, with the lists behind the last entry.
            const uint32_t value = first + static_cast<uint32_t>(i) * kValueSize;
            List(value + kValueEnterField, values[i].first);
            List(value + kValueLeaveField, values[i].second);
        }
        return *this;
    }

    std::vector<uint32_t> Build() const
    {
        // A copy is completed, so the builder is unchanged and can be altered and built again.
        std::vector<uint8_t> bytes = mBytes;
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        // The first word covers the whole record, with all that was appended.
        std::memcpy(bytes.data(), &size, sizeof(size));
        // Words and not bytes, so that the data is aligned when it is cast to an argument type.
        std::vector<uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }

private:
    // Sizes and offsets in bytes. They have to agree with the number and order of the words
    // appended in Anim and Values.
    static constexpr uint32_t kAnimArgsSize = 28;
    static constexpr uint32_t kAnimMaterialsField = 24;
    static constexpr uint32_t kMaterialSize = 28;
    static constexpr uint32_t kValueSize = 24;
    static constexpr uint32_t kValueEnterField = 16;
    static constexpr uint32_t kValueLeaveField = 20;

    uint32_t Size() const { return static_cast<uint32_t>(mBytes.size()); }
    void Put(uint32_t at, uint32_t value) { std::memcpy(mBytes.data() + at, &value, sizeof(value)); }
    void Put16(uint32_t at, uint16_t value) { std::memcpy(mBytes.data() + at, &value, sizeof(value)); }
    // Growing may move the storage, which is why the builder works with offsets and keeps no
    // pointers.
    void Append(uint32_t value)
    {
        mBytes.resize(mBytes.size() + 4);
        Put(Size() - 4, value);
    }
    // An array reference is two 16-bit halves, the distance from this field and the number of
    // elements. With the field at 60 and the data at 76 it stores 16. Both must fit in 16 bits.
    MenuArgs& Array(uint32_t at, uint32_t first, uint32_t count)
    {
        Put16(at, static_cast<uint16_t>(first - at));
        Put16(at + 2, static_cast<uint16_t>(count));
        return *this;
    }
    void AppendAction(uint32_t tag, uint32_t target)
    {
        const uint32_t action = Size();
        Append(sizeof(GLActionArgs));
        Append(0);
        Append(1);
        Append(target);
        Append(0);
        const uint32_t record = Size();
        // The nested record starts right after the five words of the action, and its reference is
        // the fifth of them, so the stored distance is 4.
        Put16(action + 16, static_cast<uint16_t>(record - (action + 16)));
        Append(BaseArgs::kHeaderSize);
        // This word is what TraceSend reads as the type id and prints by name.
        Append(tag);
        Append(1);
    }

    // The fixed fields, then the appended blocks in the order of the calls.
    std::vector<uint8_t> mBytes;
};

// Tests make objects, register the menus and animations that the lookups should find, then send
// messages or run frames and compare the trace. The replaced table entries are plain functions
// without captures, so they reach the running test through Current(). Played animations are kept
// in a list that Advance counts down, and their end messages go out through the same traced table
// as those of the menus.
class MenuWorld : public UtilityObjFixture {
protected:
    static MenuWorld*& Current()
    {
        static MenuWorld* current = nullptr;
        return current;
    }
    // Valid only between SetUp and TearDown, since the pointer is null outside them.
    static MenuWorld& W() { return *Current(); }

    void SetUp() override
    {
        // The order matters: the base prepares the tables that InstallTables copies, and Current()
        // must be set before a replaced function can run.
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetStatics();
        ForgetObjects();
        InstallTables();
    }

    void TearDown() override
    {
        // The input mask is static and would outlive the test, so a key the manager still holds is
        // given back, while the replaced input table is in place.
        if (mpManager != nullptr) {
            const MenuManager& manager = *As<MenuManager>(mpManager);
            if (manager.GetInputMaskKey() != MenuManager::kNoKey)
                GameStateManager::smInputMask.RemoveMask(manager.GetInputMaskKey());
        }
        // Before the base is torn down, so that its clean-up runs on the engine's own tables and
        // is not traced.
        RestoreTables();
        UtilityObjFixture::TearDown();
        // A second reset, because the test and the base's clean-up may have changed the statics
        // since SetUp.
        ResetStatics();
        Current() = nullptr;
    }

    // Per-test bookkeeping, so that one test may run several cases.
    void ForgetObjects()
    {
        // Tags, animations, materials and HUD menus are not cleared here: what was registered
        // stays known to the lookups.
        mArgs.clear();
        mObjects.clear();
        mNames.clear();
        mPauseMasks.clear();
        mRunning.clear();
        mTrace.clear();
        mPressed.clear();
        mAxes.clear();
        mpManager = nullptr;
        muiTreeInits = 0;
    }

    static void ResetStatics()
    {
        MenuManager::smMenuStack.Clear();
        MenuManager::smMyHandle = kNoGameObjHandle;
        Managers::smManagers[Managers::MANAGER_MENU] = kNoGameObjHandle;
        GameStateManager::smPauseFlag.Reset();
        GameStateManager::smHUDManagerFlag.Reset();
        HUDManager::ResetStatics();
    }

    // ---- objects -------------------------------------------------------

    static uint32_t Hash(const std::string& name)
    {
        // 32-bit FNV-1a. The cast keeps characters above 127 from being sign extended. Records and
        // lookups hash names with this same function, so a name written in one is found in the
        // other.
        uint32_t hash = 0x811C9DC5u;
        for (char c : name)
            hash = (hash ^ static_cast<uint8_t>(c)) * 0x01000193u;
        return hash;
    }

    // A listed, findable object of the class with its arguments, constructed
    // and initialised.
    GOGameObj* Make(const char* className, const std::string& name, const MenuArgs* args = nullptr)
    {
        auto* object = new GOGameObj(Hash(name), GAMEOBJ_BASE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code(className)->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        // Makes the object findable by the hash of its name, as owners and menu entries are given.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, Hash(name), object->GetHandle());
        // Set before the constructor runs, so that lines traced during Init already show the name.
        mNames[object->GetHandle()] = name;
        if (args != nullptr) {
            // The fixture keeps the words, so the pointer handed over stays good after this call.
            mArgs.push_back(args->Build());
            gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back().data()), instance->mpParamBlock);
        }
        // Makes this instance the current one while its constructor and Init run, since calls made
        // there may use the current-logic handle.
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        GLLogicMgrBC::PopLogicInstance();
        mObjects.push_back(object);
        // Remembered so that TearDown can release the manager's input mask.
        if (std::string(className) == "MenuManager")
            mpManager = object;
        return object;
    }

    // The object made under that name.
    GOGameObj* Object(const std::string& name)
    {
        // If a name was used twice, the object made first is returned; an unknown name gives null.
        for (GOGameObj* object : mObjects)
            if (mNames[object->GetHandle()] == name)
                return object;
        return nullptr;
    }

    // A HUD 3D object named menuName whose root object is root.
    void AddHUDMenu(const std::string& menuName, GOGameObj* root)
    {
        // Handles count up in the order of the calls: the first menu is 0x10000, the second
        // 0x10001. Tests rely on this to push menus on the stack.
        const HUD3DObjHandle handle = kFirstHUDObj + static_cast<HUD3DObjHandle>(mMenus.size());
        mMenus[Hash(menuName)] = handle;
        mRoots[handle] = root->GetHandle();
        mMenuNames[handle] = menuName;
    }

    // ---- animations ------------------------------------------------------

    // A skeletal animation: its resource handle, found by the name's hash.
    void AddAnim(const std::string& name, float duration)
    {
        // The handle comes from the number of names so far, 0x5000 and then 0x5001, so each name
        // should be added once; a repeated one would make the next handle clash.
        const ResourceHandle resource = kFirstAnim + static_cast<ResourceHandle>(mAnims.size());
        mAnims[Hash(name)] = resource;
        mAnimNames[resource] = name;
        mDurations[resource] = duration;
    }
    // A material of every model and the material animations it has.
    void AddMaterial(const std::string& name, uint32_t index)
    {
        // Not tied to an object, so every model has every material.
        mMaterials[Hash(name)] = index;
        mMaterialNames[index] = name;
    }
    void AddMatAnim(const std::string& name, float duration)
    {
        // Must stay within 16 bits, because the handle keeps the material index above them.
        const uint32_t id = kFirstMatAnim + static_cast<uint32_t>(mMatAnims.size());
        mMatAnims[Hash(name)] = id;
        mMatAnimNames[id] = name;
        mMatDurations[id] = duration;
    }

    // ---- frames ------------------------------------------------------------

    // The unscaled time moves by dt: animations end, every object runs its
    // state machine, posted messages are delivered; the presses are released.
    void Frame(float dt)
    {
        // This is what the replaced GetDeltaTime returns during the frame.
        mfUnscaled = dt;
        // Ends come before the objects run, so an object reacts to an ended animation within the
        // same frame.
        Advance(dt);
        // Objects run in the order they were made, which fixes the order of the trace. No object
        // may be made during the loop, as that would change the list being walked.
        for (GOGameObj* object : mObjects)
            UtilityObjFixture::Frame(object, dt);
        Deliver();
        // A press lasts one frame; held axes stay as they are.
        mPressed.clear();
    }
    // Frames of kFrame for a second: every animation of the fixtures ends.
    void Settle()
    {
        // Thirty frames of 1/30 second. An animation played once must be shorter than a second to
        // end here.
        for (int i = 0; i < kSettleFrames; ++i)
            Frame(kFrame);
    }
    void Deliver()
    {
        // A handled message may post another, so delivery is repeated until nothing is left. The
        // limit of 8 rounds keeps objects that answer each other from looping for good.
        for (int i = 0; i < kMaxDeliveries && !Posted().empty(); ++i)
            mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase());
    }
    void Press(uint32_t input) { mPressed.push_back(input); }
    void Hold(uint32_t input, float value) { mAxes[input] = value; }

    // ---- trace ---------------------------------------------------------------

    std::vector<std::string> Take()
    {
        // The swap leaves the trace empty, so the next call returns only what happened since.
        std::vector<std::string> trace;
        trace.swap(mTrace);
        return trace;
    }
    // The lines of the trace that start with prefix.
    std::vector<std::string> TakeOnly(const std::string& prefix)
    {
        // The lines that do not match are dropped as well, since Take empties the trace.
        std::vector<std::string> out;
        for (const std::string& line : Take())
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }
    void NameTag(uint32_t tag, const std::string& name) { mTags[tag] = name; }

    std::string Name(GameObjHandle handle) const
    {
        // The current-logic handle stands for whichever object is running, so it is turned into a
        // real one before the lookup. An unknown handle is printed in hex.
        const GameObjHandle resolved =
            handle == GOGameObjMgrBC::kHandleCurrentLogic ? GLAPIGameObj::GetGameObj(handle, nullptr) : handle;
        const auto it = mNames.find(resolved);
        return it != mNames.end() ? it->second : Hex(handle);
    }
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%x", value);
        return text;
    }
    std::string MessageName(uint32_t id, const void* data) const
    {
        static const std::map<uint32_t, std::string> names = {
            {BaseMenu::kMsgActivate, "Activate"},
            {BaseMenu::kMsgDeActivate, "DeActivate"},
            {BaseMenu::kMsgReactivate, "reactivate"},
            {BaseMenu::kMsgEnterDone, "enter-done"},
            {BaseMenu::kMsgExitDone, "exit-done"},
            {BaseMenu::kMsgSelect, "select"},
            {BaseMenu::kMsgUnselect, "unselect"},
            {BaseMenu::kMsgHandleMenuX, "HandleMenuX"},
            {BaseMenu::kMsgHandleMenuY, "HandleMenuY"},
            {BaseMenu::kMsgOnMenuSelect, "OnMenuSelect"},
            {BaseMenu::kMsgOnMenuBack, "OnMenuBack"},
            {BaseMenu::kMsgOnMenuNextPage, "OnMenuNextPage"},
            {BaseMenu::kMsgOnMenuPreviousPage, "OnMenuPreviousPage"},
            {MenuManager::kMsgOpenMenus, "open-menus"},
            {MenuManager::kMsgMenuFinished, "menu-finished"},
            {MenuManager::kMsgMenusClosed, "menus-closed"},
            {MenuUtil::kMsgAnimEnd, "anim-end"},
            {MenuUtil::kMsgMatAnimEnd, "mat-end"},
        };
        const auto it = names.find(id);
        std::string name = it != names.end() ? it->second : Hex(id);
        // These four carry a hash that says which menu or owner is meant, so it is added to the
        // line; for the others the name is enough.
        const bool hashPayload = id == BaseMenu::kMsgActivate || id == BaseMenu::kMsgDeActivate ||
                                 id == MenuManager::kMsgMenuFinished || id == MenuManager::kMsgOpenMenus;
        // The payload is read only when there is one; HashName gets the pointer too, so that it
        // can tell a missing payload from the back value.
        if (hashPayload)
            name += " " + HashName(data != nullptr ? *static_cast<const uint32_t*>(data) : MenuUtil::kNoHash, data);
        return name;
    }
    std::string HashName(uint32_t hash, const void* data) const
    {
        // "-" is no payload at all, "back" a payload that names no menu. Objects are searched
        // before HUD menus, and a hash known to neither is printed in hex.
        if (data == nullptr)
            return "-";
        if (hash == MenuUtil::kNoHash)
            return "back";
        for (const auto& [handle, name] : mNames)
            if (Hash(name) == hash)
                return name;
        for (const auto& [handle, name] : mMenuNames)
            if (Hash(name) == hash)
                return name;
        return Hex(hash);
    }

    static constexpr float kFrame = 1.0f / 30.0f;
    // Animation handles count up from here, above the tree's 0x4000, so the two cannot be mixed
    // up.
    static constexpr ResourceHandle kFirstAnim = 0x5000;
    static constexpr uint32_t kFirstMatAnim = 0x60;
    static constexpr HUD3DObjHandle kFirstHUDObj = 0x10000;
    static constexpr ResourceHandle kTreeResource = 0x4000;
    static constexpr int kMaxDeliveries = 8;
    static constexpr int kSettleFrames = 30;

    std::vector<std::string> mTrace;
    std::vector<uint32_t> mPressed;
    std::map<uint32_t, float> mAxes;
    // The mask bits in force, kept by the replaced AddInputMask and RemoveInputMask.
    uint32_t muiAppliedMask = 0;
    // Counts initialisations with the menu tree; those with another resource are not counted.
    unsigned int muiTreeInits = 0;
    GOGameObj* mpManager = nullptr;

private:
    // An animation played once that has not ended yet. The index and the target matter for
    // material animations only; left is in seconds.
    struct Running {
        GameObjHandle object;
        bool material;
        uint32_t anim;
        uint32_t materialIndex;
        GameObjHandle target;
        float left;
    };

    void Advance(float dt)
    {
        // The ended ones are taken out of the list before any message is sent. A handler may start
        // or stop an animation, which changes mRunning, so it must not be walked at that time.
        std::vector<Running> ended;
        std::vector<Running> still;
        for (Running run : mRunning) {
            // With 0.5 seconds and frames of 0.25 the rest is 0.25 and then 0, so the animation
            // ends on the second frame.
            run.left -= dt;
            (run.left <= 0.0f ? ended : still).push_back(run);
        }
        mRunning = still;
        for (const Running& run : ended) {
            if (run.material) {
                // A material animation reports to the target given when it was played, a skeletal
                // one to the object it ran on.
                ANMaterialAnimEnd_MsgData end{run.anim, run.materialIndex, run.target, kNoMaterialAnimHandle};
                gpAPILogic->SendMessage(run.target, nullptr, MenuUtil::kMsgMatAnimEnd, &end);
            } else {
                AnimCueEnd_MsgData end;
                end.muiEndedAnim = run.anim;
                gpAPILogic->SendMessage(run.object, nullptr, MenuUtil::kMsgAnimEnd, &end);
            }
        }
    }

    // Removes what the given entry would take the place of: the object's skeletal animation, or
    // the one on the same material. It adds nothing itself, so it serves for stopping too, and a
    // removed animation sends no end message.
    void Replace(const Running& run)
    {
        std::vector<Running> kept;
        for (const Running& other : mRunning)
            if (other.object != run.object || other.material != run.material ||
                (run.material && other.materialIndex != run.materialIndex))
                kept.push_back(other);
        mRunning = kept;
    }

    // The current-logic handle means something else once another object runs, so it is resolved
    // before it is stored.
    static GameObjHandle Resolve(GameObjHandle handle)
    {
        return handle == GOGameObjMgrBC::kHandleCurrentLogic ? GLAPIGameObj::GetGameObj(handle, nullptr) : handle;
    }

    void InstallTables()
    {
        // The order follows the members of Tables.
        mPrevious = {gpAPILogic,    gpAPIGameObj, gpAPIAnimation, gpAPI3dObj,
                     gpAPIResource, gpAPIInput,   gpAPIEngine,    gpAPIHUD};
        // Each table is copied whole and then a few entries are replaced, so the others go on
        // working as before.
        mLogic = *gpAPILogic;
        mLogic.SendMessage = [](GameObjHandle to, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            // Traced before it is passed on, so that a send comes before everything its handler
            // does.
            W().TraceSend(to, id, data);
            return W().mPrevious.logic->SendMessage(to, params, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams* params, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e phase) {
            // The line marks the moment of posting; the delivery later adds none.
            W().mTrace.push_back("post " + W().Name(to) + " " + W().MessageName(id, data));
            W().mPrevious.logic->PostMessage(to, params, id, data, length, phase);
        };
        gpAPILogic = &mLogic;

        mGameObj = *gpAPIGameObj;
        mGameObj.Activate = [](GameObjHandle object, GetObjParams*, unsigned int mode) {
            // Traced only; the object itself is not switched on or off.
            W().mTrace.push_back(std::string(mode != 0 ? "enable " : "disable ") + W().Name(object));
        };
        mGameObj.SetPackagePausableMask = [](GameObjHandle object, GetObjParams*, unsigned int mask) {
            W().mPauseMasks[Resolve(object)] = mask;
        };
        gpAPIGameObj = &mGameObj;

        mAnimation = *gpAPIAnimation;
        mAnimation.TreeInitializeFromResourceID = [](GameObjHandle, GetObjParams*, ResourceHandle tree) {
            W().muiTreeInits += tree == kTreeResource ? 1 : 0;
        };
        mAnimation.AnimCuePlay = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* params) -> unsigned int {
            W().TracePlay(Resolve(object), cue, *params);
            return 1;
        };
        mAnimation.AnimCueStop = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams&) {
            W().mTrace.push_back("stop " + W().Name(object));
            // The entry serves as a filter: it drops the object's skeletal animation, so no
            // anim-end follows a stop.
            W().Replace({Resolve(object), false, 0, 0, kNoGameObjHandle, 0.0f});
        };
        mAnimation.AnimCueChangeFlags = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams&,
                                           unsigned int flags) {
            W().mTrace.push_back("cue-flags " + W().Name(object) + " " + std::to_string(flags));
        };
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) {
            // The last animation played on any object, since the fixture keeps a single one.
            return W().mLastPlayed;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle anim) {
            const auto it = W().mDurations.find(anim);
            return it != W().mDurations.end() ? it->second : 0.0f;
        };
        mAnimation.AnimCueSetTime = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams&, float time) {
            W().mTrace.push_back("cue-time " + W().Name(object) + " " + std::to_string(time));
        };
        gpAPIAnimation = &mAnimation;

        m3dObj = *gpAPI3dObj;
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            const auto it = W().mMaterials.find(crc);
            return it != W().mMaterials.end() ? it->second : MenuUtil::kNoMaterial;
        };
        m3dObj.FindMaterialAnimHandleFromCRC = [](GameObjHandle, GetObjParams*, uint32_t material,
                                                  uint32_t crc) -> MaterialAnimHandle {
            const auto it = W().mMatAnims.find(crc);
            // A missing material or animation gives no handle, so callers see the same as for a
            // model without it.
            if (it == W().mMatAnims.end() || material == MenuUtil::kNoMaterial)
                return kNoMaterialAnimHandle;
            // The index goes above the lower 16 bits: material 2 with animation 0x61 gives
            // 0x20061. TraceMatPlay takes it apart again.
            return material << kMaterialShift | it->second;
        };
        m3dObj.MaterialAnimPlay = [](GameObjHandle object, GetObjParams*, uint32_t, MaterialAnimHandle anim,
                                     uint32_t flags, GameObjHandle target, GetObjParams*) {
            W().TraceMatPlay(Resolve(object), anim, flags, Resolve(target));
        };
        m3dObj.MaterialAnimStop = [](GameObjHandle object, GetObjParams*, uint32_t material) {
            W().mTrace.push_back("mat-stop " + W().Name(object) + " " + W().mMaterialNames[material]);
            W().Replace({Resolve(object), true, 0, material, kNoGameObjHandle, 0.0f});
        };
        m3dObj.MaterialAnimGetDuration = [](GameObjHandle, GetObjParams*, uint32_t material) {
            // Answers for the animation last played on that material, so a play must come first.
            return W().mMatDurations[W().mLastMatAnim[material]];
        };
        m3dObj.MaterialAnimSetTime = [](GameObjHandle object, GetObjParams*, uint32_t material, float time) {
            W().mTrace.push_back("mat-time " + W().Name(object) + " " + W().mMaterialNames[material] + " " +
                                 std::to_string(time));
        };
        m3dObj.MaterialSwap = [](GameObjHandle object, GetObjParams*, uint32_t a, uint32_t b) {
            W().mTrace.push_back("mat-swap " + W().Name(object) + " " + W().mMaterialNames[a] + " " +
                                 W().mMaterialNames[b]);
        };
        gpAPI3dObj = &m3dObj;

        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Of the trees only the menu tree is found, so a request with another hash shows up as
            // a missing resource.
            if (type == CM_RESOURCE_ANIM_TREE)
                return crc == MenuUtil::kMenuTree ? kTreeResource : kNoResourceHandle;
            if (type != CM_RESOURCE_ANIMATION_CUE)
                return kNoResourceHandle;
            const auto it = W().mAnims.find(crc);
            return it != W().mAnims.end() ? it->second : kNoResourceHandle;
        };
        mResource.GetResourceType = [](ResourceHandle resource) -> uint32_t {
            // Each handle from AddAnim has a duration, so this tells animations from everything
            // else.
            return W().mDurations.count(resource) != 0 ? CM_RESOURCE_HANIM : CM_RESOURCE_NONE;
        };
        gpAPIResource = &mResource;

        mInput = *gpAPIInput;
        mInput.GetInput = [](uint32_t input, uint32_t mask) -> float {
            const auto it = W().mAxes.find(input);
            // Input read under another context gives 0, so a menu asking with the wrong one gets
            // no input.
            return mask == BaseMenu::kMenuInputContext && it != W().mAxes.end() ? it->second : 0.0f;
        };
        mInput.IsInputDown = [](uint32_t input, uint32_t mask) -> bool {
            if (mask != BaseMenu::kMenuInputContext)
                return false;
            for (uint32_t pressed : W().mPressed)
                if (pressed == input)
                    return true;
            return false;
        };
        mInput.AddInputMask = [](uint32_t bits) { W().muiAppliedMask |= bits; };
        mInput.RemoveInputMask = [](uint32_t bits) { W().muiAppliedMask &= ~bits; };
        gpAPIInput = &mInput;

        // Unlike the other tables, the engine's may be absent; then all entries except the one
        // below stay marked as not initialised.
        mEngine.FillNotInit();
        if (mPrevious.engine != nullptr)
            mEngine = *mPrevious.engine;
        // Only the clamped time moves. Code that reads another kind sees 0 and stands still.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_CLAMPED ? W().mfUnscaled : 0.0f; };
        gpAPIEngine = &mEngine;

        // The HUD table is a copy from a family owned by the fixture, not from the global pointer,
        // which is only saved for later.
        mHUDFamily.Init();
        mHUD = *mHUDFamily.GetAPI();
        mHUD.FindHUD3DObjFromCRC = [](uint32_t crc) -> HUD3DObjHandle {
            const auto it = W().mMenus.find(crc);
            // An unknown hash gives kNoMenu, the case of a menu that does not exist.
            return it != W().mMenus.end() ? it->second : MenuManager::kNoMenu;
        };
        mHUD.GetHUD3DRootObj = [](HUD3DObjHandle menu) -> GameObjHandle {
            const auto it = W().mRoots.find(menu);
            return it != W().mRoots.end() ? it->second : kNoGameObjHandle;
        };
        mHUD.Activate3DObjectInHUD = [](HUD3DObjHandle menu, Screens_e screen) {
            W().mTrace.push_back("show " + W().mMenuNames[menu] + " screen " + std::to_string(screen));
        };
        mHUD.Deactivate3DObject = [](HUD3DObjHandle menu) { W().mTrace.push_back("hide " + W().mMenuNames[menu]); };
        gpAPIHUD = &mHUD;
    }

    // The installed tables are members of this object, so the global pointers must be put back
    // before it goes away. A null engine table goes back to null.
    void RestoreTables()
    {
        gpAPILogic = mPrevious.logic;
        gpAPIGameObj = mPrevious.gameObj;
        gpAPIAnimation = mPrevious.animation;
        gpAPI3dObj = mPrevious.object;
        gpAPIResource = mPrevious.resource;
        gpAPIInput = mPrevious.input;
        gpAPIEngine = mPrevious.engine;
        gpAPIHUD = mPrevious.hud;
    }

    void TraceSend(GameObjHandle to, uint32_t id, void* data)
    {
        // An action is printed by its type id alone, without the receiver. A context without an
        // action counts as id 0.
        if (id == TriggerUtil::kMsgDoAction) {
            const auto* context = static_cast<const ActionContext*>(data);
            const uint32_t tag = context != nullptr && context->mpAction != nullptr ? context->mpAction->muiTypeId : 0;
            const auto it = mTags.find(tag);
            mTrace.push_back("fire " + (it != mTags.end() ? it->second : Hex(tag)));
            return;
        }
        mTrace.push_back("send " + Name(to) + " " + MessageName(id, data));
    }

    void TracePlay(GameObjHandle object, const AnimCueGetParams& cue, const AnimCuePlayParams& params)
    {
        const bool once = (params.muiFlags & MenuUtil::kPlayOnce) != 0;
        // With neither flag set the animation is held still, which is how a last frame is shown.
        const std::string how = once ? "once" : (params.muiFlags & MenuUtil::kPlayLoop) != 0 ? "loop" : "still";
        // A play on another cue gets a suffix, so an exact comparison of the trace fails on it.
        mTrace.push_back("play " + Name(object) + " " + mAnimNames[params.muiCue] + " " + how +
                         (cue.muiNameCRC == MenuUtil::kMenuCue ? "" : " off-cue"));
        mLastPlayed = params.muiCue;
        // Done for loops and still plays too, so the animation they replace no longer sends its
        // end.
        Replace({object, false, params.muiCue, 0, kNoGameObjHandle, 0.0f});
        if (once)
            mRunning.push_back({object, false, params.muiCue, 0, kNoGameObjHandle, mDurations[params.muiCue]});
    }

    void TraceMatPlay(GameObjHandle object, MaterialAnimHandle anim, uint32_t flags, GameObjHandle target)
    {
        // Undoes the packing: 0x20061 is material 2 and animation 0x61.
        const uint32_t material = anim >> kMaterialShift;
        const uint32_t id = anim & kMatAnimMask;
        const bool once = (flags & MenuUtil::kMatPlayOnce) != 0;
        const std::string how = once ? "once" : (flags & MenuUtil::kMatPlayLoop) != 0 ? "loop" : "still";
        mTrace.push_back("mat-play " + Name(object) + " " + mMatAnimNames[id] + " " + how);
        mLastMatAnim[material] = id;
        Replace({object, true, anim, material, target, 0.0f});
        // Without a target there is no one to tell, so the animation is not tracked at all.
        if (once && target != kNoGameObjHandle)
            mRunning.push_back({object, true, anim, material, target, mMatDurations[id]});
    }

    static constexpr uint32_t kMaterialShift = 16;
    static constexpr uint32_t kMatAnimMask = 0xFFFF;

    // The global table pointers as they were before the test. InstallTables fills them in this
    // order.
    struct Tables {
        APILogic* logic;
        APIGameObj* gameObj;
        APIAnimation* animation;
        API3dObj* object;
        APIResource* resource;
        APIInput* input;
        APIEngine* engine;
        APIHUD* hud;
    };
    Tables mPrevious{};
    APILogic mLogic{};
    APIGameObj mGameObj{};
    APIAnimation mAnimation{};
    API3dObj m3dObj{};
    APIResource mResource{};
    APIInput mInput{};
    APIEngine mEngine{};
    GLAPIHUD mHUDFamily;
    APIHUD mHUD{};

    // Argument records of the objects made, kept because the parameter blocks were created from
    // pointers into them.
    std::vector<std::vector<uint32_t>> mArgs;
    std::vector<GOGameObj*> mObjects;
    std::map<GameObjHandle, std::string> mNames;
    std::map<GameObjHandle, unsigned int> mPauseMasks;
    // Names of action type ids for the "fire" lines.
    std::map<uint32_t, std::string> mTags;
    std::map<uint32_t, HUD3DObjHandle> mMenus;
    std::map<HUD3DObjHandle, GameObjHandle> mRoots;
    std::map<HUD3DObjHandle, std::string> mMenuNames;
    std::map<uint32_t, ResourceHandle> mAnims;
    std::map<ResourceHandle, std::string> mAnimNames;
    std::map<ResourceHandle, float> mDurations;
    std::map<uint32_t, uint32_t> mMaterials;
    std::map<uint32_t, std::string> mMaterialNames;
    std::map<uint32_t, uint32_t> mMatAnims;
    std::map<uint32_t, std::string> mMatAnimNames;
    std::map<uint32_t, float> mMatDurations;
    // Keyed by the material index alone, so objects using the same index share an entry.
    std::map<uint32_t, uint32_t> mLastMatAnim;
    std::vector<Running> mRunning;
    ResourceHandle mLastPlayed = kNoResourceHandle;
    float mfUnscaled = 0.0f;

protected:
    // An object that set no mask gives 0.
    unsigned int PauseMask(GOGameObj* object) { return mPauseMasks[object->GetHandle()]; }
};
