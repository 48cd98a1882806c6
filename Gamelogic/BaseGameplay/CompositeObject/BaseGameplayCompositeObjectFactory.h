// The gameplay factory of composite objects: the twenty module blocks of the
// level designer's toolbox. It takes factory slot 0 for its lifetime when
// the slot is free. A row's build function is filled in once its module
// class exists; until then its blocks build nothing.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectFactory.h"

class BaseGameplayCompositeObjectFactory : public CompositeObjectFactory {
public:
    static constexpr uint32_t kRowCount = 20;

    // Block type ids, in row order.
    static constexpr uint32_t kFollowSplineBlock = 0x0B560916;
    static constexpr uint32_t kDestructibleBlock = 0x4BB519D8;
    static constexpr uint32_t kFadeBlock = 0xB0065DC9;
    static constexpr uint32_t kReactorBlock = 0xFBF33D58;
    static constexpr uint32_t kArriveOnTargetBlock = 0x44CB30EF;
    static constexpr uint32_t kWShotTargetBlock = 0x0DD3844A;
    static constexpr uint32_t kAnimatedBlock = 0x179F716B;
    static constexpr uint32_t kFollowPosBlock = 0x9F24F0E8;
    static constexpr uint32_t kHumanPatrolBlock = 0xECE45C70;
    static constexpr uint32_t kHumanBackpackBlock = 0x7B7E3BF0;
    static constexpr uint32_t kInteractiveBlock = 0x96962AB6;
    static constexpr uint32_t kVORandomBlock = 0xAC01BEBC;
    static constexpr uint32_t kNPCModelBlock = 0xAAE7FB43;
    static constexpr uint32_t kVisionBlock = 0x5FCC03F2;
    static constexpr uint32_t kHittableBlock = 0xA1A1E465;
    static constexpr uint32_t kMovingBlock = 0xEE847DDD;
    static constexpr uint32_t kCrawlBlock = 0xBB135B46;
    static constexpr uint32_t kThrowTargetBlock = 0x43794A26;
    static constexpr uint32_t kHunterSewersBlock = 0x4A8A9C78;
    static constexpr uint32_t kMultiMaterialBlock = 0x72B280BA;

    BaseGameplayCompositeObjectFactory();
    ~BaseGameplayCompositeObjectFactory();

private:
    CompositeObjectModuleInfo maRows[kRowCount];
};
