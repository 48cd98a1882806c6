/*
 * Supplies the gameplay modules of composite objects as a table that pairs a block id with a build
 * function, a count of saved bytes and flags. The constructor copies the constant rows into
 * maRows, the array handed to the base class, and then registers the factory under the gameplay
 * slot; the destructor withdraws it. A new module needs a block id, a row and a matching
 * kRowCount: a row too many does not compile, while a row too few leaves a default one at the end.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/BaseGameplayCompositeObjectFactory.h"

#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectAnimated.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectArriveOnTarget.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectDestructible.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectFade.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectFollowPos.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectFollowSpline.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHittable.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHumanBackPack.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHunterSewers.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectInteractive.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectNPCModel.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectObjModules.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectPatrol.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectReactor.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectThrowTarget.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectVision.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectVORandom.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectWShotTarget.h"

namespace {

using Factory = BaseGameplayCompositeObjectFactory;

// Bytes the modules keep across checkpoints.
constexpr uint16_t kNoSavedBytes = 0;
// A plain number kept apart from the module's class, so a change in what the destructible module
// saves must be repeated here.
constexpr uint16_t kDestructibleSavedBytes = 4;
// Taken from the patrol class itself, so this row follows when the module's saved size changes.
constexpr uint16_t kPatrolSavedBytes = CompositeObjectPatrol::kSavedBytes;
// Declared by the row; the backpack module neither writes nor reads them,
// so saving and restoring skip them alike.
constexpr uint16_t kBackpackSavedBytes = 4;
// Also written out by hand, and to be kept in step with the interactive module.
constexpr uint16_t kInteractiveSavedBytes = 4;
// Used by every row except the human patrol one, which sets the pathfinding flag instead.
constexpr uint16_t kNoFlags = 0;

// The table; build functions join as their module classes are written.
constexpr CompositeObjectModuleInfo kRows[Factory::kRowCount] = {
    {Factory::kFollowSplineBlock, &CompositeObjectFollowSplineCreate, kNoSavedBytes, kNoFlags},
    {Factory::kDestructibleBlock, &CompositeObjectDestructibleCreate, kDestructibleSavedBytes, kNoFlags},
    {Factory::kFadeBlock, &CompositeObjectFadeCreate, kNoSavedBytes, kNoFlags},
    {Factory::kReactorBlock, &CompositeObjectReactorCreate, kNoSavedBytes, kNoFlags},
    {Factory::kArriveOnTargetBlock, &CompositeObjectArriveOnTargetCreate, kNoSavedBytes, kNoFlags},
    {Factory::kWShotTargetBlock, &CompositeObjectWShotTargetCreate, kNoSavedBytes, kNoFlags},
    {Factory::kAnimatedBlock, &CompositeObjectAnimatedCreate, kNoSavedBytes, kNoFlags},
    {Factory::kFollowPosBlock, &CompositeObjectFollowPosCreate, kNoSavedBytes, kNoFlags},
    {Factory::kHumanPatrolBlock, &CompositeObjectPatrolCreate, kPatrolSavedBytes, CompositeObjectModuleInfo::kFlagPathfinding},
    {Factory::kHumanBackpackBlock, &CompositeObjectHumanBackPackCreate, kBackpackSavedBytes, kNoFlags},
    {Factory::kInteractiveBlock, &CompositeObjectInteractiveCreate, kInteractiveSavedBytes, kNoFlags},
    {Factory::kVORandomBlock, &CompositeObjectVORandomCreate, kNoSavedBytes, kNoFlags},
    {Factory::kNPCModelBlock, &CompositeObjectNPCModelCreate, kNoSavedBytes, kNoFlags},
    {Factory::kVisionBlock, &CompositeObjectVisionCreate, kNoSavedBytes, kNoFlags},
    {Factory::kHittableBlock, &CompositeObjectHittableCreate, kNoSavedBytes, kNoFlags},
    {Factory::kMovingBlock, &CompositeObjectMovingObjectCreate, kNoSavedBytes, kNoFlags},
    {Factory::kCrawlBlock, &CompositeObjectCrawlCreate, kNoSavedBytes, kNoFlags},
    {Factory::kThrowTargetBlock, &CompositeObjectThrowTargetCreate, kNoSavedBytes, kNoFlags},
    {Factory::kHunterSewersBlock, &CompositeObjectHunterSewersCreate, kNoSavedBytes, kNoFlags},
    {Factory::kMultiMaterialBlock, &CompositeObjectMultiMaterialCreate, kNoSavedBytes, kNoFlags},
};

} // namespace

// The base constructor runs before this body, so it is given the table's address and length while
// the rows are still unfilled. It may store them, but the rows mean nothing until the loop below
// has run.
BaseGameplayCompositeObjectFactory::BaseGameplayCompositeObjectFactory() : CompositeObjectFactory(maRows, kRowCount)
{
    // Both arrays are sized by kRowCount, so one index serves both and the row order carries over
    // unchanged.
    for (uint32_t i = 0; i < kRowCount; ++i)
        maRows[i] = kRows[i];
    // Registration comes last, so that whoever finds the factory through its slot finds a filled
    // table. Moving it above the loop would expose empty rows.
    RegisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, this);
}

BaseGameplayCompositeObjectFactory::~BaseGameplayCompositeObjectFactory()
{
    // The body of a destructor runs before the members and the base class are torn down, so the
    // factory leaves its slot while its table still exists. The slot must be the one used in the
    // constructor.
    UnregisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, this);
}
