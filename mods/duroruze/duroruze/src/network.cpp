// Propagation walks depth first with explicit stacks, in the order a recursive walk
// takes (rules in list order, each neighbour finished before the next rule), so a
// 3000-deep chain never depends on the size of the call stack.
#include "mods/duroruze/duroruze/src/network.h"
#include <unordered_set>
#include "mods/duroruze/duroruze/src/links.h"
#include "mods/duroruze/duroruze/src/presets.h"
#include "mods/duroruze/duroruze/src/settings.h"

namespace sparvel {

struct VisitKey {
    tv::Pos pos;
    int metaindex;
    friend bool operator==(const VisitKey&, const VisitKey&) = default;
};
// An open-addressing set: a search inserts thousands of entries and must not allocate
// for each.
struct Visited {
    std::vector<VisitKey> keys;
    std::vector<uint8_t> used;
    size_t count = 0;
    static size_t hash(const VisitKey& k) { return tv::PosHash{}(k.pos) * 31 + size_t(k.metaindex); }
    bool insert(const VisitKey& k) {
        if ((count + 1) * 2 > keys.size()) grow();
        size_t mask = keys.size() - 1;
        for (size_t i = hash(k) & mask;; i = (i + 1) & mask) {
            if (!used[i]) {
                used[i] = 1;
                keys[i] = k;
                ++count;
                return true;
            }
            if (keys[i] == k) return false;
        }
    }
    void grow() {
        std::vector<VisitKey> old_keys;
        std::vector<uint8_t> old_used;
        old_keys.swap(keys);
        old_used.swap(used);
        size_t n = old_keys.empty() ? 64 : old_keys.size() * 2;
        keys.assign(n, VisitKey{});
        used.assign(n, 0);
        count = 0;
        for (size_t i = 0; i < old_keys.size(); ++i)
            if (old_used[i]) insert(old_keys[i]);
    }
};

namespace {

tv::Value opt_rule_value(const Rule* r) { return r ? to_value(*r) : tv::Value(); }
RuleName opt_rulename(const Rule* r) { return r ? RuleName{*r} : RuleName{}; }

// Blocks beyond the world's edge never load: waiting for them would keep an action in
// the queue (and its file) for good.
bool beyond_edge(tv::Pos p) { return !tv::block_within_map_edge(tv::block_of(p)); }

void log_beyond_edge(tv::Server& s, const char* func, tv::Pos at, tv::Pos target) {
    s.log(tv::LogLevel::warning, std::string("duroruze: queued action \"") + func + "\" at " + tv::pos_to_string(at) +
                                     " dropped where it reaches beyond the world's edge " + tv::pos_to_string(target));
}

// A retry for an unloaded node. `from` is the sender's rule that reached it, kept so the
// retry can find the node's own input rule back to the sender once it loads.
void queue_retry(tv::Server& s, const char* func, tv::Pos pos, const Rule* rulename, int depth, const Rule* from) {
    if (beyond_edge(pos)) {
        log_beyond_edge(s, func, pos, pos);
        return;
    }
    std::vector<tv::Value> params{opt_rule_value(rulename), tv::Value(depth)};
    if (from) params.push_back(to_value(*from));
    queue::add_action(s, pos, func, std::move(params), 0, tv::Value(true), 1);
}

// One search for a powered receptor; frames live in a pool so their buffers are reused.
// The rules a frame goes on by point into the nodes' own rule sets, which stay put while
// propagation runs (definitions are frozen; function results are cached for good).
struct SearchFrame {
    tv::Pos pos;
    const std::vector<Rule>* rules = nullptr;
    size_t i = 0;
    tv::Pos next;
    tv::MapNode next_node;
    std::vector<const Rule*> orules;   // output rules of the node at next pointing back
    size_t j = 0;
    int depth = 0;
};

enum class Enter { found, nothing, pushed };

}  // namespace

namespace {

// One search; *deep is set when it stopped at the depth limit (which counts as fed).
// A neighbour is entered by the rule that leads back from it (its output rule): that
// rule's offset and special fields are all the lookups compare.
bool search(tv::Server& s, Core& c, tv::Pos start, Visited& visited, const Rule& startrule, int startdepth, bool* deep,
            const tv::MapNode* start_node = nullptr) {
    std::vector<SearchFrame> pool;
    size_t top = 0;
    auto enter = [&](tv::Pos pos, tv::MapNode n, const Rule& rulename, int depth) {
        if (depth > STACK_SIZE) {   // too deep to search counts as fed
            *deep = true;
            return Enter::found;
        }
        DeviceInfo& info = device_info(c, s, n.content);
        if (!info.device) return Enter::nothing;
        if (info.receptor_on) {
            visited.insert({pos, 0});
            return Enter::found;
        }
        if (!info.device->conductor) return Enter::nothing;
        const RuleSet& cr = conductor_rules(info, n.param2);
        VisitKey key{pos, rule2metaindex(rulename, cr).value_or(0)};
        if (!visited.insert(key)) return Enter::nothing;
        if (top == pool.size()) pool.emplace_back();
        SearchFrame& f = pool[top++];
        f.pos = pos;
        f.rules = &rule2meta(&rulename, cr);
        f.i = 0;
        f.orules.clear();
        f.j = 0;
        f.depth = depth;
        return Enter::pushed;
    };
    Enter first = enter(start, start_node ? *start_node : read_raw(s, c, start), startrule, startdepth);
    if (first != Enter::pushed) return first == Enter::found;
    while (top > 0) {
        SearchFrame& f = pool[top - 1];
        if (f.j < f.orules.size()) {
            const Rule& orule = *f.orules[f.j++];
            // The search changes no node: the one read for the links is still there.
            if (enter(f.next, f.next_node, orule, f.depth + 1) == Enter::found) return true;
            continue;
        }
        if (f.i < f.rules->size()) {
            const Rule& r = (*f.rules)[f.i++];
            f.orules.clear();
            f.j = 0;
            f.next = addPosRule(f.pos, r);
            f.next_node = read_raw(s, c, f.next);
            each_output_back(c, s, f.pos, r, f.next_node, [&](const Rule& orule) {
                f.orules.push_back(&orule);
                return false;
            });
            continue;
        }
        --top;
    }
    return false;
}

// The starts of the searches from pos: each neighbour output rule pointing back, with the
// neighbour as read.
template <class F>
bool each_branch(tv::Server& s, Core& c, tv::Pos pos, const RuleSet& in, const Rule* rulename, F&& fn) {
    for (const Rule& r : rule2meta(rulename, in)) {
        tv::Pos next = addPosRule(pos, r);
        tv::MapNode n = read_raw(s, c, next);
        if (each_output_back(c, s, pos, r, n, [&](const Rule& orule) { return fn(next, n, orule); })) return true;
    }
    return false;
}

}  // namespace

bool find_receptor_on(tv::Server& s, tv::Pos start, Visited& visited, const Rule& startrule, int startdepth) {
    bool deep = false;
    return search(s, core(s), start, visited, startrule, startdepth, &deep);
}

bool find_receptor_on(tv::Server& s, tv::Pos pos, const Rule& rulename, int recdepth) {
    Visited v;
    return find_receptor_on(s, pos, v, rulename, recdepth);
}

// Each branch of the search has a visited set of its own. Sharing one across the branches
// visits every node once: a branch that found nothing searched everything it reaches, so
// a later branch meeting those nodes cannot find a source through them. Only the depth
// limit could tell the difference (a fresh search may run deeper through them), and it
// cannot while everything visited fits under the limit; beyond that the branches are
// searched one by one again.
bool connected_to_receptor(tv::Server& s, tv::Pos pos, const Rule* rulename) {
    Core& c = core(s);
    tv::MapNode n = read_raw(s, c, pos);
    const RuleSet* in = input_rules(device_info(c, s, n.content), n.param2);
    if (!in) return false;
    Visited shared;
    bool deep = false;
    bool found = each_branch(s, c, pos, *in, rulename, [&](tv::Pos next, tv::MapNode n, const Rule& orule) {
        return search(s, c, next, shared, orule, DEFAULT_DEPTH, &deep, &n);
    });
    if (!deep && (found || shared.count + DEFAULT_DEPTH <= size_t(STACK_SIZE))) return found;
    return each_branch(s, c, pos, *in, rulename, [&](tv::Pos next, tv::MapNode n, const Rule& orule) {
        Visited v;
        bool d = false;
        return search(s, c, next, v, orule, DEFAULT_DEPTH, &d, &n);
    });
}

namespace {

// Rules are pointers into the nodes' rule sets (or the caller's start rule), as in the
// search above.
struct WalkFrame {
    enum class Phase { norule, walk } phase = Phase::walk;
    tv::Pos pos;
    const Rule* rulename = nullptr;
    int depth = 0;
    const std::vector<Rule>* rules = nullptr;
    size_t i = 0;
    tv::Pos next;
    tv::MapNode next_node;
    std::vector<const Rule*> irs;
    size_t j = 0;
};

// turnon (on = true) and turnoff share one walk.
void walk(tv::Server& s, tv::Pos start, const Rule* startrule, int startdepth, bool on) {
    Core& c = core(s);
    const char* func = on ? "turnon" : "turnoff";
    std::vector<WalkFrame> pool;
    size_t top = 0;
    auto push = [&]() -> WalkFrame& {
        if (top == pool.size()) pool.emplace_back();
        WalkFrame& f = pool[top++];
        f.i = 0;
        f.j = 0;
        f.irs.clear();
        return f;
    };
    auto enter = [&](tv::Pos pos, const Rule* rulename, int depth, const tv::MapNode* known = nullptr) {
        if (depth > STACK_SIZE) return;
        tv::MapNode n = known ? *known : read_raw(s, c, pos);
        if (n.content == tv::CONTENT_IGNORE) {
            queue_retry(s, func, pos, rulename, depth + 1, nullptr);
            return;
        }
        DeviceInfo& info = device_info(c, s, n.content);
        if (!info.device) return;
        if (info.device->conductor &&
            (on ? conductor_off(info, n.param2, rulename) : conductor_on(info, n.param2, rulename))) {
            const RuleSet& cr = conductor_rules(info, n.param2);
            if (on && !rulename) {
                WalkFrame& f = push();
                f.phase = WalkFrame::Phase::norule;
                f.pos = pos;
                f.rulename = nullptr;
                f.depth = depth;
                f.rules = &cr.rules;
                return;
            }
            if (tv::content_t twin = conductor_twin_id(s, info, on)) {
                swap_content(s, c, pos, n, twin);
            } else {
                tv::Node named(info.name, n.param2, n.param1);
                auto twin_name = on ? get_conductor_on(s, named, rulename) : get_conductor_off(s, named, rulename);
                if (!twin_name) return;
                swap_to(s, c, pos, named, *twin_name);
            }
            WalkFrame& f = push();
            f.phase = WalkFrame::Phase::walk;
            f.pos = pos;
            f.rulename = rulename;
            f.depth = depth;
            f.rules = &rule2meta(rulename, cr);
            f.j = 0;
            return;
        }
        if (info.device->effector) {
            const Effector* e = &*info.device->effector;
            RuleName rn = opt_rulename(rulename);
            tv::Node named(info.name, n.param2, n.param1);
            if (on) {
                changesignal(s, pos, named, rn, state::on, depth);
                if (e->action_on) activate(s, pos, named, rn, depth);
            } else {
                changesignal(s, pos, named, rn, state::off, depth);
                if (e->action_off && !is_powered(s, pos)) deactivate(s, pos, named, rn, depth + 1);
            }
        }
    };
    enter(start, startrule, startdepth);
    while (top > 0) {
        WalkFrame& f = pool[top - 1];
        if (f.phase == WalkFrame::Phase::norule) {
            if (f.i >= f.rules->size()) { --top; continue; }
            const Rule* r = &(*f.rules)[f.i++];
            tv::Pos pos = f.pos;
            int depth = f.depth + 1;
            if (connected_to_receptor(s, pos, r)) enter(pos, r, depth);
            continue;
        }
        if (f.j < f.irs.size()) {
            // enter may grow the pool: take what it needs first. The first entry finds the
            // node as read for the links; after that it may have been swapped.
            bool first = f.j == 0;
            const Rule* ir = f.irs[f.j++];
            tv::Pos next = f.next;
            tv::MapNode known = f.next_node;
            int depth = f.depth + 1;
            enter(next, ir, depth, first ? &known : nullptr);
            continue;
        }
        if (f.i < f.rules->size()) {
            const Rule& r = (*f.rules)[f.i++];
            f.next = addPosRule(f.pos, r);
            f.irs.clear();
            f.j = 0;
            tv::MapNode n = read_raw(s, c, f.next);
            f.next_node = n;
            if (n.content == tv::CONTENT_IGNORE) {
                queue_retry(s, func, f.next, f.rulename, f.depth + 1, &r);
                continue;
            }
            each_input_back(c, s, f.pos, r, n, [&](const Rule& ir) {
                f.irs.push_back(&ir);
                return false;
            });
            continue;
        }
        --top;
    }
}

}  // namespace

void turnon(tv::Server& s, tv::Pos pos, const Rule* rulename, int recdepth) { walk(s, pos, rulename, recdepth, true); }
void turnoff(tv::Server& s, tv::Pos pos, const Rule* rulename, int recdepth) { walk(s, pos, rulename, recdepth, false); }

namespace {

double priority_of(int depth) { return depth > 0 ? 1.0 / depth : 1.0; }

void notify(tv::Server& s, const char* func, tv::Pos pos, const tv::Node& node, const RuleName& rulename,
            const std::string* newstate, int depth) {
    if (std::holds_alternative<std::monostate>(rulename)) {
        const RuleSet& rules = effector_get_rules(s, node);
        if (rules.is_nested()) {
            for (const auto& metarule : rules.meta)
                notify(s, func, pos, node, RuleName{RuleSet::flat(metarule)}, newstate, depth + 1);
        } else {
            for (const Rule& r : rules.rules) notify(s, func, pos, node, RuleName{r}, newstate, depth + 1);
        }
        return;
    }
    tv::Value rv = to_value(rulename);
    std::vector<tv::Value> params{rv};
    if (newstate) params.push_back(*newstate);
    queue::add_action(s, pos, func, std::move(params), 0, std::move(rv), priority_of(depth));
}

}  // namespace

void changesignal(tv::Server& s, tv::Pos pos, const tv::Node& node, const RuleName& rulename,
                  const std::string& newstate, int recdepth) {
    notify(s, "change", pos, node, rulename, &newstate, recdepth);
}
void activate(tv::Server& s, tv::Pos pos, const tv::Node& node, const RuleName& rulename, int recdepth) {
    notify(s, "activate", pos, node, rulename, nullptr, recdepth);
}
void deactivate(tv::Server& s, tv::Pos pos, const tv::Node& node, const RuleName& rulename, int recdepth) {
    notify(s, "deactivate", pos, node, rulename, nullptr, recdepth);
}

void receptor_on(tv::Server& s, tv::Pos pos, const RuleSet* rules) {
    std::optional<tv::Value> check;
    if (rules) check = to_value(*rules);
    queue::add_action(s, pos, "receptor_on", {rules ? to_value(*rules) : tv::Value()}, 0, std::move(check), 1);
}

void receptor_off(tv::Server& s, tv::Pos pos, const RuleSet* rules) {
    std::optional<tv::Value> check;
    if (rules) check = to_value(*rules);
    queue::add_action(s, pos, "receptor_off", {rules ? to_value(*rules) : tv::Value()}, 0, std::move(check), 1);
}

namespace {

const tv::Value& param(const std::vector<tv::Value>& params, size_t i) {
    static const tv::Value nil;
    return i < params.size() ? params[i] : nil;
}

// The rules of a queued "receptor_on"/"receptor_off"; nil means the default set.
std::optional<RuleSet> queued_rules(const tv::Value& v) {
    if (v.is_nil()) return rules::default_();
    return ruleset_from_value(v);
}

bool requeue_if_unloaded(tv::Server& s, const char* func, tv::Pos pos, const RuleSet& rules, const tv::Value& given) {
    bool logged = false;
    for (const Rule& r : rules.rules) {
        tv::Pos target = addPosRule(pos, r);
        if (s.is_loaded(target)) continue;
        if (beyond_edge(target)) {
            // Nothing can stand there: the action goes on without it.
            if (!logged) log_beyond_edge(s, func, pos, target);
            logged = true;
            continue;
        }
        std::optional<tv::Value> check;
        if (!given.is_nil()) check = given.deep_copy();
        queue::add_action(s, pos, func, {given.deep_copy()}, 0, std::move(check), 1);
        return true;
    }
    return false;
}

void run_receptor_on(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params) {
    auto rules = queued_rules(param(params, 0));
    if (!rules || requeue_if_unloaded(s, "receptor_on", pos, *rules, param(params, 0))) return;
    for (const Rule& rule : rules->rules)
        for (const Rule& ir : rules_link_rule_all(s, pos, rule)) turnon(s, addPosRule(pos, rule), &ir);
}

void run_receptor_off(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params) {
    Core& c = core(s);
    auto rules = queued_rules(param(params, 0));
    if (!rules || requeue_if_unloaded(s, "receptor_off", pos, *rules, param(params, 0))) return;
    for (const Rule& rule : rules->rules) {
        tv::Pos np = addPosRule(pos, rule);
        for (const Rule& r : rules_link_rule_all(s, pos, rule)) {
            Rule back = invertRule(rule);
            if (!connected_to_receptor(s, np, &back)) turnoff(s, np, &r);
            else changesignal(s, np, read_node(s, c, np), RuleName{r}, state::off, 2);
        }
    }
}

// A retry of turnon/turnoff. With the sender's rule kept, the node (now loaded) is
// entered by each of its own input rules that points back to the sender; without one it
// has no way back and nothing happens.
void run_retry(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params, bool on) {
    auto rulename = param(params, 0).is_nil() ? std::optional<Rule>() : rule_from_value(param(params, 0));
    if (!param(params, 0).is_nil() && !rulename) return;
    double d = param(params, 1).number_or(DEFAULT_DEPTH);
    int depth = d > STACK_SIZE + 1 ? STACK_SIZE + 1 : d < 0 ? 0 : int(d);
    const Rule* rn = rulename ? &*rulename : nullptr;
    if (param(params, 2).is_nil()) {
        on ? turnon(s, pos, rn, depth) : turnoff(s, pos, rn, depth);
        return;
    }
    auto from = rule_from_value(param(params, 2));
    if (!from) return;
    if (depth > STACK_SIZE) return;
    Core& c = core(s);
    tv::Node n = read_node(s, c, pos);
    if (n.name == "ignore") {
        queue_retry(s, on ? "turnon" : "turnoff", pos, rn, depth + 1, &*from);
        return;
    }
    tv::Pos sender{pos.x - from->x, pos.y - from->y, pos.z - from->z};
    std::vector<Rule> irs;
    each_input_back(c, s, sender, *from, n, [&](const Rule& ir) {
        irs.push_back(ir);
        return false;
    });
    for (const Rule& ir : irs) on ? turnon(s, pos, &ir, depth) : turnoff(s, pos, &ir, depth);
}

void run_effector(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params, int which) {
    auto rulename = rulename_from_value(param(params, 0));
    if (!rulename) return;
    tv::Node n = s.get_node(pos);
    const Effector* e = get_effector(s, n.name);
    if (!e) return;
    if (which == 0 && e->action_on) e->action_on(s, pos, n, *rulename);
    if (which == 1 && e->action_off) e->action_off(s, pos, n, *rulename);
    if (which == 2 && e->action_change) {
        const tv::Value& st = param(params, 1);
        if (st.is_string()) e->action_change(s, pos, n, *rulename, st.as_string());
    }
}

}  // namespace

void register_network_functions(tv::Server& s) {
    queue::add_function(s, "activate", [](tv::Server& s, tv::Pos p, std::vector<tv::Value>& a) { run_effector(s, p, a, 0); });
    queue::add_function(s, "deactivate", [](tv::Server& s, tv::Pos p, std::vector<tv::Value>& a) { run_effector(s, p, a, 1); });
    queue::add_function(s, "change", [](tv::Server& s, tv::Pos p, std::vector<tv::Value>& a) { run_effector(s, p, a, 2); });
    queue::add_function(s, "turnon", [](tv::Server& s, tv::Pos p, std::vector<tv::Value>& a) { run_retry(s, p, a, true); });
    queue::add_function(s, "turnoff", [](tv::Server& s, tv::Pos p, std::vector<tv::Value>& a) { run_retry(s, p, a, false); });
}

void register_receptor_functions(tv::Server& s) {
    queue::add_function(s, "receptor_on", run_receptor_on);
    queue::add_function(s, "receptor_off", run_receptor_off);
}

}  // namespace sparvel
