#include "Engine/Audio2/SESoundEngineStandIn.h"

#include <cstring>
#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Resources/RZResourceDiscardable.h"

namespace SESoundEngineStandIn {

namespace {

struct Source {
    SePlayingID id = 0;
    SeTimeMs extrapolated = 0;
    SeTimeMs exact = 0;
    unsigned int failures = 0;
    unsigned int asks = 0;
};

struct Media {
    uint32_t nameCRC = 0;
    unsigned char* image = nullptr;
};

struct State {
    BUCriticalSection lock; // the sources and the media
    std::vector<Source> sources;
    std::vector<Media> media;
    bool refuseMedia = false;
    std::vector<uint32_t> banks;
};

State& Get()
{
    static State state;
    return state;
}

Source* Find(State& state, SePlayingID id)
{
    for (Source& source : state.sources) {
        if (source.id == id)
            return &source;
    }
    return nullptr;
}

} // namespace

int GetSourcePlayPosition(SePlayingID id, SeTimeMs* position, bool extrapolate)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Source* source = Find(state, id);
    if (source == nullptr || position == nullptr)
        return kResultNoPosition;
    if (!extrapolate) {
        *position = source->exact;
        return kResultSuccess;
    }
    ++source->asks;
    if (source->failures != 0) {
        --source->failures;
        return kResultNoPosition;
    }
    *position = source->extrapolated;
    return kResultSuccess;
}

void SetSourcePlayPosition(SePlayingID id, SeTimeMs extrapolated, SeTimeMs exact, unsigned int failures)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    Source* source = Find(state, id);
    if (source == nullptr) {
        state.sources.push_back(Source{id});
        source = &state.sources.back();
    }
    source->extrapolated = extrapolated;
    source->exact = exact;
    source->failures = failures;
}

unsigned int GetExtrapolatedAsks(SePlayingID id)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    const Source* source = Find(state, id);
    return source != nullptr ? source->asks : 0;
}

int GESndLoadSingleMedia(uint32_t, uint32_t, uint32_t nameCRC, unsigned char* image, uint32_t, bool, bool, bool)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    if (state.refuseMedia)
        return kResultMediaRefused;
    state.media.push_back(Media{nameCRC, image});
    return kResultSuccess;
}

void GESndReleaseSingleMedia(uint32_t nameCRC)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (auto it = state.media.begin(); it != state.media.end(); ++it) {
        if (it->nameCRC == nameCRC) {
            RZResourceDiscardable::FreeData(it->image);
            state.media.erase(it);
            return;
        }
    }
}

// The bank id lies in the image's bank header: "BKHD", its size, the
// version, then the id.
int LoadBank(const unsigned char* image, uint32_t size, uint32_t& bankId)
{
    constexpr uint32_t kBankIdOffset = 12;
    constexpr uint32_t kBankIdEnd = kBankIdOffset + 4;
    if (image == nullptr || size < kBankIdEnd || std::memcmp(image, "BKHD", 4) != 0)
        return kResultInvalidFile;
    bankId = uint32_t(image[kBankIdOffset]) | uint32_t(image[kBankIdOffset + 1]) << 8 |
             uint32_t(image[kBankIdOffset + 2]) << 16 | uint32_t(image[kBankIdOffset + 3]) << 24;
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (uint32_t loaded : state.banks) {
        if (loaded == bankId)
            return kResultBankAlreadyLoaded;
    }
    state.banks.push_back(bankId);
    return kResultSuccess;
}

int UnloadBank(uint32_t bankId)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (auto it = state.banks.begin(); it != state.banks.end(); ++it) {
        if (*it == bankId) {
            state.banks.erase(it);
            return kResultSuccess;
        }
    }
    return kResultIDNotFound;
}

bool IsBankLoaded(uint32_t bankId)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (uint32_t loaded : state.banks) {
        if (loaded == bankId)
            return true;
    }
    return false;
}

unsigned int LoadedBankCount()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return static_cast<unsigned int>(state.banks.size());
}

void RefuseSingleMedia(bool refuse)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.refuseMedia = refuse;
}

const unsigned char* HeldSingleMedia(uint32_t nameCRC)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (const Media& media : state.media) {
        if (media.nameCRC == nameCRC)
            return media.image;
    }
    return nullptr;
}

unsigned int HeldSingleMediaCount()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return static_cast<unsigned int>(state.media.size());
}

void Reset()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    std::vector<Source>().swap(state.sources);
    for (const Media& media : state.media)
        RZResourceDiscardable::FreeData(media.image);
    std::vector<Media>().swap(state.media);
    state.refuseMedia = false;
    std::vector<uint32_t>().swap(state.banks);
}

} // namespace SESoundEngineStandIn
