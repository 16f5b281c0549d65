#!/usr/bin/env bash
# Drives the real terravox executable through its console, as a person or a script would:
# a world played, saved, restarted and found unchanged; a dig-place-craft round on the base
# game; a delayed circuit edge kept across processes; refused input; damaged world files
# refused and left as they are.
# Usage: console_blackbox.sh PATH_TO_TERRAVOX
set -uo pipefail
TERRAVOX=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME WORLD [--set ...]: runs the script on stdin; output in $WORK/NAME.out, status in
# $WORK/NAME.rc.
run() {
    local name=$1 world=$2
    shift 2
    cat > "$WORK/$name.txt"
    "$TERRAVOX" --world "$WORK/$world" --set mg_name=singlenode --set creatures_spawn=false "$@" \
        --script "$WORK/$name.txt" > "$WORK/$name.out" 2>&1
    echo $? > "$WORK/$name.rc"
}

# expect NAME: every line on stdin is a whole line of NAME's output.
expect() {
    local name=$1 line
    while IFS= read -r line; do
        grep -qxF -- "$line" "$WORK/$name.out" || fail "$name: missing line: $line"
    done
}

# expect_none NAME PATTERN: no output line of NAME starts with PATTERN.
expect_none() {
    if grep -q -- "^$2" "$WORK/$1.out"; then
        fail "$1: unexpected line starting with '$2'"
    fi
}

expect_rc() { [ "$(cat "$WORK/$1.rc")" = "$2" ] || fail "$1: exit status $(cat "$WORK/$1.rc"), expected $2"; }

# Replies that describe the world (nodes, metadata, inventories), in order.
replies() { grep -E '^(node|meta|inv|pinv) ' "$WORK/$1.out"; }

# --- A world played, saved, restarted and found unchanged --------------------------------
LOOK='get 1 2 3
get 2 2 3
get 4 1 4
get 5 1 5
meta 1 2 3
meta 5 1 5
pinv sam main'

run play world <<SCRIPT
join sam
set 1 2 3 default:chest
swap 2 2 3 default:furnace 2
set 4 1 4 default:stone
remove 4 1 4
set 4 1 4 default:dirt 7   # a comment after a command
give sam default:dirt 5
give sam default:apple 3
invmove sam current_player main 1 nodemeta:1,2,3 main 2
set 5 1 5 default:furnace
give sam default:coal_lump
give sam default:iron_lump 2
tp sam 4 1 3
invmove sam current_player main 1 nodemeta:5,1,5 fuel 1
invmove sam current_player main 3 nodemeta:5,1,5 src 1
time 0.5
step 1
$LOOK
restart
join sam
$LOOK
SCRIPT
expect_rc play 0
expect play <<'OUT'
node 1 2 3 default:chest 0 0
node 2 2 3 default:furnace 0 2
node 4 1 4 default:dirt 0 7
meta 1 2 3 infotext=Chest
inv 1 2 3 main 2 default:dirt 5
pinv sam main 2 default:apple 3
node 5 1 5 default:furnace_active 136 0
meta 5 1 5 fuel_time=1
inv 5 1 5 src 1 default:iron_lump 2
log: action: sam leaves game
OUT
expect_none play error:
# The same replies before and after the in-process restart.
replies play > "$WORK/play.all"
half=$(( $(wc -l < "$WORK/play.all") / 2 ))
head -n "$half" "$WORK/play.all" > "$WORK/play.before"
tail -n "$half" "$WORK/play.all" > "$WORK/play.after"
cmp -s "$WORK/play.before" "$WORK/play.after" || fail "restart changed the world: $(diff "$WORK/play.before" "$WORK/play.after")"
[ -s "$WORK/play.before" ] || fail "play: no replies"

# A second process on the saved world finds it unchanged.
run again world <<SCRIPT
join sam
$LOOK
SCRIPT
expect_rc again 0
replies again > "$WORK/again.all"
# The furnace's timer kept its elapsed time and goes on cooking.
run cooked world <<'SCRIPT'
load 5 1 5
step 30
meta 5 1 5
SCRIPT
expect cooked <<'OUT'
meta 5 1 5 fuel_time=31
inv 5 1 5 dst 1 default:steel_ingot 2
OUT
cmp -s "$WORK/play.before" "$WORK/again.all" || fail "the saved world came back different: $(diff "$WORK/play.before" "$WORK/again.all")"

# --- Dig, place and craft on the base game -----------------------------------------------
run round base <<'SCRIPT'
registered nodes
join sam
set 0 0 2 default:stone
set 0 1 2 default:tree
give sam default:axe_wood
dig sam 0 1 2
pinv sam main
get 0 1 2
wield sam 2
place sam 0 0 2 +y
get 0 1 2
give sam default:tree
invmove sam current_player main 2 current_player craft 1 1
pinv sam craftpreview
craft sam
pinv sam craft
set 3 1 3 default:bookshelf
give sam default:book 3
invmove sam current_player main 3 nodemeta:3,1,3 books 1
set 0 1 4 default:papyrus
wield sam 1
dig sam 0 1 4
pinv sam main
meta 3 1 3
SCRIPT
expect_rc round 0
expect round <<'OUT'
registered nodes default:stone
registered nodes default:tree
dug sam 0 1 2 default:tree
pinv sam main 2 default:tree
node 0 1 2 air 15 0
placed sam 0 1 2 default:tree
node 0 1 2 default:tree 0 0
pinv sam craftpreview 1 default:wood 4
crafted sam default:wood 4
invmove sam 1
inv 3 1 3 books 1 default:book
dug sam 0 1 4 default:papyrus
pinv sam main 1 default:axe_wood 1 2184
pinv sam main 2 default:wood 4
pinv sam main 3 default:book 2
pinv sam main 4 default:papyrus
OUT
expect_none round "pinv sam craft "
expect_none round error:

# --- A campfire fed and a door opened, across a restart ----------------------------------
run hearth hearth <<'SCRIPT'
join kim
tp kim 3 1 3
set 2 0 2 default:stone
set 2 1 2 emberwick:embers
give kim default:wood
invmove kim current_player main 1 nodemeta:2,1,2 fuel 1
step 2
get 2 1 2
meta 2 1 2
set 4 0 4 default:stone
give kim doors:door_wood
place kim 4 0 4 +y
rightclick kim 4 1 4
get 4 1 4
restart
load 0 0 0
join kim
step 1
meta 2 1 2
get 4 2 4
step 30
meta 2 1 2
SCRIPT
expect_rc hearth 0
expect hearth <<'EXPECT'
meta 2 1 2 infotext=Campfire active: 3%
meta 2 1 2 infotext=Campfire active: 7%
meta 2 1 2 infotext=Put more wood on the fire!
EXPECT
# The light byte depends on the time of day: only name and state byte are checked.
for want in "2 1 2 emberwick:campfire 0" "4 1 4 doors:door_wood_b_2 1" "4 2 4 doors:door_wood_t_2 1"; do
    set -- $want
    grep -qE "^node $1 $2 $3 $4 [0-9]+ $5\$" "$WORK/hearth.out" || fail "hearth: missing node $want"
done

# --- A delayed circuit edge waits in the queue file across two processes -----------------
# node_named NAME X Y Z NODE: a `get` reply of NAME shows NODE at X Y Z.
node_named() { grep -q "^node $2 $3 $4 $5 " "$WORK/$1.out" || fail "$1: $2 $3 $4 is not $5"; }

run pulse circuit <<'SCRIPT'
load 0 0 0
set -2 1 0 duroruze_switch:sparvel_switch_off
set -1 1 0 duroruze:wire_00000000_off
set 0 1 0 duroruze_delayer:delayer_off_4
set 1 1 0 duroruze:wire_00000000_off
join sam
tp sam 0 1 2
step 5
punch sam -2 1 0
step 0.2
get 0 1 0
get 1 1 0
SCRIPT
expect_rc pulse 0
node_named pulse 0 1 0 duroruze_delayer:delayer_on_4
node_named pulse 1 1 0 duroruze:wire_00000000_off
# The next process rests 4 s, then runs the waiting edge.
run pulse2 circuit <<'SCRIPT'
load 0 0 0
step 3
get 1 1 0
step 2.5
get 1 1 0
SCRIPT
expect_rc pulse2 0
[ "$(grep -c '^node 1 1 0 ' "$WORK/pulse2.out")" = 2 ] || fail "pulse2: two replies expected"
grep '^node 1 1 0 ' "$WORK/pulse2.out" | head -1 | grep -q ' duroruze:wire_00000000_off ' || fail "pulse2: the edge ran early"
grep '^node 1 1 0 ' "$WORK/pulse2.out" | tail -1 | grep -q ' duroruze:wire_00000000_on ' || fail "pulse2: the edge did not run"
expect_none pulse error:
expect_none pulse2 error:

# --- Refused input: a clear reason, the server goes on, nothing lost or duplicated --------
run refused base <<'SCRIPT'
join ada
give ada default:dirt 3
fly 1 2 3
set 1 two 3 default:stone
set 1 2 3 nosuch:node
give ada nosuch:item
wield ada 37
invmove ada current_player main 99 current_player craft 1 1
invmove ada current_player main 1 current_player nosuch 1
fields ada nosuch a=b
chat ada /grant ada privs
join bad!name
pinv ada main
get 1 2 3
quit
get 1 2 3
SCRIPT
expect_rc refused 0
expect refused <<'OUT'
error: unknown command 'fly'
error: bad number 'two'
error: unknown node 'nosuch:node'
error: unknown item nosuch:item
error: slot 37 out of range for list main (1 to 36)
error: slot 99 out of range for list main (1 to 36)
error: the form nosuch is not open for ada
chat: ada: You don't have permission to run grant (missing privileges: privs)
pinv ada main 1 default:dirt 3
OUT
[ "$(grep -c '^pinv ' "$WORK/refused.out")" = 1 ] || fail "refused: the player's items changed"
[ "$(grep -c '^node 1 2 3 ' "$WORK/refused.out")" = 1 ] || fail "refused: a line after quit ran"
grep -q '^error: .*bad!name' "$WORK/refused.out" || fail "refused: a bad player name was let in"

# --- Damaged files are refused and left as they are --------------------------------------
damage() {  # damage CASE FILE HOW
    local case=$1 file=$2 how=$3
    cp -r "$WORK/world" "$WORK/$case"
    case $how in
        header) printf 'garbage!garbage!' | dd of="$WORK/$case/$file" conv=notrunc status=none ;;
        middle) head -c 2000 /dev/zero | tr '\0' 'x' | dd of="$WORK/$case/$file" bs=1 seek=3000 conv=notrunc status=none ;;
        text) printf '\001\002 no key and no value\n' >> "$WORK/$case/$file" ;;
    esac
    local before
    before=$(sha256sum < "$WORK/$case/$file")
    echo "get 1 2 3" | run "$case" "$case"
    expect_rc "$case" 1
    grep -q "^error: .*$file" "$WORK/$case.out" || fail "$case: no message naming $file: $(cat "$WORK/$case.out")"
    [ "$(sha256sum < "$WORK/$case/$file")" = "$before" ] || fail "$case: $file was changed"
    expect_none "$case" "node "
}
damage map_header map.sqlite header
damage map_pages map.sqlite middle
damage players_header players.sqlite header
damage world_file world.mt text

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s); outputs were:"
    for f in "$WORK"/*.out; do echo "== $f"; grep -v '^registered ' "$f" | cut -c1-200; done
    exit 1
fi
echo "all console checks passed"
