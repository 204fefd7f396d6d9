#pragma once

namespace RipUtil {

// How the messages of a run are worded, decided by the run for the form it
// was started in: the compatible form keeps its old words ("Could not write
// file" and a name, the old kind words), the commands explain (what failed
// with the system's reason, the vocabulary of list and check).
enum class MessageStyle { compatible, explained };

} // namespace RipUtil
