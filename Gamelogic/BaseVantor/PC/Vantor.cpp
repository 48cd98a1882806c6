#include "Gamelogic/BaseVantor/PC/Vantor.h"

#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr GameObjHandle kSelf = 0x80000001u;
constexpr uint32_t kHeroAnimTree = 0;
constexpr uint32_t kTrailDisableTimer = 1;
constexpr uint32_t kTrailPauseTimer = 2;

} // namespace

BaseObject* GLInstanciateVantor(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Vantor>(args, first, second);
}

Vantor::Vantor(const BaseArgs* args)
    : BaseLogic(1, args, kSlotCount), mStatsPos(BXVector3::sInvalid), mAnimTree(kHeroAnimTree, kSelf),
      mMotionTrail(kTrailDisableTimer, kTrailPauseTimer)
{
    for (uint32_t& handle : mauiCameraOverrides)
        handle = kNoGameObjHandle;
}

Vantor::~Vantor() = default;

void Vantor::Init() {}

void Vantor::PostInit() {}

uint32_t Vantor::HandleMessage(uint32_t id, void* data)
{
    return BaseLogic::HandleMessage(id, data);
}

uint32_t Vantor::HandleAction(const ActionContext* context)
{
    return BaseLogic::HandleAction(context);
}
