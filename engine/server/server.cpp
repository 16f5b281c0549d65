// Start-up, the server step, saving and shutdown.
//
// One server step runs, in this order:
//   1. step callbacks (register_globalstep), in registration order;
//   2. delayed calls (after) that are due, earliest first, ties in registration order; a call
//      registered during this step runs on the next step at the earliest;
//   3. node timers of the loaded blocks (blocks in position order, nodes in index order);
//   4. periodic node rules (register_abm) whose interval has passed;
//   5. entity steps, player steps, liquid flow;
//   6. game time and time of day advance (time_speed, default 72: a day is 1200 s);
//   7. every server_map_save_interval seconds (default 5.3) the dirty blocks are saved.
// Uptime (get_uptime) advances at the start of the step, so delayed calls and callbacks see
// the time the step brings.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <unistd.h>
#include "engine/core/files.h"
#include "engine/core/serialize.h"
#include "engine/map/storage_area.h"
#include "engine/server/internals.h"
#include "engine/server/package_order.h"
#include "engine/sim/scheduler.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

// dedicated_server_step: below this a `step 100000` would be tens of millions of steps.
constexpr double MIN_STEP = 0.01, MAX_STEP = 10;

bool check_world_writable(const std::string& dir, std::string* why) {
    std::string probe = (fs::path(dir) / ("write_check.tmp." + std::to_string(::getpid()))).string();
    if (!write_file_atomic(probe, "", why)) return false;
    std::remove(probe.c_str());
    return true;
}

// "NAME.tmp.PID" files of atomic writes that a kill interrupted.
void remove_stale_temp_files(const std::string& dir) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        size_t at = name.rfind(".tmp.");
        if (at == std::string::npos || at + 5 >= name.size()) continue;
        if (name.find_first_not_of("0123456789", at + 5) != std::string::npos) continue;
        if (!it->is_regular_file(ec)) continue;
        fs::remove(it->path(), ec);
    }
}

}  // namespace

Server::Server(ServerConfig config) : config_(std::move(config)), in(std::make_unique<Internals>()) {
    if (!config_.sink)
        config_.sink = [](const std::string& kind, const std::string& text) {
            if (kind.empty()) std::cout << text << "\n";
            else std::cout << kind << ": " << text << "\n";
            std::cout.flush();
        };
}

Server::~Server() {
    if (running_) shutdown();
    // Areas may refer to the map and registry while they go.
    in.reset();
}

bool Server::start() {
    if (running_) return true;
    if (!loaded_packages_.empty()) {
        // Package inits run once per server: a stopped server is not started again.
        error_ = "this server has already run; start a new one on the world";
        return false;
    }
    error_.clear();
    std::error_code ec;
    fs::create_directories(config_.world_dir, ec);
    if (!fs::is_directory(config_.world_dir)) {
        error_ = "cannot create world folder " + config_.world_dir;
        return false;
    }

    // Before anything is read: a folder that cannot be written would fail every save.
    std::string why;
    if (!check_world_writable(config_.world_dir, &why)) {
        error_ = "the world folder " + config_.world_dir + " cannot be written (" + why + ")";
        return false;
    }
    remove_stale_temp_files(config_.world_dir);

    auto meta = read_world_meta(config_.world_dir);
    if (!meta) {
        error_ = "world.mt: " + meta.error();
        return false;
    }
    const bool existing_world = meta->has_value();
    if (existing_world) {
        in->world = **meta;
        if (auto g = config_.overrides.get("mg_name"); g && *g != in->world.mg_name)
            log(LogLevel::warning, "--set mg_name=" + *g + " is ignored: the world keeps its map generator " +
                                       in->world.mg_name);
    } else {
        WorldMeta fresh;
        std::string name = fs::path(config_.world_dir).lexically_normal().filename().string();
        if (name.empty()) name = fs::path(config_.world_dir).lexically_normal().parent_path().filename().string();
        if (!name.empty()) fresh.name = name;
        if (auto s = config_.overrides.get("seed")) {
            if (!parse_seed(*s, &fresh.seed)) {
                error_ = "seed must be a whole number, not '" + *s + "'";
                return false;
            }
        }
        if (auto g = config_.overrides.get("mg_name"); g && !g->empty()) {
            if (!known_mapgen(*g)) {
                error_ = "unknown map generator '" + *g + "' (v7, v5, v6, flat or singlenode)";
                return false;
            }
            fresh.mg_name = *g;
        }
        in->world = fresh;
    }

    auto conf = Settings::read_file("terravox.conf");
    if (!conf) {
        error_ = "terravox.conf: " + conf.error();
        return false;
    }
    settings_ = *conf;
    for (const auto& [k, v] : in->world.extra.all()) settings_.set(k, v);
    for (const auto& [k, v] : config_.overrides.all()) settings_.set(k, v);

    // One seedable source: "random_seed" fixes it, else the world seed does.
    uint64_t rs = in->world.seed;
    if (auto s = settings_.get("random_seed"); s && !parse_seed(*s, &rs)) {
        rs = in->world.seed;
        log(LogLevel::error, "setting random_seed = '" + *s + "' is not a whole number; using the world seed");
    }
    rng_.seed(rs);
    gametime_ = in->world.gametime;
    timeofday_ = in->world.timeofday;
    uptime_ = 0;

    why.clear();
    if (!storage_open(*this, existing_world, &why)) {
        error_ = why.empty() ? "the world's storage could not be opened" : why;
        return false;
    }
    in->started = true;

    auto fail = [&](std::string text) {
        error_ = std::move(text);
        storage_close(*this);
        in->started = false;
        return false;
    };
    // A new world's world.mt comes after its databases: an empty database beside a
    // world.mt is then always damage.
    if (!existing_world && !write_world_meta(config_.world_dir, in->world, &why))
        return fail("cannot write " + (fs::path(config_.world_dir) / "world.mt").string() + ": " + why);
    if (!load_protected_areas(*this, &why)) return fail(why);
    try {
        register_builtin_entities(*this);
        register_builtin_privileges(*this);
        auto chosen = choose_packages(config_.catalogue, in->world.packages, config_.world_dir);
        if (!chosen) return fail(chosen.error());
        auto order = order_packages(*chosen);
        if (!order) return fail(order.error());
        for (const PackageDef* p : *order) {
            current_package_ = p->name;
            registry_.set_current_package(p->name);
            loaded_packages_.push_back(p->name);
            try {
                if (p->init) p->init(*this);
            } catch (const std::exception& e) {
                current_package_.clear();
                registry_.set_current_package("");
                return fail("package '" + p->name + "' failed to load: " + e.what());
            }
        }
        current_package_.clear();
        registry_.set_current_package("");
        registry_.freeze();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    running_ = true;
    return true;
}

double Server::setting_number(const std::string& key, double fallback, double min, double max) {
    auto text = settings_.get(key);
    if (!text) return fallback;
    auto n = settings_.get_number(key);
    if (n && *n >= min && *n <= max) return *n;
    if (in->bad_settings_logged.insert(key + "=" + *text).second)
        log(LogLevel::error, "setting " + key + " = '" + *text + "' is " + (n ? "out of range" : "not a number") + " (" +
                                 format_number(min) + " to " + format_number(max) + "); using " + format_number(fallback));
    return fallback;
}

double Server::step_length() const {
    // Read without logging (const); the step itself reports a bad value.
    auto s = settings_.get_number("dedicated_server_step");
    return (s && *s >= MIN_STEP && *s <= MAX_STEP) ? *s : 0.1;
}

void Server::run_for(double seconds) {
    double len = step_length();
    if (!(seconds > 0)) return;
    long steps = long(std::ceil(seconds / len - 1e-9));
    for (long i = 0; i < steps && running_; ++i) step(len);
}

void Server::step(double dtime) {
    if (!running_) return;
    uptime_ += dtime;
    uint64_t seq_limit = in->sched->delayed_seq;
    run_globalsteps(*this, dtime);
    run_delayed_calls(*this, seq_limit);
    run_node_timers(*this, dtime);
    run_abms(*this, dtime);
    entities_step(*this, dtime);
    players_step(*this, dtime);
    liquids_step(*this, dtime);

    gametime_ += dtime;
    setting_number("dedicated_server_step", 0.1, MIN_STEP, MAX_STEP);  // reports a bad value
    double speed = setting_number("time_speed", 72, 0, 1e6);
    timeofday_ = std::fmod(timeofday_ + dtime * speed / 86400.0, 1.0);
    if (timeofday_ < 0) timeofday_ += 1.0;

    in->save_timer += dtime;
    double interval = setting_number("server_map_save_interval", 5.3, 0.1, 86400);
    if (in->save_timer + 1e-9 >= interval) {
        in->save_timer = 0;
        save_dirty_blocks(*this);
    }
    unload_unused_blocks(*this, dtime);
}

void block_arrived(Server& s, MapBlock& b) {
    b.for_players = s.in->loading_for_players > 0;
    b.last_near = s.get_uptime();
}

void unload_unused_blocks(Server& s, double dtime) {
    s.in->unload_timer += dtime;
    if (s.in->unload_timer + 1e-9 < 1.0) return;
    s.in->unload_timer = 0;
    double timeout = s.setting_number("server_unload_unused_data_timeout", 29, 0, 1e9);
    // Near: within the rules' range of blocks, and never less than the blocks a player
    // loads around itself.
    int range = std::max(2, int(s.setting_number("active_block_range", 2, 0, 32)));
    std::vector<Pos> near;
    for (Player* p : s.connected_players()) near.push_back(block_of(round_to_node(p->pos())));
    double now = s.get_uptime();
    std::vector<MapBlock*> unused;
    for (Pos bp : s.map().loaded_blocks()) {
        MapBlock* b = s.map().get_block(bp);
        if (!b->for_players) continue;
        for (Pos c : near)
            if (std::abs(bp.x - c.x) <= range && std::abs(bp.y - c.y) <= range && std::abs(bp.z - c.z) <= range) {
                b->last_near = now;
                break;
            }
        if (now - b->last_near + 1e-9 >= timeout) unused.push_back(b);
    }
    if (unused.empty()) return;
    for (MapBlock* b : unused) entities_block_saving(s, *b, true);
    // One save point for all of them: they may hold items a player's unsaved record lacks.
    if (!save_point(s)) return;  // logged; they stay loaded and are tried again
    for (MapBlock* b : unused) s.map().take_block(b->pos());
}

void Server::set_timeofday(double t) {
    if (!std::isfinite(t)) return;
    t = std::fmod(t, 1.0);
    if (t < 0) t += 1.0;
    timeofday_ = t;
}

bool save_point(Server& s, const std::vector<PlayerRecord>& extra, std::string* why) {
    std::vector<MapBlock*> dirty;
    for (Pos bp : s.map().loaded_blocks()) {
        MapBlock* b = s.map().get_block(bp);
        entities_block_saving(s, *b, false);
        if (b->dirty) dirty.push_back(b);
    }
    StorageArea* a = s.in->storage.get();
    std::string cause;
    bool ok = storage_begin(s);
    if (ok) {
        storage_save_blocks(s, dirty);
        players_save_all(s);
        if (a)
            for (const auto& [name, rec] : a->unsaved_players) {
                bool overridden = s.get_player(name) != nullptr;
                for (const auto& r : extra) overridden = overridden || r.name == name;
                if (!overridden) storage_save_player(s, rec);
            }
        for (const auto& r : extra)
            if (!s.get_player(r.name)) storage_save_player(s, r);
        mapgen_save_pending(s);
    }
    ok = storage_commit(s, &cause) && ok;
    if (!ok) {
        if (cause.empty()) cause = "unknown error";
        s.log(LogLevel::error, "saving the world failed (" + cause + "): " + std::to_string(dirty.size()) +
                                   " changed blocks and the players stay unsaved in memory; retried at the next save");
        if (why) *why = cause;
        return false;
    }
    for (MapBlock* b : dirty) b->dirty = false;
    if (a) {
        for (const auto& r : extra) a->unsaved_players.erase(r.name);
        a->unsaved_players.clear();
    }
    mapgen_pending_committed(s);
    // Packages' own records of this save point (the circuit queue and the like).
    bool hooks_ok = true;
    if (s.in->sched)
        for (auto& fn : s.in->sched->on_save) hooks_ok = fn(s) && hooks_ok;
    if (!hooks_ok && why) *why = "a package could not write its files";
    return hooks_ok;
}

bool save_dirty_blocks(Server& s) { return save_point(s); }

bool Server::save() {
    if (!in->started) return true;
    std::vector<std::string> failed;
    std::string why;
    if (!save_point(*this, {}, &why)) failed.push_back("blocks and players (" + why + ")");
    in->world.gametime = gametime_;
    in->world.timeofday = timeofday_;
    if (!write_world_meta(config_.world_dir, in->world, &why)) {
        log(LogLevel::error, "cannot write world.mt: " + why);
        failed.push_back("world.mt (" + why + ")");
    }
    if (failed.empty()) return true;
    std::string text;
    for (const auto& f : failed) text += (text.empty() ? "" : "; ") + f;
    save_error_ = "not saved: " + text;
    return false;
}

bool Server::shutdown() {
    if (!running_) return save_error_.empty();
    for (auto& fn : in->sched->on_shutdown) fn(*this);
    players_shutdown(*this);
    bool ok = save();
    storage_close(*this);
    in->started = false;
    running_ = false;
    if (!ok) error_ = "the final save failed: " + save_error_;
    return ok;
}

void Server::log(LogLevel level, const std::string& text) {
    emit("log", std::string(log_level_name(level)) + ": " + text);
}

void Server::console(const std::string& text) { emit("console", text); }

// Chat text and log lines carry what players and stored data hold: never raw to the console.
void Server::emit(const std::string& kind, const std::string& text) { config_.sink(kind, one_line(text)); }

std::string Server::package_path(const std::string& pkg) const {
    for (const auto& p : config_.catalogue) {
        if (p.name != pkg) continue;
        if (!p.folder.empty()) return p.folder;
        if (p.world_package) return (fs::path(config_.world_dir) / "worldmods" / p.name).string();
        return "";
    }
    return "";
}

bool Server::has_package(const std::string& pkg) const {
    for (const auto& n : loaded_packages_)
        if (n == pkg) return true;
    return false;
}

const std::string& Server::mapgen_name() const { return in->world.mg_name; }
uint64_t Server::seed() const { return in->world.seed; }

}  // namespace tv
