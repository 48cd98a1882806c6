// A composite element that plays a movie into its window's texture through
// the movie player, pauses it while its composite is hidden and hides the
// composite when the movie ends.
#pragma once

#include "Gamelogic/Common/HUD/CompositeHUDElem.h"

// Payload of the play-movie message; it holds a pointer, so senders and
// receivers share this struct instead of byte offsets.
struct CompositePlayMovieMsg {
    const char* mpszName;
    uint32_t muiWindowCRC;
    uint32_t muiSubtitleCRC;
    uint32_t muiMovieId; // filled in by the element that plays
};

class CompositeHUDVideo : public CompositeHUDElem {
public:
    static constexpr uint32_t kMsgPlayMovie = 0x0FBC624Au;
    static constexpr uint32_t kActPlayMovie = 0x976F2353u; // 12 CRC, 16 u16 offset to the name, 20 subtitle CRC
    // Every movie screen plays under these ids.
    static constexpr uint32_t kSequenceId = 0x1DCA8763u;
    static constexpr uint32_t kMovieId = 0x10286073u;
    static constexpr float kMovieTiming = 7.5f;
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;

    CompositeHUDVideo(unsigned int windowCrc, unsigned int index, GameObjHandle owner, const ActionList* show,
                      const ActionList* hide, const BaseArgs* record = nullptr)
        : CompositeHUDElem(windowCrc, index, owner, show, hide, record)
    {}
    ~CompositeHUDVideo() override;

    uint32_t HandleMessage(unsigned int id, void* payload) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void CustomOnShow() override;
    void CustomOnHide() override;

    void PlayMovie(const char* name, unsigned int subtitleCrc);

    bool IsPlaying() const { return mbPlaying; }
    bool IsPaused() const { return mbPaused; }
    uint32_t GetSequenceId() const { return muiSequenceId; }

private:
    bool mbPlaying = false;
    bool mbPaused = false;
    // Requested and not yet started: the movie player refuses a second
    // request under the same ids without a word, so only the start notice
    // makes the movie this element's.
    bool mbRequested = false;
    uint32_t muiSequenceId = kNoId;
    uint32_t muiMovieId = kNoId;
};
