#include "mods/duroruze/duroruze/src/queue.h"
#include <algorithm>
#include <cctype>
#include <charconv>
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

uint32_t ActionQueue::func_id(const std::string& name) {
    auto it = func_ids.find(name);
    if (it != func_ids.end()) return it->second;
    uint32_t id = uint32_t(func_names.size());
    func_names.push_back(name);
    func_ids.emplace(name, id);
    return id;
}

StoredAction ActionQueue::store(Action a) {
    StoredAction st;
    st.pos = a.pos;
    st.func = func_id(a.func);
    st.time = a.time;
    st.priority = a.priority;
    st.has_owcheck = a.owcheck.has_value();
    tv::Value list = tv::make_table();
    list.as_table().list = std::move(a.params);
    auto text = tv::serialize(list);
    tv::Result<std::string> ow = std::string();
    if (a.owcheck) ow = tv::serialize(*a.owcheck);
    if (!text.ok() || !ow.ok()) {
        // Kept as values; such a record cannot go into the file either.
        a.params = std::move(list.as_table().list);
        for (auto& p : a.params) p = p.deep_copy();
        if (a.owcheck) a.owcheck = a.owcheck->deep_copy();
        st.text_ok = false;
        st.raw = std::make_shared<Action>(std::move(a));
        return st;
    }
    // The serializer writes a whole text ("return " and the value): keep the value alone.
    auto value_text = [](std::string& t) {
        if (t.rfind("return ", 0) == 0) t.erase(0, 7);
    };
    value_text(*text);
    value_text(*ow);
    st.params = std::move(*text);
    if (a.owcheck) {
        const std::string& o = *ow;
        size_t after = 1 + o.size();
        if (st.params.size() > after && st.params.compare(1, o.size(), o) == 0 &&
            (st.params[after] == ',' || st.params[after] == '}')) {
            st.owcheck_in_params = true;
            st.owcheck_len = uint32_t(o.size());
        } else {
            st.owcheck = std::move(*ow);
        }
    }
    return st;
}

std::string_view ActionQueue::owcheck_text(const StoredAction& a) const {
    if (a.owcheck_in_params) return std::string_view(a.params).substr(1, a.owcheck_len);
    return a.owcheck;
}

Action ActionQueue::load(const StoredAction& st) const {
    if (!st.text_ok) {
        Action a = *st.raw;
        for (auto& p : a.params) p = p.deep_copy();
        if (a.owcheck) a.owcheck = a.owcheck->deep_copy();
        return a;
    }
    Action a;
    a.pos = st.pos;
    a.func = func_names[st.func];
    a.time = st.time;
    a.priority = st.priority;
    // The texts were written by the serializer: they read back.
    auto v = tv::deserialize(st.params);
    if (v.ok() && v->is_table()) a.params = std::move(v->as_table().list);
    if (st.has_owcheck) {
        auto o = tv::deserialize(std::string(owcheck_text(st)));
        if (o.ok()) a.owcheck = std::move(*o);
    }
    return a;
}

void ActionQueue::append(Action a) { append(store(std::move(a))); }

void ActionQueue::append(StoredAction a) {
    by_pos[a.pos].push_back(uint32_t(slots.size()));
    slots.emplace_back(std::move(a));
    ++live;
}

std::vector<Action> ActionQueue::actions() const {
    std::vector<Action> out;
    out.reserve(live);
    for (const auto& slot : slots)
        if (slot) out.push_back(load(*slot));
    return out;
}

std::vector<Action> ActionQueue::actions_of(const std::string& func) const {
    std::vector<Action> out;
    auto it = func_ids.find(func);
    if (it == func_ids.end()) return out;
    for (const auto& slot : slots)
        if (slot && slot->func == it->second) out.push_back(load(*slot));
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
    std::vector<std::optional<StoredAction>> old;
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

namespace {

// The overwrite rule on stored records: equal texts are equal values; others are read
// back and compared as values.
bool owcheck_matches(const ActionQueue& q, const StoredAction& added, const StoredAction& pending) {
    if (added.text_ok && pending.text_ok) {
        std::string_view a = q.owcheck_text(added), b = q.owcheck_text(pending);
        if (a == b) return true;
    }
    auto value = [&](const StoredAction& st) -> std::optional<tv::Value> {
        if (!st.text_ok) return st.raw->owcheck;
        auto v = tv::deserialize(std::string(q.owcheck_text(st)));
        if (!v.ok()) return std::nullopt;
        return std::move(*v);
    };
    auto a = value(added), b = value(pending);
    return a && b && cmpAny(*a, *b);
}

}  // namespace

void add_action(tv::Server& s, tv::Pos pos, const std::string& func, std::vector<tv::Value> params, double time,
                std::optional<tv::Value> overwritecheck, double priority) {
    ActionQueue& q = get_queue(s);
    Action a;
    a.pos = pos;
    a.func = func;
    a.params = std::move(params);
    a.time = time;
    a.owcheck = std::move(overwritecheck);
    a.priority = priority;
    StoredAction st = q.store(std::move(a));
    if (st.has_owcheck) {
        auto it = q.by_pos.find(pos);
        if (it != q.by_pos.end()) {
            auto& idx = it->second;
            for (uint32_t k : idx) {
                auto& slot = q.slots[k];
                if (slot->has_owcheck && owcheck_matches(q, st, *slot)) {
                    slot.reset();
                    --q.live;
                    q.unindex(pos, k);
                    break;
                }
            }
        }
    }
    q.append(std::move(st));
}

size_t remove_actions(tv::Server& s, tv::Pos pos, const std::function<bool(const Action&)>& pred) {
    ActionQueue& q = get_queue(s);
    auto it = q.by_pos.find(pos);
    if (it == q.by_pos.end()) return 0;
    const std::vector<uint32_t> idx = it->second;
    size_t n = 0;
    for (uint32_t k : idx) {
        auto& slot = q.slots[k];
        if (!slot || !pred(q.load(*slot))) continue;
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
    std::vector<StoredAction> due;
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
    std::stable_sort(due.begin(), due.end(),
                     [](const StoredAction& a, const StoredAction& b) { return a.priority > b.priority; });
    for (const auto& st : due) {
        Action a = q.load(st);
        execute(s, a);
    }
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

namespace {

// As the serializer writes numbers: whole ones in plain digits, others in the shortest
// text that reads back to the same double.
void append_number(std::string& out, double n) {
    char buf[400];
    std::to_chars_result r;
    if (n == std::floor(n) && std::fabs(n) < 1e21) r = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed);
    else r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Spaces and "--" comments.
size_t skip_blank(const std::string& t, size_t i) {
    while (i < t.size()) {
        if (is_space(t[i])) ++i;
        else if (t[i] == '-' && i + 1 < t.size() && t[i + 1] == '-') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else break;
    }
    return i;
}

// The end of the table that starts at i (just after its "}"); npos when the text is not
// plainly one, or nests as deep as the serializer refuses inside the whole file.
size_t table_end(const std::string& t, size_t i) {
    int depth = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c == '"' || c == '\'') {
            for (++i; i < t.size() && t[i] != c; ++i)
                if (t[i] == '\\') ++i;
            if (i >= t.size()) return std::string::npos;
            ++i;
        } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else {
            if (c == '{' && ++depth >= 255) return std::string::npos;
            if (c == '}' && --depth == 0) return i + 1;
            ++i;
        }
    }
    return std::string::npos;
}

// The file read one record at a time, so that only one record's values exist at once;
// nullopt when the text is anything but a plain list of tables (the whole-text reader
// then decides, as it always did).
std::optional<std::vector<StoredAction>> read_records(ActionQueue& q, const std::string& t) {
    std::vector<StoredAction> out;
    size_t i = skip_blank(t, 0);
    if (t.compare(i, 6, "return") == 0 && (i + 6 >= t.size() || !(std::isalnum((unsigned char)t[i + 6]) || t[i + 6] == '_')))
        i = skip_blank(t, i + 6);
    if (i >= t.size() || t[i] != '{') return std::nullopt;
    i = skip_blank(t, i + 1);
    while (true) {
        if (i >= t.size()) return std::nullopt;
        if (t[i] == '}') {
            size_t rest = skip_blank(t, i + 1);
            if (rest < t.size() && t[rest] == ';') rest = skip_blank(t, rest + 1);
            if (rest != t.size()) return std::nullopt;
            return out;
        }
        if (t[i] != '{') return std::nullopt;
        size_t end = table_end(t, i);
        if (end == std::string::npos) return std::nullopt;
        auto v = tv::deserialize(t.substr(i, end - i));
        if (!v.ok()) return std::nullopt;
        if (auto a = record_from_value(*v)) out.push_back(q.store(std::move(*a)));
        i = skip_blank(t, end);
        if (i < t.size() && (t[i] == ',' || t[i] == ';')) i = skip_blank(t, i + 1);
        else if (i >= t.size() || t[i] != '}') return std::nullopt;
    }
}

}  // namespace

void load_file(tv::Server& s) {
    auto text = tv::read_file(file_path(s));
    if (!text || text->empty()) return;
    ActionQueue& q = get_queue(s);
    if (auto records = read_records(q, *text)) {
        q.slots.clear();
        q.by_pos.clear();
        q.live = 0;
        for (auto& r : *records) q.append(std::move(r));
        return;
    }
    q.replace_all(from_text(*text));
}

std::string file_text(tv::Server& s) {
    ActionQueue& q = get_queue(s);
    std::vector<std::string> quoted;
    for (const auto& name : q.func_names) quoted.push_back(tv::serialize(tv::Value(name))->substr(7));
    std::string out = "return {";
    bool first = true;
    for (const auto& slot : q.slots) {
        if (!slot) continue;
        const StoredAction& a = *slot;
        if (!a.text_ok || !std::isfinite(a.time) || !std::isfinite(a.priority)) {
            s.log(tv::LogLevel::error, "duroruze: queued action \"" + q.func_names[a.func] + "\" at " +
                                           tv::pos_to_string(a.pos) + " cannot be saved");
            continue;
        }
        // The fields in the serializer's order, so the file reads as it always did.
        if (!first) out += ", ";
        first = false;
        out += "{func = ";
        out += quoted[a.func];
        if (a.has_owcheck) {
            out += ", owcheck = ";
            out += q.owcheck_text(a);
        }
        out += ", params = ";
        out += a.params;
        out += ", pos = {x = ";
        append_number(out, a.pos.x);
        out += ", y = ";
        append_number(out, a.pos.y);
        out += ", z = ";
        append_number(out, a.pos.z);
        out += "}, priority = ";
        append_number(out, a.priority);
        out += ", time = ";
        append_number(out, a.time);
        out += '}';
    }
    out += '}';
    return out;
}

bool save_file(tv::Server& s) {
    std::string why;
    if (tv::write_file_atomic(file_path(s), file_text(s), &why)) return true;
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
