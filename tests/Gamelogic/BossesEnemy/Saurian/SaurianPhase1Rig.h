// The Saurian rig for the phase-1 moments: the phase-1 block's remaining
// fields written after the Saurian is ready, the objects they name, a
// straight flee spline along +x, an animation world whose times and
// lengths the test sets (plays noted per object and cue), the player's
// buttons and stick as the test holds them, and a step of a module as the
// runtime runs it.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "SaurianRig.h"

namespace saurianphase1 {

using namespace saurianrig;

// These names are used twice, to register an object and as the value of the phase-1 field that
// refers to it, so both uses must share the constant.
constexpr uint32_t kSplineName = 0x5A051111;
constexpr uint32_t kSecondName = 0x5A052222;
constexpr uint32_t kAntidoteName = 0x5A053333;
constexpr uint32_t kClosingName = 0x5A054444;
constexpr uint32_t kPropName = 0x5A055555;

// SetUp copies the animation, resource, spline and input tables and replaces the entries the
// moments use. The replacements have no captures, so they work on the static members below; a test
// sets these to steer the engine's answers and reads them to see what was asked.
class Phase1Rig : public SaurianRig {
public:
    using Cue = std::pair<GameObjHandle, uint32_t>;
    // Keyed by object and cue, so the same cue on the Saurian and on another object is kept apart.
    static inline std::map<Cue, ResourceHandle> sPlaying;
    // Keyed by cue alone: two objects playing the same cue report the same time. A cue without an
    // entry is at 0.
    static inline std::map<uint32_t, float> sTime;         // by cue name
    // An animation without an entry has length 0, so a test that depends on a length must set it
    // first.
    static inline std::map<ResourceHandle, float> sLength; // by animation
    // Each line is the cue name in hex, a space and the animation's table index, or -1 for a
    // handle outside the table.
    static inline std::vector<std::string> sPlays;
    static inline std::vector<float> sSpeeds;
    // Buttons count as held until the test removes them; the set knows no separate moment of
    // pressing.
    static inline std::set<uint32_t> sDown;
    static inline float sfStick = 0.0f;
    static inline float sfSplineLength = 60.0f;
    // The distances asked for, in order, which shows how far along the spline the code under test
    // has moved.
    static inline std::vector<float> sSplineReads;

protected:
    void SetUp() override
    {
        SaurianRig::SetUp();
        // Static members keep their values from test to test, so they go back to their defaults
        // before the tables are swapped.
        sPlaying.clear();
        sTime.clear();
        sLength.clear();
        sPlays.clear();
        sSpeeds.clear();
        sDown.clear();
        sfStick = 0.0f;
        sfSplineLength = 60.0f;
        sSplineReads.clear();

        mpPreviousAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCuePlay = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            // A plain play is noted even when the same animation is already on the cue, unlike the
            // procedural play below.
            sPlaying[{object, cue.muiNameCRC}] = play->muiCue;
            sPlays.push_back(Hex(cue.muiNameCRC) + " " + std::to_string(AnimIndex(play->muiCue)));
            return 1;
        };
        // A procedural move places the object at its target; a new
        // animation in it plays as any other.
        mAnimation.AnimCuePlayProc = [](GameObjHandle object, GetObjParams*, const AnimCueGetParams& cue,
                                        const AnimCuePlayParams* play, unsigned int) -> unsigned int {
            // The tag is what makes the cast below valid. Other procedural records leave the
            // object where it is and count just as a play.
            if (play->mHeader.muiTag == ANRecordTag::kProcTransitionBone) {
                const auto* move = static_cast<const AnimCueProcTransitionBone*>(play);
                BXMatrix3 rows;
                // The target orientation has the plain base type, so it is assigned through the
                // base part of the matrix, whose rows are then read.
                static_cast<BUMatrix3&>(rows) = move->mTargetOrientation;
                const BUVector3 up = rows.GetUp(), at = rows.GetAt(), where = move->mTargetPosition;
                // The object jumps to the end of the move at once, so a test sees the final place
                // without running out any blend time.
                GLAPIGameObj::SetPos(object, nullptr, &up, &at, &where);
            }
            ResourceHandle& playing = sPlaying[{object, cue.muiNameCRC}];
            // A procedural move repeated with the same animation adds one line, not one per call.
            if (playing != play->muiCue) {
                playing = play->muiCue;
                sPlays.push_back(Hex(cue.muiNameCRC) + " " + std::to_string(AnimIndex(play->muiCue)));
            }
            return 1;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle object, GetObjParams*,
                                          const AnimCueGetParams& cue) -> unsigned int {
            const auto found = sPlaying.find({object, cue.muiNameCRC});
            return found != sPlaying.end() ? found->second : kNoResourceHandle;
        };
        // Copies the entry assigned just above, so it must stay after it; both questions then give
        // the same answer.
        mAnimation.AnimCueGetPlayingAnim = mAnimation.AnimCueGetPlaying;
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 0;
        };
        mAnimation.AnimCueGetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> float {
            const auto found = sTime.find(cue.muiNameCRC);
            return found != sTime.end() ? found->second : 0.0f;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle anim) -> float {
            const auto found = sLength.find(anim);
            return found != sLength.end() ? found->second : 0.0f;
        };
        // The speed is noted without its object or cue, so tests rely on the order of calls.
        mAnimation.AnimCueSetSpeed = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&, float speed) {
            sSpeeds.push_back(speed);
        };
        gpAPIAnimation = &mAnimation;
        // Every animation handle is an animation, so that its length counts.
        mpPreviousResource = gpAPIResource;
        mAnimResource = *gpAPIResource;
        mAnimResource.GetResourceType = [](ResourceHandle) -> uint32_t { return CM_RESOURCE_HANIM; };
        gpAPIResource = &mAnimResource;

        mpPreviousSpline = gpAPIBSpline;
        // The spline table may be absent in this environment. Then a blank table is used, in which
        // just the entries set below can be called.
        mSpline = gpAPIBSpline != nullptr ? *gpAPIBSpline : APIBSpline{};
        mSpline.GetLength = [](GameObjHandle, GetObjParams*) -> float { return sfSplineLength; };
        // Answers with a share of the length, not a distance: with length 60, x = 15 gives 0.25, x
        // = -3 gives 0 and x = 90 gives 1. The length must not be zero, and the two output vectors
        // are left unwritten.
        mSpline.GetNearestPoint = [](GameObjHandle, GetObjParams*, unsigned int, const BUVector3& point, BUVector3*,
                                     BUVector3*) -> float { return std::clamp(point.x / sfSplineLength, 0.0f, 1.0f); };
        // Takes a distance in units, so 15 is the point (15, 0, 0). It is not clamped: a distance
        // beyond the length goes on along +x.
        mSpline.GetPosAtDistance = [](GameObjHandle, GetObjParams*, float distance, BUVector3* pos, BUVector3* dir,
                                      BSplineCursor*) {
            sSplineReads.push_back(distance);
            if (pos != nullptr)
                *pos = BUVector3(distance, 0.0f, 0.0f);
            if (dir != nullptr)
                *dir = BUVector3(1.0f, 0.0f, 0.0f);
        };
        gpAPIBSpline = &mSpline;

        mpPreviousInput = gpAPIInput;
        mInput = gpAPIInput != nullptr ? *gpAPIInput : APIInput{};
        mInput.IsInputDown = [](uint32_t input, uint32_t) -> bool { return sDown.count(input) != 0; };
        // Just the one stick axis carries a value; other inputs read as 0.
        mInput.GetInput = [](uint32_t input, uint32_t) -> float {
            return input == Vantor_SaurianWalk::kInputMoveY ? sfStick : 0.0f;
        };
        mInput.GetInputMask = []() -> uint32_t { return S::kPlayerInputMask; };
        gpAPIInput = &mInput;
    }

    void TearDown() override
    {
        // The tables are members of the fixture, so the global pointers are put back before the
        // base tears down and the members go.
        gpAPIAnimation = mpPreviousAnimation;
        gpAPIResource = mpPreviousResource;
        gpAPIBSpline = mpPreviousSpline;
        gpAPIInput = mpPreviousInput;
        SaurianRig::TearDown();
    }

    static ResourceHandle Playing(GameObjHandle object, uint32_t cue)
    {
        const auto found = sPlaying.find({object, cue});
        return found != sPlaying.end() ? found->second : kNoResourceHandle;
    }

    // The table entry an animation handle stands for; -1 for none.
    static int32_t AnimIndex(ResourceHandle anim)
    {
        // Table handles run consecutively from AnimName(0), so AnimName(0) + 7 gives 7. The range
        // is tested before subtracting because a handle below the first would wrap around; the
        // handle at the table count is already outside.
        if (anim == kNoResourceHandle || anim < AnimName(0) || anim >= AnimName(S::kAnimTableCount))
            return -1;
        return static_cast<int32_t>(anim - AnimName(0));
    }

    // The Saurian with the phase-1 fields and objects the moments read.
    GOGameObj* ReadyPhase1()
    {
        GOGameObj* object = Ready();
        // Must be set before the first SetP1, since HeldPhase1 finds the block through it.
        mpBoss = object;
        // Each object is registered under the same name that is written into its field below,
        // which is how a name in the block leads to an object.
        mpSpline = Named("spline", GAMEOBJ_SPLINE, kSplineName);
        mpSecond = Named("second", GAMEOBJ_BASE, kSecondName);
        mpAntidote = Named("antidote", GAMEOBJ_3DOBJ, kAntidoteName);
        mpClosing = Named("closing", GAMEOBJ_3DOBJ, kClosingName);
        mpProp = Named("prop", GAMEOBJ_3DOBJ, kPropName);
        SetP1(S::kP1FleeSpline, kSplineName);
        SetP1(S::kP1SecondObject, kSecondName);
        SetP1(S::kP1Antidote, kAntidoteName);
        SetP1(S::kP1ClosingObject, kClosingName);
        SetP1(S::kP1MashProp, kPropName);
        // Times go through SetP1F and counts and buttons through SetP1: writing 5 as an integer
        // would leave bits that read as a tiny float.
        SetP1F(S::kP1WeakTime, 5.0f);
        SetP1F(S::kP1PinnedTime, 3.0f);
        SetP1(S::kP1PressCount, 4);
        SetP1(S::kP1MashButton, 2);
        SetP1(S::kP1RightButton, 1);
        return object;
    }

    // A logic object of the fixture for plain objects; an object of the
    // type otherwise.
    GOGameObj* Named(const char* name, GameObjectTypes_e type, uint32_t crc)
    {
        GOGameObj* made = nullptr;
        // Plain objects come from the rig's builder with a logic attached; the other types are
        // bare engine objects, made active and registered by hand.
        if (type == GAMEOBJ_BASE) {
            made = Built(name);
        } else {
            made = new GOGameObj(crc, type);
            made->flags |= GOGameObj::kFlagsFullyActive;
            gpGameObjMgrPtr->Register(made);
        }
        // Binds the name to the handle. For a plain object this is the first use of crc, as the
        // builder was given just the text name.
        gpGameObjMgrPtr->SetObjectHandle(type, crc, made->GetHandle());
        return made;
    }

    // Written into the block the Saurian reads: its object holds a copy of
    // the bytes it was given.
    void SetP1(uint32_t offset, uint32_t value) { std::memcpy(HeldPhase1() + offset, &value, sizeof(value)); }
    // Copies the four bytes of the float as they are; memcpy needs no alignment at the given
    // offset.
    void SetP1F(uint32_t offset, float value) { std::memcpy(HeldPhase1() + offset, &value, sizeof(value)); }
    uint8_t* HeldPhase1()
    {
        // Looked up anew on each write, so no pointer into the block is kept.
        const BaseArgs* block = Boss(mpBoss).GetBlock(S::BLOCK_PHASE1);
        BU_ASSERT(block != nullptr, "the Saurian holds its phase-1 block");
        // The block is handed out as const. The cast lets the test change it in place, so later
        // reads by the Saurian see the new value.
        return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(block));
    }

    static void Put(GameObjHandle object, const BXVector3& pos, const BXVector3& front = BXVector3(0.0f, 0.0f, 1.0f))
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f), at = front, where = pos;
        GLAPIGameObj::SetPos(object, nullptr, &up, &at, &where);
    }
    static BXVector3 PosOf(GameObjHandle object)
    {
        // Starts at zero, so the result is defined even if the call writes nothing.
        BUVector3 pos(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
        return BXVector3(pos);
    }
    static BXVector3 FrontOf(GameObjHandle object)
    {
        BUVector3 front(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, &front, nullptr);
        return BXVector3(front);
    }
    static std::string Where(const BXVector3& pos)
    {
        // Adding zero turns a negative zero positive.
        char line[64];
        // Two decimals make places comparable as text: 1.0 and 1.004 both print as 1.00.
        std::snprintf(line, sizeof line, "%.2f %.2f %.2f", pos.x + 0.0f, pos.y + 0.0f, pos.z + 0.0f);
        return line;
    }

    // One step of a module as the runtime runs it on the object's logic:
    // a requested state is entered (the one left exits), then the current
    // one updates. False once the module has been stopped.
    static bool Step(GOGameObj* object, BaseObject& module, float dt = kFrame)
    {
        BaseObjectStateInfo* info = module.GetStateInfo(0);
        bool going = true;
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        // The request is read once, before the exit function runs, so a request made while leaving
        // does not alter this change.
        const uint32_t next = info->muiNextState;
        if (next != BaseObject::kNoState) {
            const uint32_t previous = info->muiCurrentState;
            // On a first start the current state is no real state, so the table is not read and
            // nothing is left.
            if (previous < module.GetStateCount()) {
                const BaseObjectStateEntry* left = module.GetStateEntry(previous);
                if (left->mExit != nullptr)
                    (module.*(left->mExit))(next);
            }
            info->muiCurrentState = static_cast<uint16_t>(next);
            // Cleared before the entry function runs, so a state requested during entry survives
            // until the next step.
            info->muiNextState = static_cast<uint16_t>(BaseObject::kNoState);
            // A requested number at or past the state count means stop: the old state is left,
            // nothing is entered, and the check below returns false.
            if (next < module.GetStateCount()) {
                const BaseObjectStateEntry* entry = module.GetStateEntry(next);
                (module.*(entry->mEnter))(previous);
            }
        }
        // Entry and first update happen in the same step. The update belongs to the state just
        // entered, even if its entry function already asked for another one.
        if (info->muiCurrentState >= module.GetStateCount()) {
            going = false;
        } else {
            // Unlike the exit function, entry and update are called without a null test, so a
            // state stepped here must have both.
            const BaseObjectStateEntry* entry = module.GetStateEntry(info->muiCurrentState);
            (module.*(entry->mUpdate))(dt);
        }
        // Both branches arrive here, so the push at the start is matched whether or not the module
        // has stopped.
        GLLogicMgrBC::PopLogicInstance();
        return going;
    }

    template <class Fn>
    static void As(GOGameObj* object, Fn fn)
    {
        // For calls that need the object's logic as the current one but no argument; fn captures
        // what it uses.
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
    APIResource mAnimResource{};
    APIResource* mpPreviousResource = nullptr;
    APIBSpline mSpline{};
    APIBSpline* mpPreviousSpline = nullptr;
    APIInput mInput{};
    APIInput* mpPreviousInput = nullptr;
    GOGameObj* mpBoss = nullptr;
    GOGameObj* mpSpline = nullptr;
    GOGameObj* mpSecond = nullptr;
    GOGameObj* mpAntidote = nullptr;
    GOGameObj* mpClosing = nullptr;
    GOGameObj* mpProp = nullptr;
};

} // namespace saurianphase1
