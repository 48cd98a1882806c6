// The Saurian at the phase-3 checkpoint with an arena of floating platforms
// (3D objects whose bone A lies 1 in front of them and bone B 1 behind),
// the leap marker, the staged fall's partner and exit ghost, a cutscene
// recorder and a health-manager recorder. Animations are scripted: every
// cue plays for a set duration and reports a set time; the stick, the
// buttons and the engine's random integers come from the test.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "SaurianRig.h"

namespace saurianphase3rig {

using namespace saurianrig;

// Names and indices of the same two bones: the lookup turns a name into an index, and the position
// query takes the index.
constexpr uint32_t kBoneAName = 0xB0AE000A;
constexpr uint32_t kBoneBName = 0xB0AE000B;
constexpr uint32_t kBoneA = 1;
constexpr uint32_t kBoneB = 2;
// Platform i is named base + i. The marker's name lies 0x1000 higher, so up to 4096 platforms fit
// without a clash.
constexpr uint32_t kPlatformBase = 0x5A0B0000;
constexpr uint32_t kMarkerName = 0x5A0B1000;
constexpr uint32_t kPartnerName = 0x5A0B2000;
constexpr uint32_t kGhostName = 0x5A0B3000;
constexpr uint32_t kCutsceneName = 0x5A0B4000;

// ReadyPhase3 builds the scene and Step drives a module through it, while the replaced engine
// entries take their answers from Script() and write their records into it. The entries have no
// captures, which is why the script is reached through a static function.
class SaurianPhase3Rig : public SaurianRig {
public:
    struct PlayRecord {
        GameObjHandle object;
        uint32_t cue;
        ResourceHandle anim;
    };
    // A fresh value of this struct is a full reset, so a new field needs a default here and no
    // extra line in SetUp.
    struct Scripted {
        // Applies to all animations alike, as the time does to all cues; a test moves an animation
        // along by raising the time.
        float duration = 1.0f;
        float time = 0.0f;
        float stick = 0.0f;
        std::set<uint32_t> pressed;
        // Used up from the front, one per call of the engine's random function.
        std::deque<uint32_t> rands;
        std::vector<PlayRecord> plays;
        std::vector<uint32_t> damages;
        // Modules passed to the hero, remembered so that TearDown can take them back from him.
        std::vector<BaseModule*> handed;
        uint32_t cutscenes = 0;
    };
    static Scripted& Script()
    {
        static Scripted script;
        return script;
    }

protected:
    void SetUp() override
    {
        SaurianRig::SetUp();
        // The script is one static object, so the previous test's records and settings are dropped
        // here.
        Script() = Scripted{};
        mpSavedAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCuePlay = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            Script().plays.push_back({object, cue.muiNameCRC, play->muiCue});
            return 1;
        };
        // Recorded exactly like a plain play and nothing else happens: a procedural move does not
        // place the object at its target in this rig.
        mAnimation.AnimCuePlayProc = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                        const AnimCuePlayParams* play, unsigned int) -> unsigned int {
            Script().plays.push_back({object, cue.muiNameCRC, play->muiCue});
            return 1;
        };
        // Something always plays: moves go through the bone transition.
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 1;
        };
        // The answer is the first table entry whatever was played before, so code under test
        // cannot learn from it that its own animation started.
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> ResourceHandle {
            return AnimName(0);
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle) -> float { return Script().duration; };
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 0;
        };
        mAnimation.AnimCueGetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> float {
            return Script().time;
        };
        gpAPIAnimation = &mAnimation;
        mpSavedResource = gpAPIResource;
        mOwnResource = *gpAPIResource;
        // Any handle passes for an animation, so the scripted duration is not turned down because
        // of its type.
        mOwnResource.GetResourceType = [](ResourceHandle) -> uint32_t { return CM_RESOURCE_HANIM; };
        gpAPIResource = &mOwnResource;

        mpSavedInput = gpAPIInput;
        mInput = *gpAPIInput;
        // The stick is answered on input 51 alone; any other analogue input reads 0.
        mInput.GetInput = [](uint32_t index, uint32_t) -> float { return index == 51 ? Script().stick : 0.0f; };
        mInput.IsInputDown = [](uint32_t index, uint32_t) -> bool { return Script().pressed.count(index) != 0; };
        gpAPIInput = &mInput;
        mpSavedUtil = gpAPIUtil;
        mUtil = *gpAPIUtil;
        // With 3 and 1 queued the calls return 3, 1 and then 0 for good, so a test has to queue
        // just the draws it cares about.
        mUtil.Rand = []() -> uint32_t {
            if (Script().rands.empty())
                return 0;
            const uint32_t value = Script().rands.front();
            Script().rands.pop_front();
            return value;
        };
        gpAPIUtil = &mUtil;

        mpSaved3dObj = gpAPI3dObj;
        mOwn3dObj = *gpAPI3dObj;
        // A name other than the two bones gets 255, which the position query below treats as the
        // object's own place.
        mOwn3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            if (crc == kBoneAName)
                return kBoneA;
            return crc == kBoneBName ? kBoneB : 255u;
        };
        // The offset runs along the world's z, not the object's front: a platform at (4, 2, 10)
        // has bone A at (4, 2, 11) and bone B at (4, 2, 9) however it is turned. The axes are the
        // world's too.
        mOwn3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* right,
                                       BUVector3* up, BUVector3* at, BUVector3* position) {
            BUVector3 pos(0.0f, 0.0f, 0.0f);
            GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
            if (bone == kBoneA)
                pos.z += 1.0f;
            else if (bone == kBoneB)
                pos.z -= 1.0f;
            // Each output is optional, so a caller may ask for the position alone.
            if (right != nullptr)
                *right = BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (position != nullptr)
                *position = pos;
        };
        gpAPI3dObj = &mOwn3dObj;
        // ReadyPhase3 points this static handle at its recorder, so the old value is kept for
        // TearDown.
        mSavedHealthManager = HealthManager::smhHealthManagerHandle;
    }

    void TearDown() override
    {
        // The hero gives back what he holds before the objects go.
        for (BaseModule* module : Script().handed)
            if (module->GetOwner() != nullptr)
                module->UnregisterOwner(Hero());
        // Comes after the modules were unregistered, because they hold this object as their owner.
        mpVantor.reset();
        HealthManager::smhHealthManagerHandle = mSavedHealthManager;
        // The replacement tables live in the fixture, so the engine pointers are put back before
        // the base tears down.
        gpAPIAnimation = mpSavedAnimation;
        gpAPIInput = mpSavedInput;
        gpAPIUtil = mpSavedUtil;
        gpAPIResource = mpSavedResource;
        gpAPI3dObj = mpSaved3dObj;
        // Static hero state would otherwise carry over into the next test.
        PlayerData::smuiHeroStateFlags = 0;
        SaurianRig::TearDown();
    }

    static GOGameObj* Object3D(uint32_t name)
    {
        auto* object = new GO3dObj(name);
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        // Binds the name to the handle under the 3D object type; a lookup by name needs the same
        // type.
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_3DOBJ, name, object->GetHandle());
        return object;
    }
    GOGameObj* Plain(const char* what, uint32_t name)
    {
        // The builder gets just a label; the line after it is what makes the object findable by
        // its numeric name.
        GOGameObj* object = Built(what);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        return object;
    }

    static void Put(GameObjHandle object, const BXVector3& pos, const BXVector3& at = BXVector3(0.0f, 0.0f, 1.0f))
    {
        // Front is passed on as given, so callers supply a level vector of length one.
        const BUVector3 up(0.0f, 1.0f, 0.0f), front = at, where = pos;
        GLAPIGameObj::SetPos(object, nullptr, &up, &front, &where);
    }
    static BXVector3 PosOf(GameObjHandle object)
    {
        BUVector3 pos(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
        return BXVector3(pos);
    }

    // The Saurian at the phase-3 checkpoint (0, 0, 10) with platforms at
    // the given places.
    GOGameObj* ReadyPhase3(const std::vector<BXVector3>& platforms)
    {
        // The checkpoint, the field values and the objects they name are prepared before Ready()
        // is called further down, so the Saurian finds them when it is built.
        GameManager::smuiCheckpointIndex = S::kPhase3Checkpoint;
        // Pairs of a field in the phase-3 block and the name stored there; the same names are
        // given to the objects made below.
        mP3Fields = {{SaurianEvadePhase3::kP3BoneA, kBoneAName},       {SaurianEvadePhase3::kP3BoneB, kBoneBName},
                     {SaurianEvadePhase3::kP3LeapMarker, kMarkerName}, {SaurianEvadePhase3::kP3Cutscene, kCutsceneName},
                     {Vantor_StagedFall::kP3Partner, kPartnerName},    {Vantor_StagedFall::kP3ExitGhost, kGhostName}};
        // The platform's index, its name and its position share one order, so mpPlatforms[i]
        // stands at platforms[i]. An empty list is allowed and gives no platforms.
        for (uint32_t i = 0; i < platforms.size(); ++i) {
            mP3Platforms.push_back(kPlatformBase + i);
            mpPlatforms.push_back(Object3D(kPlatformBase + i));
            Put(mpPlatforms.back()->GetHandle(), platforms[i]);
        }
        mpMarker = Plain("marker", kMarkerName);
        mpGhost = Plain("ghost", kGhostName);
        mpPartner = Object3D(kPartnerName);
        mpCutscene = Plain("cutscene", kCutsceneName);
        // Counts play requests; other messages are accepted with 1 and leave no trace.
        Logic(mpCutscene)->mOnMessage = [](TestLogic&, uint32_t id, void*) -> uint32_t {
            if (id == CutscenePlayer::kMsgPlay)
                ++Script().cutscenes;
            return 1;
        };
        mpHealth = Plain("health", 0x5A0B5000);
        HealthManager::smhHealthManagerHandle = mpHealth->GetHandle();
        Logic(mpHealth)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // The data is read as damage for this one message id, because other ids may carry
            // another type or nothing.
            if (id == HealthManager::kMsgInflictDamage)
                Script().damages.push_back(static_cast<HealthManager::InflictDamage_MsgData*>(data)->muiDamage);
            return 1;
        };
        GOGameObj* object = Ready();
        // The hero takes the modules handed to him: a hero of the game owns
        // them from then on, on the hero object.
        mpVantor = std::make_unique<Vantor>(nullptr);
        // The message handler below captures this plain pointer, while the unique_ptr member keeps
        // ownership.
        Vantor* owner = mpVantor.get();
        TestLogic* hero = Logic(mpHero);
        const GameObjHandle heroHandle = Hero();
        // The handler the hero already had is kept and called at the end of the new one, so his
        // earlier behaviour stays.
        auto previous = hero->mOnMessage;
        hero->mOnMessage = [previous, heroHandle, owner](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == Vantor::kMsgHandModule) {
                // The message data points to a variable holding the module pointer, hence the
                // double indirection.
                BaseModule* module = *static_cast<BaseModule**>(data);
                Script().handed.push_back(module);
                // A module that already has an owner keeps it, though it is still noted as handed
                // over.
                if (module->GetOwner() == nullptr)
                    module->RegisterOwner(owner, nullptr, heroHandle);
            }
            // The hand-over message is passed on as well; without an earlier handler the answer is
            // 1.
            return previous ? previous(logic, id, data) : 1;
        };
        return object;
    }

    // One runtime step of a module of the Saurian: a requested state is
    // entered (the running one left first), else the running state updates.
    static void Step(GOGameObj* object, BaseObject& module, float dt = kFrame)
    {
        Run(object, [&](RecordingSaurian&) {
            BaseObjectStateInfo* info = module.GetStateInfo(0);
            const uint32_t next = info->muiNextState;
            const uint32_t current = info->muiCurrentState;
            // A step either updates or changes state, not both: after a request the first call
            // enters the new state and the second gives it its first update.
            if (next == BaseObject::kNoState) {
                // States without an entry or without an update function are passed over quietly.
                if (const BaseObjectStateEntry* entry = module.GetStateEntry(current);
                    entry != nullptr && entry->mUpdate)
                    (module.*(entry->mUpdate))(dt);
                // Leaves the lambda alone, so Run still finishes its own work.
                return;
            }
            // The exit function is told the state to come, and the entry function below the state
            // just left.
            if (const BaseObjectStateEntry* entry = module.GetStateEntry(current); entry != nullptr && entry->mExit)
                (module.*(entry->mExit))(next);
            info->muiCurrentState = static_cast<uint16_t>(next);
            // Cleared before entry, so a request made by the entry function is kept for the next
            // step.
            info->muiNextState = static_cast<uint16_t>(BaseObject::kNoState);
            if (const BaseObjectStateEntry* entry = module.GetStateEntry(next); entry != nullptr && entry->mEnter)
                (module.*(entry->mEnter))(current);
        });
    }
    static uint32_t Current(BaseObject& module) { return module.GetStateInfo(0)->muiCurrentState; }
    static uint32_t Next(BaseObject& module) { return module.GetStateInfo(0)->muiNextState; }

    // Plays recorded on the object, as table entries of the Saurian.
    static std::vector<uint32_t> PlaysOn(GameObjHandle object)
    {
        // Passing kNoGameObjHandle collects the plays on any object. AnimName(5) becomes 5, and a
        // handle below the table's first becomes 0xFFFFFFFF instead of a wrapped difference.
        std::vector<uint32_t> entries;
        for (const PlayRecord& play : Script().plays)
            if (play.object == object || (object == kNoGameObjHandle))
                entries.push_back(play.anim >= AnimName(0) ? play.anim - AnimName(0) : 0xFFFFFFFFu);
        return entries;
    }

    APIAnimation mAnimation{};
    APIAnimation* mpSavedAnimation = nullptr;
    APIInput mInput{};
    APIInput* mpSavedInput = nullptr;
    APIUtil mUtil{};
    APIResource mOwnResource{};
    APIResource* mpSavedResource = nullptr;
    API3dObj mOwn3dObj{};
    API3dObj* mpSaved3dObj = nullptr;
    APIUtil* mpSavedUtil = nullptr;
    GameObjHandle mSavedHealthManager = kNoGameObjHandle;
    std::vector<GOGameObj*> mpPlatforms;
    GOGameObj* mpMarker = nullptr;
    GOGameObj* mpGhost = nullptr;
    GOGameObj* mpPartner = nullptr;
    GOGameObj* mpCutscene = nullptr;
    GOGameObj* mpHealth = nullptr;
    // Released by hand in TearDown, since the modules must let go of it first and the base
    // teardown comes after.
    std::unique_ptr<Vantor> mpVantor;
};

} // namespace saurianphase3rig
