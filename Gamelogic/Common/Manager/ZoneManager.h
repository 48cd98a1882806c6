// Tells listeners when an object, or any object of a query, enters or leaves
// a zone shape placed in a level. The main package holds one template zone
// object; registering a zone copies it into a zone object that watches one
// shape for one subject, for up to five listeners. The check runs only as
// often as the listeners ask and only while the shape's package is loaded.
// A zone object may run its logic on a worker: it reads positions and the
// shape, posts its reports and kills only itself.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"

struct BaseArgs;

class ZoneManager : public BaseObject {
public:
    static constexpr uint32_t kMaxListeners = 5;
    // The template zone object's name hash.
    static constexpr uint32_t kTemplateName = 0x5B4D25CC;

    static constexpr uint32_t kMsgActivate = 0x705598E1;       // ZoneSetup_MsgData
    static constexpr uint32_t kMsgSetListener = 0xEB7BA150;    // SetListener_MsgData
    static constexpr uint32_t kMsgRemoveListener = 0x4A82C838; // RemoveListener_MsgData
    static constexpr uint32_t kMsgResetStatus = 0xAD4E69A3;
    static constexpr uint32_t kMsgIsListener = 0xFC774EA8; // IsListener_MsgData
    static constexpr uint32_t kMsgRemoveZone = 0x0A089AC1;
    // Reports, posted: ZoneReport_MsgData.
    static constexpr uint32_t kMsgZoneEntered = 0x38B548AC;
    static constexpr uint32_t kMsgZoneLeft = 0x405388E7;

    // Status bits (and setup flags).
    static constexpr uint8_t kStatusInside = 0x1;
    static constexpr uint8_t kStatusDistanceFrequency = 0x2;

    // The zone objects' group id.
    static constexpr unsigned int kZoneGroupId = 6;
    // Update periods by distance to the shape's bounding sphere: within the
    // radius, within 50 and 100 beyond it; no update 110 beyond it.
    static constexpr float kNearPeriod = 0.1f;
    static constexpr float kMiddlePeriod = 0.5f;
    static constexpr float kFarPeriod = 1.0f;
    static constexpr float kMiddleDistance = 50.0f;
    static constexpr float kFarDistance = 100.0f;
    static constexpr float kCutOffDistance = 110.0f;

    struct ListenerData {
        GameObjHandle mhListener = kNoGameObjHandle;
        uint8_t mucLastStatus = 0; // 1 inside
        GetObjParams mParams;      // for query listener handles
        float mfInterval = 0.0f;
    };

    struct ZoneSetup_MsgData {
        GameObjHandle mhShape = kNoGameObjHandle;
        uint32_t muiShapePackage = 0;
        ListenerData maListeners[kMaxListeners];
        GameObjHandle mhSubject = kNoGameObjHandle;
        GetObjParams mSubjectParams;
        uint8_t mucFlags = 0;
    };

    struct SetListener_MsgData {
        GameObjHandle mhListener;
        GetObjParams* mpParams;
        float mfInterval;
    };

    struct RemoveListener_MsgData {
        GameObjHandle mhListener;
        GetObjParams* mpParams;
    };

    struct IsListener_MsgData {
        GameObjHandle mhListener;
        uint8_t mucAnswer;
    };

    struct ZoneReport_MsgData {
        uint32_t muiShape;
        GameObjHandle mhZone;
    };

    explicit ZoneManager(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The new zone object, or -1 for shape -1.
    static GameObjHandle RegisterZone(GameObjHandle shape, GameObjHandle subject, GetObjParams* subjectQuery,
                                      bool distanceUpdates);
    static void RemoveZone(GameObjHandle zone);
    static void AddZoneListener(GameObjHandle zone, GameObjHandle listener, GetObjParams* params, float interval);
    static void RemoveZoneListener(GameObjHandle zone, GameObjHandle listener, GetObjParams* params);

    static GameObjHandle smhZoneManager;

private:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    void Setup(const ZoneSetup_MsgData& setup);
    void SetListener(const SetListener_MsgData& request);
    void RemoveListener(const RemoveListener_MsgData& request);
    void UpdateActive(float dt);
    bool CheckForStatusChange();
    bool IsInside(GameObjHandle object) const;
    static bool IsQueryHandle(GameObjHandle handle);
    static bool SameQuery(const GetObjParams& a, const GetObjParams& b);

    GameObjHandle mhShape = kNoGameObjHandle;
    uint32_t muiShapePackage = 0;
    ListenerData maListeners[kMaxListeners];
    GameObjHandle mhSubject = kNoGameObjHandle;
    GetObjParams mSubjectParams;
    uint8_t mucStatus = 0;
    BUVector3 mSphereCentre{0.0f, 0.0f, 0.0f};
    float mfSphereRadius = 0.0f;
    float mafTimers[kMaxListeners] = {};
};

BaseObject* GLInstanciateZoneManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
