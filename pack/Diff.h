#pragma once

// What differs between two script files, object by object: the data a
// `diff` command prints as lines or as JSON.

#include "catalogue/Catalogue.h"
#include "pack/ScriptFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pack {

// One object (or group of data chunks without an object) as one file holds it.
struct ObjectSide {
    // Empty for chunks without an object.
    std::string name;
    LegoIsland::MediaKind kind = LegoIsland::MediaKind::noObject;
    int32_t typeId = 0;
    int64_t chunks = 0;
    // The media bytes of its data chunks joined in file order (the MxCh
    // headers left out), their count and their SHA-256.
    int64_t mediaBytes = 0;
    std::array<uint8_t, 32> sha256{};
};

enum class Change { added, removed, changed };

// "added", "removed", "changed".
std::string_view changeWord(Change change);

struct ObjectDifference {
    int32_t id = 0;
    Change change = Change::changed;
    // For a changed object: its media differ (by their SHA-256, which also
    // tells media of different lengths apart).
    bool mediaChanged = false;
    // For a changed object: the fields of its record that differ, in record
    // order, by these names: "type", "typeName", "unk1", "name", "unk5",
    // "unk6", "unk7", "unk8", "unkBlock", "objinfRunlen", "objinf",
    // "filename", "unkTail", "children" (the ids of its children, in order),
    // "record" (one side has an object record, the other only data chunks).
    std::vector<std::string_view> recordFields;
    // Absent on the side that does not hold the object.
    std::optional<ObjectSide> before;
    std::optional<ObjectSide> after;
};

// Every object id of `before` and `after` (a file that is `notScript` holds
// no objects; a damaged one the objects its parse found) whose
// object differs, in ascending signed id order; empty when the files hold the
// same objects with the same records and media. An object is keyed by its
// id; of several with one id, the one that takes the data chunks counts
// (the one met last when none does). Layout alone (where chunks lie, how the
// media is cut into chunks, offsets and sizes) is not a difference.
std::vector<ObjectDifference> diffScripts(const ScriptFile& before, const ScriptFile& after);

} // namespace Pack
