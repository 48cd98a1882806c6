// The boot package's start-up object: plays the logo and intro movies while
// the front screen's resource is preloaded, then hands over to the front
// screen.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;
struct BaseMovieSequence;

class StartupControlKVR300 : public BaseLogic {
public:
    static constexpr uint32_t kSequenceId = 0x2388C734;
    static constexpr uint32_t kMovieCount = 5;
    static constexpr const char* kMovieNames[kMovieCount] = {"LogosIntros\\QuillonIntro", "LogosIntros\\FerrantIntro",
                                                             "LogosIntros\\HolmgardIntro", "LogosIntros\\TarselIntro",
                                                             "LogosIntros\\Intro"};
    // The last movie's id is fixed; the others hash their upper-cased name
    // after the folder.
    static constexpr uint32_t kIntroMovieId = 0xF8018EE9;
    static constexpr uint32_t kPreloadResource = 0x10449F71;
    static constexpr uint32_t kInputMask = 1;
    static constexpr uint32_t kInputMaskPriority = 5;
    static constexpr uint32_t kMsgLoadingScreen = 0x54FD3C85;
    // Construction argument: the name hash of the intro movie's text.
    static constexpr uint32_t kIntroTextOffset = 12;
    static constexpr uint32_t kNoKey = 0;

    explicit StartupControlKVR300(const BaseArgs* args);
    ~StartupControlKVR300() override;

    void Init() override {}
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The sequence of logo and intro movies the object plays.
    static void BuildSequence(BaseMovieSequence& sequence, GameObjHandle listener, uint32_t introText);
    // The id of a movie from its name.
    static uint32_t MovieId(const char* name);

private:
    enum State_e : uint32_t {
        STATE_MOVIES = 0,
        STATE_COUNT = 1,
    };

    void EnterMovies(uint32_t previous);
    void PostLogicUpdateMovies(float dt);
    void LowerBusy();
    StringHandle IntroText() const;

    uint32_t muiSequenceId = kSequenceId;
    uint32_t muiMoviesLeft = 0;
    unsigned int muiInputMaskKey = kNoKey;
    unsigned int muiBusyKey = kNoKey;
    ResourceHandle mhPreload = kNoResourceHandle;
};

BaseObject* GLInstanciateStartupControlKVR300(const BaseArgs* args, uint32_t* first, uint32_t* second);
