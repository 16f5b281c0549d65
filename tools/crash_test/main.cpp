// crash_test TERRAVOX [ROUNDS] [SEED]
//
// Kills the server (SIGKILL) at random moments while it fills blocks, moves items between
// a player and a chest, protects areas and saves; after each kill it reopens the world and
// checks it: the database passes SQLite's integrity check, the world starts again, the
// filled nodes form a prefix of the order they were written in, and the items are all
// there exactly once. Prints one line a round and a summary; exits 1 on any inconsistency.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int ITEMS = 60;                  // gems in play, in the player's list or the chest
const char* const ITEM = "default:diamond";
const char* const PLAYER = "crash";
const char* const CHEST = "1 1 1";        // beside the spawn point
const char* const CHEST_LOC = "nodemeta:1,1,1";

std::string binary, world;

// The i-th node of the fill order: rows of 48 along x, layers up y, away from the chest.
std::string fill_pos(int i) {
    int x = 8 + i % 48, y = 1 + (i / 48) % 40, z = 8 + i / (48 * 40);
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
}

struct Child {
    pid_t pid = -1;
    FILE* in = nullptr;
};

Child spawn(const std::string& out_file) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        FILE* out = std::fopen(out_file.c_str(), "w");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        execl(binary.c_str(), binary.c_str(), "--world", world.c_str(), "--set", "mg_name=singlenode", "--set",
              "static_spawnpoint=0,1,0", "--set", "creatures_spawn=false", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    c.in = fdopen(fds[1], "w");
    return c;
}

// Runs a script to its end (the server shuts down cleanly) and returns its output lines.
std::vector<std::string> run_script(const std::string& script, int* status) {
    std::string out = world + ".out";
    Child c = spawn(out);
    std::fputs(script.c_str(), c.in);
    std::fclose(c.in);
    int st = 0;
    waitpid(c.pid, &st, 0);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::vector<std::string> lines;
    std::ifstream f(out);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

std::string integrity(const std::string& path) {
    if (!fs::exists(path)) return "missing";
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

int count_items(const std::vector<std::string>& lines) {
    int n = 0;
    for (const auto& l : lines) {
        std::istringstream in(l);
        std::vector<std::string> w;
        for (std::string x; in >> x;) w.push_back(x);
        // "pinv NAME LIST SLOT ITEM [COUNT]" and "inv X Y Z LIST SLOT ITEM [COUNT]"
        size_t item_at = w.size() > 0 && w[0] == "pinv" ? 4 : (w.size() > 0 && w[0] == "inv" ? 6 : 0);
        if (!item_at || w.size() <= item_at || w[item_at] != ITEM) continue;
        n += w.size() > item_at + 1 ? std::atoi(w[item_at + 1].c_str()) : 1;
    }
    return n;
}

struct Check {
    bool ok = true;
    std::string why;
    int prefix = 0;   // filled nodes found
    int items = 0;
};

// Reopens the world after a kill: integrity, a clean start, the fill prefix, the items.
Check check_world(int written) {
    Check c;
    for (const char* db : {"map.sqlite"}) {  // blocks, players and pending writes
        std::string r = integrity(world + "/" + db);
        if (r != "ok") {
            c.ok = false;
            c.why += std::string(db) + ": " + r + "; ";
        }
    }
    std::string script = "load " + std::string(CHEST) + "\nmeta " + CHEST + "\njoin " + PLAYER + "\npinv " + PLAYER +
                         " main\n";
    std::set<std::string> blocks;
    for (int i = 0; i < written; ++i) {
        std::istringstream p(fill_pos(i));
        int x, y, z;
        p >> x >> y >> z;
        std::string b = std::to_string(x >> 4) + " " + std::to_string(y >> 4) + " " + std::to_string(z >> 4);
        if (blocks.insert(b).second) script += "load " + fill_pos(i) + "\n";
        script += "get " + fill_pos(i) + "\n";
    }
    int status = 0;
    auto lines = run_script(script, &status);
    for (const auto& l : lines)
        if (l.rfind("error: ", 0) == 0) {
            c.ok = false;
            c.why += l + "; ";
            break;
        }
    if (status != 0) {
        c.ok = false;
        c.why += "checker exit status " + std::to_string(status) + "; ";
    }
    // The fill: every node up to some point, none after it.
    std::vector<bool> filled;
    for (const auto& l : lines)
        if (l.rfind("node ", 0) == 0) filled.push_back(l.find(" default:stone ") != std::string::npos);
    if (int(filled.size()) != written) {
        c.ok = false;
        c.why += "read " + std::to_string(filled.size()) + " of " + std::to_string(written) + " nodes; ";
    }
    while (c.prefix < int(filled.size()) && filled[size_t(c.prefix)]) ++c.prefix;
    for (size_t i = size_t(c.prefix); i < filled.size(); ++i)
        if (filled[i]) {
            c.ok = false;
            c.why += "node " + std::to_string(i) + " is filled after a gap at " + std::to_string(c.prefix) + "; ";
            break;
        }
    c.items = count_items(lines);
    if (c.items != ITEMS) {
        c.ok = false;
        c.why += "items: " + std::to_string(c.items) + " of " + std::to_string(ITEMS) + "; ";
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: crash_test TERRAVOX [ROUNDS] [SEED]\n";
        return 2;
    }
    binary = fs::absolute(argv[1]).string();
    int rounds = argc > 2 ? std::atoi(argv[2]) : 100;
    unsigned seed = argc > 3 ? unsigned(std::strtoul(argv[3], nullptr, 10)) : unsigned(std::random_device{}());
    std::mt19937 rng(seed);
    world = (fs::temp_directory_path() / "terravox-crash-XXXXXX").string();
    if (!mkdtemp(world.data())) return 2;
    std::cout << "crash_test: world " << world << ", seed " << seed << ", " << rounds << " rounds" << std::endl;

    // The items enter the world once, with a clean shutdown.
    int status = 0;
    run_script("load " + std::string(CHEST) + "\nset " + CHEST + " default:chest\njoin " + PLAYER + "\ngive " + PLAYER +
                   " " + ITEM + " " + std::to_string(ITEMS) + "\nquit\n",
               &status);
    Check first = check_world(0);
    if (status != 0 || !first.ok) {
        std::cout << "setup failed: " << first.why << std::endl;
        return 1;
    }

    int written = 0, consistent = 0, conserved = 0, kills_in_save = 0;
    for (int round = 1; round <= rounds; ++round) {
        Child c = spawn(world + ".out");
        std::string script = "join " + std::string(PLAYER) + "\nload " + CHEST + "\n";
        std::set<std::string> blocks;
        int sent = written;
        // Enough work that the kill lands anywhere in it: fills, moves, saves, protections.
        for (int op = 0; op < 400; ++op) {
            int kind = int(rng() % 10);
            if (kind < 5) {
                std::string p = fill_pos(sent++);
                std::istringstream ps(p);
                int x, y, z;
                ps >> x >> y >> z;
                std::string b = std::to_string(x >> 4) + " " + std::to_string(y >> 4) + " " + std::to_string(z >> 4);
                if (blocks.insert(b).second) script += "load " + p + "\n";
                script += "set " + p + " default:stone\n";
            } else if (kind < 8) {
                int slot = 1 + int(rng() % 4), other = 1 + int(rng() % 4), count = 1 + int(rng() % 20);
                if (rng() % 2)
                    script += "invmove " + std::string(PLAYER) + " current_player main " + std::to_string(slot) + " " +
                              CHEST_LOC + " main " + std::to_string(other) + " " + std::to_string(count) + "\n";
                else
                    script += "invmove " + std::string(PLAYER) + " " + CHEST_LOC + " main " + std::to_string(slot) +
                              " current_player main " + std::to_string(other) + " " + std::to_string(count) + "\n";
            } else if (kind < 9) {
                script += "step " + std::to_string(1 + rng() % 6) + "\n";
            } else {
                int x = int(rng() % 200) + 100;
                script += "protect " + std::to_string(x) + " 0 0 " + std::to_string(x + 3) + " 3 3 " + PLAYER + "\n";
            }
        }
        std::fputs(script.c_str(), c.in);
        std::fflush(c.in);
        auto delay = std::chrono::microseconds(rng() % 400000);
        std::this_thread::sleep_for(delay);
        kill(c.pid, SIGKILL);
        std::fclose(c.in);
        int st = 0;
        waitpid(c.pid, &st, 0);
        for (auto& e : fs::directory_iterator(world))
            if (e.path().filename().string().find("-journal") != std::string::npos ||
                e.path().filename().string().find("-mj") != std::string::npos)
                ++kills_in_save;

        // Every node the round tried to write is read back: the prefix decides what stood.
        Check r = check_world(sent);
        if (r.ok) ++consistent;
        if (r.items == ITEMS) ++conserved;
        std::cout << "round " << round << ": killed after " << delay.count() / 1000 << " ms, " << r.prefix << " of "
                  << sent << " nodes stood, items " << r.items << "/" << ITEMS << (r.ok ? ", consistent" : ", FAILED: ")
                  << r.why << std::endl;
        written = r.prefix;
    }
    std::cout << "crash_test: " << consistent << " of " << rounds << " rounds consistent, items conserved in "
              << conserved << " of " << rounds << " (" << kills_in_save << " journal files left by kills, rolled back on reopen)"
              << std::endl;
    std::error_code ec;
    if (consistent == rounds) {
        fs::remove_all(world, ec);
        fs::remove(world + ".out", ec);
    }
    return consistent == rounds ? 0 : 1;
}
