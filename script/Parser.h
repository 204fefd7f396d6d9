#pragma once

#include "files/RipInput.h"
#include "files/RipLog.h"
#include "script/Chunks.h"

#include <cstdint>
#include <string>

namespace LegoIsland {

// The recursive-descent parser of a script file. Every function starts with the
// input at the head of its chunk and fills the record it is given. Oddities of
// the file are reported as ERROR or WARNING lines to the run's log, with the
// offending chunk's position, and parsing goes on; nothing is thrown for bad
// data (only memory exhaustion propagates). Every loop over sub-chunks moves
// forward on each pass and ends at its container's end or the input's end.

// An object at this depth (the stream's object has depth 0) parses no child
// list, so that a hostile file cannot nest without bound.
constexpr int32_t maxObjectDepth = 255;
// The limit of a descent that no enclosing chunk bounds.
constexpr uint32_t unlimited = 0xFFFFFFFF;

// Parses the whole file from offset 0 into a fresh `file`: "MxHd", "MxOf" and
// the "LIST" "MxSt"; any other chunk at the top is reported and skipped.
// Leaves the input at or after the end of the last chunk parsed.
void parseRIFFOMNI(RIFFOMNIChunk& file, RipUtil::RipInput& input, RipUtil::RipLog& log);

// Reads an "MxHd" head and its four u16 fields and one u32. A later header in
// the same file overwrites the earlier values. Leaves the input after the
// fields read; the caller moves to the chunk's end.
void parseMxHd(MxHdChunk& record, RipUtil::RipInput& input);

// Reads an "MxOf" head, its stated count and as many u32 entries as its body
// holds, appended to the entries already present; only entries that lie
// wholly inside the input are taken. Leaves the input at the chunk's end.
void parseMxOf(MxOfChunk& record, RipUtil::RipInput& input);

// Parses a "LIST" "MxSt": its streams are appended to `record.streams` in file
// order, the head of its last "pad " chunk goes to `record.pad`. Leaves the
// input at the list's end.
void parseLISTMxSt(LISTMxStChunk& record, RipUtil::RipInput& input, RipUtil::RipLog& log);

// Parses one "MxSt" into a fresh `record`: its object and its data list.
// Leaves the input at the chunk's end.
void parseMxSt(MxStChunk& record, RipUtil::RipInput& input, RipUtil::RipLog& log);

// Parses an "MxOb" at nesting `depth` (0 for a stream's object) with all its
// descendants. Texts are cleared first, so a second object parsed into the
// same record keeps the later texts alone; its children follow the earlier
// ones. The object's descendants are parsed only before `limit` (the end of
// the list holding the object) and before the object's own end, so that no
// bytes are parsed once per nesting level. Leaves the input at the chunk's end.
void parseMxOb(MxObChunk& record, RipUtil::RipInput& input, RipUtil::RipLog& log, int32_t depth = 0,
               uint32_t limit = unlimited);

// Parses the child list of an object at nesting `ownerDepth`: the lead word (or
// "RAND" and 15 skipped bytes, which shortens totalSize by one) and every
// "MxOb" as a child, before `limit` at most. Leaves the input at the list's
// end (after "RAND", the shortened one).
void parseLISTMxCh(LISTMxChChunk& record, RipUtil::RipInput& input, RipUtil::RipLog& log, int32_t ownerDepth = 0,
                   uint32_t limit = unlimited);

// Appends the bytes from the input's position up to a zero byte (consumed, not
// appended) to `text`. At the end of the input it stops after the last byte;
// once atEnd is set, it reads nothing at all.
void readString(RipUtil::RipInput& input, std::string& text);

// Parses a "LIST" "MxDa": its "MxCh" chunks are appended to `record.chunks` in
// file order, the head of its last "pad " chunk goes to `record.pad`. After an
// unrecognised tag it looks for a known one 2, 4 and 6 bytes on. Leaves the
// input at the list's end.
void parseLISTMxDa(LISTMxDaChunk& record, RipUtil::RipInput& input, RipUtil::RipLog& log);

// Reads an "MxCh" head and the flags (u16) and object id (u32) at the start of
// its body, whatever its size. Leaves the input at the chunk's end.
void parseMxCh(MxChChunk& record, RipUtil::RipInput& input);

} // namespace LegoIsland
