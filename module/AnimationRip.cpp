#include "module/Extractors.h"

namespace LegoIsland {

// FIXME: frame extraction of FLC and phoneme animations is not written yet.
void ripFlc(const std::string&, RipUtil::RipInput&, int32_t, const ChunkList&) {}

void ripPhoneme(const std::string&, RipUtil::RipInput&, int32_t, const ChunkList&) {}

} // namespace LegoIsland
