// Schematic files and their text form: refused or read; what is read encodes to bytes
// that decode to the same schematic.
#include "engine/mapgen/schematic.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in = tv::fuzz::text(data, size);
    for (bool as_text : {false, true}) {
        auto s = as_text ? tv::parse_schematic_text(in) : tv::decode_schematic(in);
        if (!s) continue;
        std::string once = tv::encode_schematic(*s);
        auto back = tv::decode_schematic(once);
        if (!back) tv::fuzz::broken("encoded schematic does not decode");
        if (tv::encode_schematic(*back) != once) tv::fuzz::broken("schematic bytes change on a second round");
        if (auto t = tv::schematic_to_text(*back)) {
            auto again = tv::parse_schematic_text(*t);
            if (!again || tv::encode_schematic(*again) != once) tv::fuzz::broken("text form does not read back");
        }
    }
    return 0;
}
