#include "pack/ScriptFile.h"

#include "catalogue/MediaChunks.h"
#include "script/Format.h"

#include <array>
#include <cstring>

namespace Pack {

namespace {

using namespace LegoIsland;

bool tagAt(const std::array<uint8_t, 16>& head, size_t at, std::string_view tag)
{
    return std::memcmp(head.data() + at, tag.data(), tag.size()) == 0;
}

// Whether the extractor takes the still image whose first data chunk is
// `first`: a picture header it cannot read ends a check, which then does not
// call the file OK.
bool readablePicture(RipUtil::RipInput& input, const MxChChunk& first)
{
    try {
        checkStillImageHeader(readStillImageHeader(input, first));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

ScriptFile::ScriptFile(RipUtil::RipInput& input) : input_(input)
{
    std::array<uint8_t, 16> head{};
    if (input.size() < static_cast<int32_t>(head.size())) {
        return;
    }
    input.seekTo(0);
    input.read(static_cast<int32_t>(head.size()), head.data());
    if (!tagAt(head, 0, Tag::RIFF) || !tagAt(head, 8, Tag::OMNI) || !tagAt(head, 12, Tag::MxHd)) {
        return;
    }
    const uint64_t stated = (uint64_t{head[4]} | uint64_t{head[5]} << 8 | uint64_t{head[6]} << 16 |
                             uint64_t{head[7]} << 24) + chunkHeadSize;
    check_ = std::make_unique<InputCheck>(input);
    const std::vector<Catalogue::Object>& objects = catalogue().objects();
    for (size_t index = 0; index < objects.size(); ++index) {
        const auto [place, added] = byId_.try_emplace(objects[index].record->objectId, index);
        if (!added && objects[place->second].group == Catalogue::none) {
            place->second = index;
        }
    }
    // Offset-table entries past the end of a file otherwise whole are no
    // damage to `check`, and so none here.
    bool whole = check_->whole() || check_->damage().whole();
    for (const Catalogue::Object& object : objects) {
        if (whole && object.kind == MediaKind::stillImage && object.group != Catalogue::none) {
            whole = readablePicture(input, *catalogue().groups()[object.group].chunks.front());
        }
    }
    state_ = whole && stated == static_cast<uint64_t>(input.size()) ? InputState::whole : InputState::damaged;
}

const Catalogue::Object* ScriptFile::object(int32_t id) const
{
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &catalogue().objects()[found->second];
}

ChunkList ScriptFile::chunksOf(const Catalogue::Object& object) const
{
    return object.group == Catalogue::none ? ChunkList() : catalogue().groups()[object.group].chunks;
}

} // namespace Pack
