#include "catalogue/HtmlPage.h"

#include "files/Bytes.h"
#include "files/OutputNames.h"
#include "files/Version.h"
#include "catalogue/MediaChunks.h"
#include "media/Sha256.h"
#include "script/Format.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace LegoIsland {

namespace {

// The page's style and script. The page admits them by their hashes alone, so
// a text from the file that ever reached the markup still could not run.
constexpr std::string_view pageStyle = R"css(
body{font:14px/1.4 system-ui,sans-serif;margin:0 1em;color:#222;background:#fff}
header{position:sticky;top:0;background:#fff;padding:.4em 0;border-bottom:1px solid #bbb;z-index:1}
h1{font-size:1.2em;margin:.2em 0}
input{font:inherit;width:22em;max-width:90%;padding:.2em}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;vertical-align:top;padding:.25em .5em;border-bottom:1px solid #eee}
th{background:#f4f4f4}
.n{text-align:right;font-variant-numeric:tabular-nums}
table:not(.verdicts) .verdict{display:none}
img{display:block;height:64px;width:auto;max-width:256px;object-fit:contain;image-rendering:pixelated;border:1px solid #ccc}
td.kind{white-space:nowrap}
audio{height:2em;width:18em}
.note{color:#666}
#more{color:#666;padding:1em 0}
)css";

constexpr std::string_view pageScript = R"js(
"use strict";
// A row: depth, id, kind, name, stored file name, extra text, data chunks,
// media bytes, files written, why none, animation frames, Smacker width and
// height, and the verdict on the object's data once one is known.
const data = JSON.parse(document.getElementById("data").textContent);
const rows = data.rows;
const table = document.getElementById("objects");
const body = document.getElementById("rows");
const more = document.getElementById("more");
const filter = document.getElementById("filter");
const count = document.getElementById("count");
const sliceSize = 300;
let shown = rows;
let next = 0;
let keys = null;

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function link(name, content) {
  const anchor = element("a");
  anchor.href = encodeURIComponent(name);
  anchor.append(content);
  return anchor;
}

function picture(name) {
  const image = element("img");
  image.loading = "lazy";
  image.alt = name;
  image.src = encodeURIComponent(name);
  return link(name, image);
}

function outputsCell(row) {
  const [, , , , , , , bytes, files, reason, frames, width, height] = row;
  const cell = element("td", "out");
  if (files.length === 0) {
    cell.append(element("span", "note", reason));
    return cell;
  }
  if (frames > 0) {
    const first = files.find(name => name.endsWith(".gif")) || files.find(name => name.endsWith(".bmp"));
    if (first) cell.append(picture(first));
    cell.append(element("div", "note", frames === 1 ? "1 frame" : frames + " frames"));
    return cell;
  }
  for (const name of files) {
    if (name.endsWith(".bmp")) {
      cell.append(picture(name));
    } else if (name.endsWith(".wav")) {
      const player = element("audio");
      player.controls = true;
      player.preload = "none";
      player.src = encodeURIComponent(name);
      cell.append(player);
    } else {
      cell.append(link(name, name));
      if (name.endsWith(".smk")) {
        const size = width === null ? "" : ", " + width + " \u00d7 " + height;
        cell.append(element("span", "note", " " + bytes + " bytes" + size));
      }
    }
  }
  return cell;
}

function rowOf(row) {
  const [depth, id, kind, name, fileName, extra, chunks, bytes] = row;
  const line = element("tr");
  line.dataset.id = id;
  const nameCell = element("td", "name", name);
  nameCell.style.paddingLeft = 0.5 + 1.5 * depth + "em";
  if (extra) nameCell.append(element("div", "note", extra));
  const verdict = element("td", "verdict");
  if (typeof row[13] === "string") verdict.textContent = row[13];
  line.append(element("td", "n", String(id)), element("td", "kind", kind), nameCell, element("td", "", fileName),
              element("td", "n", String(chunks)), element("td", "n", String(bytes)), verdict, outputsCell(row));
  return line;
}

const observer = new IntersectionObserver(entries => {
  if (entries.some(entry => entry.isIntersecting)) render();
}, {rootMargin: "800px"});

// Rows are made a slice at a time, as the end of the table comes near, so a
// file of a hundred thousand objects opens as fast as one of ten.
function render() {
  const end = Math.min(next + sliceSize, shown.length);
  const slice = document.createDocumentFragment();
  for (; next < end; ++next) slice.append(rowOf(shown[next]));
  body.append(slice);
  more.textContent = next < shown.length ? shown.length - next + " more rows below" : "";
  // Observing anew reports at once whether the end is still near.
  observer.unobserve(more);
  if (next < shown.length) observer.observe(more);
}

function update() {
  const query = filter.value.trim().toLowerCase();
  if (query && !keys) keys = rows.map(row => (row[1] + "\n" + row[2] + "\n" + row[3]).toLowerCase());
  shown = query ? rows.filter((row, at) => keys[at].includes(query)) : rows;
  count.textContent = query ? shown.length + " of " + rows.length + " rows" : "";
  body.replaceChildren();
  next = 0;
  render();
}

const written = rows.filter(row => row[8].length > 0).length;
const files = rows.reduce((sum, row) => sum + row[8].length, 0);
const orphans = rows.length - data.objects;
document.getElementById("summary").textContent =
  data.inputSize + " bytes, " + data.objects + " objects" +
  (orphans > 0 ? ", " + orphans + " groups of chunks without an object" : "") + "; " + written +
  " with files, " + files + " files written (tarnex " + data.version + ")";
if (rows.some(row => typeof row[13] === "string")) table.classList.add("verdicts");
filter.addEventListener("input", update);
render();
)js";

// "'sha256-...'": the source expression that admits exactly `text`.
std::string hashSource(std::string_view text)
{
    const auto digest = Writers::sha256(text);
    return "'sha256-" + Writers::base64({reinterpret_cast<const char*>(digest.data()), digest.size()}) + "'";
}

// The page takes nothing from anywhere but its own folder, and only pictures
// and sounds from there.
std::string securityPolicy(std::string_view style, std::string_view script)
{
    std::string policy = "default-src 'none'; img-src 'self'; media-src 'self'; style-src " + hashSource(style);
    if (!script.empty()) {
        policy += "; script-src " + hashSource(script);
    }
    return policy + "; base-uri 'none'; form-action 'none'";
}

// `text` with every stretch of bytes that is not UTF-8 (a byte that starts
// no sequence, or a sequence broken off) replaced by one U+FFFD, as browsers
// decode it: names from the system may hold any bytes.
std::string validUtf8(std::string_view text)
{
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string valid;
    valid.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            valid += text[at++];
            continue;
        }
        size_t needed = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        size_t end = at + 1;
        size_t taken = 0;
        while (taken < needed && end < text.size()) {
            const auto next = static_cast<unsigned char>(text[end]);
            if (next < low || next > high) {
                break;
            }
            low = 0x80;
            high = 0xBF;
            ++end;
            ++taken;
        }
        if (needed > 0 && taken == needed) {
            valid.append(text.substr(at, end - at));
        } else {
            valid += replacement;
        }
        at = end;
    }
    return valid;
}

// A JSON string of UTF-8 `text`. Every "<" is written as an escape, so no text
// can close the script element that holds the data or open a comment in it.
void appendJsonString(std::string& out, std::string_view text)
{
    constexpr char hexDigits[] = "0123456789abcdef";
    out += '"';
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            out += '\\';
            out += character;
        } else if (byte < 0x20 || character == '<') {
            out += "\\u00";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0xF];
        } else {
            out += character;
        }
    }
    out += '"';
}

// `text` (UTF-8) as HTML text or attribute value.
std::string htmlText(std::string_view text)
{
    std::string escaped;
    for (const char character : text) {
        switch (character) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

// The head of a page titled `title` (UTF-8), up to and including <body>.
std::string pageHead(std::string_view title, std::string_view style, std::string_view script)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
           securityPolicy(style, script) +
           "\">\n<meta name=\"viewport\" content=\"width=device-width\">\n<title>" + htmlText(title) +
           "</title>\n<style>" + std::string(style) + "</style>\n</head>\n<body>\n";
}

// Appends one row of the page's data.
void appendRow(std::string& out, int32_t depth, int32_t id, std::string_view kind, std::string_view name,
               std::string_view fileName, std::string_view extra, size_t chunks, int64_t bytes,
               const Outcome* outcome, std::string_view reason, int32_t frames,
               const std::optional<std::pair<uint32_t, uint32_t>>& frameSize, std::string_view verdict = {})
{
    out += '[';
    out += std::to_string(depth) + ',' + std::to_string(id) + ',';
    appendJsonString(out, kind);
    out += ',';
    appendJsonString(out, latin1ToUtf8(name));
    out += ',';
    appendJsonString(out, latin1ToUtf8(fileName));
    out += ',';
    appendJsonString(out, latin1ToUtf8(extra));
    out += ',' + std::to_string(chunks) + ',' + std::to_string(bytes) + ",[";
    if (reason.empty()) {
        bool first = true;
        for (const std::string& output : outcome->outputs) {
            if (!first) {
                out += ',';
            }
            first = false;
            appendJsonString(out, validUtf8(output));
        }
    }
    out += "],";
    appendJsonString(out, reason);
    out += ',' + std::to_string(frames) + ',';
    if (frameSize) {
        out += std::to_string(frameSize->first) + ',' + std::to_string(frameSize->second);
    } else {
        out += "null,null";
    }
    // Only an object that is not complete carries a verdict, so a whole file's page has none.
    if (!verdict.empty()) {
        out += ',';
        appendJsonString(out, verdict);
    }
    out += ']';
}

// The frames an animation of `chunks` gives: the first, and each later chunk
// large enough to hold one (the last chunk ends the object and holds none).
int32_t animationFrames(const ChunkList& chunks)
{
    if (chunks.size() < 2) {
        return 0;
    }
    int32_t frames = 1;
    for (size_t k = 2; k + 1 < chunks.size(); ++k) {
        frames += holdsLaterFrame(*chunks[k]) ? 1 : 0;
    }
    return frames;
}

// A Smacker video's frame size, from the header at the start of its first
// chunk; nothing when that chunk is too short to hold it.
std::optional<std::pair<uint32_t, uint32_t>> smackerFrameSize(RipUtil::RipInput& input, const ChunkList& chunks)
{
    const std::span<const uint8_t> media = readMedia(input, *chunks.front());
    if (media.size() < static_cast<size_t>(Smacker::frameSizeEnd)) {
        return std::nullopt;
    }
    const auto field = [&](int32_t at) {
        return static_cast<uint32_t>(RipUtil::bytesToInt(4, media.data() + at, RipUtil::ByteOrder::little,
                                                         RipUtil::Signedness::unsignedValue));
    };
    return std::pair{field(Smacker::widthAt), field(Smacker::heightAt)};
}

// Writes what `out` gathered once it holds enough, so a page of a hundred
// thousand objects is never held whole.
void flushWhenFull(RipUtil::OutputFile& file, std::string& out)
{
    if (out.size() >= (1u << 16)) {
        file.write(out.data(), out.size());
        out.clear();
    }
}

} // namespace

bool writeHtmlPage(RipUtil::OutputFile file, RipUtil::RipInput& input, const Catalogue& catalogue,
                   const std::vector<Outcome>& outcomes, bool listOnly, const DamageAccount* damage)
{
    if (!file.isOpen()) {
        return false;
    }
    const std::string inputName = validUtf8(RipUtil::outputBaseName(input.path()));
    std::string out = pageHead(inputName, pageStyle, pageScript);
    out += "<header>\n<h1>" + htmlText(inputName) +
           "</h1>\n<p id=\"summary\"></p>\n<label>Filter <input id=\"filter\" type=\"search\" "
           "placeholder=\"id, kind or name\" autocomplete=\"off\"></label> <span id=\"count\"></span>\n"
           "</header>\n<table id=\"objects\">\n<thead><tr><th class=\"n\">ID</th><th>Kind</th><th>Name</th>"
           "<th>Stored file</th><th class=\"n\">Chunks</th><th class=\"n\">Bytes</th><th class=\"verdict\">Verdict</th>"
           "<th>Files</th></tr></thead>\n<tbody id=\"rows\"></tbody>\n</table>\n<p id=\"more\"></p>\n"
           "<script type=\"application/json\" id=\"data\">{\"input\":";
    appendJsonString(out, inputName);
    out += ",\"inputSize\":" + std::to_string(input.size()) + ",\"version\":";
    appendJsonString(out, RipUtil::programVersion());
    out += ",\"objects\":" + std::to_string(catalogue.objects().size()) + ",\"rows\":[";

    const auto& groups = catalogue.groups();
    bool first = true;
    const auto separate = [&] {
        out += first ? "\n" : ",\n";
        first = false;
    };
    for (size_t index = 0; index < catalogue.objects().size(); ++index) {
        const Catalogue::Object& object = catalogue.objects()[index];
        const MxObChunk& record = *object.record;
        const bool hasChunks = object.group != Catalogue::none;
        const Verdict verdict = damage != nullptr ? damage->object(index).verdict : Verdict::complete;
        const ChunkList chunks = hasChunks ? groups[object.group].chunks : ChunkList();
        const Outcome* outcome = hasChunks ? &outcomes[object.group] : nullptr;
        const bool animation =
            object.kind == MediaKind::flcAnimation || object.kind == MediaKind::phonemeAnimation;
        separate();
        appendRow(out, object.depth, record.objectId, kindName(object.kind, record.typeId, catalogue.words()), record.name,
                  record.filename, record.objinf, chunks.size(), mediaBytesPresent(input, chunks), outcome,
                  skippedReason(outcome, object.selected, listOnly), animation ? animationFrames(chunks) : 0,
                  object.kind == MediaKind::smackerVideo ? smackerFrameSize(input, chunks) : std::nullopt,
                  verdict == Verdict::complete ? std::string_view() : verdictText(verdict));
        flushWhenFull(file, out);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const Catalogue::Group& group = groups[g];
        if (group.object != Catalogue::none) {
            continue;
        }
        separate();
        appendRow(out, 0, group.id, kindName(MediaKind::noObject, 0, catalogue.words()), {}, {}, {}, group.chunks.size(),
                  mediaBytesPresent(input, group.chunks), &outcomes[g],
                  skippedReason(&outcomes[g], group.selected, listOnly), 0, std::nullopt,
                  catalogue.words() == RipUtil::MessageStyle::explained ? noRecordText : std::string_view());
        flushWhenFull(file, out);
    }
    out += "\n]}</script>\n<script>" + std::string(pageScript) + "</script>\n</body>\n</html>\n";
    file.write(out.data(), out.size());
    return file.close();
}

PageCounts countPage(const Catalogue& catalogue, const std::vector<Outcome>& outcomes, bool listOnly)
{
    PageCounts counts;
    counts.objects = catalogue.objects().size();
    const auto& groups = catalogue.groups();
    for (size_t g = 0; g < groups.size(); ++g) {
        counts.orphans += groups[g].object == Catalogue::none ? 1 : 0;
        if (!listOnly && groups[g].selected && !outcomes[g].outputs.empty()) {
            ++counts.withFiles;
            counts.files += outcomes[g].outputs.size();
        }
    }
    return counts;
}

namespace {

constexpr std::string_view topStyle = R"css(
body{font:14px/1.4 system-ui,sans-serif;margin:1em;color:#222;background:#fff}
table{border-collapse:collapse}
th,td{text-align:left;padding:.25em .75em;border-bottom:1px solid #eee}
th{background:#f4f4f4}
.n{text-align:right;font-variant-numeric:tabular-nums}
)css";

// `path` as a relative URL: every byte but the unreserved ones and "/"
// percent-encoded, so a name with "#", "?", "%" or spaces still names its file.
std::string relativeUrl(std::string_view path)
{
    constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string url;
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || character == '-' || character == '.' ||
                                character == '_' || character == '~' || character == '/';
        if (unreserved) {
            url += character;
        } else {
            url += '%';
            url += hexDigits[byte >> 4];
            url += hexDigits[byte & 0xF];
        }
    }
    return url;
}

} // namespace

bool writeTopPage(RipUtil::OutputFile file, std::span<const LinkedPage> pages)
{
    if (!file.isOpen()) {
        return false;
    }
    const auto linked = static_cast<size_t>(
        std::count_if(pages.begin(), pages.end(), [](const LinkedPage& page) { return page.counts.written; }));
    std::string out = pageHead("tarnex: " + std::to_string(linked) + " inputs", topStyle, {});
    out += "<h1>" + std::to_string(linked) +
           " inputs</h1>\n<table>\n<thead><tr><th>Input</th><th class=\"n\">Objects</th>"
           "<th class=\"n\">Without object</th><th class=\"n\">With files</th><th class=\"n\">Files</th></tr>"
           "</thead>\n<tbody>\n";
    for (const LinkedPage& page : pages) {
        if (!page.counts.written) {
            continue;
        }
        const PageCounts& counts = page.counts;
        out += "<tr><td><a href=\"" + htmlText(relativeUrl(page.page)) + "\">" + htmlText(validUtf8(page.input)) +
               "</a></td><td class=\"n\">" + std::to_string(counts.objects) + "</td><td class=\"n\">" +
               std::to_string(counts.orphans) + "</td><td class=\"n\">" + std::to_string(counts.withFiles) +
               "</td><td class=\"n\">" + std::to_string(counts.files) + "</td></tr>\n";
        flushWhenFull(file, out);
    }
    out += "</tbody>\n</table>\n</body>\n</html>\n";
    file.write(out.data(), out.size());
    return file.close();
}

} // namespace LegoIsland
