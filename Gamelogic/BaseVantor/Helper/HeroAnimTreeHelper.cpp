/*
 * Adds two things to the base helper's play calls: it remembers what was last played on the main
 * blender, and it passes a play-and-move on to the cameras that follow the object. The play
 * methods hand their result through Remember, and GetPlayedTree later builds a helper on the
 * remembered id. The camera step comes before the base call and is skipped when the blender has
 * nothing playing.
 */
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXNormalizedRows.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace {

// Gives kNoGameObjHandle both for a missing receiver and for one that leaves the answer untouched.
// The caller must have made sure that gpAPILogic is set.
GameObjHandle AskHandle(GameObjHandle receiver, uint32_t message)
{
    GameObjHandle answer = kNoGameObjHandle;
    if (receiver != kNoGameObjHandle)
        gpAPILogic->SendMessage(receiver, nullptr, message, &answer);
    return answer;
}

} // namespace

HeroAnimTreeHelper::HeroAnimTreeHelper(AnimTreeHandle tree, GameObjHandle object) : AnimTreeHelper(tree, object) {}

void HeroAnimTreeHelper::Follow(const AnimTreeHelper& other)
{
    // Compared before the assignment below replaces this helper's own object. The remembered id
    // survives only a switch to a tree of the same object.
    if (other.GetObject() != GetObject())
        muiLastPlayed = kNoId;
    AnimTreeHelper::operator=(other);
}

unsigned int HeroAnimTreeHelper::Remember(uint32_t blender, unsigned int played)
{
    // Stores the result even when it is kNoId, after which GetPlayedTree falls back to the
    // helper's own tree. Results of other blenders are passed through but not remembered.
    if (blender == kMainBlender)
        muiLastPlayed = played;
    return played;
}

unsigned int HeroAnimTreeHelper::Play(uint32_t blender, const AnimCuePlayParams& params)
{
    return Remember(blender, AnimTreeHelper::Play(blender, params));
}

unsigned int HeroAnimTreeHelper::Play(uint32_t blender, ResourceHandle resource, uint32_t flags, uint8_t transition,
                                      float transitionDuration, float startTime, float speed, float weight,
                                      uint32_t lastWord)
{
    return Remember(blender, AnimTreeHelper::Play(blender, resource, flags, transition, transitionDuration, startTime,
                                                  speed, weight, lastWord));
}

unsigned int HeroAnimTreeHelper::PlayAndMove(uint32_t blender, const AnimCuePlayParams& params,
                                             const BXVector3& position, const BXMatrix3& orientation, bool moveBone,
                                             const AnimTransBone* extra, unsigned int count)
{
    // Asked before the base call starts the new animation, so the answer concerns what was playing
    // until now.
    if (GetPlaying(blender) != kNoId)
        ApplyPlayAndMoveToCameras(position, orientation);
    return Remember(blender,
                    AnimTreeHelper::PlayAndMove(blender, params, position, orientation, moveBone, extra, count));
}

void HeroAnimTreeHelper::ApplyPlayAndMoveToCameras(const BXVector3& position, const BXMatrix3& orientation) const
{
    ApplyPlayAndMoveToCameras(GetObject(), position, orientation);
}

void HeroAnimTreeHelper::ApplyPlayAndMoveToCameras(GameObjHandle followed, const BXVector3& position,
                                                   const BXMatrix3& orientation)
{
    if (gpAPILogic == nullptr)
        return;
    if (followed == kNoGameObjHandle)
        return;
    const GameObjHandle manager = PlayerData::smPlayerInfo.mhCameraManager;
    const GameObjHandle active = AskHandle(manager, CameraMsg::kGetActiveCamHandle);
    // A camera anchored to something else must not be moved along with this object. A missing
    // manager also ends here, as its active camera reads as none.
    if (active == kNoGameObjHandle || AskHandle(active, CameraMsg::kGetAnchor) != followed)
        return;
    // The rows are normalized, so scale in the orientation does not reach the cameras.
    ApplyPlayAndMove_MsgData move{BXNormalizedRows(orientation), position};
    gpAPILogic->SendMessage(active, nullptr, CameraMsg::kApplyPlayAndMove, &move);
    // The transition's source camera gets the same move, without a check of its own anchor.
    const GameObjHandle second = AskHandle(manager, CameraMsg::kGetTransitionSource);
    if (second != kNoGameObjHandle)
        gpAPILogic->SendMessage(second, nullptr, CameraMsg::kApplyPlayAndMove, &move);
}

AnimTreeHelper HeroAnimTreeHelper::GetPlayedTree() const
{
    AnimTreeHelper played(muiLastPlayed != kNoId ? muiLastPlayed : GetTree(), GetObject());
    // The constructor takes only the tree and the object, so these two settings are carried over
    // by hand.
    played.muiMoveBone = muiMoveBone;
    played.muiPlayValue = muiPlayValue;
    return played;
}
