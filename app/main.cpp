// terravox [--world DIR] [--script FILE] [--set KEY=VALUE]...
#include <unistd.h>
#include <fstream>
#include <iostream>
#include "app/catalogue.h"
#include "engine/server/console.h"

// Exit codes: 2 for a bad command line, 1 for a failed start, an unreadable script or an
// incomplete save, otherwise 0. The last --world or --script wins.
int main(int argc, char** argv) {
    tv::ServerConfig config;
    config.world_dir = "worlds/world";
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument, whatever it looks like, and moves the loop's own i past
        // it.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) { std::cerr << "error: " << a << " needs a value\n"; std::exit(2); }
            return argv[++i];
        };
        if (a == "--world") config.world_dir = next();
        else if (a == "--script") script = next();
        else if (a == "--set") {
            std::string kv = next();
            // Splits at the first '=': "a=b=c" sets a to "b=c" and "a=" sets an empty value, but
            // "=b" is refused.
            auto eq = kv.find('=');
            if (eq == std::string::npos || eq == 0) { std::cerr << "error: --set takes KEY=VALUE\n"; return 2; }
            config.overrides.set(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (a == "--help" || a == "-h") {
            std::cout << "usage: terravox [--world DIR] [--script FILE] [--set KEY=VALUE]...\n";
            return 0;
        } else { std::cerr << "error: unknown argument " << a << "\n"; return 2; }
    }
    config.catalogue = terravox::catalogue();
    tv::Console console(config);
    if (!console.start()) return 1;
    if (!script.empty()) {
        std::ifstream in(script);
        // The console is already running here, so it is shut down before leaving.
        if (!in) { std::cerr << "error: cannot read " << script << "\n"; console.shutdown(); return 1; }
        console.run_stream(in, false);
    } else {
        console.run_stream(std::cin, isatty(0));
    }
    // A world that was not saved whole is not a clean exit.
    return console.save_failed() ? 1 : 0;
}
