#include "mods/duroruze/duroruze/src/queue.h"
#include <algorithm>
#include <cmath>
#include "engine/core/files.h"
#include "engine/core/serialize.h"
#include "mods/duroruze/duroruze/src/core.h"
#include "mods/duroruze/duroruze/src/settings.h"
#include "mods/duroruze/duroruze/src/values.h"

namespace sparvel {

namespace {
// Step lengths such as 0.1 do not add up exactly: a time within this of 0 counts as 0,
// so that a 1 s wait ends after ten 0.1 s steps and the runner starts at the 40th.
constexpr double TIME_EPSILON = 1e-9;
}  // namespace

void ActionQueue::append(Action a) {
    by_pos[a.pos].push_back(uint32_t(slots.size()));
    slots.emplace_back(std::move(a));
    ++live;
}

std::vector<Action> ActionQueue::actions() const {
    std::vector<Action> out;
    out.reserve(live);
    for (const auto& slot : slots)
        if (slot) out.push_back(*slot);
    return out;
}

void ActionQueue::unindex(tv::Pos p, uint32_t slot) {
    auto it = by_pos.find(p);
    if (it == by_pos.end()) return;
    auto& idx = it->second;
    for (size_t k = 0; k < idx.size(); ++k)
        if (idx[k] == slot) {
            idx.erase(idx.begin() + long(k));
            break;
        }
    if (idx.empty()) by_pos.erase(it);
}

void ActionQueue::compact() {
    if (slots.size() < 2 * live + 64) return;
    std::vector<std::optional<Action>> old;
    old.swap(slots);
    by_pos.clear();
    live = 0;
    for (auto& slot : old)
        if (slot) append(std::move(*slot));
}

void ActionQueue::replace_all(std::vector<Action> list) {
    slots.clear();
    by_pos.clear();
    live = 0;
    for (auto& a : list) append(std::move(a));
}

ActionQueue& get_queue(tv::Server& s) { return core(s).queue; }

namespace queue {

void add_function(tv::Server& s, const std::string& name, QueueFn func) {
    get_queue(s).funcs[name] = std::move(func);
}

void add_action(tv::Server& s, tv::Pos pos, const std::string& func, std::vector<tv::Value> params, double time,
                std::optional<tv::Value> overwritecheck, double priority) {
    ActionQueue& q = get_queue(s);
    Action a;
    a.pos = pos;
    a.func = func;
    a.params.reserve(params.size());
    for (const auto& p : params) a.params.push_back(p.deep_copy());
    a.time = time;
    if (overwritecheck) a.owcheck = overwritecheck->deep_copy();
    a.priority = priority;
    if (a.owcheck) {
        auto it = q.by_pos.find(pos);
        if (it != q.by_pos.end()) {
            auto& idx = it->second;
            for (uint32_t k : idx) {
                auto& slot = q.slots[k];
                if (slot->owcheck && cmpAny(*a.owcheck, *slot->owcheck)) {
                    slot.reset();
                    --q.live;
                    q.unindex(pos, k);
                    break;
                }
            }
        }
    }
    q.append(std::move(a));
}

size_t remove_actions(tv::Server& s, tv::Pos pos, const std::function<bool(const Action&)>& pred) {
    ActionQueue& q = get_queue(s);
    auto it = q.by_pos.find(pos);
    if (it == q.by_pos.end()) return 0;
    const std::vector<uint32_t> idx = it->second;
    size_t n = 0;
    for (uint32_t k : idx) {
        auto& slot = q.slots[k];
        if (!slot || !pred(*slot)) continue;
        slot.reset();
        --q.live;
        q.unindex(pos, k);
        ++n;
    }
    return n;
}

void execute(tv::Server& s, Action& action) {
    ActionQueue& q = get_queue(s);
    auto it = q.funcs.find(action.func);
    if (it == q.funcs.end()) {
        s.log(tv::LogLevel::warning, "duroruze: dropped queued action \"" + action.func + "\" at " +
                                         tv::pos_to_string(action.pos) + ": no such queue function");
        return;
    }
    // A copy: the function may register others or be replaced while it runs.
    QueueFn fn = it->second;
    fn(s, action.pos, action.params);
}

void run_step(tv::Server& s, double dtime) {
    ActionQueue& q = get_queue(s);
    q.clock += dtime;
    if (q.clock + TIME_EPSILON < DURORUZE_RESUMETIME) return;
    // Waiting records count down where they lie; due ones leave holes. Records queued
    // while the due ones run are appended, so they come after the waiting ones.
    std::vector<Action> due;
    for (uint32_t i = 0; i < q.slots.size(); ++i) {
        auto& slot = q.slots[i];
        if (!slot) continue;
        if (slot->time > TIME_EPSILON) {
            slot->time -= dtime;
            continue;
        }
        q.unindex(slot->pos, i);
        due.push_back(std::move(*slot));
        slot.reset();
        --q.live;
    }
    q.compact();
    std::stable_sort(due.begin(), due.end(), [](const Action& a, const Action& b) { return a.priority > b.priority; });
    for (auto& a : due) execute(s, a);
}

std::string file_path(tv::Server& s) { return s.world_path() + "/sparvel_actionqueue"; }

namespace {

tv::Value record_value(const Action& a) {
    tv::Table t;
    tv::Table pos;
    pos["x"] = a.pos.x;
    pos["y"] = a.pos.y;
    pos["z"] = a.pos.z;
    t["pos"] = tv::Value(std::move(pos));
    t["func"] = a.func;
    tv::Table params;
    for (const auto& p : a.params) params.push(p);
    t["params"] = tv::Value(std::move(params));
    t["time"] = a.time;
    if (a.owcheck) t["owcheck"] = *a.owcheck;
    t["priority"] = a.priority;
    return tv::Value(std::move(t));
}

std::optional<int> coordinate(const tv::Value& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.as_number();
    // Beyond the world's edge no node exists to act on, and the arithmetic of the devices
    // around a position would leave the int range: such a record is damage.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > double(tv::MAP_EDGE)) return std::nullopt;
    return int(d);
}

std::optional<Action> record_from_value(const tv::Value& v) {
    if (!v.is_table()) return std::nullopt;
    const tv::Value& pos = v["pos"];
    auto x = coordinate(pos["x"]), y = coordinate(pos["y"]), z = coordinate(pos["z"]);
    if (!x || !y || !z) return std::nullopt;
    const tv::Value& func = v["func"];
    if (!func.is_string() || func.as_string().empty()) return std::nullopt;
    Action a;
    a.pos = {*x, *y, *z};
    a.func = func.as_string();
    const tv::Value& params = v["params"];
    if (params.is_table()) a.params = params.as_table().list;
    else if (!params.is_nil()) return std::nullopt;
    const tv::Value& time = v["time"];
    if (time.is_number() && std::isfinite(time.as_number())) a.time = time.as_number();
    else if (!time.is_nil()) return std::nullopt;
    const tv::Value& priority = v["priority"];
    if (priority.is_number() && std::isfinite(priority.as_number())) a.priority = priority.as_number();
    else if (!priority.is_nil()) return std::nullopt;
    if (!v["owcheck"].is_nil()) a.owcheck = v["owcheck"];
    return a;
}

}  // namespace

std::string to_text(tv::Server& s, const std::vector<Action>& list) {
    tv::Table all;
    for (const auto& a : list) {
        tv::Value rec = record_value(a);
        // A record that cannot be written (a cycle in a caller's value) is left out alone.
        if (!tv::serialize(rec)) {
            s.log(tv::LogLevel::error, "duroruze: queued action \"" + a.func + "\" at " + tv::pos_to_string(a.pos) +
                                           " cannot be saved");
            continue;
        }
        all.push(std::move(rec));
    }
    auto text = tv::serialize(tv::Value(std::move(all)));
    return text ? *text : std::string();
}

std::vector<Action> from_text(const std::string& text) {
    std::vector<Action> out;
    auto v = tv::deserialize(text);
    if (!v || !v->is_table()) return out;
    for (const auto& rec : v->as_table().list)
        if (auto a = record_from_value(rec)) out.push_back(std::move(*a));
    return out;
}

void load_file(tv::Server& s) {
    auto text = tv::read_file(file_path(s));
    if (!text || text->empty()) return;
    get_queue(s).replace_all(from_text(*text));
}

bool save_file(tv::Server& s) {
    std::string why;
    if (tv::write_file_atomic(file_path(s), to_text(s, get_queue(s).actions()), &why)) return true;
    s.log(tv::LogLevel::error, "duroruze: could not write " + file_path(s) + ": " + why);
    return false;
}

void init(tv::Server& s) {
    load_file(s);
    s.register_globalstep([](tv::Server& s, double dtime) { run_step(s, dtime); });
    // Written with every save point of the world (the last one at shutdown), so after a
    // crash the queue is the one of the blocks' last save.
    s.register_on_save([](tv::Server& s) { return save_file(s); });
}

}  // namespace queue

}  // namespace sparvel
