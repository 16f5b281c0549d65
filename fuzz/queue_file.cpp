// The circuit queue file: any text gives a list of valid records (never runs anything);
// the records write back to a text that reads to the same records.
#include "engine/server/server.h"
#include "fuzz/fuzz_common.h"
#include "mods/duroruze/duroruze/src/queue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tv::Server* server = [] {
        tv::ServerConfig c;
        c.sink = [](const std::string&, const std::string&) {};
        return new tv::Server(c);  // only its log is used
    }();
    auto list = sparvel::queue::from_text(tv::fuzz::text(data, size));
    for (const auto& a : list)
        if (std::abs(a.pos.x) > tv::MAP_EDGE || std::abs(a.pos.y) > tv::MAP_EDGE || std::abs(a.pos.z) > tv::MAP_EDGE)
            tv::fuzz::broken("a record beyond the world's edge was read");
    std::string once = sparvel::queue::to_text(*server, list);
    auto back = sparvel::queue::from_text(once);
    if (back.size() != list.size()) tv::fuzz::broken("queue records do not read back");
    if (sparvel::queue::to_text(*server, back) != once) tv::fuzz::broken("queue text changes on a second round");
    return 0;
}
