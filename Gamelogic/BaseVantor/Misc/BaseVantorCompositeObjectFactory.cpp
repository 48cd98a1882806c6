/*
 * Ties two module types to the functions that create them and offers this table through the hero
 * factory slot. The base class receives the static rows, and the constructor and destructor
 * register and unregister the same object.
 */
#include "Gamelogic/BaseVantor/Misc/BaseVantorCompositeObjectFactory.h"

#include "Gamelogic/BaseVantor/Object/CompositeObject/LogicModules/CompositeObjectBMashable.h"
#include "Gamelogic/BaseVantor/Object/WebRushPropsModule.h"

namespace {

constexpr uint16_t kNoRowFlags = 0;

} // namespace

// Each row is keyed by the type id of the module's argument block. A new module needs its row here
// and a higher kRowCount.
const CompositeObjectModuleInfo BaseVantorCompositeObjectFactory::skRows[kRowCount] = {
    {CompositeObjectBMashable::Args::kTypeId,
     &CompositeObjectCreate<CompositeObjectBMashable, CompositeObjectBMashable::Args>,
     CompositeObjectBMashable::kSavedBytes, kNoRowFlags},
    {WebRushPropsModule::Args::kTypeId, &WebRushPropsModuleCreate, WebRushPropsModule::kSavedBytes, kNoRowFlags},
};

BaseVantorCompositeObjectFactory::BaseVantorCompositeObjectFactory() : CompositeObjectFactory(skRows, kRowCount)
{
    RegisterFactory(COMPOSITEOBJECTFACTORY_HERO, this);
}

BaseVantorCompositeObjectFactory::~BaseVantorCompositeObjectFactory()
{
    UnregisterFactory(COMPOSITEOBJECTFACTORY_HERO, this);
}
