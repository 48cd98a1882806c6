// Animation and resource tables of the test that record what game code
// hands them (each call's name, object, cue selector and a copy of every
// play record by its tag) and answer from scripted values.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransition.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionAdd.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"

// Swaps the global animation and resource tables for copies in which chosen entries are lambdas
// that log into this object and answer from its fields. Install builds the copies, points the
// globals at them and publishes the object through Current, the one way the captureless lambdas
// can reach it. Game code then calls through the globals, a test reads the recorded vectors, and
// Uninstall puts the former tables back. The lambdas read the scripted fields at call time, so a
// test may change an answer between two calls.
struct FakeAnimationAPI {
    // One logged call. A selector the call did not have is stored default-made, and count stays 0
    // except for PlayProc.
    struct Call {
        std::string name;
        GameObjHandle object;
        AnimCueGetParams cue;
        BlenderGetParams blender;
        unsigned int count;
    };

    // Filled in call order by the entries that go through Record. The duration, cue-resource,
    // event, bone-position and resource-type queries leave no entry here.
    std::vector<Call> mCalls;
    // Copies of the records played, by kind.
    std::vector<AnimCuePlayParams> mPlays;
    // Keep appends to this list and to mMovedBones together, so index i of one belongs to index i
    // of the other. The copied record still holds the caller's mpBones pointer, which may be stale
    // by the time a test looks; read the bones from mMovedBones.
    std::vector<AnimCueProcTransitionBone> mBoneMoves;
    std::vector<std::vector<AnimTransBone>> mMovedBones;
    // Paired by index with mTransitionBones in the same way as the bone moves.
    std::vector<AnimCueProcTransition> mTransitions;
    std::vector<std::vector<uint32_t>> mTransitionBones;
    std::vector<AnimCueProcTransitionAdd> mAdditives;
    std::vector<BlenderFadeParams> mBlenderFades;
    std::vector<AnimFade> mAddFades;
    // One time per SetTime call; the object and cue are in the matching mCalls entry.
    std::vector<float> mSetTimes;
    // The inputs of one AnimGetBoneFirstFramePosition call, which is logged here and not in
    // mCalls.
    struct BonePosition {
        GameObjHandle object;
        unsigned int bone;
        ResourceHandle anim;
    };
    std::vector<BonePosition> mBonePositions;

    // Scripted answers.
    unsigned int muiPlaying = kNoResourceHandle;
    // Independent of muiPlaying: setting one does not change what the other getter answers.
    ResourceHandle muiPlayingAnim = kNoResourceHandle;
    unsigned int muiStatus = 1;
    // The two default times differ, 0.25 against 0.75, so a result shows which getter supplied it.
    float mfTime = 0.25f;
    float mfTransitionTime = 0.75f;
    unsigned int muiPlayResult = 1;
    // A handle without an entry has duration 0, and likewise type 0 in mTypes.
    std::map<ResourceHandle, float> mDurations;
    std::map<ResourceHandle, uint32_t> mTypes;
    // Looked up with operator[], so asking for an unknown cue adds an empty list and answers 0
    // animations. mEvents works the same way.
    std::map<ResourceHandle, std::vector<ResourceHandle>> mCueAnims;
    std::map<ResourceHandle, std::vector<AnimEvent_MsgData>> mEvents;

    // Returns a reference to a function-local static, so Install and Uninstall can assign through
    // it and the header needs no separate definition. It is null outside that pair.
    static FakeAnimationAPI*& Current()
    {
        static FakeAnimationAPI* current = nullptr;
        return current;
    }

    // Must be paired with Uninstall: a second Install in between would save this object's own
    // tables as the previous ones.
    void Install()
    {
        mAnimationFamily.Init();
        // Copied by value after Init, so entries that Fill leaves alone keep the family's
        // functions and the family's own table is not changed.
        mAnimation = *mAnimationFamily.GetAPI();
        mResourceFamily.Init();
        mResource = *mResourceFamily.GetAPI();
        Fill();
        // Saved before the globals are overwritten, or Uninstall would have nothing to restore.
        mpPreviousAnimation = gpAPIAnimation;
        mpPreviousResource = gpAPIResource;
        gpAPIAnimation = &mAnimation;
        gpAPIResource = &mResource;
        Current() = this;
    }

    // Has to run while this object still exists, because until then the globals point at its
    // members.
    void Uninstall()
    {
        gpAPIAnimation = mpPreviousAnimation;
        gpAPIResource = mpPreviousResource;
        Current() = nullptr;
    }

    // Reduces the log to its names, so a test can compare a whole sequence of calls at once.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Call& call : mCalls)
            names.push_back(call.name);
        return names;
    }

private:
    // Dereferences without a check, so the entries that use it may be called only between Install
    // and Uninstall.
    static FakeAnimationAPI& F() { return *Current(); }

    // Copies the selectors by value, so the log stays usable after the caller's structures are
    // gone. A null selector becomes a default-made one.
    static void Record(const char* name, GameObjHandle object, const AnimCueGetParams* cue,
                       const BlenderGetParams* blender = nullptr, unsigned int count = 0)
    {
        Call call{name, object, cue ? *cue : AnimCueGetParams{}, blender ? *blender : BlenderGetParams{}, count};
        F().mCalls.push_back(call);
    }

    // A copy of the record by its tag, with the arrays it points at.
    static void Keep(const AnimCuePlayParams* params)
    {
        // A play without a record still has its mCalls entry but adds no copy.
        if (params == nullptr)
            return;
        // The tag alone picks the cast, so a record must carry the tag of its real type.
        switch (params->mHeader.muiTag) {
        case ANRecordTag::kProcTransitionBone: {
            const auto* move = static_cast<const AnimCueProcTransitionBone*>(params);
            F().mBoneMoves.push_back(*move);
            // Copies the range from mpBones up to mpBones + muiBoneCount; a count of 3 gives three
            // bones, a count of 0 an empty list that keeps the indexes paired.
            F().mMovedBones.emplace_back(move->mpBones, move->mpBones + move->muiBoneCount);
            break;
        }
        case ANRecordTag::kProcTransition: {
            const auto* transition = static_cast<const AnimCueProcTransition*>(params);
            F().mTransitions.push_back(*transition);
            F().mTransitionBones.emplace_back(transition->mpBones, transition->mpBones + transition->muiBoneCount);
            break;
        }
        case ANRecordTag::kProcTransitionAdd:
            F().mAdditives.push_back(*static_cast<const AnimCueProcTransitionAdd*>(params));
            break;
        // Other tags keep only the AnimCuePlayParams part; fields that a derived record adds are
        // cut off.
        default:
            F().mPlays.push_back(*params);
        }
    }

    // Works on the table copies, so Install must have assigned them before this runs.
    void Fill()
    {
        mAnimation.AnimCueGetPlaying = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c) {
            Record("GetPlaying", o, &c);
            return F().muiPlaying;
        };
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c) {
            Record("GetPlayingAnim", o, &c);
            return F().muiPlayingAnim;
        };
        mAnimation.AnimCueGetStatus = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c) {
            Record("GetStatus", o, &c);
            return F().muiStatus;
        };
        mAnimation.AnimCueGetTime = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c) {
            Record("GetTime", o, &c);
            return F().mfTime;
        };
        mAnimation.AnimCueInTransitionGetTime = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c) {
            Record("InTransitionGetTime", o, &c);
            return F().mfTransitionTime;
        };
        mAnimation.AnimCueSetTime = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c, float t) {
            Record("SetTime", o, &c);
            F().mSetTimes.push_back(t);
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle r) {
            const auto it = F().mDurations.find(r);
            return it != F().mDurations.end() ? it->second : 0.0f;
        };
        mAnimation.AnimCuePlay = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c,
                                    const AnimCuePlayParams* p) {
            Record("Play", o, &c);
            Keep(p);
            return F().muiPlayResult;
        };
        mAnimation.AnimCuePlayProc = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c,
                                        const AnimCuePlayParams* p, unsigned int count) {
            // The null stands for the blender selector, which comes before count. Keep copies the
            // one record p points at, whatever count says.
            Record("PlayProc", o, &c, nullptr, count);
            Keep(p);
            return F().muiPlayResult;
        };
        mAnimation.BlenderSetFade = [](GameObjHandle o, GetObjParams*, const BlenderGetParams& b,
                                       const BlenderFadeParams& fade) {
            Record("BlenderSetFade", o, nullptr, &b);
            F().mBlenderFades.push_back(fade);
            return true;
        };
        mAnimation.AnimCueSetAddFade = [](GameObjHandle o, GetObjParams*, const AnimCueGetParams& c,
                                          const AnimFade& fade) {
            Record("SetAddFade", o, &c);
            F().mAddFades.push_back(fade);
        };
        mAnimation.AnimCueResourceGetAnimsCount = [](ResourceHandle cue) {
            return static_cast<unsigned int>(F().mCueAnims[cue].size());
        };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int max, ResourceHandle* out) {
            const std::vector<ResourceHandle>& anims = F().mCueAnims[cue];
            // Never writes more than the caller's room: 5 animations with max 3 copy 3 and return
            // 3.
            const unsigned int n = std::min(max, static_cast<unsigned int>(anims.size()));
            std::copy(anims.begin(), anims.begin() + n, out);
            return n;
        };
        mAnimation.GetAnimEventCount = [](ResourceHandle anim) {
            return static_cast<unsigned int>(F().mEvents[anim].size());
        };
        mAnimation.GetAnimEvent = [](ResourceHandle anim, unsigned int i, AnimEvent_MsgData& out) {
            const std::vector<AnimEvent_MsgData>& events = F().mEvents[anim];
            // An index at or past the end answers false and leaves out as the caller had it.
            if (i >= events.size())
                return false;
            out = events[i];
            return true;
        };
        // Reports success without writing the four output vectors, so the caller goes on with
        // whatever it had put in them.
        mAnimation.AnimGetBoneFirstFramePosition = [](GameObjHandle o, GetObjParams*, unsigned int bone,
                                                      ResourceHandle anim, BUVector3*, BUVector3*, BUVector3*,
                                                      BUVector3*) {
            F().mBonePositions.push_back({o, bone, anim});
            return true;
        };
        mResource.GetResourceType = [](ResourceHandle r) {
            const auto it = F().mTypes.find(r);
            return it != F().mTypes.end() ? it->second : uint32_t{0};
        };
    }

    GLAPIAnimation mAnimationFamily;
    GLAPIResource mResourceFamily;
    APIAnimation mAnimation{};
    APIResource mResource{};
    APIAnimation* mpPreviousAnimation = nullptr;
    APIResource* mpPreviousResource = nullptr;
};
