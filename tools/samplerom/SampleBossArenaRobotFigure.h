// The walking robot's figure: a skeleton of the bones its code reads (its
// body, neck and head, six legs of a hip and a four-bone chain, and the
// bones its turbines hang from), posed at rest as it stands, and a model of
// boxes each held by one of those bones.
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero::robot {

romwriter::ChunkWriter RobotHierarchyLibrary(NameCrcFn crc);
romwriter::Geometry RobotModel(NameCrcFn crc, ColourContextFn colour);
// The skeleton's resource name.
inline constexpr const char* kRobotSkeleton = "RobotArenaSkeleton";

} // namespace samplehero::robot
