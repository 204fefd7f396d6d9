#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace RipUtil {

// The folder `extract` writes the input `path` into, under `directory`:
// the path without its last extension when it is relative and, lexically
// normalised, stays inside the current folder, else the stem alone; the
// stem followed by ".d" when there is no extension (a folder of the input's
// own name would be the input); "stdin" for "-". Every component is mended
// by folderNameFrom, so the folder lies under `directory`. Without a
// separator at the end; folders joined with "/". On Windows a component made
// from the input that Windows cannot hold is named as windowsFolderName says,
// and the first such component as it was goes to `changedName`.
std::string inputFolder(const std::string& directory, const std::string& path, std::string* changedName = nullptr);
// The input's stem, the base of the names of its files: its last component
// without its last extension (a name whose only dot is its first character
// is its own stem), mended by folderNameFrom; "stdin" for "-".
std::string inputStem(const std::string& path);

// `name` inside `directory` (the current folder when empty), one separator between.
std::string underDirectory(const std::string& directory, const std::string& name);

// The component spelt as it is (for relativeFolder).
std::string asSpelt(std::string_view name);

// The folder of the input `path` under DIR, "/" between its components, each
// made from its spelling by `component`.
std::string relativeFolder(const std::string& path, std::string (*component)(std::string_view));

// `folder` with each of its components after its root named as Windows can
// hold it; the first component changed goes to `changedName`.
std::string windowsFolderNames(const std::string& folder, std::string* changedName);

// Each input's folder in the form the system's paths are written in, as
// extract makes it and the messages print it.
std::string systemFolder(std::string folder);

// The first two inputs, in the order of the command line, whose folders are
// one, or nothing. One pass over a table of the folders, so that thousands
// of inputs cost no more each than a few.
std::optional<std::pair<size_t, size_t>> firstSharedFolder(const std::vector<std::string>& folders,
                                                            const std::vector<bool>& writes);

// The inputs with every pattern among them expanded, where the shells leave
// that to the program; a pattern that matches nothing stays, to be told.
std::vector<std::string> expandedInputs(const std::vector<std::string>& inputs);

} // namespace RipUtil
