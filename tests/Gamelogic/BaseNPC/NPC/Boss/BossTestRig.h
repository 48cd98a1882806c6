// What the boss rigs share: a boss built from an argument record, recording
// objects the boss finds by name, a persistence stand-in holding the stored
// stage, bones the test places, and a trace of what the boss does. Each
// boss's rig adds its own objects, answers and API entries on top.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../../BaseGameplay/Trigger/TriggerFixture.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/Camera/CameraManager.h"

// Puts the rig's own copies of the engine's API tables in place of the global ones, so that what a
// boss does becomes lines in one trace and its look-ups are answered from maps the test fills. The
// replaced table entries capture nothing and reach the rig through Current(), which SetUp sets and
// TearDown clears. A derived rig calls InstallBossApis before MakeBoss, then alternates Step with
// Take. TearDown writes the saved table pointers back, and these stay null until InstallBossApis
// has run.
class BossTestRig : public TriggerFixture {
public:
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // One frame of the boss, in seconds.
    static constexpr float kStep = 0.25f;

    // Returns a reference so that SetUp and TearDown can assign the pointer. It is null outside a
    // test, so a replaced table entry must not be called then.
    static BossTestRig*& Current()
    {
        static BossTestRig* rig = nullptr;
        return rig;
    }

protected:
    explicit BossTestRig(uint32_t persistenceName) : muiPersistenceName(persistenceName) {}

    // The persistence stand-in hands out the stored stage while there is a
    // record.
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        ArkelSenseTingle::ClearRequests();
        mLogic.IsRunningOnMainThread = []() { return true; };
        mPersistence = Recorder("persistence", muiPersistenceName);
        // The reply points at muiStoredStage itself, so a stage the test sets later is seen
        // without a new message, and a write through the pointer changes the rig's field. With
        // mbHasRecord false, mpData stays as the sender left it, yet the message still returns 1.
        Logic(mPersistence)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == PersistanceManager::kMsgGetMemory && Current()->mbHasRecord)
                static_cast<PersistanceManager::GetMemory_MsgData*>(data)->mpData = &Current()->muiStoredStage;
            return 1;
        };
        PersistanceManager::smhMyHandle = mPersistence->GetHandle();
    }

    void TearDown() override
    {
        // Goes first because Terminate may still call the replaced tables and ask for bones, which
        // the lines below take away.
        EndBoss();
        mBones.clear();
        gpAPIGameObj = mpSavedGameObj;
        gpAPI3dObj = mpSaved3dObj;
        gpAPIAnimation = mpSavedAnimation;
        gpAPIResource = mpSavedResource;
        gpAPIInput = mpSavedInput;
        gpAPIBSpline = mpSavedBSpline;
        CameraManager::smhMyHandle = kNoGameObjHandle;
        HealthManager::smhHealthManagerHandle = kNoGameObjHandle;
        ArkelSenseTingle::ClearRequests();
        TriggerFixture::TearDown();
        // Comes last because the persistence object's message handler reads Current() for as long
        // as that object exists.
        Current() = nullptr;
    }

    // Ends the boss while the objects it talks to still answer.
    void EndBoss()
    {
        if (mBoss != nullptr)
            Instance(mBoss)->Terminate();
        // Cleared only after Terminate has returned, so lines noted during termination still name
        // the boss. A test may call EndBoss itself to trace the ending; the call in TearDown then
        // does nothing.
        mBoss = nullptr;
    }

    // Puts the rig's copy of the table in place of the global one, keeping
    // the entries the rig does not replace.
    template <class Table>
    static void Install(Table*& global, Table& mine, Table*& saved)
    {
        // Call this once per table and test: a second call would save the address of the rig's own
        // copy, and TearDown would then leave the global pointing into a destroyed rig.
        saved = global;
        if (global != nullptr)
            mine = *global;
        else
            mine.FillNotInit();
        global = &mine;
    }

    // Two decimals keep tiny float differences out of the trace: 1.234 and 1.2341 both give
    // "1.23".
    static std::string F(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", value);
        return text;
    }

    // Name look-ups, activation, parenting, bones, halos, animation cues and
    // resources, traced where the boss changes something.
    void InstallBossApis()
    {
        Install(gpAPIGameObj, mGameObj, mpSavedGameObj);
        // The rig's names win over the engine's and ignore the requested type; a name not in
        // mByName goes on to the saved table.
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) -> GameObjHandle {
            const auto found = Current()->mByName.find(name);
            if (found != Current()->mByName.end())
                return found->second;
            return Current()->mpSavedGameObj->FindGameObjFromCRC(type, name);
        };
        // Noted before it is passed on, so the line stands ahead of whatever the activation itself
        // causes.
        mGameObj.Activate = [](GameObjHandle object, GetObjParams* params, unsigned int mode) {
            Current()->Note(std::string(mode != 0 ? "on " : "off ") + Current()->NameOf(object));
            Current()->mpSavedGameObj->Activate(object, params, mode);
        };
        // Parenting is only noted here and in both AddChild entries, never carried out. An
        // attached object therefore does not follow its parent.
        mGameObj.LeaveParent = [](GameObjHandle object, GetObjParams*) {
            Current()->Note("detach " + Current()->NameOf(object));
        };
        mGameObj.AddChild = [](GameObjHandle parent, GetObjParams*, GameObjHandle child, GetObjParams*) {
            Current()->Note("attach " + Current()->NameOf(child) + " to " + Current()->NameOf(parent));
        };
        Install(gpAPI3dObj, m3dObj, mpSaved3dObj);
        // Bones exist for the boss only if the test put their CRC into mBoneNames; others give
        // kNoBone.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            const auto found = Current()->mBoneNames.find(crc);
            return found != Current()->mBoneNames.end() ? found->second : uint32_t(GLAPI3dObj::kNoBone);
        };
        m3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* position) {
            FrameOut(Current()->BoneFrame(object, bone), right, up, at, position);
        };
        m3dObj.AddChild = [](GameObjHandle parent, GetObjParams*, GameObjHandle child, GetObjParams*,
                             uint32_t bone) -> uint32_t {
            Current()->Note("attach " + Current()->NameOf(child) + " to " + Current()->NameOf(parent) + " bone " +
                            std::to_string(bone));
            return 1;
        };
        m3dObj.HierarchyReset = [](GameObjHandle object, GetObjParams*, bool) {
            Current()->Note("reset " + Current()->NameOf(object));
        };
        // Leaves the caller's params untouched; of what is set afterwards, the trace shows only
        // the on field.
        m3dObj.HaloParamsGet = [](GameObjHandle, GetObjParams*, HaloParams&) {};
        m3dObj.HaloParamsSet = [](GameObjHandle object, GetObjParams*, const HaloParams& halo) {
            Current()->Note("halo " + Current()->NameOf(object) + " " + std::to_string(halo.on));
        };
        Install(gpAPIAnimation, mAnimation, mpSavedAnimation);
        mAnimation.AnimCuePlay = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* params) -> unsigned int {
            char text[96];
            std::snprintf(text, sizeof(text), "play %s %X layer %X flags %u", Current()->NameOf(object).c_str(),
                          params->muiCue, cue.muiNameCRC, params->muiFlags);
            Current()->Note(text);
            return 1;
        };
        Install(gpAPIResource, mResource, mpSavedResource);
        // The CRC serves as the handle, so each look-up succeeds and a handle can be compared
        // directly with the resource's name.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e, uint32_t crc) -> ResourceHandle { return crc; };
        // Input and spline tables are copied unchanged here, ready for a derived rig to replace
        // entries in mInput and mBSpline.
        Install(gpAPIInput, mInput, mpSavedInput);
        Install(gpAPIBSpline, mBSpline, mpSavedBSpline);
    }

    // Rows 0 to 3 are right, up, at and position. Callers pass null for the parts they don't want.
    static void FrameOut(const BXMatrix4& frame, BUVector3* right, BUVector3* up, BUVector3* at, BUVector3* position)
    {
        if (right != nullptr)
            *right = frame.GetRow(0);
        if (up != nullptr)
            *up = frame.GetRow(1);
        if (at != nullptr)
            *at = frame.GetRow(2);
        if (position != nullptr)
            *position = frame.GetRow(3);
    }

    // Turns kSelf into the boss's real handle, so both forms find the same name and bones. While
    // MakeTrigger is still creating the first boss, mBoss is null and kSelf stays as it is.
    GameObjHandle Resolve(GameObjHandle object) const
    {
        if (object == kSelf && mBoss != nullptr)
            return mBoss->GetHandle();
        return object;
    }

    std::string NameOf(GameObjHandle object) const
    {
        object = Resolve(object);
        if (mBoss != nullptr && object == mBoss->GetHandle())
            return "boss";
        const auto found = mNames.find(object);
        return found != mNames.end() ? found->second : "none";
    }

    // A bone the test has not placed gets unit axes and a default position instead of failing.
    BXMatrix4 BoneFrame(GameObjHandle object, uint32_t bone) const
    {
        const auto found = mBones.find({Resolve(object), bone});
        if (found != mBones.end())
            return found->second;
        return BXMatrix4::FromRows(BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), BXVector3());
    }

    // A recording object whose name the boss can look up.
    GOGameObj* Recorder(const std::string& name, uint32_t nameCrc)
    {
        // A later object with the same CRC replaces the earlier one in the look-up.
        GOGameObj* object = TriggerFixture::Recorder(name, nameCrc);
        mByName[nameCrc] = object->GetHandle();
        return object;
    }

    // Notes the messages the boss sends or posts to it and answers its
    // questions.
    void Answering(GOGameObj* object)
    {
        // The name is copied now, so it must be in mNames before this call; otherwise the object
        // answers under an empty name. The new handler replaces any earlier one on the object.
        const std::string name = mNames[object->GetHandle()];
        Logic(object)->mOnMessage = [this, name](TestLogic&, uint32_t id, void* data) -> uint32_t {
            return Answer(name, id, data);
        };
    }

    // The return value goes back to the sender as the message's result; data has the type that
    // belongs to id.
    virtual uint32_t Answer(const std::string& name, uint32_t id, void* data) = 0;

    // Actions fired so far come before the line.
    void Note(const std::string& line)
    {
        NoteActions();
        mTrace.push_back(line);
    }

    void NoteActions()
    {
        // The first five characters of the hex text are dropped to keep the lines short.
        for (uint32_t action : Fired())
            mTrace.push_back("act " + StreamingObjFixture::Hex(action).substr(5));
    }

    // Swapping empties mTrace, so each call returns only the lines since the last one, including
    // actions fired after the last note.
    std::vector<std::string> Take()
    {
        NoteActions();
        std::vector<std::string> trace;
        trace.swap(mTrace);
        return trace;
    }

    // --- The boss ---------------------------------------------------------------------------

    // Every action-list field fires its own offset as the action id.
    static void ListsAt(TriggerArgs& args, std::initializer_list<uint32_t> offsets)
    {
        // A list at offset 64 fires action 64, so an "act" line tells which field of the record
        // the boss used.
        for (uint32_t offset : offsets)
            args.List(offset, {{kTarget, offset}});
    }

    GOGameObj* MakeBoss(const char* className, const TriggerArgs& args, uint32_t name)
    {
        mBoss = MakeTrigger(className, args, name);
        // Keeps the name known for the real handle after EndBoss has cleared mBoss.
        mNames[mBoss->GetHandle()] = "boss";
        return mBoss;
    }

    void Step(float dt = kStep)
    {
        Frame(mBoss, dt);
        Flush();
    }

    // Runs of equal lines as {count, line}, the form the goldens take.
    static std::vector<std::pair<int, std::string>> Compress(const std::vector<std::string>& lines)
    {
        // Only neighbouring lines merge, which preserves the order: a, a, b, a becomes {2, a}, {1,
        // b}, {1, a}.
        std::vector<std::pair<int, std::string>> out;
        for (const std::string& line : lines) {
            if (!out.empty() && out.back().second == line)
                ++out.back().first;
            else
                out.push_back({1, line});
        }
        return out;
    }

    // Prints a trace as a golden's lines, for writing a new golden.
    static void Print(const std::vector<std::pair<int, std::string>>& lines)
    {
        for (const auto& [count, line] : lines)
            std::printf("        {%d, \"%s\"},\n", count, line.c_str());
    }

    const uint32_t muiPersistenceName;
    GOGameObj* mBoss = nullptr;
    GOGameObj* mPersistence = nullptr;
    uint32_t muiStoredStage = 0;
    bool mbHasRecord = true;
    std::map<uint32_t, GameObjHandle> mByName;
    std::map<uint32_t, uint32_t> mBoneNames;
    // Keyed by real handle and bone index, the index being the value mBoneNames gives; a kSelf key
    // would not be found once the boss exists.
    std::map<std::pair<GameObjHandle, uint32_t>, BXMatrix4> mBones;
    std::vector<std::string> mTrace;

    // The globals point straight at these copies while a test runs, so changing an entry here
    // takes effect at once, even after InstallBossApis.
    APIGameObj mGameObj;
    APIGameObj* mpSavedGameObj = nullptr;
    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
    APIResource mResource;
    APIResource* mpSavedResource = nullptr;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
    APIBSpline mBSpline;
    APIBSpline* mpSavedBSpline = nullptr;
};
