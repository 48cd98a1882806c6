// What the hero's hurt, custom hurt, shockwave hurt and death modules share:
// the play-and-move of an overlay on the hero's main tree with the active
// camera told of the move, the registration and release of their cameras
// with the camera manager, and the physics settings they switch (friction,
// gravity, the physics flag and context, the move-by-animation module).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class HeroAnimTreeHelper;
class Vantor;
struct BaseArgs;

class VantorHurtHelper {
public:
    static constexpr uint32_t kHeroMainCue = 0xB37092DC;
    static constexpr uint32_t kNoCamera = 0xFFFFFFFFu;
    // The hero's physics flag held while a hurt or the death runs.
    static constexpr uint32_t kPhysicFlagHurt = 0x100;
    static constexpr uint32_t kPhysicContextGrounded = 1;
    static constexpr uint32_t kPhysicContextLaunched = 2;
    static constexpr uint32_t kMoveByAnimFlags = 0x81;
    static constexpr float kOverlayBlend = 0.2f;
    static constexpr uint32_t kOverlayFlags = 1;
    static const BXVector3 skDefaultGravity;

    // Plays the overlay on the hero's main tree by play-and-move to the
    // target, after handing the target to the active camera when it tracks
    // the hero's tree (and to the camera manager's second camera).
    static void PlayAndMove(Vantor& hero, ResourceHandle overlay, uint8_t transition, const BXVector3& target,
                            const BXMatrix3& ori);
    // The same through a module's own helper on the hero, which tells the
    // cameras itself and keeps the tree the overlay started.
    static void PlayAndMove(HeroAnimTreeHelper& tree, ResourceHandle overlay, uint8_t transition,
                            const BXVector3& target, const BXMatrix3& ori);
    // Hands the target (rows normalised) to the active camera when it tracks
    // the hero's tree, and to the camera manager's second camera.
    static void ApplyPlayAndMoveToCameras(Vantor& hero, const BXVector3& target, const BXMatrix3& ori);
    // Asks the camera whether it may be registered and registers it with
    // that priority; the camera, or kNoCamera when it refused.
    static uint32_t RegisterCamera(GameObjHandle camera, uint32_t priority);
    static void UnregisterCamera(uint32_t camera);

    static void SetFriction(float friction);
    static void SetGravity(const BXVector3& gravity);
    static void SetHurtPhysicFlag(bool on);
    static void SetContext(uint32_t context);
    static void AddContext(uint32_t flags);
    static void RemoveContext(uint32_t flags);
    static void ZeroLinearVelocity();
    // The move-by-animation module: enabled along the hero's own axes with
    // the uniform linear scale, then a zero one-shot velocity.
    static void SetMoveByAnimScale(Vantor& hero, float scale);
    // Clears the module's one-shot velocity, its other parameters kept.
    static void ClearOneShotVelocity(Vantor& hero);
    // Fires the action list at that offset of a parameter record (the hero's
    // construction arguments or a module's block); nothing without a record.
    static void SendActions(const void* record, uint32_t offset, GameObjHandle sender);
    // The first block of the parameter-block resource with that name; null
    // when there is none.
    static const BaseArgs* FindParamBlock(uint32_t name);
    // The animation resource of that name, -1 when none.
    static ResourceHandle FindAnim(uint32_t name);
    // The hurt sound and voice-over of the player context's sound block and
    // the contact effect of its effect block; contexts 2 and 3 keep the
    // values loaded before.
    static void LoadHurtAudio(uint32_t& sound, uint32_t& vo);
    static void LoadHurtVFX(GameObjHandle& contactFX);
    // The hurt sound (not while the hero is being killed) and voice-over.
    static void PlayHurtSound(uint32_t sound, uint32_t vo, GameObjHandle hero);
    // The contact effect at the hit's origin and the hero's contact-hurt
    // actions.
    static void SpawnContactFX(Vantor& hero, GameObjHandle contactFX, const BXVector3& origin);
    // The direction flattened to the ground plane and normalised; (0, 0, 1)
    // when nothing is left of it (a hit from straight above or none).
    static BXVector3 FlatOrForward(const BXVector3& direction);
    // The hero's current axes and position.
    static void GetHeroTransform(BXMatrix3& ori, BXVector3& position);
};
