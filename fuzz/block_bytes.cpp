// Stored block bytes: refused or read; a block read writes back to bytes that read to the
// same bytes again.
#include "engine/map/storage.h"
#include "engine/registry/registry.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tv::Registry reg;
    auto block = tv::deserialize_block({1, -2, 3}, tv::fuzz::text(data, size), reg);
    if (!block) return 0;
    std::string once = tv::serialize_block(**block, reg);
    auto back = tv::deserialize_block({1, -2, 3}, once, reg);
    if (!back) tv::fuzz::broken("written block does not read back");
    if (tv::serialize_block(**back, reg) != once) tv::fuzz::broken("block bytes change on a second round");
    return 0;
}
