// Schematic files and their text form: refused or read; what is read encodes to bytes
// that decode to the same schematic, and its text form reads back to the same text. (The
// bytes may differ by names no cell uses, which the text form leaves out.)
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
        auto t1 = tv::schematic_to_text(*s);
        auto t2 = tv::schematic_to_text(*back);
        if (t1 && (!t2 || *t1 != *t2)) tv::fuzz::broken("the schematic changes when encoded");
        if (t2) {
            auto again = tv::parse_schematic_text(*t2);
            if (!again) tv::fuzz::broken("text form does not read back");
            auto t3 = tv::schematic_to_text(*again);
            if (!t3 || *t3 != *t2) tv::fuzz::broken("text form changes on a second round");
        }
    }
    return 0;
}
