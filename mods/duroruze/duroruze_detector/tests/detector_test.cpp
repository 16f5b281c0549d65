// The player and node detectors: scans, forms, facing and data-wire messages.
#include "mods/duroruze/duroruze/sparvel.h"
#include "mods/duroruze/duroruze_doridovadadez/bitlane.h"
#include "mods/duroruze/duroruze_switch/tests/play.h"

using namespace circuitplay;
using tv::Pos;

namespace {

const std::string OBJ = "duroruze_detector:object_detector_off", OBJ_ON = "duroruze_detector:object_detector_on";
const std::string NODE = "duroruze_detector:node_detector_off", NODE_ON = "duroruze_detector:node_detector_on";
const std::string LAMP = "duroruze_lamp:lamp_off", LAMP_ON = "duroruze_lamp:lamp_on";

std::unique_ptr<tv::testing::TestWorld> detector_world() {
    auto p = CIRCUIT_PACKAGES;
    p.push_back("duroruze_doridovadadez");
    p.push_back("duroruze_detector");
    auto w = world(p);
    stone(*w, {-3, 0, -3}, {3, 0, 3});
    w->run("join sam\njoin bob");
    // Both players start 12 nodes away along z, outside the player detector's radius, so a test
    // brings near only those it needs.
    w->server().get_player("sam")->set_pos({0, 1, 12});
    w->server().get_player("bob")->set_pos({0, 1, -12});
    return w;
}

// The right click shows sam the form and the fields then answer it. kv holds name=value pairs
// split by spaces, with special characters percent-encoded, as x%5D%3By for x];y.
void fields(tv::testing::TestWorld& w, Pos p, const std::string& kv) {
    w.run("rightclick sam " + pos_text(p) + "\nfields sam nodemeta:" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
          std::to_string(p.z) + " " + kv);
}

}  // namespace

TEST(PlayerDetector, AnyPlayerOrTheNamedOne) {
    auto w = detector_world();
    auto& s = w->server();
    w->run("set 0 1 0 " + OBJ + "\nset 1 1 0 " + LAMP);
    idle(*w);
    // The item lies about 1.4 nodes from the detector, well inside its radius.
    s.add_item({0, 2, 1}, tv::ItemStack("default:dirt"));
    w->run("step 1.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OBJ) << "items are no players";
    // Bob is now 5.5 nodes away and in range, while sam is still at 12.
    s.get_player("bob")->set_pos({0, 1, -5.5});
    // The scan runs once a second, so a step of a little more lets it run at least once.
    w->run("step 1.2");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OBJ_ON);
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP_ON);
    // Only "sam" now: bob does not count, sam (beside it, to set the form) does.
    s.get_player("sam")->set_pos({0, 1, 3});
    fields(*w, {0, 1, 0}, "scanname=sam bitlane_channel=");
    s.get_player("sam")->set_pos({0, 1, 12});
    w->run("step 1.2");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OBJ);
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP);
    // This is about 4.2 nodes from the first detector and 1.4 from the one set below.
    s.get_player("sam")->set_pos({3, 1, 3});
    w->run("step 1.2");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), OBJ_ON);
    w->run("set 2 1 2 " + OBJ);
    // The text sa is the beginning of sam, who is in range, and still must not match.
    fields(*w, {2, 1, 2}, "scanname=sa bitlane_channel=");
    w->run("step 1.2");
    EXPECT_EQ(name_at(*w, {2, 1, 2}), OBJ) << "the name must match exactly";
}

TEST(PlayerDetector, FormsEscapeAndNeedBothFields) {
    auto w = detector_world();
    auto& s = w->server();
    s.get_player("sam")->set_pos({0, 1, 3});
    w->run("set 0 1 0 " + OBJ);
    // The metadata keeps the placeholders, not the values, so this text holds for any setting.
    EXPECT_EQ(s.get_meta({0, 1, 0}).get_string("formspec"),
              "size[9,2.5]field[0.3,  0;9,2;scanname;Name of player to scan for (empty for any):;${scanname}]"
              "field[0.3,1.5;4,2;bitlane_channel;Bitlane Channel (optional):;${bitlane_channel}]button_exit[7,0.75;2,3;;Save]");
    // %5D and %3B stand for ] and ;, the characters that close an element and separate its parts
    // in a form.
    fields(*w, {0, 1, 0}, "scanname=x%5D%3By");
    EXPECT_EQ(s.get_meta({0, 1, 0}).get_string("scanname"), "") << "a submission without the channel changes nothing";
    fields(*w, {0, 1, 0}, "scanname=x%5D%3By bitlane_channel=c");
    EXPECT_EQ(s.get_meta({0, 1, 0}).get_string("scanname"), "x];y");
    // Marks the end of the output so far, since the calls above have shown the form already.
    size_t from = w->output().size();
    w->run("rightclick sam 0 1 0");
    auto shown = lines_since(*w, from, "form: sam nodemeta:0,1,0 ");
    ASSERT_EQ(shown.size(), 1u);
    // The shown form has a backslash before ] and ;, while the metadata keeps the plain x];y.
    EXPECT_NE(shown[0].find("(empty for any):;x\\]\\;y]"), std::string::npos) << shown[0];
}

TEST(NodeDetector, ScansTheNodeInFront) {
    auto w = detector_world();
    auto& s = w->server();
    s.get_player("sam")->set_pos({0, 1, 3});
    // State byte 0: the front is z - 1.
    w->run("set 0 1 0 " + NODE + " 0\nset 1 1 0 " + LAMP);
    idle(*w);
    w->run("step 1.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), NODE) << "air in front, any node wanted";
    w->run("set 0 1 -1 default:dirt\nstep 1.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), NODE_ON);
    // The facing must survive the swap, or the detector would watch another place once it is on.
    EXPECT_EQ(param2_at(*w, {0, 1, 0}), 0);
    // Gives the signal a little more time to reach the lamp after the scan.
    w->run("step 0.3");
    EXPECT_EQ(name_at(*w, {1, 1, 0}), LAMP_ON);
    // With dirt in front, asking for air must turn the detector off. Once the dirt is gone it
    // comes on, although an empty scanname would ignore air.
    fields(*w, {0, 1, 0}, "scanname=air bitlane_channel=");
    w->run("step 1.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), NODE);
    w->run("remove 0 1 -1\nstep 1.1");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), NODE_ON) << "air wanted, air in front";
}

TEST(NodeDetector, PlacedItFacesThePlacer) {
    auto w = detector_world();
    auto& s = w->server();
    // From above: it faces down and watches the node above it.
    tv::Player* sam = s.get_player("sam");
    // The eye is at y 4.5 and the node at y 1, so the vector from eye to node is 0, -3.5, 0,
    // straight down.
    sam->set_pos({0, 3, 0});
    wield(*w, "sam", NODE);
    size_t from = w->output().size();
    w->run("place sam 0 0 0 +y");
    ASSERT_EQ(name_at(*w, {0, 1, 0}), NODE);
    // One line is expected, as the placement callback logs the facing once for each node placed.
    auto logs = lines_since(*w, from, "log: action: real (6d) facedir: ");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(tv::facedir_to_dir(param2_at(*w, {0, 1, 0})), (Pos{0, -1, 0}));
    w->run("set 0 2 0 default:dirt\nstep 5.2");
    EXPECT_EQ(name_at(*w, {0, 1, 0}), NODE_ON);
    // From the side (+x): it watches the +x neighbour.
    sam->set_pos({3, 0.5, 2});
    // The eye is at 3, 2, 2 and the node at 0, 1, 2. The vector -3, -1, 0 is longest along x, so
    // the facing becomes -x.
    w->run("place sam 0 0 2 +y");
    ASSERT_EQ(name_at(*w, {0, 1, 2}), NODE);
    EXPECT_EQ(tv::facedir_to_dir(param2_at(*w, {0, 1, 2})), (Pos{-1, 0, 0}));
    w->run("set 1 1 2 default:dirt\nstep 1.1");
    EXPECT_EQ(name_at(*w, {0, 1, 2}), NODE_ON);
}

TEST(Detectors, DataWireMessages) {
    auto w = detector_world();
    auto& s = w->server();
    std::vector<std::string> sent;
    // Filling this in makes present() true, and what the detectors send is collected in sent.
    bitlane::table(s).receptor_send = [&](tv::Server&, tv::Pos, const sparvel::RuleSet&, const tv::Value& channel, const tv::Value& msg) {
        sent.push_back(channel.as_string() + ":" + msg.as_string());
    };
    w->run("set 0 1 0 " + NODE + " 0\nset 0 1 -1 default:dirt\nset 3 1 0 " + OBJ);
    for (Pos p : {Pos{0, 1, 0}, Pos{3, 1, 0}}) s.get_meta(p).set_string("bitlane_channel", "det");
    auto send = [&](Pos p, const std::string& channel, const std::string& msg) {
        // Calls the hook in the definition of the node now at p, so no wire is needed to deliver a
        // message.
        s.registry().node(s.get_node(p).name)->ext.get<bitlane::DeviceHook>()->effector.action(s, p, s.get_node(p), channel, msg);
    };
    // GET is answered with the node in front and must leave scanname as it was.
    send({0, 1, 0}, "det", "GET");
    EXPECT_EQ(sent, std::vector<std::string>{"det:default:dirt"});
    EXPECT_EQ(s.get_meta({0, 1, 0}).get_string("scanname"), "");
    // A message on another channel changes nothing.
    send({0, 1, 0}, "other", "default:stone");
    EXPECT_EQ(s.get_meta({0, 1, 0}).get_string("scanname"), "");
    send({0, 1, 0}, "det", "default:stone");
    EXPECT_EQ(s.get_meta({0, 1, 0}).get_string("scanname"), "default:stone");
    send({3, 1, 0}, "det", "GET");
    EXPECT_EQ(s.get_meta({3, 1, 0}).get_string("scanname"), "GET") << "the player detector takes it as a name";
    // The one message is still the answer to the first GET; the player detector has sent none.
    EXPECT_EQ(sent.size(), 1u);
}

TEST(Detectors, NodesAndRecipes) {
    auto w = detector_world();
    EXPECT_EQ(w->server().registry().node(OBJ)->description, "Player Detector");
    EXPECT_EQ(w->server().registry().node(NODE)->description, "Node Detector");
    EXPECT_EQ(drop_of(*w, NODE_ON), NODE);
    EXPECT_EQ(drop_of(*w, OBJ_ON), OBJ);
    const std::string st = "default:steel_ingot", g = sparvel::PLAIN_WIRE, lc = "duroruze_doridovadadez:doridovadadez0000";
    // Without the chip registered, the recipe checks below would fail for another reason than a
    // wrong recipe.
    ASSERT_TRUE(w->server().registry().item(lc));
    // The recipe asks for a group of conductors, and the plain wire is tried as a member of it.
    EXPECT_EQ(craft(*w, {st, st, st, st, lc, st, st, g, st}), OBJ);
    EXPECT_EQ(craft(*w, {st, g, st, st, lc, st, st, st, st}), NODE);
}
