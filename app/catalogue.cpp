#include "app/catalogue.h"

namespace terravox {

std::vector<tv::PackageDef> catalogue() {
    return {
    };
}

}  // namespace terravox
