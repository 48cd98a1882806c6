/*
 * Ties the cutscene player's two default cameras to the life of one logic object. The constructor
 * turns its own object off, looks both cameras up by the name hashes in its arguments and hands
 * them to the static CutscenePlayer; the destructor puts the no-object handle back.
 */
#include "Gamelogic/BaseGameplay/Control/BaseGameplayControl.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// The plain object named by the argument at offset.
GameObjHandle NamedObject(const BaseArgs* args, size_t offset)
{
    // Null arguments and the default for the field both end as kNoName, which skips the lookup and
    // gives the no-object handle.
    const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(offset, kNoName) : kNoName;
    return name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name) : kNoGameObjHandle;
}

} // namespace

BaseObject* GLInstanciateBaseGameplayControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BaseGameplayControl>(args, first, second);
}

BaseGameplayControl::BaseGameplayControl(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    GLAPIGameObj::Activate(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kActivateOff);
    CutscenePlayer::SetCameraCutscene(NamedObject(args, kArgCameraCutscene));
    CutscenePlayer::SetControllableCameraCutscene(NamedObject(args, kArgControllableCameraCutscene));
}

BaseGameplayControl::~BaseGameplayControl()
{
    // CutscenePlayer's setting is static and would otherwise keep these handles after the object
    // is gone.
    CutscenePlayer::SetCameraCutscene(kNoGameObjHandle);
    CutscenePlayer::SetControllableCameraCutscene(kNoGameObjHandle);
}
