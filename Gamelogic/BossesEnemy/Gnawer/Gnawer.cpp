/*
 * Adapts the shared mini boss to a creature that evades repeated synchronisations. Sync requests
 * pass through HandleMessage, which remembers the last type in muiLastSyncType, while animation
 * events switch invulnerability on and off. The behaviour tree is bound to the boss in the
 * constructor but built only in InitBehavior.
 */
#include "Gamelogic/BossesEnemy/Gnawer/Gnawer.h"

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateGnawer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Gnawer>(args, first, second);
}

Gnawer::Gnawer(const BaseArgs* args)
    : BaseMiniBoss(args, mGnawerNavigation, kStateCount, kSlotCount), mGnawerNavigation(mPathfinding, mAvoidance),
      mTree(*this)
{}

Gnawer::~Gnawer() = default;

uint32_t Gnawer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case BaseEnemyCombatSync::kMsgSyncRequest: {
        const uint32_t type = CreatureBossUtil::SyncType(data);
        // For requests 13, 13, 13, 5, 13 the second and third are evaded; the 5 replaces the
        // remembered type, so the last 13 reaches the base class again.
        if (type == kSyncTypeEvaded && muiLastSyncType == kSyncTypeEvaded) {
            mEvade.DoEvade(EnemyEvade::EVADETYPE_AWAY);
            return 1;
        }
        muiLastSyncType = type;
        return BaseMiniBoss::HandleMessage(id, data);
    }
    case kMsgPromptRefused:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    default:
        return BaseMiniBoss::HandleMessage(id, data);
    }
}

bool Gnawer::HandleAnimEvent(AnimEvent_MsgData* event)
{
    switch (event->muiId) {
    case kAnimEventVulnerable:
        SetInvulnerable(false, false);
        return true;
    case kAnimEventInvulnerable:
        SetInvulnerable(true, false);
        return true;
    default:
        return false;
    }
}

void Gnawer::InitBehavior()
{
    mTree.Build(*this);
}

void Gnawer::PlayAdditiveHurt(const void* move)
{
    // Either flag being set selects the base reaction; otherwise move is not used.
    if (mbForceDontSync != 0 || mbIgnoringHits != 0) {
        BaseEnemy::PlayAdditiveHurt(move);
        return;
    }
    PlayFakeSyncHurt();
}
