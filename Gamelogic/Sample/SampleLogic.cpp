/*
 * Maps the class name of a sample logic object to the function that creates it. The names come
 * mostly from the layout headers, so a level's data and this table can use the same constants, and
 * each is paired with a GLInstanciate instance for its C++ class. The lookup reads a constant
 * table and keeps no state, so it can be called in any order.
 */
#include "Gamelogic/Sample/SampleLogic.h"

#include <cstring>

#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Sample/SampleCamera.h"
#include "Gamelogic/Sample/SampleFrontScreen.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleGuidedLanding.h"
#include "Gamelogic/Sample/SampleHeroBackpack.h"
#include "Gamelogic/Sample/SampleHeroBadge.h"
#include "Gamelogic/Sample/SampleHeroCourse.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroCourse5Layout.h"
#include "Gamelogic/Sample/SampleHeroCue.h"
#include "Gamelogic/Sample/SampleHeroHud.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleHeroPad.h"
#include "Gamelogic/Sample/SampleHeroSpawn.h"
#include "Gamelogic/Sample/SampleHeroStats.h"
#include "Gamelogic/Sample/SamplePhysics.h"
#include "Gamelogic/Sample/SamplePhysicsLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "Gamelogic/Sample/SampleStatue.h"

namespace {

struct SampleClass {
    const char* name;
    GLInstanciateFn factory;
};

// A logic class can be created by name through this lookup only if it has a row here. The name
// needn't match the C++ class, since only the string is compared.
constexpr SampleClass kClasses[] = {{"SampleCamera", &GLInstanciate<SampleCamera>},
                                    {"SampleStatue", &GLInstanciate<SampleStatue>},
                                    {samplephysics::kLogicClass, &GLInstanciate<SamplePhysics>},
                                    {samplehero::kSpawnClass, &GLInstanciate<SampleHeroSpawn>},
                                    {samplehero::kPadClass, &GLInstanciate<SampleHeroPad>},
                                    {samplehero::course4::kCourseClass, &GLInstanciate<SampleHeroCourse>},
                                    {samplehero::course4::kLandingClass, &GLInstanciate<SampleGuidedLanding>},
                                    {samplehero::course5::kCueClass, &GLInstanciate<SampleHeroCue>},
                                    {samplehero::course5::kBackpackClass, &GLInstanciate<SampleHeroBackpack>},
                                    {samplehero::machinery::kRelayClass, &GLInstanciate<SampleRelay>},
                                    {samplehero::hud::kBadgeClass, &GLInstanciate<SampleHeroBadge>},
                                    {samplehero::hud::kScreensClass, &GLInstanciate<SampleHeroHud>},
                                    {samplehero::hud::kStatsClass, &GLInstanciate<SampleHeroStats>},
                                    {samplegame::kFrontScreenClass, &GLInstanciate<SampleFrontScreen>}};

} // namespace

// Compares the whole name, case included, row by row, and the first match wins, so a second row
// with the same name would never be reached. className must not be null, as strcmp reads it
// straight away. For example, "SampleHeroPad" matches kPadClass and gives
// GLInstanciate<SampleHeroPad>.
GLInstanciateFn GLGetSampleLogicFn(const char* className)
{
    for (const SampleClass& sample : kClasses)
        if (std::strcmp(className, sample.name) == 0)
            return sample.factory;
    // Null tells the caller that the name is not one of the sample classes, so the result has to
    // be checked before it is called.
    return nullptr;
}
