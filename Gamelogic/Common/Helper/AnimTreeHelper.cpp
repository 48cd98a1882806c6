/*
 * Turns cue ids and play values into calls on the animation API. Each call first writes its id
 * into a stored selector and passes that selector on, so a reference to it holds good until the
 * next selection. The two move calls build a bone list on the stack from normalised rows and hand
 * the API a record that points at it; both count on GetPlaying having left their cue selected.
 * PlayAndMove asks whether the cue plays anything: if not, the object is placed outright,
 * otherwise its bones are blended to the target.
 */
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

#include <algorithm>

#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransition.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionAdd.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXNormalizedRows.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// A pause keeps the pose for as long as any play lasts.
constexpr float kPauseTransitionSeconds = 1000000.0f;

// The lookup runs once, at construction, so a helper made for kSelf goes on addressing that object
// even if another one is running when it is used. Other handles pass through as they are.
GameObjHandle Resolve(GameObjHandle object)
{
    return object == kSelf ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : object;
}

// The hero position record: the three rows with a fourth word of 0, then
// the position and 1.
void StoreHeroPos(const BXMatrix3& orientation, const BXVector3& position)
{
    // Written in place, all sixteen words, so nothing of the previous record remains.
    BXMatrix4& pos = PlayerData::smHeroPos;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            pos.m[row][col] = orientation.m[row][col];
        pos.m[row][3] = 0.0f;
    }
    // The translation is row 3, not column 3, which is why the fourth word of the three rows above
    // is 0.
    pos.m[3][0] = position.x;
    pos.m[3][1] = position.y;
    pos.m[3][2] = position.z;
    pos.m[3][3] = 1.0f;
}

// A bone transition blends or freezes from an ended pose; other kinds blend.
uint8_t BoneTransitionKind(uint8_t kind)
{
    // A kind outside these two is replaced, not refused, so PlayAndMove can take a record made for
    // a plain play.
    if (kind == AnimCueParams::kTransitionBlendEnded || kind == AnimCueParams::kTransitionFreezeEnded)
        return kind;
    return AnimCueParams::kTransitionBlendEnded;
}

// Copies word by word, so what is not listed here, muiBone among it, keeps the value the larger
// record was constructed with. Callers that want the helper's play value set muiBone afterwards.
void CopyPlayFields(const AnimCuePlayParams& from, AnimCuePlayParams& to)
{
    to.muiFlags = from.muiFlags;
    to.muiCue = from.muiCue;
    to.mfStartTime = from.mfStartTime;
    to.mfSpeed = from.mfSpeed;
    to.mfWeight = from.mfWeight;
    to.mucTransition = from.mucTransition;
    to.mfTransitionTime = from.mfTransitionTime;
    to.muiTransitionFlags = from.muiTransitionFlags;
}

} // namespace

// Both selectors must name the same tree: GetTree reads the cue selector alone, and copies rebuild
// both from it.
AnimTreeHelper::AnimTreeHelper(AnimTreeHandle tree, GameObjHandle object) : mhObject(Resolve(object))
{
    mCueQuery.muiTree = tree;
    mCueQuery.muiNameCRC = kNoId;
    mBlenderQuery.muiTree = tree;
    mBlenderQuery.muiNameCRC = kNoId;
}

// Delegating runs Resolve again on the other's object, which leaves any handle but kSelf
// unchanged. The play value has to be copied here because the delegated constructor leaves it at
// its default.
AnimTreeHelper::AnimTreeHelper(const AnimTreeHelper& other) : AnimTreeHelper(other.GetTree(), other.mhObject)
{
    muiPlayValue = other.muiPlayValue;
}

// Assigning a helper to itself keeps tree, object and play value but still resets both ids and the
// move bone.
AnimTreeHelper& AnimTreeHelper::operator=(const AnimTreeHelper& other)
{
    const AnimTreeHandle tree = other.GetTree();
    mCueQuery.muiTree = mBlenderQuery.muiTree = tree;
    mCueQuery.muiNameCRC = mBlenderQuery.muiNameCRC = muiMoveBone = kNoId;
    mhObject = other.mhObject;
    muiPlayValue = other.muiPlayValue;
    return *this;
}

// Returns the member itself, not a copy: a later selection changes what an earlier reference
// shows.
const AnimCueGetParams& AnimTreeHelper::SelectCue(uint32_t cue)
{
    mCueQuery.muiNameCRC = cue;
    return mCueQuery;
}

unsigned int AnimTreeHelper::GetPlaying(uint32_t cue)
{
    return gpAPIAnimation->AnimCueGetPlaying(mhObject, nullptr, SelectCue(cue));
}

float AnimTreeHelper::GetDuration(uint32_t cue)
{
    // The type test also answers for an idle cue, as there is no separate check that a resource
    // was found.
    const ResourceHandle anim = gpAPIAnimation->AnimCueGetPlayingAnim(mhObject, nullptr, SelectCue(cue));
    if (gpAPIResource->GetResourceType(anim) != CM_RESOURCE_HANIM)
        return 0.0f;
    return gpAPIAnimation->AnimationGetDuration(anim);
}

float AnimTreeHelper::GetTime(uint32_t cue)
{
    // One selection serves the status and both time queries, since nothing selects another cue in
    // between.
    const AnimCueGetParams& query = SelectCue(cue);
    if (gpAPIAnimation->AnimCueGetStatus(mhObject, nullptr, query) == kCueStatusInTransition)
        return gpAPIAnimation->AnimCueInTransitionGetTime(mhObject, nullptr, query);
    return gpAPIAnimation->AnimCueGetTime(mhObject, nullptr, query);
}

void AnimTreeHelper::SetTimeRatio(uint32_t cue, float ratio)
{
    // The ratio is not clamped: 0.25 of an 8 second animation sets 2 seconds, 1.5 would set 12. A
    // duration of 0 sets time 0.
    const float time = ratio * GetDuration(cue);
    gpAPIAnimation->AnimCueSetTime(mhObject, nullptr, SelectCue(cue), time);
}

// The record goes through untouched, so its own muiBone counts here, not muiPlayValue as in the
// overload below.
unsigned int AnimTreeHelper::Play(uint32_t cue, const AnimCuePlayParams& params)
{
    return gpAPIAnimation->AnimCuePlay(mhObject, nullptr, SelectCue(cue), &params);
}

unsigned int AnimTreeHelper::Play(uint32_t cue, ResourceHandle resource, uint32_t flags, uint8_t transition,
                                  float transitionDuration, float startTime, float speed, float weight,
                                  uint32_t lastWord)
{
    AnimCuePlayParams params;
    params.muiFlags = flags;
    params.muiCue = resource;
    params.mucTransition = transition;
    params.mfTransitionTime = transitionDuration;
    params.mfStartTime = startTime;
    params.mfSpeed = speed;
    params.mfWeight = weight;
    params.muiTransitionFlags = lastWord;
    params.muiBone = muiPlayValue;
    return Play(cue, params);
}

unsigned int AnimTreeHelper::PlayWithProcAdditive(uint32_t cue, const AnimCuePlayParams& params,
                                                  ResourceHandle reference, ResourceHandle curve)
{
    // The bone word of params is ignored: CopyPlayFields leaves it out and the helper's play value
    // takes its place.
    AnimCueProcTransitionAdd record;
    CopyPlayFields(params, record);
    record.muiBone = muiPlayValue;
    record.muiReference = reference;
    record.muiCurve = curve;
    return gpAPIAnimation->AnimCuePlayProc(mhObject, nullptr, SelectCue(cue), &record, 1);
}

unsigned int AnimTreeHelper::PlayProcTransition(uint32_t cue, ResourceHandle params, uint32_t flags, float duration,
                                                uint32_t boneId)
{
    AnimCueProcTransition record;
    record.muiFlags = flags;
    record.muiDestination = params;
    record.mfDuration = duration;
    // The list points at this function's own parameter, so the record is usable only until the
    // function returns. With kNoId both list fields keep their constructed values.
    if (boneId != kNoId) {
        record.mpBones = &boneId;
        record.muiBoneCount = 1;
    }
    return gpAPIAnimation->AnimCuePlay(kSelf, nullptr, SelectCue(cue), &record);
}

// The base bone is id 0 and comes first, so the count is at least 1; the move bone gets the same
// target. With a move bone and 300 extras, used is 2, 254 extras fit and 256 is returned.
unsigned int AnimTreeHelper::BuildBoneList(const BXVector3& position, const BXMatrix3& orientation, bool moveBone,
                                           const AnimTransBone* extra, unsigned int count, AnimTransBone* bones) const
{
    unsigned int used = 0;
    bones[used++] = AnimTransBone{0, orientation, position};
    if (moveBone && muiMoveBone != kNoId)
        bones[used++] = AnimTransBone{muiMoveBone, orientation, position};
    // Extra bones beyond the list's room are dropped.
    const unsigned int extras = extra != nullptr ? std::min(count, kMaxMoveBones - used) : 0;
    // A null extra comes with a count of 0, so the copied range is empty and nothing is read.
    std::copy(extra, extra + extras, bones + used);
    return used + extras;
}

unsigned int AnimTreeHelper::PlayAndMove(uint32_t cue, const AnimCuePlayParams& params, const BXVector3& position,
                                         const BXMatrix3& orientation, bool moveBone, const AnimTransBone* extra,
                                         unsigned int count)
{
    const BXMatrix3 rows = BXNormalizedRows(orientation);
    // Must outlive the play call below, because the record holds a pointer to it.
    AnimTransBone bones[kMaxMoveBones] = {};
    const unsigned int used = BuildBoneList(position, rows, moveBone, extra, count, bones);
    // Also selects the cue. With nothing playing there is no pose to blend from, so the target is
    // applied at once and the bone list goes unused.
    if (GetPlaying(cue) == kNoId) {
        const BXVector3 up = rows.GetUp();
        const BXVector3 at = rows.GetAt();
        GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &position);
        const GameObjHandle running = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        // The first test matters when no object is running: without it, an unset hero handle would
        // match the missing object and the hero's record would be overwritten.
        if (running != kNoGameObjHandle && running == PlayerData::smPlayerInfo.mhHero)
            StoreHeroPos(rows, position);
        return Play(cue, params);
    }
    AnimCueProcTransitionBone record;
    CopyPlayFields(params, record);
    // Has to follow CopyPlayFields, which has just copied the unfiltered kind.
    record.mucTransition = BoneTransitionKind(params.mucTransition);
    record.muiBone = muiPlayValue;
    record.mTargetOrientation = rows;
    record.mTargetPosition = position;
    record.muiBoneCount = used;
    record.mpBones = bones;
    // The selector still names this cue from the GetPlaying call above.
    return gpAPIAnimation->AnimCuePlayProc(mhObject, nullptr, mCueQuery, &record, 1);
}

void AnimTreeHelper::PauseAndMove(uint32_t cue, const BXVector3& position, const BXMatrix3& orientation, bool moveBone,
                                  const AnimTransBone* extra, unsigned int count)
{
    const BXMatrix3 rows = BXNormalizedRows(orientation);
    AnimTransBone bones[kMaxMoveBones] = {};
    AnimCueProcTransitionBone record;
    record.muiBoneCount = BuildBoneList(position, rows, moveBone, extra, count, bones);
    record.mpBones = bones;
    // The cue is given the resource it already plays, so only the transition is new. The call also
    // selects the cue for the play below.
    record.muiCue = GetPlaying(cue);
    // 1000000 seconds is about 11.6 days, so the frozen pose is not blended out during play.
    record.mfTransitionTime = kPauseTransitionSeconds;
    record.mucTransition = AnimCueParams::kTransitionFreezeEnded;
    record.muiFlags = AnimCueParams::kHold;
    record.mTargetOrientation = rows;
    record.mTargetPosition = position;
    gpAPIAnimation->AnimCuePlayProc(mhObject, nullptr, mCueQuery, &record, 1);
}

// Uses the blender selector, so a selected cue stays selected. value1 becomes the fade's target
// and value2 its time.
bool AnimTreeHelper::BlenderSetFade(uint32_t blender, float value1, float value2, uint32_t word)
{
    mBlenderQuery.muiNameCRC = blender;
    BlenderFadeParams fade;
    fade.muiFlags = word;
    fade.mfTarget = value1;
    fade.mfTime = value2;
    return gpAPIAnimation->BlenderSetFade(mhObject, nullptr, mBlenderQuery, fade);
}

// Takes the same value order as BlenderSetFade, but overwrites the cue selector.
void AnimTreeHelper::SetAddFactorFade(uint32_t cue, float value1, float value2, uint32_t word)
{
    AnimFade fade;
    fade.muiFlags = word;
    fade.mfTarget = value1;
    fade.mfTime = value2;
    gpAPIAnimation->AnimCueSetAddFade(mhObject, nullptr, SelectCue(cue), fade);
}
