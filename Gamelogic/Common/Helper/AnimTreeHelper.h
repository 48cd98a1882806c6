// Plays and queries the cues and blenders of one animation tree of one
// object through the animation API. The helper is a value: it keeps a cue
// selector and a blender selector whose ids each call overwrites, so one
// helper serves every cue and blender of its tree.
#pragma once

#include <cstdint>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class BXMatrix3;
class BXVector3;
struct AnimTransBone;

using AnimTreeHandle = uint32_t;

class AnimTreeHelper {
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;
    // The object's own animation tree; no tree answers to an unregistered
    // handle such as kNoId.
    static constexpr AnimTreeHandle kOwnTree = 0;
    static constexpr uint32_t kDefaultPlayValue = AnimCuePlayParams::kNoBone;
    // The cue status of a cue in a transition.
    static constexpr unsigned int kCueStatusInTransition = 3;
    // The bone list of the move calls: the object's base bone, the optional
    // move bone, then the caller's extra bones.
    static constexpr unsigned int kMaxMoveBones = 256;

    // 0x80000001 stands for the running object, resolved here once.
    AnimTreeHelper(AnimTreeHandle tree, GameObjHandle object);
    // Takes the tree, the object and the play value; the ids and the move
    // bone start unset.
    AnimTreeHelper(const AnimTreeHelper& other);
    AnimTreeHelper& operator=(const AnimTreeHelper& other);

    // The resource playing on the cue, -1 when none.
    unsigned int GetPlaying(uint32_t cue);
    // Seconds of the animation playing on the cue; 0 when none plays or the
    // resource playing is no animation.
    float GetDuration(uint32_t cue);
    // The cue's time, or its transition's time while in a transition.
    float GetTime(uint32_t cue);
    void SetTimeRatio(uint32_t cue, float ratio);

    unsigned int Play(uint32_t cue, const AnimCuePlayParams& params);
    // The record built from the values, with the helper's play value.
    unsigned int Play(uint32_t cue, ResourceHandle resource, uint32_t flags, uint8_t transition,
                      float transitionDuration, float startTime, float speed, float weight, uint32_t lastWord);
    unsigned int PlayWithProcAdditive(uint32_t cue, const AnimCuePlayParams& params, ResourceHandle reference,
                                      ResourceHandle curve);
    // Plays on the running object, not on the helper's; boneId -1: no bone
    // left out of the frozen pose.
    unsigned int PlayProcTransition(uint32_t cue, ResourceHandle params, uint32_t flags, float duration,
                                    uint32_t boneId);
    // Nothing playing on the cue: places the running object at the target
    // and plays. Otherwise plays with a bone transition towards the target.
    unsigned int PlayAndMove(uint32_t cue, const AnimCuePlayParams& params, const BXVector3& position,
                             const BXMatrix3& orientation, bool moveBone, const AnimTransBone* extra,
                             unsigned int count);
    // Keeps the cue's pose while its bones are carried to the target.
    void PauseAndMove(uint32_t cue, const BXVector3& position, const BXMatrix3& orientation, bool moveBone,
                      const AnimTransBone* extra, unsigned int count);

    bool BlenderSetFade(uint32_t blender, float value1, float value2, uint32_t word);
    void SetAddFactorFade(uint32_t cue, float value1, float value2, uint32_t word);

    AnimTreeHandle GetTree() const { return mCueQuery.muiTree; }
    GameObjHandle GetObject() const { return mhObject; }
    const AnimCueGetParams& GetCueQuery() const { return mCueQuery; }
    const BlenderGetParams& GetBlenderQuery() const { return mBlenderQuery; }

private:
    const AnimCueGetParams& SelectCue(uint32_t cue);
    // Fills bones (kMaxMoveBones entries) and returns the count.
    unsigned int BuildBoneList(const BXVector3& position, const BXMatrix3& orientation, bool moveBone,
                               const AnimTransBone* extra, unsigned int count, AnimTransBone* bones) const;

    AnimCueGetParams mCueQuery;
    BlenderGetParams mBlenderQuery;
    GameObjHandle mhObject;

public:
    // Set directly by the owner: the bone the move calls carry along (-1
    // none) and the word the built play records end with.
    uint32_t muiMoveBone = kNoId;
    uint32_t muiPlayValue = kDefaultPlayValue;
};
