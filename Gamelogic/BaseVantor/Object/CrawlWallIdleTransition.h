// A place where the crawling hero vaults over an edge straight into the
// wall-idle pose, on a spline or a point object. While its object is active
// it is listed with the crawl-to-wall-idle transition manager (at Init, on
// the engine's activation notice and on the activate/deactivate actions).
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/Object/ManagerListedLogic.h"

struct BaseArgs;
class BaseObject;

class CrawlWallIdleTransition : public ManagerListedLogic {
public:
    explicit CrawlWallIdleTransition(const BaseArgs* args);

    void Init() override;
};

BaseObject* GLInstanciateCrawlWallIdleTransition(const BaseArgs* args, uint32_t* first, uint32_t* second);
