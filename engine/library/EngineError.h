// The exception that carries a failure code (ErrorCodes.h) from deep inside
// an operation to its entry.
#pragma once

#include "ErrorCodes.h"

struct EngineError
{
    int code;
    // The system's error number behind the failure, 0 when it has none.
    int systemError = 0;
};
