// The web sensor's webs, their tips and animations, and the hero's
// web-sensor sub-tree with its additive layers.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSensor.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kPlayWord = 3;
constexpr uint32_t kWebPlayFlags = 8;
constexpr uint32_t kOutPlayFlags = 8;
constexpr uint8_t kOutTransition = 2;
constexpr float kfOutBlend = 0.1f;
// The play speed is this base plus a random share of the range: a draw of 0 gives 0.8, 16383 gives
// about 1.0 and 32767 gives 1.2.
constexpr float kfOutBaseRate = 0.8f;
constexpr float kfOutRateRange = 0.4f;
constexpr float kfMaxDraw = 32767.0f;
// The webs fan out at eighth turns around the sensor's up axis.
constexpr float kfFanStep = 3.14159265358979f / 4.0f;
constexpr uint32_t kTreePlayFlags = 1;
constexpr uint8_t kTreeTransition = 2;
constexpr float kfTreeBlend = 0.1f;
constexpr uint32_t kLayerPlayFlags = 1;
constexpr float kfLayerFadeIn = 0.2f;
constexpr uint32_t kFadeInFlags = 1;
constexpr float kfFullLayer = 1.0f;
// A web's shake layer starts at this weight so that the fade that follows can raise it to full;
// starting at full weight would make it pop in.
constexpr float kfNoLayerWeight = 0.0f;
// A tip sticks to whatever lies five rest lengths along the web.
constexpr float kfTipReach = 5.0f;
constexpr unsigned int kTipRayObjects = 2;
constexpr unsigned int kTipRayEnvironment = 1;
constexpr uint32_t kCopyFlags = 0;
constexpr uint32_t kStopEmitterMode = 0;
constexpr uint32_t kAllEmitters = 0xFFFFFFFFu;
constexpr float kfNoStart = 0.0f;
constexpr float kfFullRate = 1.0f;
constexpr float kfFullWeight = 1.0f;
constexpr float kfNoBlend = 0.0f;
constexpr uint8_t kNoTransition = 0;

// Resolves kSelf to a handle, which CreateWebs passes on as the receiver of the webs' messages.
// Without the object API it yields kNoGameObjHandle.
GameObjHandle HeroObject()
{
    return gpAPIGameObj != nullptr ? gpAPIGameObj->GetGameObj(kSelf, nullptr) : kNoGameObjHandle;
}

BXVector3 BonePos(GameObjHandle object, uint32_t bone)
{
    // The zero preset is what callers get when the 3D object API is absent, so a result at the
    // world origin can also mean that no bone was read.
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, nullptr, nullptr, nullptr, &pos);
    return pos;
}

GameObjHandle CopyOf(GameObjHandle object)
{
    // An empty template gives an empty result, so callers need only the one check on the returned
    // handle.
    if (object == kNoGameObjHandle || gpAPIGameObj == nullptr)
        return kNoGameObjHandle;
    const GameObjHandle copy = gpAPIGameObj->Copy(object, nullptr, nullptr, kCopyFlags);
    // The copy is activated here, before the caller parents or places it.
    if (copy != kNoGameObjHandle)
        gpAPIGameObj->Activate(copy, nullptr, GLAPIGameObj::kActivateOn);
    return copy;
}

} // namespace

// Each web hangs under the hero at his own frame and passes its messages
// on to him.
void VantorWebSensor::CreateWebs()
{
    if (gpAPIGameObj == nullptr)
        return;
    const GameObjHandle hero = HeroObject();
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < kWebCount; ++i) {
        // Filled slots are left alone, so a repeated call adds only the webs still absent and does
        // not copy or reset the others.
        if (mahWebs[i] != kNoGameObjHandle)
            continue;
        const GameObjHandle web = CopyOf(mhWebTemplate);
        // A failed copy leaves its slot empty. The other loops over the webs skip such slots, and
        // a later call tries this one again.
        if (web == kNoGameObjHandle)
            continue;
        mahWebs[i] = web;
        // The web becomes a child first, because the identity axes and zero origin set next are
        // meant relative to the hero.
        gpAPIGameObj->AddChild(kSelf, nullptr, web, nullptr);
        gpAPIGameObj->SetPos(web, nullptr, &up, &at, &origin);
        if (gpAPILogic != nullptr)
            gpAPILogic->RedirectMessageHandler(web, nullptr, hero, nullptr);
        // Later plays on this slot go through this helper, so it has to be bound to the new web
        // before PlayWebAnim or PlayWebOut reaches it.
        maWebAnimTrees[i] = AnimTreeHelper(AnimTreeHelper::kOwnTree, web);
        maWebAnimTrees[i].muiMoveBone =
            gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(web, nullptr, kWebRefBoneName) : kNoPoint;
        // A new web counts as loose, so FollowSlowestWeb moves its end bone until this flag is
        // set.
        mabWebAttached[i] = 0;
    }
}

void VantorWebSensor::PlayWebAnim(WebAnimSets_e set, bool additive)
{
    // The set is the first index into mahWebAnims, so it must stay below WEBANIM_COUNT.
    BU_ASSERT(set < WEBANIM_COUNT, "web cue set beyond the sets");
    for (uint32_t i = 0; i < kWebCount; ++i) {
        if (mahWebs[i] == kNoGameObjHandle)
            continue;
        // Both blenders get the cue at full weight and without a blend, so it shows at once.
        // PlayAdd instead brings a web's shake in from zero weight.
        maWebAnimTrees[i].Play(additive ? kWebAddBlender : kWebBlender, mahWebAnims[set][i], kWebPlayFlags,
                               kNoTransition, kfNoBlend, kfNoStart, kfFullRate, kfFullWeight, kPlayWord);
    }
}

// The tip's rest position, taken along the web five times as far, finds
// the surface the tip sticks to; a web that finds none may try again.
void VantorWebSensor::CreateWebTips()
{
    if (gpAPIGameObj == nullptr || gpAPIPhysic == nullptr)
        return;
    const GameObjHandle tipTemplate = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kTipTemplateName);
    for (uint32_t i = 0; i < kWebCount; ++i) {
        const GameObjHandle web = mahWebs[i];
        // Only a web without a tip is handled, so a tip already stuck to a surface stays where it
        // is on later calls.
        if (web == kNoGameObjHandle || mahWebTips[i] != kNoGameObjHandle)
            continue;
        // Rest stays zero when the cue is missing or holds no animation, and the reach built from
        // it is then zero as well.
        BXVector3 rest(0.0f, 0.0f, 0.0f);
        const ResourceHandle cue = mahWebAnims[WEBANIM_TIP][i];
        if (gpAPIAnimation != nullptr && cue != kNoResourceHandle &&
            gpAPIAnimation->AnimCueResourceGetAnimsCount(cue) > 0)
            AnimUtil::AnimGetBoneFirstFramePosition(web, nullptr, muiWebTipBone, cue, nullptr, nullptr, nullptr, &rest);
        BUVector3 right(1.0f, 0.0f, 0.0f);
        BUVector3 up(0.0f, 1.0f, 0.0f);
        BUVector3 at(0.0f, 0.0f, 1.0f);
        BUVector3 pos(0.0f, 0.0f, 0.0f);
        gpAPIGameObj->GetPos(web, nullptr, &right, &up, &at, &pos);
        // Turns the rest offset from the web's axes into world space and stretches it. With rest
        // (0, 0, 2) and the web's front along world x, the sum is (2, 0, 0) and the reach (10, 0,
        // 0). The web's position is left out here because it enters as the ray's start.
        const BXVector3 reach =
            (BXVector3(right) * rest.x + BXVector3(up) * rest.y + BXVector3(at) * rest.z) * kfTipReach;
        PSRayIntersectionIn ray;
        ray.start = pos;
        ray.rayVector = reach;
        ray.radius = 0.0f;
        ray.flags = 0;
        ray.objectMask = kTipRayObjects;
        ray.environmentMask = kTipRayEnvironment;
        ray.objectDisableMask = 0;
        ray.objectExclusionMask = 0;
        // The webs sit at the hero's own frame, so the ray starts inside him and would otherwise
        // be able to hit him first.
        ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
        PSRayIntersectionOut out;
        if (gpAPIPhysic->RayIntersect(ray, out) == PSRayIntersectionOut::kResultNone)
            continue;
        const GameObjHandle tip = CopyOf(tipTemplate);
        if (tip == kNoGameObjHandle)
            continue;
        const BUVector3 tipUp(0.0f, 1.0f, 0.0f);
        // The tip goes to the hit point and is turned by the surface normal. Its handle is stored
        // only after that, so a filled slot means a placed tip.
        gpAPIGameObj->SetPosAt(tip, nullptr, &tipUp, &out.normal, &out.point);
        mahWebTips[i] = tip;
    }
}

// Each web leaves at its own speed; the slowest one's end leads the webs
// not yet attached. The fan angle steps over empty slots too.
void VantorWebSensor::PlayWebOut()
{
    // These settings are shared by all webs; the loop replaces only the cue and the speed before
    // each play.
    AnimCuePlayParams play;
    play.muiFlags = kOutPlayFlags;
    play.mucTransition = kOutTransition;
    play.mfTransitionTime = kfOutBlend;
    play.muiWord = kPlayWord;
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->GetPos(mhSensorObj, nullptr, &right, &up, &at, &pos);
    BXMatrix3 sensor;
    sensor.SetRow(BXMatrix3::kRightRow, right);
    sensor.SetRow(BXMatrix3::kUpRow, up);
    sensor.SetRow(BXMatrix3::kAtRow, at);
    float angle = 0.0f;
    // Starts at the largest float so that the first existing web takes the lead. With no webs at
    // all, muiOutWeb keeps its earlier value.
    float slowest = 3.4028235e38f;
    for (uint32_t i = 0; i < kWebCount; ++i, angle += kfFanStep) {
        if (mahWebs[i] == kNoGameObjHandle)
            continue;
        const float rate = kfOutBaseRate + static_cast<float>(MathUtil::smRandGen.Rand()) * kfOutRateRange / kfMaxDraw;
        // The comparison is strict, so on equal rates the lower index stays the leader.
        if (rate < slowest) {
            slowest = rate;
            muiOutWeb = i;
        }
        BXMatrix3 ori;
        // Each web turns from the sensor's frame and not from its neighbour's, so slot 2 faces a
        // quarter turn away from slot 0 whether or not slot 1 holds a web.
        ori.RotateY(sensor, angle);
        play.muiCue = mahWebAnims[WEBANIM_OUT][i];
        play.mfSpeed = rate;
        maWebAnimTrees[i].PlayAndMove(kWebBlender, play, pos, ori, true, nullptr, 0);
    }
}

void VantorWebSensor::FollowSlowestWeb()
{
    // The leader is the one picked by the last PlayWebOut, so that call has to come before this
    // one.
    BU_ASSERT(muiOutWeb < kWebCount, "slowest web beyond the webs");
    const GameObjHandle leader = mahWebs[muiOutWeb];
    if (leader == kNoGameObjHandle || gpAPI3dObj == nullptr)
        return;
    // The leader's end is read once, before the loop moves any bone, so every loose web gets the
    // same point.
    const BUVector3 end = BonePos(leader, muiWebEndBone);
    for (uint32_t i = 0; i < kWebCount; ++i) {
        if (mahWebs[i] == kNoGameObjHandle || mabWebAttached[i] != 0)
            continue;
        gpAPI3dObj->BoneSetWorldPos(mahWebs[i], nullptr, muiWebEndBone, nullptr, nullptr, &end);
    }
}

// The web whose tip lies furthest ahead of the hero along the camera
// holder's front; -1 when every tip lies behind him.
int32_t VantorWebSensor::FindFrontWebIndex() const
{
    // Both vectors stay zero without the object API. Each product below is then 0 and the result
    // is kNoWeb.
    BUVector3 hero(0.0f, 0.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 0.0f);
    if (gpAPIGameObj != nullptr) {
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &hero);
        gpAPIGameObj->GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &front, nullptr);
    }
    int32_t best = kNoWeb;
    float bestDot = 0.0f;
    for (uint32_t i = 0; i < kWebCount; ++i) {
        if (mahWebs[i] == kNoGameObjHandle)
            continue;
        // The product of two vectors is their dot product, so this is how far the tip lies along
        // the front. A hero at the origin, a tip at (1, 0, 3) and a front of (0, 0, 1) give 3.
        const float dot = (BonePos(mahWebs[i], muiWebTipBone) - BXVector3(hero)) * BXVector3(front);
        // Since bestDot starts at 0, a tip exactly level with the hero is passed over too. Of the
        // products -1, 2.5 and 2.5, the web at index 1 wins, because a tie does not replace the
        // first.
        if (dot > bestDot) {
            bestDot = dot;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

// Starts the web-sensor sub-tree on the hero's main blender once; its
// handle then addresses the sub-tree's blenders.
bool VantorWebSensor::InitTree()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    AnimTreeHelper& tree = hero->GetAnimTree();
    // Returns false when the tree already runs, just as when there is no hero; true means that
    // this very call started it. Without the check, repeated calls would restart the tree.
    if (tree.GetPlaying(kHeroBlender) == mahCues[VNANIM_TREE])
        return false;
    const unsigned int subTree = tree.Play(kHeroBlender, mahCues[VNANIM_TREE], kTreePlayFlags, kTreeTransition,
                                           kfTreeBlend, kfNoStart, kfFullRate, kfFullWeight, kPlayWord);
    // The helper must address the new sub-tree before PlayAdd runs, since PlayAdd looks up and
    // plays its blenders through mAnimTree.
    mAnimTree = AnimTreeHelper(subTree, tree.GetObject());
    PlayAdd(VNANIM_IDLEADD, false);
    return true;
}

void VantorWebSensor::PlayAdd(VNAnimHandles_e cue, bool)
{
    BU_ASSERT(cue < VNANIM_COUNT, "web-sensor cue beyond the cues");
    // A shake also runs on the front web. Without one, only the hero's own layer below is played.
    if (cue == VNANIM_SHAKE && miFrontWeb != kNoWeb) {
        BU_ASSERT(miFrontWeb < static_cast<int32_t>(kWebCount), "front web beyond the webs");
        AnimTreeHelper& web = maWebAnimTrees[miFrontWeb];
        const ResourceHandle shake = mahWebAnims[WEBANIM_SHAKE][miFrontWeb];
        // A shake already playing is not started over; repeated calls only renew the fade towards
        // full weight.
        if (web.GetPlaying(kWebAddBlender) != shake)
            web.Play(kWebAddBlender, shake, kLayerPlayFlags, kNoTransition, kfNoBlend, kfNoStart, kfFullRate,
                     kfNoLayerWeight, kPlayWord);
        web.SetAddFactorFade(kWebAddBlender, kfFullLayer, kfLayerFadeIn, kFadeInFlags);
    }
    // Cues other than the shake and VNANIM_ADD all share the idle blender, so playing one of them
    // replaces what that blender held.
    const uint32_t blender = cue == VNANIM_SHAKE ? kShakeAddBlender : cue == VNANIM_ADD ? kAddBlender : kIdleAddBlender;
    if (mAnimTree.GetPlaying(blender) != mahCues[cue])
        mAnimTree.Play(blender, mahCues[cue], kLayerPlayFlags, kNoTransition, kfNoBlend, kfNoStart, kfFullRate,
                       kfFullWeight, kPlayWord);
    mAnimTree.SetAddFactorFade(blender, kfFullLayer, kfLayerFadeIn, kFadeInFlags);
}

void VantorWebSensor::StopAllEmitters()
{
    // The webs are children of the hero, but the walk goes only one level down, so each web needs
    // a pass of its own for the emitters hanging under it.
    StopEmittersBelow(kSelf);
    for (GameObjHandle web : mahWebs)
        if (web != kNoGameObjHandle)
            StopEmittersBelow(web);
}

void VantorWebSensor::StopEmittersBelow(GameObjHandle parent)
{
    if (gpAPIGameObj == nullptr || gpAPILogic == nullptr)
        return;
    // Follows the sibling chain of the first child; children of other types are skipped and their
    // own children are not visited.
    for (GameObjHandle child = gpAPIGameObj->GetChild(parent, nullptr); child != kNoGameObjHandle;
         child = gpAPIGameObj->GetSibling(child, nullptr)) {
        if (gpAPIGameObj->GetType(child, nullptr) != GAMEOBJ_EMITTER)
            continue;
        StopEmitter_MsgData stop{kStopEmitterMode, kAllEmitters, 0, 0};
        gpAPILogic->SendMessage(child, nullptr, kMsgStopEmitter, &stop);
    }
}
