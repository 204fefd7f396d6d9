#pragma once

#include "files/Outputs.h"
#include "files/RipLog.h"

namespace RipUtil {

// While it lives, the files `outputs` makes by createHanded are written by
// the process's writer threads (where it has them), and the log lines of
// `log` wait behind the files handed before them, so that every line
// comes where it would without writers. Its end waits for every file.
class HandedWrites {
public:
    HandedWrites(Outputs& outputs, RipLog& log);
    ~HandedWrites();
    HandedWrites(const HandedWrites&) = delete;
    HandedWrites& operator=(const HandedWrites&) = delete;

private:
    Outputs& outputs_;
    RipLog& log_;
    bool handing_ = false;
};

} // namespace RipUtil
