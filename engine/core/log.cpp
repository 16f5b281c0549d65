#include "engine/core/log.h"

namespace tv {

const char* log_level_name(LogLevel l) {
    switch (l) {
        case LogLevel::error: return "error";
        case LogLevel::warning: return "warning";
        case LogLevel::action: return "action";
        case LogLevel::info: return "info";
        case LogLevel::verbose: return "verbose";
    }
    return "unknown";
}

}  // namespace tv
