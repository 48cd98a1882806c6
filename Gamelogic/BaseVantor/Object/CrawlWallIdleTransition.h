// A place where the crawling hero vaults over an edge straight into the
// wall-idle pose, on a spline or a point object. While its object is active
// it is listed with the crawl-to-wall-idle transition manager (at Init, on
// the engine's activation notice and on the activate/deactivate actions).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

class CrawlWallIdleTransition : public BaseLogic {
public:
    explicit CrawlWallIdleTransition(const BaseArgs* args);
    ~CrawlWallIdleTransition() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Posts the registration or unregistration only on a change.
    void Register(bool on);
    bool IsRegistered() const { return mbRegistered; }

private:
    GameObjHandle mhSelf;
    bool mbRegistered = false;
};

BaseObject* GLInstanciateCrawlWallIdleTransition(const BaseArgs* args, uint32_t* first, uint32_t* second);
