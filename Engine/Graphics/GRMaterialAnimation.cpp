/*
 * Reads a material animation from nested chunks: a header, then one sub-chunk per channel, each
 * with its own header and a block of keys. Load sizes the channel array and calls LoadChannel,
 * which checks the header and passes its version to LoadKeys. Counts from the stream are cut to
 * what the bytes can hold, so a key count above zero goes with an allocated key array.
 */
#include "Engine/Graphics/GRMaterialAnimation.h"

#include <algorithm>
#include <bit>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

BUPool<GRMaterialAnimation, 16> GRMaterialAnimation::sPool;

namespace {

constexpr unsigned kWordBytes = 4;
constexpr unsigned kHeaderBytes = 2 * kWordBytes;
constexpr unsigned kChannelHeaderBytes = 3 * kWordBytes;
constexpr unsigned kKeyBaseBytes = 2 * kWordBytes; // time and flags
constexpr unsigned kSubChunkHeaderBytes = 12;
constexpr float kByteScale = 1.0f / 255.0f;
constexpr unsigned kParamGroupByteValue = 3;

// Value words of a key of the type: -1 for texture transforms, which vary
// with their flags.
int KeyValueWords(uint8_t type, unsigned short version)
{
    // An unlisted type has no value words, so its keys are read as time and flags alone. A
    // parameter group has one word at version 2 and four from version 3.
    switch (type) {
    case CM_MATANIM_TEXTURE_TRANSFORM:
        return -1;
    case CM_MATANIM_COLOR:
    case CM_MATANIM_SCALAR_A:
    case CM_MATANIM_SCALAR_B:
    case CM_MATANIM_SCALAR_C:
        return 1;
    case CM_MATANIM_PARAM_GROUP:
        return version < GRMaterialAnimation::kParamGroupWordsVersion ? 1 : 4;
    case CM_MATANIM_PARAMS_A:
    case CM_MATANIM_PARAMS_B:
        return 4;
    default:
        return 0;
    }
}

// Reads words into values while the sub-chunk holds them; false when it
// does not.
bool ReadWords(BUStream& stream, unsigned& remaining, MaterialKeyFrameData::Value* values, unsigned words)
{
    // Tested before anything is read, so a short sub-chunk leaves both the stream and the
    // remaining count where they were.
    if (remaining < words * kWordBytes)
        return false;
    remaining -= words * kWordBytes;
    for (unsigned i = 0; i < words; ++i)
        values[i].u = stream.ReadInt32();
    return true;
}

// A texture-transform key: the values its flags name, the others carried
// from the previous key.
bool ReadTransformKey(BUStream& stream, unsigned& remaining, MaterialKeyFrameData& key,
                      const MaterialKeyFrameData& previous)
{
    using K = MaterialKeyFrameData;
    for (unsigned i = 0; i < K::kValues; ++i)
        key.maValues[i] = previous.maValues[i];
    // The stream order is rotation, scale, translation, which differs from the slot order, so
    // these reads must not be rearranged. Flags 0x60, for example, take one word for slot 0 and
    // then two for slots 3 and 4.
    if ((key.muiFlags & K::kFlagRotation) && !ReadWords(stream, remaining, &key.maValues[K::kRotation], 1))
        return false;
    if ((key.muiFlags & K::kFlagScale) && !ReadWords(stream, remaining, &key.maValues[K::kScaleU], 2))
        return false;
    return !(key.muiFlags & K::kFlagTranslation) || ReadWords(stream, remaining, &key.maValues[K::kTranslationU], 2);
}

MaterialKeyFrameData FirstTransformKey()
{
    // Stands in as the key before the first one: no rotation or translation and a scale of 1,
    // since a zero scale would collapse the texture coordinates.
    MaterialKeyFrameData key{};
    key.maValues[MaterialKeyFrameData::kScaleU].f = 1.0f;
    key.maValues[MaterialKeyFrameData::kScaleV].f = 1.0f;
    return key;
}

} // namespace

GRMaterialAnimation::~GRMaterialAnimation()
{
    for (uint32_t i = 0; i < muiChannelCount; ++i)
        delete[] mpChannels[i].mpKeys;
    delete[] mpChannels;
}

void GRMaterialAnimation::Load(LDChunk& chunk, BUStream& stream)
{
    LDChunk header;
    if (!chunk.ReadSub(header, stream) || header.GetSize() < kHeaderBytes)
        return;
    const uint32_t claimed = stream.ReadInt32();
    muiValue = stream.ReadInt32();
    // Each channel is a sub-chunk: no more channels than their headers fit.
    const unsigned long long room = chunk.GetEnd() - std::min(chunk.GetEnd(), stream.GetPos());
    // With 30 bytes left, a claim of 100 channels becomes 30 / 12 = 2. A stream already past the
    // chunk's end gives a room of 0 instead of wrapping around.
    const uint32_t count = uint32_t(std::min<unsigned long long>(claimed, room / kSubChunkHeaderBytes));
    if (count == 0)
        return;
    // The trailing parentheses zero the channels, so one whose loading stops early has a null key
    // pointer that the destructor can delete.
    mpChannels = new (std::nothrow) MaterialAnimChannel[count]();
    if (mpChannels == nullptr)
        return;
    LDChunk channelChunk;
    while (muiChannelCount < count && chunk.ReadSub(channelChunk, stream)) {
        MaterialAnimChannel& channel = mpChannels[muiChannelCount++];
        LoadChannel(channel, channelChunk, stream);
        // Only the last key is looked at, which relies on keys being stored in rising time.
        // Channels ending at 2.0 and 3.5 give a length of 3.5.
        if (channel.muiKeyCount != 0)
            mfLength = std::max(mfLength, channel.mpKeys[channel.muiKeyCount - 1].mfTime);
    }
}

void GRMaterialAnimation::LoadChannel(MaterialAnimChannel& channel, LDChunk& channelChunk, BUStream& stream)
{
    LDChunk header;
    if (!channelChunk.ReadSub(header, stream) || header.GetSize() < kChannelHeaderBytes)
        return;
    channel.mucType = uint8_t(stream.ReadInt32());
    channel.muiTarget = stream.ReadInt32();
    channel.muiKeyCount = stream.ReadInt32();
    const uint32_t targets = channel.mucType == CM_MATANIM_TEXTURE_TRANSFORM ? kTransformTargets : kOtherTargets;
    // Texture transforms accept targets 0 to 5 and other types 0 to 3, so target 5 on a colour
    // channel becomes 0.
    if (channel.muiTarget >= targets)
        channel.muiTarget = 0;
    // The four extra words are read only from a header of at least 12 + 16 = 28 bytes; otherwise
    // they stay zero.
    if (channel.mucType == CM_MATANIM_TEXTURE_TRANSFORM &&
        header.GetSize() >= kChannelHeaderBytes + MaterialAnimChannel::kTransformValues * kWordBytes) {
        for (uint32_t& value : channel.mauiValues)
            value = stream.ReadInt32();
    }
    LDChunk keys;
    if (!channelChunk.ReadSub(keys, stream)) {
        // The count came from the header and no keys were allocated, so it must be cleared before
        // Load looks up the last key.
        channel.muiKeyCount = 0;
        return;
    }
    LoadKeys(channel, header.GetVersion(), keys, stream);
}

void GRMaterialAnimation::LoadKeys(MaterialAnimChannel& channel, unsigned short version, LDChunk& keysChunk,
                                   BUStream& stream)
{
    const int words = KeyValueWords(channel.mucType, version);
    unsigned remaining = keysChunk.GetSize();
    const unsigned keyBytes = kKeyBaseBytes + unsigned(std::max(words, 0)) * kWordBytes;
    // Colour keys take 12 bytes, so 100 bytes hold at most 8. For texture transforms the divisor
    // is the 8-byte minimum, so this is only an upper bound and the loop may stop sooner.
    channel.muiKeyCount = std::min(channel.muiKeyCount, remaining / keyBytes);
    if (channel.muiKeyCount == 0)
        return;
    channel.mpKeys = new (std::nothrow) MaterialKeyFrameData[channel.muiKeyCount]();
    if (channel.mpKeys == nullptr) {
        channel.muiKeyCount = 0;
        return;
    }
    const MaterialKeyFrameData first = FirstTransformKey();
    uint32_t read = 0;
    for (; read < channel.muiKeyCount && remaining >= kKeyBaseBytes; ++read) {
        MaterialKeyFrameData& key = channel.mpKeys[read];
        remaining -= kKeyBaseBytes;
        key.mfTime = std::bit_cast<float>(stream.ReadInt32());
        key.muiFlags = stream.ReadInt32();
        bool whole;
        if (words < 0) {
            // Values a key does not carry come from the key before it, so keys must be read in
            // order.
            whole = ReadTransformKey(stream, remaining, key, read == 0 ? first : channel.mpKeys[read - 1]);
        } else if (channel.mucType == CM_MATANIM_PARAM_GROUP && words == 1) {
            MaterialKeyFrameData::Value byte{};
            whole = ReadWords(stream, remaining, &byte, 1);
            // The single word is scaled from 0-255 to 0-1, so 255 gives 1.0 in slot 3 while the
            // other slots stay 0.
            key.maValues[kParamGroupByteValue].f = float(byte.u) * kByteScale;
        } else {
            whole = ReadWords(stream, remaining, key.maValues, unsigned(words));
        }
        if (!whole)
            break;
    }
    // A key cut off partway is left out of the count, though the array keeps its allocated size.
    channel.muiKeyCount = read;
}
