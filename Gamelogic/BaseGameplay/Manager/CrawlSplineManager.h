// Lists the splines the hero crawls along (they register themselves) and
// finds the one near a point for the hero's crawl.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BXVector3;
struct BaseArgs;

class CrawlSplineManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxSplines = 32;
    // Payload: the spline's handle.
    static constexpr uint32_t kMsgAddSpline = 0x612739E8;
    static constexpr uint32_t kMsgRemoveSpline = 0x996F6A6C;

    static inline StaticArray<GameObjHandle, kMaxSplines> smhSplines;

    explicit CrawlSplineManager(const BaseArgs* args);
    ~CrawlSplineManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The first listed active spline whose nearest point lies within
    // distance of point, with that point and its parameter; -1 when none.
    static GameObjHandle GetSpline(const BXVector3& point, float distance, unsigned int unused, BXVector3* nearest,
                                   float* param);

private:
    GameObjHandle mhMyHandle;
};

BaseObject* GLInstanciateCrawlSplineManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
