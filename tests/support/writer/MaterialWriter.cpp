/*
 * Turns plain description structs into the nested chunks of a material. MaterialChunk writes the
 * key, the animation index and the settings record in that order, then one chunk per animation,
 * built by MaterialAnimChunk and, below it, ChannelChunk. Counts come from the vectors unless a
 * claimed value of zero or more replaces them, so a written count can differ from the entries that
 * follow it.
 */
#include "support/writer/MaterialWriter.h"

namespace romwriter {

namespace {

ChunkWriter ChannelChunk(const MaterialAnimChannelDesc& channel)
{
    ChunkWriter chunk(0);
    if (channel.withHeader) {
        ChunkWriter header(0, channel.headerVersion);
        const auto keys = channel.claimedKeys >= 0 ? uint32_t(channel.claimedKeys) : uint32_t(channel.keys.size());
        header.U32(channel.type).U32(channel.target).U32(keys);
        // Only type 0 carries the four transform words: its header holds 12 + 16 = 28 bytes, the
        // header of another type 12.
        if (channel.type == 0)
            for (uint32_t value : channel.transformValues)
                header.U32(value);
        chunk.Sub(header);
    }
    if (channel.withKeys) {
        ChunkWriter keys(0);
        for (const MaterialAnimKeyDesc& key : channel.keys) {
            keys.F32(key.time).U32(key.flags);
            for (uint32_t word : key.words)
                keys.U32(word);
        }
        chunk.Sub(keys);
    }
    return chunk;
}

} // namespace

ChunkWriter MaterialAnimChunk(const MaterialAnimDesc& animation)
{
    ChunkWriter chunk(0);
    const auto channels = animation.claimedChannels >= 0 ? uint32_t(animation.claimedChannels)
                                                         : uint32_t(animation.channels.size());
    chunk.Sub(ChunkWriter(0).U32(channels).U32(animation.value));
    for (const MaterialAnimChannelDesc& channel : animation.channels)
        chunk.Sub(ChannelChunk(channel));
    return chunk;
}

ChunkWriter MaterialChunk(const MaterialDesc& m)
{
    ChunkWriter chunk(0);
    // The 64-bit key is split into two words, low half first: key 5 is written as 5, then 0.
    chunk.Sub(ChunkWriter(0).U32(uint32_t(m.key)).U32(uint32_t(m.key >> 32)));
    ChunkWriter index(0);
    index.U32(m.claimedIndexEntries >= 0 ? uint32_t(m.claimedIndexEntries) : uint32_t(m.index.size()));
    for (const auto& [id, animation] : m.index)
        index.U32(id).U32(animation);
    chunk.Sub(index);

    ChunkWriter settings(0, m.settingsVersion);
    if (m.settingsVersion >= 6)
        settings.U32(m.secondFlags);
    settings.Raw(Bytes(64, 0)).U32(m.flags);
    // Contexts go out at whatever length they have, so the record keeps its size only while each
    // stays at kContextBytes: 64 + 4 + 3 * 112 + 12 single bytes + 12 + 4 + 8 = 440, plus 4 for
    // the second flag word.
    for (const Bytes& context : m.contexts)
        settings.Raw(context);
    settings.U8(m.alphaRef).U8(m.normalMapSlot).U8(m.blend);
    for (uint8_t set : m.uvSets)
        settings.U8(set);
    for (uint8_t addressing : m.uvAddressing)
        settings.U8(addressing);
    settings.U8(0).U8(0).U8(m.context2Stage);
    for (uint32_t texture : m.textures)
        settings.U32(texture);
    for (uint8_t byte : m.storedBytes)
        settings.U8(byte);
    for (uint32_t word : m.storedWords)
        settings.U32(word);
    chunk.Sub(settings);

    for (const MaterialAnimDesc& animation : m.animations)
        chunk.Sub(MaterialAnimChunk(animation));
    return chunk;
}

ChunkWriter MaterialChunk(uint32_t id)
{
    MaterialDesc material;
    material.key = id;
    return MaterialChunk(material);
}

} // namespace romwriter
