// One photo challenge of the photo mode, placed in the level: the subjects a
// picture must show for it to count, read at construction from the object's
// parameter blocks (one block a rule) and registered with the photo-challenge
// manager once the level is set up. Level actions raise and lower its active
// flag; the manager's completion fires its completion list. Judging pictures
// against the rules is the photo mode's work.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class PhotoChallenge : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kSettingOffset = 12;       // u32, carried for the photo mode
    static constexpr size_t kChallengeIdOffset = 16;   // u32; 0 builds no record
    static constexpr size_t kAllRulesOffset = 20;      // u32: every rule, else one is enough
    static constexpr size_t kCompletedListOffset = 24; // action list

    static constexpr uint32_t kActionActivate = 0x66CB4A8A;
    static constexpr uint32_t kActionDeactivate = 0xF9E118EF;
    static constexpr uint32_t kActionNothing = 0xE77DA260;

    // A rule block's type id selects its subject kind.
    static constexpr uint32_t kRuleCivilians = 0x02ACAF85;
    static constexpr uint32_t kRuleKind1 = 0x83F9269A;
    static constexpr uint32_t kRuleEnemies = 0xA3AA5512;
    static constexpr uint32_t kRuleProps = 0x034BA513;
    static constexpr uint32_t kRuleVehicles = 0x22E4D23B;
    static constexpr uint32_t kRuleKind6 = 0x3D823D95;
    static constexpr uint32_t kRuleSubjects = 0xE923F064;
    enum Kind_e : uint32_t {
        KIND_CIVILIAN = 0,
        KIND_1 = 1,
        KIND_ENEMY = 2,
        KIND_PROP = 3,
        KIND_VEHICLE = 4,
        KIND_6 = 6,
        KIND_SUBJECTS = 9,
    };
    // Where a rule's values go among its options.
    enum Option_e : uint32_t {
        OPTION_ANIMATION = 0,
        OPTION_FACING = 1,
        OPTION_CIVILIAN_VALUE1 = 3,
        OPTION_CIVILIAN_VALUE2 = 4,
        OPTION_CIVILIAN_OPTION = 5,
        OPTION_CIVILIAN_RESOURCE = 6,
        OPTION_VEHICLE_VALUE1 = 7,
        OPTION_VEHICLE_VALUE2 = 8,
        OPTION_VEHICLE_VALUE3 = 9,
        OPTION_PROP_VALUE = 10,
        OPTION_ENEMY_VALUE = 11,
    };

    explicit PhotoChallenge(const BaseArgs* args);
    ~PhotoChallenge() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    const PhotoChallengeData& GetData() const { return mData; }
    bool IsActive() const { return mData.mbFlag9 != 0; }

private:
    void ReadRules();
    // False when the block makes no valid rule.
    static bool ReadRule(const BaseArgs& block, PhotoChallengeRule& rule);
    void PostToManager(uint32_t id, const void* data, uint32_t size) const;

    PhotoChallengeData mData;
};

BaseObject* GLInstanciatePhotoChallenge(const BaseArgs* args, uint32_t* first, uint32_t* second);
