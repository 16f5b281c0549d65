// mts_tool: writes schematic files from their text form, and shows or checks them.
//   mts_tool write TEXT_FILE OUT.mts   the text form (see engine/mapgen/schematic.h) to a file
//   mts_tool text FILE.mts             prints the file's text form
//   mts_tool check FILE.mts            prints its size and names, or why it is refused
#include <iostream>
#include "engine/core/files.h"
#include "engine/mapgen/schematic.h"

namespace {

int usage() {
    std::cerr << "usage: mts_tool write TEXT_FILE OUT.mts | mts_tool text FILE.mts | mts_tool check FILE.mts\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tv;
    if (argc < 3) return usage();
    std::string cmd = argv[1];
    if (cmd == "write" && argc == 4) {
        auto text = read_file(argv[2]);
        if (!text) {
            std::cerr << "error: cannot read " << argv[2] << "\n";
            return 1;
        }
        auto s = parse_schematic_text(*text);
        if (!s) {
            std::cerr << "error: " << argv[2] << ": " << s.error() << "\n";
            return 1;
        }
        std::string err;
        if (!write_schematic(argv[3], *s, &err)) {
            std::cerr << "error: " << err << "\n";
            return 1;
        }
        return 0;
    }
    if ((cmd == "text" || cmd == "check") && argc == 3) {
        auto s = load_schematic(argv[2]);
        if (!s) {
            std::cerr << "error: " << s.error() << "\n";
            return 1;
        }
        if (cmd == "check") {
            std::cout << "ok " << s->size.x << " " << s->size.y << " " << s->size.z;
            for (const auto& n : s->names) std::cout << " " << n;
            std::cout << "\n";
            return 0;
        }
        auto text = schematic_to_text(*s);
        if (!text) {
            std::cerr << "error: " << text.error() << "\n";
            return 1;
        }
        std::cout << *text;
        return 0;
    }
    return usage();
}
