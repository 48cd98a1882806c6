// Fixture of the navigation and patrol tests: the pathfinding world (a
// placed pathfinding manager and the nav meshes a test adds) with a small
// physics and animation of its own. Bodies keep the linear velocity
// last set and move by it each frame; cues play anims of the fixture's table
// (cue handle = its name, the cue's anim = the name ^ kAnimBit) and an anim
// played with the notify-end flag ends after its duration, sending message 0
// to its object and starting the next cue the answer names. Plays, stops and
// speed changes are logged by cue slot.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../Common/Pathfinding/PathfindingFixture.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathUtil.h"

// The function tables hold captureless lambdas, which cannot carry a this pointer, so every
// replaced entry reaches the maps below through World(). No method here calls Physics, Animate or
// FlushAll: velocities, running anims and posted messages stand still until the test calls them.
class NavigationWorld : public PathfindingFixture {
public:
    // XOR with the bit is its own inverse, so the same expression maps cue to anim and back: cue
    // 0x7A30 gives anim 0x40007A30, and that gives 0x7A30 again.
    static constexpr ResourceHandle kAnimBit = 0x40000000u;
    // Both play entries return this one handle for whatever they start, so a caller cannot tell
    // two plays apart by it.
    static constexpr unsigned int kTreeHandle = 0x7EE;
    static constexpr float kStep = 1.0f / 30.0f;

    struct Anim {
        float duration;
        // Only reported through AnimationGetMoveBoneFinalPosition; Animate does not move the
        // object by it.
        BXVector3 moved;
    };
    // The time starts at the play's mfStartTime, so a 2 s anim started at 0.5 ends after 1.5 s of
    // Animate; a chained cue starts at 0.
    struct Playing {
        ResourceHandle cue;
        uint32_t flags;
        float time;
    };

    // Returned by reference so that SetUp and TearDown can assign it. It is null outside a running
    // test, and a replaced table entry called then would dereference null.
    static NavigationWorld*& World()
    {
        static NavigationWorld* current = nullptr;
        return current;
    }

    // Names the logs use for cues, slots and anims.
    void Named(uint32_t id, const std::string& name) { mNames[id] = name; }
    // An id without a name is written as eight hex digits, so 0x7EE reads "000007EE"; with its
    // terminator that fits the 16 characters.
    std::string Name(uint32_t id) const
    {
        const auto found = mNames.find(id);
        if (found != mNames.end())
            return found->second;
        char text[16];
        std::snprintf(text, sizeof text, "%08X", id);
        return text;
    }

    void Note(const std::string& line) { mLog.push_back(line); }

protected:
    // The base runs first because the tables it leaves in place are dereferenced and saved here.
    // World() is set before any table is swapped, so no replaced entry can run without a fixture.
    void SetUp() override
    {
        PathfindingFixture::SetUp();
        World() = this;
        // Saved before the fixed seed goes in, so TearDown can hand it back; the fixed seed gives
        // every test the same run of draws.
        muiSavedSeed = MathUtil::smRandGen.GetState();
        MathUtil::smRandGen.SetSeed(2024);

        mpPreviousPhysic = gpAPIPhysic;
        // A copy by value: the two velocity entries are replaced here, all others keep the
        // previous behaviour, and the previous table itself stays unchanged.
        mPhysic = *gpAPIPhysic;
        mPhysic.SetLinearVelocity = [](GameObjHandle object, GetObjParams*, const BUVector3& v) {
            World()->mVelocities[Resolve(object)] = v;
        };
        mPhysic.GetLinearVelocity = [](GameObjHandle object, GetObjParams*, BUVector3& v) {
            // An object that was never given a velocity reads as standing still.
            const auto found = World()->mVelocities.find(Resolve(object));
            v = found != World()->mVelocities.end() ? found->second : BUVector3(0.0f, 0.0f, 0.0f);
        };
        gpAPIPhysic = &mPhysic;

        mpPreviousAnimation = gpAPIAnimation;
        // Unlike physics and resources, this table does not start from the previous one.
        // FillNotInit has to run before the assignments below, so that they have the last word on
        // their entries.
        mAnimation = APIAnimation{};
        mAnimation.FillNotInit();
        // Two ids are in play: cue.muiNameCRC is the slot, play->muiCue the cue put into it. Start
        // logs the slot first, then the cue.
        mAnimation.AnimCuePlay = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) {
            World()->Start(Resolve(object), cue.muiNameCRC, *play, "play");
            return kTreeHandle;
        };
        mAnimation.AnimCuePlayProc = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                        const AnimCuePlayParams* play, unsigned int) {
            // A bone transition carries the object to its target at once here.
            if (play->mHeader.muiTag == ANRecordTag::kProcTransitionBone) {
                const auto* bone = static_cast<const AnimCueProcTransitionBone*>(play);
                BXMatrix3 rows;
                for (int row = 0; row < 3; ++row) {
                    const float* r = bone->mTargetOrientation.m[row];
                    rows.SetRow(row, BXVector3(r[0], r[1], r[2]));
                }
                // Just these two axes of the target orientation are passed on to SetPos, together
                // with the position.
                const BXVector3 up = rows.GetUp();
                const BXVector3 at = rows.GetAt();
                GLAPIGameObj::SetPos(Resolve(object), nullptr, &up, &at, &bone->mTargetPosition);
            }
            World()->Start(Resolve(object), cue.muiNameCRC, *play, "move");
            return kTreeHandle;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue) {
            // A cue played without the notify-end flag is not ended by Animate, so it is reported
            // here until it is stopped or another cue takes its slot.
            const auto found = World()->mPlaying.find({Resolve(object), cue.muiNameCRC});
            return found != World()->mPlaying.end() ? found->second.cue : kNoResourceHandle;
        };
        mAnimation.AnimCueStop = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue) {
            // Stopping an empty slot logs nothing, so a "stop" line proves that something was
            // playing. A stopped cue sends no end message.
            if (World()->mPlaying.erase({Resolve(object), cue.muiNameCRC}) != 0)
                World()->Note("stop " + World()->Name(cue.muiNameCRC));
        };
        mAnimation.AnimCueSetSpeed = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue, float speed) {
            // The request is recorded but has no effect on time: Animate runs every anim at normal
            // speed.
            World()->mSpeeds.push_back({cue.muiNameCRC, speed});
        };
        mAnimation.AnimCueResourceGetAnimsCount = [](ResourceHandle cue) {
            return World()->mAnims.count(cue) != 0 ? 1u : 0u;
        };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int max, ResourceHandle* out) {
            // For an unknown cue or a zero-sized buffer the output stays untouched; a known cue
            // has exactly one anim, as the count above says.
            if (max == 0 || World()->mAnims.count(cue) == 0)
                return 0u;
            out[0] = cue ^ kAnimBit;
            return 1u;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle anim) {
            const auto found = World()->mAnims.find(anim ^ kAnimBit);
            return found != World()->mAnims.end() ? found->second.duration : 0.0f;
        };
        mAnimation.AnimationGetMoveBoneFinalPosition = [](ResourceHandle anim, BUVector3* position, BUVector4*) {
            // An unknown anim returns false with the position untouched. The rotation output is
            // not written in either case.
            const auto found = World()->mAnims.find(anim ^ kAnimBit);
            if (found == World()->mAnims.end())
                return false;
            *position = found->second.moved;
            return true;
        };
        gpAPIAnimation = &mAnimation;

        mpPreviousResource = gpAPIResource;
        mResource = *gpAPIResource;
        // A handle is simply the resource's name, given out only if the test added it under the
        // matching type; every other type is reported as not found.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return World()->mAnims.count(name) != 0 ? name : kNoResourceHandle;
            if (type == CM_RESOURCE_PARAM_BLOCK)
                return World()->mBlocks.count(name) != 0 ? name : kNoResourceHandle;
            return kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle handle, uint32_t index) -> GLParamBlock* {
            // Each resource holds one block, at index 0. The pointer is borrowed from mBlocks and
            // dies when TearDown clears that map.
            const auto found = World()->mBlocks.find(handle);
            return found != World()->mBlocks.end() && index == 0 ? found->second.get() : nullptr;
        };
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        // The globals point at members of this fixture, so they go back to the saved tables before
        // the base tears down and before the members are destroyed.
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIAnimation = mpPreviousAnimation;
        gpAPIResource = mpPreviousResource;
        MathUtil::smRandGen.SetSeed(muiSavedSeed);
        // Destroys the blocks while the base fixture is still up; left to the member destructors,
        // they would outlive PathfindingFixture::TearDown.
        mBlocks.clear();
        World() = nullptr;
        PathfindingFixture::TearDown();
    }

    // Swaps the "current logic" placeholder for the real handle, so that an object has a single
    // key in mVelocities and mPlaying however the caller named it.
    static GameObjHandle Resolve(GameObjHandle object)
    {
        return object == GOGameObjMgrBC::kHandleCurrentLogic ? GLAPIGameObj::GetGameObj(object, nullptr) : object;
    }

    // The name is the cue's, without kAnimBit. Adding a name again replaces its duration and
    // movement.
    void AddAnim(uint32_t name, const std::string& label, float duration, BXVector3 moved = BXVector3())
    {
        mAnims[name] = Anim{duration, moved};
        Named(name, label);
    }

    // A custom interaction resource holding the block.
    void AddBlock(uint32_t name, const std::vector<uint8_t>& bytes)
    {
        // The bytes are copied into the map first because the block is given a pointer into that
        // copy; map entries do not move when further blocks are added.
        mBlockBytes[name] = bytes;
        mBlocks[name] = std::make_unique<GLParamBlock>();
        mBlocks[name]->SetParamBlock(reinterpret_cast<const BaseArgs*>(mBlockBytes[name].data()));
    }

    // A cue already in the slot is replaced silently: neither a "stop" nor an "end" is logged for
    // it.
    void Start(GameObjHandle object, uint32_t slot, const AnimCuePlayParams& play, const char* how)
    {
        mPlaying[{object, slot}] = Playing{play.muiCue, play.muiFlags, play.mfStartTime};
        Note(std::string(how) + " " + Name(slot) + " " + Name(play.muiCue));
    }

    // Positions move by the velocities, then the anims run on and report
    // their ends; posted messages are delivered after each.
    void Physics(float dt)
    {
        // Plain integration without collision or gravity: a velocity of 3 along x over one kStep
        // moves the object by 0.1.
        for (const auto& [object, velocity] : mVelocities) {
            BUVector3 position(0.0f, 0.0f, 0.0f);
            GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
            const BUVector3 moved(position.x + velocity.x * dt, position.y + velocity.y * dt,
                                  position.z + velocity.z * dt);
            GLAPIGameObj::SetPos(object, nullptr, nullptr, nullptr, &moved);
        }
    }

    // Works in two passes, because a receiver may play or stop cues and so change mPlaying, which
    // must not happen while it is being walked. The first pass advances times and collects the
    // ended cues, the second delivers their ends.
    void Animate(float dt)
    {
        std::vector<std::pair<std::pair<GameObjHandle, uint32_t>, Playing>> ended;
        for (auto& [key, playing] : mPlaying) {
            // Without the flag the time does not advance and the cue never ends here.
            if ((playing.flags & AnimCueParams::kNotifyEnd) == 0)
                continue;
            playing.time += dt;
            const auto anim = mAnims.find(playing.cue);
            // A cue missing from the table counts as zero long and ends on the first call. A 1 s
            // anim stepped by 0.25 ends on the fourth.
            const float duration = anim != mAnims.end() ? anim->second.duration : 0.0f;
            if (playing.time >= duration)
                ended.push_back({key, playing});
        }
        for (const auto& [key, playing] : ended) {
            // A receiver called earlier in this loop may have stopped this cue or put another in
            // its slot; its end is then no longer reported.
            const auto still = mPlaying.find(key);
            if (still == mPlaying.end() || still->second.cue != playing.cue)
                continue;
            AnimCueEnd_MsgData end;
            end.muiCue = playing.cue;
            end.muiFlags = playing.flags;
            end.muiCueName = key.second;
            // Freed before delivery, so that the receiver sees an empty slot and a cue it starts
            // there is not erased afterwards.
            mPlaying.erase(still);
            Note("end " + Name(key.second) + " " + Name(playing.cue));
            EndReceived(key.first, end);
            // The receiver answers by writing into the message. The flags went in as those of the
            // ended cue, so unless the receiver changes them the next cue keeps notify-end. Time
            // past the end is not carried over.
            if (end.muiNextCue != kNoResourceHandle) {
                mPlaying[key] = Playing{end.muiNextCue, end.muiFlags, 0.0f};
                Note("chain " + Name(key.second) + " " + Name(end.muiNextCue));
            }
        }
    }

    // Delivers an anim end to the object's logic.
    virtual void EndReceived(GameObjHandle object, AnimCueEnd_MsgData& end)
    {
        // Sent at once and by pointer, so what the logic writes into the message is there for
        // Animate when this returns. An override can answer in the logic's place.
        gpAPILogic->SendMessage(object, nullptr, 0, &end);
    }

    void FlushAll()
    {
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    static BXVector3 PosOf(GOGameObj* object)
    {
        BUVector3 position(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, nullptr, &position);
        return position;
    }

    static void Place(GOGameObj* object, const BXVector3& position)
    {
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    BXVector3 VelocityOf(GOGameObj* object) const
    {
        const auto found = mVelocities.find(object->GetHandle());
        return found != mVelocities.end() ? BXVector3(found->second) : BXVector3();
    }

    // The log since the last call.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        // The swap leaves mLog empty, so each call returns just the lines noted since the one
        // before.
        log.swap(mLog);
        return log;
    }

    uint32_t muiSavedSeed = 0;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
    std::map<GameObjHandle, BUVector3> mVelocities;
    std::map<uint32_t, Anim> mAnims;
    // Keyed by object and slot: an object can play several cues at once, but one per slot.
    std::map<std::pair<GameObjHandle, uint32_t>, Playing> mPlaying;
    // Slot and speed in call order, without the object; TakeLog does not clear it.
    std::vector<std::pair<uint32_t, float>> mSpeeds;
    std::map<uint32_t, std::string> mNames;
    // Declared before mBlocks and therefore destroyed after it, since the blocks were set up with
    // pointers into these bytes.
    std::map<uint32_t, std::vector<uint8_t>> mBlockBytes;
    std::map<uint32_t, std::unique_ptr<GLParamBlock>> mBlocks;
    std::vector<std::string> mLog;
};
