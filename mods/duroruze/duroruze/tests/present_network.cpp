// The propagation as it stood before it moved to content ids: read by name, one
// receptor search per branch. Kept as the reference the differential test compares the
// production paths with; the queue additions (notifications, source entries) are shared.
#include "mods/duroruze/duroruze/tests/present_network.h"
#include "mods/duroruze/duroruze/src/links.h"
#include "mods/duroruze/duroruze/src/presets.h"
#include "mods/duroruze/duroruze/src/settings.h"

namespace present {

using namespace sparvel;

// Carries power changes through connected nodes and searches for a source that still feeds a node.
// register_present ties four queued actions to this code: the receptor actions wait until their
// targets are loaded, then start p_turnon or p_turnoff for the linked nodes, and both run walk.
// walk swaps conductors at once, queues signals for effectors, and queues a retry at an unloaded
// node, which run_retry later picks up. Before switching off, p_connected_to_receptor uses
// p_find_receptor_on to see whether another source feeds the node. Both traversals keep their own
// stack of frames and stop past STACK_SIZE.
bool p_powers_from(tv::Server& s, Core& c, tv::Pos pos, const Rule& rule) {
    tv::Pos output = addPosRule(pos, rule);
    tv::Node n = read_node(s, c, output);
    DeviceInfo& info = device_info(c, s, n.name);
    if (!info.device) return false;
    return each_output_back(c, s, pos, rule, n, [&](const Rule& orule) {
        // The name is cleared on a copy, so the state lookup goes by the rest of the rule and the
        // caller's rule stays as it was.
        Rule back = orule;
        back.name.clear();
        return conductor_on(info, n, &back) || info.receptor_on;
    });
}

// Looks one node away only: a neighbour counts if it is a lit conductor or a powered receptor,
// with no search for what feeds it. A null `rule` tries all input rules and stops at the first
// that is powered. A node without input rules is not powered, even if `rule` is given.
bool p_is_powered(tv::Server& s, tv::Pos pos, const Rule* rule = nullptr) {
    Core& c = core(s);
    const RuleSet* in = get_any_inputrules(s, read_node(s, c, pos));
    if (!in) return false;
    if (rule) return p_powers_from(s, c, pos, *rule);
    for (const Rule& r : in->rules)
        if (p_powers_from(s, c, pos, r)) return true;
    return false;
}

// The position alone is not enough: a crossover has separate paths, and a search may have to pass
// through it once for each.
struct VisitKey {
    tv::Pos pos;
    int metaindex;
    friend bool operator==(const VisitKey&, const VisitKey&) = default;
};
// An open-addressing set: a search inserts thousands of entries and must not allocate
// for each.
struct PresentVisited {
    // `keys` and `used` run in parallel, and their size is 0 or a power of two. A slot's key means
    // something only where `used` is 1.
    std::vector<VisitKey> keys;
    std::vector<uint8_t> used;
    size_t count = 0;
    static size_t hash(const VisitKey& k) { return tv::PosHash{}(k.pos) * 31 + size_t(k.metaindex); }
    // Returns false if the key is already there, which is how a search notices a loop.
    bool insert(const VisitKey& k) {
        // Keeps the table at most half full, so the probe below always meets a free slot and ends.
        // With 64 slots the 33rd key triggers growth, as 33 * 2 > 64. The empty table grows here
        // too, before the mask is taken from its size.
        if ((count + 1) * 2 > keys.size()) grow();
        // Works as a remainder only because the size is a power of two.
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
        // insert counts the keys again as they are put back. They fill at most a quarter of the
        // doubled table, so it does not grow again meanwhile.
        count = 0;
        for (size_t i = 0; i < old_keys.size(); ++i)
            if (old_used[i]) insert(old_keys[i]);
    }
};

namespace {

// No rule is stored as nil, which run_retry reads back as no rule.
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
    // Checked before queueing, since a retry for such a position would never find it loaded.
    if (beyond_edge(pos)) {
        log_beyond_edge(s, func, pos, pos);
        return;
    }
    // The order is fixed by run_retry: rule, depth, then the sender's rule if there is one. A
    // missing third value reads as nil there.
    std::vector<tv::Value> params{opt_rule_value(rulename), tv::Value(depth)};
    if (from) params.push_back(to_value(*from));
    queue::add_action(s, pos, func, std::move(params), 0, tv::Value(true), 1);
}

// One search for a powered receptor; frames live in a pool so their buffers are reused.
struct SearchFrame {
    tv::Pos pos;
    // Borrowed from the conductor's rule set, not owned. `i` is the next rule to follow; `rnames`
    // and `j` hold the links found for the current rule and the next one to enter.
    const std::vector<Rule>* rules = nullptr;
    size_t i = 0;
    std::vector<Rule> rnames;
    size_t j = 0;
    int depth = 0;
};

// `found` ends the whole search, `nothing` drops one branch, and `pushed` means a new frame is on
// top of the stack.
enum class Enter { found, nothing, pushed };

}  // namespace

// Depth-first search from `start`, entered by `startrule`, for a receptor that is on. Conductors
// are passed through whether lit or not. `visited` should come in empty: conductor paths already
// in it are skipped as if they led nowhere.
bool p_find_receptor_on(tv::Server& s, tv::Pos start, PresentVisited& visited, const Rule& startrule, int startdepth = DEFAULT_DEPTH) {
    Core& c = core(s);
    std::vector<SearchFrame> pool;
    size_t top = 0;
    auto enter = [&](tv::Pos pos, const Rule& rulename, int depth) {
        if (depth > STACK_SIZE) return Enter::found;   // too deep to search counts as fed
        tv::Node n = read_node(s, c, pos);
        DeviceInfo& info = device_info(c, s, n.name);
        if (!info.device) return Enter::nothing;
        if (info.receptor_on) {
            visited.insert({pos, 0});
            return Enter::found;
        }
        if (!info.device->conductor) return Enter::nothing;
        const RuleSet& cr = conductor_rules(info, n);
        // The key takes the path that `rulename` enters, so two paths of a crossover count as two
        // places. A rule with no index falls back to 0.
        VisitKey key{pos, rule2metaindex(rulename, cr).value_or(0)};
        if (!visited.insert(key)) return Enter::nothing;
        // Growing the pool can move its frames, so a SearchFrame reference taken before a call to
        // `enter` must not be used after it.
        if (top == pool.size()) pool.emplace_back();
        SearchFrame& f = pool[top++];
        f.pos = pos;
        f.rules = &rule2meta(&rulename, cr);
        f.i = 0;
        f.rnames.clear();
        f.j = 0;
        f.depth = depth;
        return Enter::pushed;
    };
    Enter first = enter(start, startrule, startdepth);
    if (first != Enter::pushed) return first == Enter::found;
    // A frame first enters the links already found, then looks up the links of its next rule, and
    // is popped when both run out.
    while (top > 0) {
        SearchFrame& f = pool[top - 1];
        if (f.j < f.rnames.size()) {
            // Rule, position and depth are worked out before `enter`, which may move the frame
            // that `f` refers to.
            Rule rn = f.rnames[f.j++];
            tv::Pos next = addPosRule(f.pos, rn);
            int depth = f.depth + 1;
            if (enter(next, invertRule(rn), depth) == Enter::found) return true;
            continue;
        }
        if (f.i < f.rules->size()) {
            const Rule& r = (*f.rules)[f.i++];
            f.rnames.clear();
            f.j = 0;
            tv::Pos output = addPosRule(f.pos, r);
            each_output_back(c, s, f.pos, r, read_node(s, c, output), [&](const Rule& orule) {
                // `orule` points from the neighbour back to this node, so its inverse leads there:
                // a neighbour at x+1 with output rule (-1,0,0) is stored as (1,0,0).
                f.rnames.push_back(invertRule(orule));
                return false;
            });
            continue;
        }
        --top;
    }
    return false;
}

// Looks for a source behind the input rules on the path that `rulename` selects. The node's own
// state is not considered, so a lit wire with no source behind it gives false.
bool p_connected_to_receptor(tv::Server& s, tv::Pos pos, const Rule* rulename) {
    Core& c = core(s);
    const RuleSet* in = get_any_inputrules(s, read_node(s, c, pos));
    if (!in) return false;
    std::vector<Rule> rnames;
    for (const Rule& r : rule2meta(rulename, *in)) {
        rnames.clear();
        tv::Pos output = addPosRule(pos, r);
        each_output_back(c, s, pos, r, read_node(s, c, output), [&](const Rule& orule) {
            rnames.push_back(invertRule(orule));
            return false;
        });
        for (const Rule& rname : rnames) {
            // Each link starts with an empty set, so nodes covered by a failed search are walked
            // again for the next link.
            PresentVisited v;
            if (p_find_receptor_on(s, addPosRule(pos, rname), v, invertRule(rname))) return true;
        }
    }
    return false;
}

namespace {

// `norule` marks a node entered without a rule and not swapped yet: its rules are tried as entries
// one by one. `walk` marks a node already swapped, whose neighbours are being entered.
struct WalkFrame {
    enum class Phase { norule, walk } phase = Phase::walk;
    tv::Pos pos;
    // Held by value, since the pointer given to `enter` may refer to a local of the loop that is
    // gone by the next round.
    std::optional<Rule> rulename;
    int depth = 0;
    const std::vector<Rule>* rules = nullptr;
    size_t i = 0;
    tv::Pos next;
    std::vector<Rule> irs;
    size_t j = 0;
};

// turnon (on = true) and turnoff share one walk.
void walk(tv::Server& s, tv::Pos start, const Rule* startrule, int startdepth, bool on) {
    Core& c = core(s);
    const char* func = on ? "turnon" : "turnoff";
    std::vector<WalkFrame> pool;
    size_t top = 0;
    // Reused frames keep their buffers, so the cursors and `irs` are reset here. The caller must
    // set phase, position, rule, depth and `rules`, or the frame keeps those of an earlier node.
    auto push = [&]() -> WalkFrame& {
        if (top == pool.size()) pool.emplace_back();
        WalkFrame& f = pool[top++];
        f.i = 0;
        f.j = 0;
        f.irs.clear();
        return f;
    };
    auto enter = [&](tv::Pos pos, const Rule* rulename, int depth) {
        if (depth > STACK_SIZE) return;
        tv::Node n = read_node(s, c, pos);
        if (n.name == "ignore") {
            // With no sender's rule to keep, the retry enters this same node again with the same
            // rule, or with none.
            queue_retry(s, func, pos, rulename, depth + 1, nullptr);
            return;
        }
        DeviceInfo& info = device_info(c, s, n.name);
        if (!info.device) return;
        // Only a conductor in the opposite state is entered. Since it is swapped before its
        // neighbours are visited, a loop that leads back finds it done and stops, so no visited
        // set is needed.
        if (info.device->conductor && (on ? conductor_off(info, n, rulename) : conductor_on(info, n, rulename))) {
            const RuleSet& cr = conductor_rules(info, n);
            if (on && !rulename) {
                WalkFrame& f = push();
                f.phase = WalkFrame::Phase::norule;
                f.pos = pos;
                f.rulename.reset();
                f.depth = depth;
                f.rules = &cr.rules;
                return;
            }
            // If there is no node for the wanted state the branch ends here, without a swap.
            auto twin = on ? get_conductor_on(s, n, rulename) : get_conductor_off(s, n, rulename);
            if (!twin) return;
            swap_to(s, c, pos, n, *twin);
            WalkFrame& f = push();
            f.phase = WalkFrame::Phase::walk;
            f.pos = pos;
            if (rulename) f.rulename = *rulename; else f.rulename.reset();
            f.depth = depth;
            // These are the rules of the node as it was before the swap, limited to the path that
            // was entered.
            f.rules = &rule2meta(rulename, cr);
            f.j = 0;
            return;
        }
        if (info.device->effector) {
            const Effector* e = &*info.device->effector;
            RuleName rn = opt_rulename(rulename);
            if (on) {
                changesignal(s, pos, n, rn, state::on, depth);
                // Comes after changesignal because the queued "activate" takes the place of the
                // "change" for the same node.
                if (e->action_on) activate(s, pos, n, rn, depth);
            } else {
                changesignal(s, pos, n, rn, state::off, depth);
                // A lamp with another lit neighbour stays on and gets only the change signal. The
                // conductor that led here is already swapped to off, so it does not count as
                // power. The extra depth lowers the priority: a lamp at depth 7 is queued with
                // 1/8.
                if (e->action_off && !p_is_powered(s, pos)) deactivate(s, pos, n, rn, depth + 1);
            }
        }
    };
    enter(start, startrule, startdepth);
    while (top > 0) {
        WalkFrame& f = pool[top - 1];
        if (f.phase == WalkFrame::Phase::norule) {
            if (f.i >= f.rules->size()) { --top; continue; }
            Rule r = (*f.rules)[f.i++];
            tv::Pos pos = f.pos;
            int depth = f.depth + 1;
            // Without an entry rule, a wire lights only where a powered receptor is found behind
            // one of its rules. On a node with several paths this is decided rule by rule, so an
            // unfed path stays off.
            if (p_connected_to_receptor(s, pos, &r)) enter(pos, &r, depth);
            continue;
        }
        if (f.j < f.irs.size()) {
            // Copied for the same reason as in the search: `enter` may add a frame and move the
            // pool.
            Rule ir = f.irs[f.j++];
            tv::Pos next = f.next;
            int depth = f.depth + 1;
            enter(next, &ir, depth);
            continue;
        }
        if (f.i < f.rules->size()) {
            const Rule& r = (*f.rules)[f.i++];
            f.next = addPosRule(f.pos, r);
            f.irs.clear();
            f.j = 0;
            tv::Node n = read_node(s, c, f.next);
            if (n.name == "ignore") {
                // The neighbour's input rules cannot be read yet, so this node's rule `r` is kept
                // for later. A wire at depth 32 queues its unloaded neighbour with depth 33.
                queue_retry(s, func, f.next, f.rulename ? &*f.rulename : nullptr, f.depth + 1, &r);
                continue;
            }
            // Collects the neighbour's input rules that point back here. If there are none, `irs`
            // stays empty and the neighbour is passed over.
            each_input_back(c, s, f.pos, r, n, [&](const Rule& ir) {
                f.irs.push_back(ir);
                return false;
            });
            continue;
        }
        --top;
    }
}

}  // namespace

// A null `rulename` differs between the two: turning on then needs a source found by search, while
// turning off starts straight away.
void p_turnon(tv::Server& s, tv::Pos pos, const Rule* rulename, int recdepth) { walk(s, pos, rulename, recdepth, true); }
void p_turnoff(tv::Server& s, tv::Pos pos, const Rule* rulename, int recdepth) { walk(s, pos, rulename, recdepth, false); }

namespace {

// An index past the end gives nil, so callers need not check how many parameters were queued.
const tv::Value& param(const std::vector<tv::Value>& params, size_t i) {
    static const tv::Value nil;
    return i < params.size() ? params[i] : nil;
}

// The rules of a queued "receptor_on"/"receptor_off"; nil means the default set.
std::optional<RuleSet> queued_rules(const tv::Value& v) {
    if (v.is_nil()) return rules::default_();
    return ruleset_from_value(v);
}

// Returns true if the action was put back, and the caller must then do nothing. All targets are
// checked before any is switched, so a source never acts on only its loaded neighbours. No depth
// is counted here, so the action waits for as long as a target stays unloaded.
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
        // The check is set only when rules were given; an action with the default set is queued
        // without one.
        if (!given.is_nil()) check = given.deep_copy();
        queue::add_action(s, pos, func, {given.deep_copy()}, 0, std::move(check), 1);
        return true;
    }
    return false;
}

void run_receptor_on(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params) {
    auto rules = queued_rules(param(params, 0));
    // Rules that cannot be read drop the action.
    if (!rules || requeue_if_unloaded(s, "receptor_on", pos, *rules, param(params, 0))) return;
    for (const Rule& rule : rules->rules)
        for (const Rule& ir : rules_link_rule_all(s, pos, rule)) p_turnon(s, addPosRule(pos, rule), &ir);
}

void run_receptor_off(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params) {
    Core& c = core(s);
    auto rules = queued_rules(param(params, 0));
    if (!rules || requeue_if_unloaded(s, "receptor_off", pos, *rules, param(params, 0))) return;
    for (const Rule& rule : rules->rules) {
        tv::Pos np = addPosRule(pos, rule);
        for (const Rule& r : rules_link_rule_all(s, pos, rule)) {
            // Two different rules: `back` points from the target to the source and selects the
            // path to search, while `r` is the target's own input rule, by which it is entered.
            Rule back = invertRule(rule);
            // Relies on the source having been swapped to off already, or the search would find it
            // and nothing would go dark. A target that is still fed gets only a change signal.
            if (!p_connected_to_receptor(s, np, &back)) p_turnoff(s, np, &r);
            else changesignal(s, np, read_node(s, c, np), RuleName{r}, state::off, 2);
        }
    }
}

// A retry of turnon/turnoff. With the sender's rule kept, the node (now loaded) is
// entered by each of its own input rules that points back to the sender; without one it
// has no way back and nothing happens.
void run_retry(tv::Server& s, tv::Pos pos, std::vector<tv::Value>& params, bool on) {
    auto rulename = param(params, 0).is_nil() ? std::optional<Rule>() : rule_from_value(param(params, 0));
    // A rule that is present but unreadable ends the retry; going on would treat it as a start
    // without a rule.
    if (!param(params, 0).is_nil() && !rulename) return;
    double d = param(params, 1).number_or(DEFAULT_DEPTH);
    // Limited before the conversion to int. Anything too large becomes STACK_SIZE + 1, which still
    // counts as past the limit, and a negative depth becomes 0.
    int depth = d > STACK_SIZE + 1 ? STACK_SIZE + 1 : d < 0 ? 0 : int(d);
    const Rule* rn = rulename ? &*rulename : nullptr;
    if (param(params, 2).is_nil()) {
        on ? p_turnon(s, pos, rn, depth) : p_turnoff(s, pos, rn, depth);
        return;
    }
    auto from = rule_from_value(param(params, 2));
    if (!from) return;
    // Each wait adds one to the depth, so this also ends the retries for a block that stays
    // unloaded too long.
    if (depth > STACK_SIZE) return;
    Core& c = core(s);
    tv::Node n = read_node(s, c, pos);
    if (n.name == "ignore") {
        queue_retry(s, on ? "turnon" : "turnoff", pos, rn, depth + 1, &*from);
        return;
    }
    // Steps back along the sender's rule: a retry at (32,0,0) with rule (1,0,0) came from
    // (31,0,0).
    tv::Pos sender{pos.x - from->x, pos.y - from->y, pos.z - from->z};
    std::vector<Rule> irs;
    each_input_back(c, s, sender, *from, n, [&](const Rule& ir) {
        irs.push_back(ir);
        return false;
    });
    for (const Rule& ir : irs) on ? p_turnon(s, pos, &ir, depth) : p_turnoff(s, pos, &ir, depth);
}

}  // namespace

// "turnon" and "turnoff" are the names queue_retry uses, so a retry queued by walk comes back to
// run_retry. The server must have these set before such actions run.
void register_present(tv::Server& s) {
    queue::add_function(s, "turnon", [](tv::Server& s, tv::Pos p, std::vector<tv::Value>& a) { run_retry(s, p, a, true); });
    queue::add_function(s, "turnoff", [](tv::Server& s, tv::Pos p, std::vector<tv::Value>& a) { run_retry(s, p, a, false); });
    queue::add_function(s, "receptor_on", run_receptor_on);
    queue::add_function(s, "receptor_off", run_receptor_off);
}

}  // namespace present
