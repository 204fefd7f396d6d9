#pragma once

#include "files/MessageStyle.h"
#include "files/RipInput.h"
#include "files/OutputNames.h"
#include "files/PrintableText.h"
#include "catalogue/MediaChunks.h"
#include "catalogue/MediaKinds.h"
#include "script/Chunks.h"

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <span>
#include <string_view>
#include <string>
#include <vector>

namespace LegoIsland {

class Selection;

// "sound", "still image", "Smacker video", "FLC animation", "phoneme
// animation", "no object", or "type " + the type code for an unhandled one.
std::string kindText(MediaKind kind, int32_t typeId);

// The kind as one word, the same in the listing, the JSON, the page and the
// help: "sound", "image", "smacker", "flc", "phoneme", "composite", "orphan"
// (data chunks that no object describes), or "type-" + the type code for
// another type that is not extracted.
std::string kindWord(MediaKind kind, int32_t typeId);

// A sound, a still image or a moving picture: a type whose objects have data by their nature.
bool holdsMedia(int32_t typeId);

// How data chunks that no object describes are told wherever they are.
constexpr std::string_view noRecordText = "data without an object record";

// The kind as a run's outputs name it: the commands' (`explained`) by
// kindWord; the old form's, which stay as they were, by kindText.
std::string kindName(MediaKind kind, int32_t typeId, RipUtil::MessageStyle style);

// Media bytes that `chunks` hold inside the input: the sum of dataSize - 14
// (0 for a smaller chunk), less what lies past the end of the input.
int64_t mediaBytesPresent(const RipUtil::RipInput& input, const ChunkList& chunks);

// Every object of a parsed file, with the data chunks that go to it, and the
// groups of data chunks that no object describes.
class Catalogue {
public:
    static constexpr size_t none = std::numeric_limits<size_t>::max();

    struct Object {
        const MxObChunk* record = nullptr;
        // 0 for the object of a stream, one more for each level of children.
        int32_t depth = 0;
        // Index of the parent object, `none` at the top.
        size_t parent = none;
        // Index of the stream whose object tree holds the record.
        size_t stream = 0;
        // Index of the group of data chunks the object takes, `none` when it
        // takes none.
        size_t group = none;
        // By the type code and, for a moving picture, its first data chunk.
        MediaKind kind = MediaKind::unhandled;
        bool selected = true;
    };

    // The data chunks of one object id, in file order.
    struct Group {
        int32_t id = 0;
        ChunkList chunks;
        // Index of the object that takes them, `none` when no object has the id.
        size_t object = none;
        // The kind of that object, `noObject` without one.
        MediaKind kind = MediaKind::noObject;
        bool selected = true;
    };

    // Walks the streams in file order, each object before its children.
    // When two objects share an id, the one met later takes every data chunk
    // of that id; the other takes none. Each object's kind is settled here,
    // once: moving pictures are told apart by the media of their first data
    // chunk, read from `input` ("SMK2" at media offset 0, else "BABL" at
    // media offset 26, else a phoneme animation; bytes past the end of the
    // input read as 0), also when their extraction is switched off.
    // `words` is the style of the run the catalogue's documents are written
    // for, which settles how they name kinds (kindName).
    Catalogue(const LISTMxStChunk& streams, RipUtil::RipInput& input,
              RipUtil::MessageStyle words = RipUtil::MessageStyle::compatible);
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // In file order, depth first.
    const std::vector<Object>& objects() const { return objects_; }
    // In ascending signed id order: the order of extraction.
    const std::vector<Group>& groups() const { return groups_; }

    // Marks what `selection` takes: an object that it names by id or name,
    // with all its descendants; a group of chunks without an object only
    // when an id list names its id.
    void select(const Selection& selection);

    RipUtil::MessageStyle words() const { return words_; }

private:
    RipUtil::MessageStyle words_;
    std::vector<Object> objects_;
    std::vector<Group> groups_;
    // Every data chunk of the file, grouped; the groups' lists point into it.
    std::vector<const MxChChunk*> chunks_;
};

// Prints the selected objects (each line indented by the object's depth) and
// then the selected groups of chunks without an object, under a header line,
// in aligned columns: id, kind, data chunks, media bytes, name, stored file
// name. Bytes of names outside printable ASCII are shown as "\xNN", a
// backslash as "\\", so nothing in a file can drive the terminal. With
// `marks`, one per object of the catalogue, an object's mark (the verdict of
// one that is not complete: "cut", "damaged", "no-data") is a last column of
// its own; an empty mark leaves the line as without.
void printListing(std::ostream& out, const RipUtil::RipInput& input, const Catalogue& catalogue,
                  std::span<const std::string_view> marks = {});

using RipUtil::printableText;

// Each byte as the character of the same code (Latin-1), in UTF-8: the file's
// texts have no encoding of their own, and this one can be undone exactly.
std::string latin1ToUtf8(std::string_view text);

// Each byte as two lowercase hex digits, in order.
std::string hexText(std::span<const uint8_t> bytes);

} // namespace LegoIsland
