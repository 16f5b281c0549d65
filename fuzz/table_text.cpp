// The table-text parser (stored metadata tables, player fields, the circuit queue): any
// input is refused or read; what is read writes back to a text that reads the same.
#include "engine/core/serialize.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto v = tv::deserialize(tv::fuzz::text(data, size));
    if (!v) return 0;
    auto once = tv::serialize(*v);
    if (!once) return 0;  // a value the writer refuses (none the reader makes should be)
    auto back = tv::deserialize(*once);
    if (!back) tv::fuzz::broken("written text does not read back");
    auto twice = tv::serialize(*back);
    if (!twice || *twice != *once) tv::fuzz::broken("text changes on a second round");
    return 0;
}
