// The layout loader on files given as text: what each broken file reports (file and node path),
// templates and their parameters, references of each kind, roles, and the rectangle keys.
#include <gtest/gtest.h>

#include <functional>

#include <map>

#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"

namespace {

using engine::Color;
using engine::Node;
using engine::Vec2;
namespace layout = engine::layout;

// A test enum, used to show that a layout can set an enum field by name once the names are listed
// below.
enum class Mood { Calm, Upset };

// A component with a field of every kind a layout sets.
class Holder : public engine::Component {
 public:
  Node* _node = nullptr;
  engine::Text* _text = nullptr;
  // Typed as the base component, so it can take whatever graphic the referenced node has. The
  // _text field above demands a Text.
  engine::Component* _graphic = nullptr;
  float _size = 0;
  int _count = 0;
  bool _flag = false;
  std::string _label;
  Color _tint;
  Vec2 _at;
  Mood _mood = Mood::Calm;
  std::vector<Node*> _nodes;
  std::vector<Color> _colors;
  engine::Ease _ease = engine::Ease::Linear;
  // What awake saw: references are bound before any component wakes.
  bool text_at_awake = false;

  // Pairs each JSON key with a member. The member's type selects how the value is read: a node
  // path for pointers, a role or hex text for colours, a list for vectors. A member missing from
  // this tuple is reported as an unknown property.
  static constexpr auto layout_fields() {
    return std::tuple{layout::field("_node", &Holder::_node),   layout::field("_text", &Holder::_text),
                      layout::field("_graphic", &Holder::_graphic), layout::field("_size", &Holder::_size),
                      layout::field("_count", &Holder::_count), layout::field("_flag", &Holder::_flag),
                      layout::field("_label", &Holder::_label), layout::field("_tint", &Holder::_tint),
                      layout::field("_at", &Holder::_at),       layout::field("_mood", &Holder::_mood),
                      layout::field("_nodes", &Holder::_nodes), layout::field("_colors", &Holder::_colors),
                      layout::field("_ease", &Holder::_ease)};
  }

 protected:
  // Only looks at the pointer. If references were bound after waking, this would be false.
  void awake() override { text_at_awake = _text != nullptr; }
};

}  // namespace

// Sits outside the unnamed namespace, because a specialisation has to be declared in a namespace
// that encloses its primary template.
template <>
struct engine::layout::EnumNames<Mood> {
  // The texts a file may use. Their order here is also the order in the message for an unknown
  // value, "one of calm, upset".
  static constexpr std::array values{std::pair{std::string_view("calm"), Mood::Calm},
                                     std::pair{std::string_view("upset"), Mood::Upset}};
};

namespace {

// Stands in for a theme. It returns JSON and not a finished value, so the result is read by the
// field's type just as if it had been written in the file. An empty result leads to the "unknown
// role" error.
std::optional<layout::Json> TestRoles(std::string_view name) {
  // A colour as four numbers from 0 to 1; the next role gives one as hex text, so both forms are
  // covered.
  if (name == "primary") return layout::Json::array({0.25, 0.5, 1.0, 1.0});
  if (name == "shade") return layout::Json("#000000");
  if (name == "body_size") return layout::Json(44);
  if (name == "title_size") return layout::Json(64);
  if (name == "icon.close") return layout::Json("\uE5CD");
  return std::nullopt;
}

struct Layouts : ::testing::Test {
  engine::Headless h;
  engine::Engine& e = h.engine();
  Node* canvas = nullptr;
  // Every name passed to give, kept so that the destructor can take the texts back. A name may
  // appear more than once.
  std::vector<std::string> given;

  Layouts() {
    // Types and the resolver have to be registered before any test instantiates a layout, or its
    // component types and roles would be unknown.
    layout::RegisterEngineTypes();
    layout::Register<Holder>("Holder");
    layout::SetRoleResolver(TestRoles);
    canvas = e.create_node("Canvas");
    canvas->stretch();
  }
  // The texts and the resolver belong to the loader and not to this object, so they would outlive
  // the fixture and leak into the next test.
  ~Layouts() override {
    for (const std::string& name : given) layout::SetText(name, "");
    layout::SetRoleResolver({});
  }
  // Call this before Instantiate. Giving a name a second time replaces its text, which the loop
  // over broken files depends on.
  void give(const std::string& name, const std::string& text) {
    layout::SetText(name, text);
    given.push_back(name);
  }
};

TEST_F(Layouts, BrokenFilesNameTheFileTheNodeAndWhy) {
  struct Case {
    const char* what;
    std::string file;
    std::string kit;  // "" for none
    // The whole message: file, then node path, then reason. Paths run through templates, so an
    // error inside one is reported at the node that uses it. The broken kit template is therefore
    // blamed on broken.json at Root/K. Children are counted from 1. Errors in the file as a whole,
    // such as bad JSON, have no node path; there the stray brace is the 17th character of {"name":
    // "Root",}.
    std::string want;
  } cases[] = {
      {"unknown type", R"({"name": "Root", "components": [{"type": "Imag"}]})", "",
       R"(broken.json: Root: unknown component type "Imag")"},
      {"unknown property", R"({"name": "Root", "children": [{"name": "A", "components": [{"type": "Image", "colour": "#fff"}]}]})",
       "", R"(broken.json: Root/A: unknown property "colour" of Image)"},
      {"unknown node key", R"({"name": "Root", "sise": [1, 2]})", "", R"(broken.json: Root: unknown key "sise")"},
      {"reference to no node",
       R"({"name": "Root", "children": [{"name": "Body"}, {"name": "Holder", "components": [{"type": "Holder", "_text": "Body/Title"}]}]})",
       "", "broken.json: Root/Holder: no such node Body/Title"},
      {"reference to a node without the type",
       R"({"name": "Root", "children": [{"name": "Body", "components": [{"type": "Image"}]}, {"name": "Holder", "components": [{"type": "Holder", "_text": "Body"}]}]})",
       "", "broken.json: Root/Holder: no Text on Body"},
      {"graphic reference to a bare node",
       R"({"name": "Root", "children": [{"name": "B", "components": [{"type": "Button", "target_graphic": "/"}]}]})", "",
       "broken.json: Root/B: no graphic on /"},
      {"reference that is not a path", R"({"name": "Root", "components": [{"type": "Holder", "_node": 3}]})", "",
       "broken.json: Root: expected a node path, got 3"},
      {"list element that does not bind", R"({"name": "Root", "components": [{"type": "Holder", "_nodes": ["/", "Gone"]}]})",
       "", "broken.json: Root: no such node Gone"},
      {"list that is not one", R"({"name": "Root", "components": [{"type": "Holder", "_colors": "#ffffff"}]})", "",
       "broken.json: Root: expected a list, got \"#ffffff\""},
      {"missing template", R"({"name": "Root", "children": [{"name": "X", "use": "Nope"}]})", "",
       R"(broken.json: Root/X: no template "Nope")"},
      {"unknown parameter",
       R"({"name": "Root", "children": [{"name": "X", "use": "T", "with": {"colour": "#ffffff"}}],
           "templates": {"T": {"params": {"color": "#000000"}, "components": [{"type": "Image", "color": "$color"}]}}})",
       "", R"(broken.json: Root/X: template "T" has no parameter "colour")"},
      {"parameter not declared",
       R"({"name": "Root", "children": [{"name": "X", "use": "T"}],
           "templates": {"T": {"components": [{"type": "Text", "font_size": "$size"}]}}})",
       "", R"(broken.json: Root/X: template "T" uses $size, which is not one of its params)"},
      {"parameter outside a template", R"({"name": "Root", "components": [{"type": "Text", "text": "$title"}]})", "",
       "broken.json: $title outside a template"},
      {"duplicate sibling", R"({"name": "Root", "children": [{"name": "A"}, {"name": "B"}, {"name": "A"}]})", "",
       R"(broken.json: Root: two children named "A" (children 1 and 3))"},
      {"nameless child", R"({"name": "Root", "children": [{"pos": [0, 0]}]})", "",
       R"(broken.json: Root/child 1: a node needs a "name")"},
      {"template cycle",
       R"({"name": "Root", "children": [{"name": "X", "use": "A"}],
           "templates": {"A": {"use": "B"}, "B": {"children": [{"name": "Inner", "use": "A"}]}}})",
       "", "broken.json: Root/X/Inner: template cycle: A -> B -> A"},
      {"template using itself", R"({"name": "Root", "children": [{"name": "X", "use": "T"}], "templates": {"T": {"use": "T"}}})",
       "", "broken.json: Root/X: template cycle: T -> T"},
      {"malformed JSON", R"({"name": "Root",})", "",
       "broken.json: parse error at line 1, column 17: syntax error while parsing object key - unexpected '}'; "
       "expected string literal"},
      {"not an object", R"([1, 2])", "", "broken.json: a layout file is one JSON object"},
      {"unknown role", R"({"name": "Root", "components": [{"type": "Image", "color": "@nope"}]})", "",
       "broken.json: Root: unknown role @nope"},
      {"bad colour", R"({"name": "Root", "components": [{"type": "Image", "color": "#12345"}]})", "",
       R"(broken.json: Root: bad colour "#12345" (#RRGGBB or #RRGGBBAA))"},
      {"bad term in a sum", R"({"name": "Root", "components": [{"type": "Text", "font_size": "@body_size+x"}]})", "",
       R"(broken.json: Root: bad number "x")"},
      {"unknown easing", R"({"name": "Root", "components": [{"type": "Holder", "_ease": "out_bounce_twice"}]})", "",
       R"(broken.json: Root: unknown easing "out_bounce_twice" (a Penner name such as "out_sine"))"},
      {"wrong value type", R"({"name": "Root", "components": [{"type": "Text", "bold": "yes"}]})", "",
       R"(broken.json: Root: expected true or false, got "yes")"},
      {"unknown enumerator", R"({"name": "Root", "components": [{"type": "Holder", "_mood": "angry"}]})", "",
       R"(broken.json: Root: unknown value "angry" (one of calm, upset))"},
      {"unknown anchor", R"({"name": "Root", "anchor": "middle"})", "",
       R"(broken.json: Root: unknown anchor "middle" (centre, top, bottom, left, right, top_left, top_right, bottom_left, bottom_right, stretch))"},
      {"wrong rectangle", R"({"name": "Root", "place": [0, 0, 10]})", "",
       R"(broken.json: Root: "place" takes 4 numbers, got [0,0,10])"},
      {"broken kit template", R"({"name": "Root", "children": [{"name": "K", "use": "Knob"}]})",
       R"({"templates": {"Knob": {"components": [{"type": "Nope"}]}}})", R"(broken.json: Root/K: unknown component type "Nope")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    give("broken", c.file);
    // The kit is set again for each case, so a broken one does not carry over into the next.
    give("kit", c.kit.empty() ? R"({"templates": {}})" : c.kit);
    layout::Instance ui = layout::Instantiate(canvas, "broken");
    // Exactly one error: a mistake must not be lost, and must not set off a string of follow-up
    // messages either. The assertion also guards the index below.
    ASSERT_EQ(ui.errors().size(), 1u) << (ui.errors().empty() ? "no error" : ui.errors()[0]);
    EXPECT_EQ(ui.errors()[0], c.want);
    // A file that cannot be parsed may give no root. Otherwise the tree is removed, so the cases
    // do not pile up under one canvas.
    if (ui.root()) ui.root()->destroy();
  }
}

TEST_F(Layouts, AMissingFileIsAnErrorAndTheRestStillBuilds) {
  layout::Instance none = layout::Instantiate(canvas, "no_such_layout_file");
  ASSERT_EQ(none.errors().size(), 1u);
  // rfind with position 0 tests for a prefix. Only the beginning of the message is fixed; what
  // follows it is left open.
  EXPECT_EQ(none.errors()[0].rfind("no_such_layout_file.json: cannot read ", 0), 0u) << none.errors()[0];
  EXPECT_EQ(none.root(), nullptr);
  // Asking an instance without a root must give null and not crash.
  EXPECT_EQ(none.node("A"), nullptr);

  give("partly", R"({"name": "Root", "children": [
      {"name": "Bad", "components": [{"type": "Nope"}, {"type": "Image", "color": "#ff0000"}]},
      {"name": "Good", "components": [{"type": "Text", "text": "hi"}]}]})");
  layout::Instance ui = layout::Instantiate(canvas, "partly");
  // Only the unknown component is skipped. The Image after it on the same node and the sibling
  // Good are still built.
  EXPECT_EQ(ui.errors().size(), 1u);
  ASSERT_NE(ui.get<engine::Image>("Bad"), nullptr);
  EXPECT_EQ(ui.get<engine::Image>("Bad")->color.r, 1.0f);
  ASSERT_NE(ui.get<engine::Text>("Good"), nullptr);
  EXPECT_EQ(ui.get<engine::Text>("Good")->text, "hi");

  // A path that C++ asks for and the file does not have is an error of the same form.
  EXPECT_EQ(ui.node("Body/JoinBTN"), nullptr);
  // The node exists but has no Button, which gives a different message from a missing node.
  EXPECT_EQ(ui.get<engine::Button>("Good"), nullptr);
  // Lookups add to the same list as loading: one error from the file and one from each of the two
  // failed requests. Code that calls node or get can therefore check errors afterwards.
  ASSERT_EQ(ui.errors().size(), 3u);
  EXPECT_EQ(ui.errors()[1], "partly.json: Root/Body/JoinBTN: no such node");
  EXPECT_EQ(ui.errors()[2], "partly.json: Root/Good: no Button");
}

TEST_F(Layouts, TemplatesTakeParamsAndTheUsingNodesKeys) {
  // Three kit templates. Chip uses Label and passes its own label on, so a value given to Chip
  // travels through two levels of parameters.
  give("kit", R"({"templates": {
      "Label": {"params": {"text": "", "size": 40, "color": "#ffffff"}, "stretch": true,
                "components": [{"type": "Text", "text": "$text", "font_size": "$size", "color": "$color"}]},
      "Chip": {"params": {"label": "chip", "color": "@primary", "pos": 5},
               "place": ["$pos", 0, 200, 80],
               "components": [{"type": "Image", "color": "$color"}],
               "children": [{"name": "Label", "use": "Label", "with": {"text": "$label", "size": 30}}]},
      "Plain": {"components": [{"type": "Image", "color": "#00ff00"}]}}})");
  // Four ways to use a template: as it is, with parameters, with keys of the node's own, and with
  // a local template that has the same name as one in the kit.
  give("screen", R"({"name": "Screen", "children": [
      {"name": "Defaults", "use": "Chip"},
      {"name": "Given", "use": "Chip", "with": {"label": "PLAY", "color": "#ff0000", "pos": 12}},
      {"name": "Moved", "use": "Chip", "anchor": "top", "pos": [0, -70], "size": [800, 100],
       "components": [{"type": "Text", "text": "extra"}], "children": [{"name": "Badge"}]},
      {"name": "Local", "use": "Plain"}],
    "templates": {"Plain": {"components": [{"type": "Image", "color": "#0000ff"}]},
                  "Row": {"params": {"title": "row"}, "size": [900, 140],
                          "children": [{"name": "Title", "use": "Label", "with": {"text": "$title"}}]}}})");
  layout::Instance ui = layout::Instantiate(canvas, "screen");
  // Stops here on an error, since the lookups below are dereferenced without a check.
  ASSERT_TRUE(ui.ok()) << ui.errors()[0];

  // Defaults, and a role as a default.
  EXPECT_EQ(ui.get<engine::Text>("Defaults/Label")->text, "chip");
  // Label's own default is 40, but Chip passes 30, and the value passed wins.
  EXPECT_EQ(ui.get<engine::Text>("Defaults/Label")->font_size, 30);
  // Chip's default colour is the role "primary", whose green is 0.5. So roles are resolved after
  // parameters have been filled in.
  EXPECT_EQ(ui.get<engine::Image>("Defaults")->color.g, 0.5f);
  EXPECT_EQ(ui.node("Defaults")->anchored_position().x, 5);
  // Values given, a number inside a rectangle array among them.
  EXPECT_EQ(ui.get<engine::Text>("Given/Label")->text, "PLAY");
  EXPECT_EQ(ui.get<engine::Image>("Given")->color.r, 1.0f);
  EXPECT_EQ(ui.node("Given")->anchored_position().x, 12);
  // Only the position was a parameter, so the width still comes from the template's array.
  EXPECT_EQ(ui.node("Given")->size().x, 200);
  // The using node's rectangle replaces the template's whole; its components and children follow the template's.
  Node* moved = ui.node("Moved");
  // The anchor "top" sets both the anchors and the pivot to the upper edge, and nothing is left of
  // the template's centred place.
  EXPECT_EQ(moved->anchor_min().y, 1);
  EXPECT_EQ(moved->pivot().y, 1);
  EXPECT_EQ(moved->anchored_position().y, -70);
  EXPECT_EQ(moved->size().x, 800);
  // One component from the template and one from the using node. The order matters to whoever
  // walks the list, so the Image has to be first.
  ASSERT_EQ(moved->components().size(), 2u);
  EXPECT_NE(dynamic_cast<engine::Image*>(moved->components()[0].get()), nullptr);
  EXPECT_EQ(moved->get_component<engine::Text>()->text, "extra");
  ASSERT_EQ(moved->child_count(), 2u);
  EXPECT_EQ(moved->child(0)->name(), "Label");
  EXPECT_EQ(moved->child(1)->name(), "Badge");
  // A file's own template wins over the kit's of the same name.
  EXPECT_EQ(ui.get<engine::Image>("Local")->color.b, 1.0f);

  // Spawning a file's template: defaults, then parameters given; its root takes the template's name.
  layout::Instance row = layout::Spawn(canvas, "screen", "Row");
  // The assertion has to come before the root is used, since a failed spawn may not have one.
  ASSERT_TRUE(row.ok()) << row.errors()[0];
  EXPECT_EQ(row.root()->name(), "Row");
  EXPECT_EQ(row.get<engine::Text>("Title")->text, "row");
  // The empty braces are the options; parameters come after them and replace the defaults by name.
  layout::Instance named = layout::Spawn(canvas, "screen", "Row", {}, {{"title", "Second"}});
  EXPECT_EQ(named.get<engine::Text>("Title")->text, "Second");
  // The file has no Chip of its own, so the search goes on to the kit.
  layout::Instance chip = layout::Spawn(canvas, "screen", "Chip", {}, {{"label", "from the kit"}});
  EXPECT_EQ(chip.get<engine::Text>("Label")->text, "from the kit");
  // The path in this message begins with the requested template name, because there is no using
  // node to name.
  EXPECT_EQ(layout::Spawn(canvas, "screen", "Nope").errors().at(0), R"(screen.json: Nope: no template "Nope")");
  // Parameters are looked up in the kit as well, just as spawning does.
  EXPECT_EQ(layout::TemplateParams("screen", "Chip")["label"], "chip");
  // The names, in contrast, cover only the file's own templates: Label and Chip from the kit are
  // absent.
  EXPECT_EQ(layout::TemplateNames("screen"), (std::vector<std::string>{"Plain", "Row"}));
}

TEST_F(Layouts, ReferencesOfEachKindBindAfterTheTreeExists) {
  // Three Holders on one node, each with other forms of path. Some point to Body, which comes
  // later in the file, so binding cannot happen while the nodes are still being made.
  give("refs", R"({"name": "Root", "components": [{"type": "Image"}], "children": [
      {"name": "Holder",
       "components": [{"type": "Holder", "_node": "Body/Deep", "_text": "./Title", "_graphic": "../Body"},
                      {"type": "Holder", "_node": ".", "_text": "Body/Deep", "_graphic": "/"},
                      {"type": "Holder", "_node": "/Body", "_text": null, "_nodes": ["Body", null, "./Title"]}],
       "children": [{"name": "Title", "components": [{"type": "Text"}]}]},
      {"name": "Body", "components": [{"type": "Image"}],
       "children": [{"name": "Deep", "components": [{"type": "Text"}]}]}]})");
  layout::Instance ui = layout::Instantiate(canvas, "refs");
  ASSERT_TRUE(ui.ok()) << ui.errors()[0];
  auto holders = ui.node("Holder")->get_components<Holder>();
  // Components keep the file's order, so the index below tells which row of the file is meant.
  ASSERT_EQ(holders.size(), 3u);
  // From the root, the node's child, a sibling (the graphic on it).
  EXPECT_EQ(holders[0]->_node, ui.node("Body/Deep"));
  EXPECT_EQ(holders[0]->_text, ui.get<engine::Text>("Holder/Title"));
  // The path "../Body" goes up to the root and down again, and from that node the graphic is
  // taken.
  EXPECT_EQ(holders[0]->_graphic, ui.get<engine::Image>("Body"));
  // The own node, a path from the root, the root itself.
  EXPECT_EQ(holders[1]->_node, ui.node("Holder"));
  EXPECT_EQ(holders[1]->_text, ui.get<engine::Text>("Body/Deep"));
  EXPECT_EQ(holders[1]->_graphic, ui.get<engine::Image>("/"));
  // A leading slash, and null leaving the pointer empty.
  EXPECT_EQ(holders[2]->_node, ui.node("Body"));
  // A written null is not an error, unlike a path that leads nowhere.
  EXPECT_EQ(holders[2]->_text, nullptr);
  // A list of paths binds element by element.
  EXPECT_EQ(holders[2]->_nodes, (std::vector<Node*>{ui.node("Body"), nullptr, ui.node("Holder/Title")}));
  // Bound before awake: the instance wakes once its references are there.
  EXPECT_TRUE(holders[0]->text_at_awake);
  // Three from the first Holder, three from the second, and three from the last: _node and two
  // list entries. Its null _text and the null in the list are not counted.
  EXPECT_EQ(ui.references().size(), 9u);
  // Each pair holds the full path of the owner and that of the target. Entry 1 is the first
  // Holder's "./Title", written out from the root.
  EXPECT_EQ(ui.references()[1], (std::pair<std::string, std::string>{"Root/Holder", "Root/Holder/Title"}));

  // References in a spawned template are relative to the template's root.
  give("kit", R"({"templates": {"Row": {"components": [{"type": "Holder", "_text": "Name"}],
                                        "children": [{"name": "Name", "components": [{"type": "Text"}]}]}}})");
  // Spawned under Body, which has no child called Name. The path resolves only because it starts
  // at the new row and not at the node it hangs from.
  layout::Instance row = layout::Spawn(ui.node("Body"), "refs", "Row");
  ASSERT_TRUE(row.ok()) << row.errors()[0];
  EXPECT_EQ(row.get<Holder>("/")->_text, row.get<engine::Text>("Name"));
}

TEST_F(Layouts, ValuesByTypeAndRoles) {
  // One value for each field type, with roles used alone, multiplied and in a sum. The Text
  // carries a key as well as a fallback text.
  give("values", R"({"name": "Root", "components": [
      {"type": "Holder", "_size": "@title_size*0.9", "_count": 3, "_flag": true, "_label": "@icon.close",
       "_tint": "@shade*0.6", "_at": [1, "@body_size"], "_mood": "upset", "_colors": ["@primary", "#ff0000"],
       "_ease": "out_back"},
      {"type": "Holder", "_size": "@body_size+@title_size*0.5-4", "_label": "@@home", "_tint": "#10203040",
       "_ease": "InOutSine"},
      {"type": "Text", "key": "selectLanguage", "text": "Choose", "align": "left"}]})");
  std::vector<std::pair<engine::Text*, std::string>> bound;
  layout::Options options;
  // Records the calls, so the test can see which texts were handed over and with which key.
  options.bind_text = [&](engine::Text* t, const std::string& key) { bound.emplace_back(t, key); };
  layout::Instance ui = layout::Instantiate(canvas, "values", options);
  ASSERT_TRUE(ui.ok()) << ui.errors()[0];
  auto holders = ui.root()->get_components<Holder>();
  // The role gives 64, and 64 times 0.9 is 57.6. The expected value is worked out in float so that
  // an exact comparison holds.
  EXPECT_EQ(holders[0]->_size, 64 * 0.9f);
  EXPECT_EQ(holders[0]->_count, 3);
  EXPECT_TRUE(holders[0]->_flag);
  EXPECT_EQ(holders[0]->_label, "\uE5CD");
  // On a colour the factor goes to alpha: the role is opaque black, so 1 times 0.6 gives 0.6.
  EXPECT_EQ(holders[0]->_tint.a, 0.6f);
  EXPECT_EQ(holders[0]->_tint.r, 0.0f);
  // A role also works as one element of a vector.
  EXPECT_EQ(holders[0]->_at.y, 44);
  EXPECT_EQ(holders[0]->_mood, Mood::Upset);
  // Easing names are accepted in both styles, "out_back" here and "InOutSine" on the second
  // Holder.
  EXPECT_EQ(holders[0]->_ease, engine::Ease::OutBack);
  EXPECT_EQ(holders[1]->_ease, engine::Ease::InOutSine);
  EXPECT_EQ(holders[0]->_colors, (std::vector<Color>{{0.25f, 0.5f, 1, 1}, {1, 0, 0, 1}}));
  // A sum of terms, left to right.
  EXPECT_EQ(holders[1]->_size, 44.0f + 64.0f * 0.5f - 4.0f);
  // A doubled @ stands for a plain one, so a label can begin with @ without being taken for a
  // role.
  EXPECT_EQ(holders[1]->_label, "@home");
  // Eight hex digits are red, green, blue, alpha. In #10203040 green is 0x20, or 32 of 255, and
  // alpha is 0x40, or 64 of 255.
  EXPECT_EQ(holders[1]->_tint.g, 0x20 / 255.0f);
  EXPECT_EQ(holders[1]->_tint.a, 0x40 / 255.0f);
  auto* text = ui.get<engine::Text>("/");
  EXPECT_EQ(text->align, engine::HAlign::Left);
  // Called once, for the Text that has a key. The Holders' labels are plain strings and take no
  // part.
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0], (std::pair<engine::Text*, std::string>{text, "selectLanguage"}));
  // The instance also keeps the keys it met, apart from the callback.
  EXPECT_EQ(ui.text_keys(), std::vector<std::string>{"selectLanguage"});
}

// The rasterizer's ring and the game face's weights, each read by its field's type.
TEST_F(Layouts, RingWidthWeightAndFaceAreProperties) {
  struct Case {
    const char* component;
    std::function<void(Node&)> check;
    // For failing rows this is a piece of the message and not the whole, so the rest of the
    // wording is free to change.
    const char* error;  // "" when it builds
  };
  // The sum in the second row is worked out with the role 44: 44 times 0.5 plus 1 is 23. The last
  // three rows give each property a value of the wrong type.
  const Case cases[] = {
      {R"({"type": "Image", "ring_width": 12, "corner_radius": 40})",
       [](Node& n) { EXPECT_EQ(n.get_component<engine::Image>()->ring_width, 12); }, ""},
      {R"({"type": "Image", "ring_width": "@body_size*0.5+1"})",
       [](Node& n) { EXPECT_EQ(n.get_component<engine::Image>()->ring_width, 23); }, ""},
      {R"({"type": "Text", "weight": 700, "face": "cjk"})",
       [](Node& n) {
         auto* t = n.get_component<engine::Text>();
         EXPECT_EQ(t->weight, 700);
         EXPECT_EQ(t->face, "cjk");
         EXPECT_FALSE(t->bold) << "a weight leaves bold as it was";
       },
       ""},
      {R"({"type": "Image", "ring_width": "wide"})", nullptr, "expected a number, got \"wide\""},
      {R"({"type": "Text", "weight": "heavy"})", nullptr, "heavy"},
      {R"({"type": "Text", "face": 3})", nullptr, "expected a string, got 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    // Wraps the component text in a minimal node, so each row shows only what it tests.
    give("props", std::string(R"({"name": "N", "components": [)") + c.component + "]}");
    layout::Instance ui = layout::Instantiate(canvas, "props");
    // True when the text is not empty. Rows with an error have no check function, and calling an
    // empty std::function would throw, so the two branches must stay apart.
    if (*c.error) {
      ASSERT_FALSE(ui.ok());
      EXPECT_NE(ui.errors()[0].find(c.error), std::string::npos) << ui.errors()[0];
    } else {
      ASSERT_TRUE(ui.ok()) << ui.errors()[0];
      c.check(*ui.root());
    }
    // A bad property still leaves a root behind, so it can be removed here in both branches.
    ui.root()->destroy();
  }
}

TEST_F(Layouts, RectangleKeysApplyInOneOrderWhateverTheFileSays) {
  struct Case {
    const char* keys;
    // Expected anchors, pivot, position and size delta. With both anchors on one point the delta
    // is the size itself; with stretched anchors it is the difference from the parent's size, so
    // it can be negative.
    Vec2 min, max, pivot, pos, delta;
  } cases[] = {
      // The builders' top(n, 70, {800, 100}, -60), keys in any order.
      {R"("pos": [-60, -70], "size": [800, 100], "anchor": "top")", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {-60, -70}, {800, 100}},
      {R"("anchor": "bottom_right")", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {100, 100}},
      {R"("anchor": "stretch")", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {100, 100}},
      {R"("anchors": [0, 1, 1, 1], "pivot": [0.5, 1], "pos": [0, -40], "size": [0, 150])", {0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {0, 150}},
      {R"("anchor": "top_left", "place": [10, 20, 300, 40])", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {10, 20}, {300, 40}},
      {R"("stretch": true)", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
      // Insets left, bottom, right, top, after the pivot.
      {R"("stretch": [200, 0, 90, 0])", {0, 0}, {1, 1}, {0.5f, 0.5f}, {55, 0}, {-290, 0}},
      {R"("size": [0, -200], "stretch": [0, 0, 0, 0], "pivot": [0.5, 1])", {0, 0}, {1, 1}, {0.5f, 1}, {0, 0}, {0, -200}},
  };
  // Gives each case a layout name of its own, rect0, rect1 and so on.
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string name = "rect" + std::to_string(i++);
    give(name, std::string(R"({"name": "N", )") + c.keys + "}");
    layout::Instance ui = layout::Instantiate(canvas, name);
    ASSERT_TRUE(ui.ok()) << ui.errors()[0];
    Node* n = ui.root();
    // The rows show the order. "place" after "anchor" moves the anchors back to the centre but
    // keeps the pivot. "anchor": "stretch" leaves the default size delta of 100 by 100, while the
    // key "stretch" clears it. A "size" beside "stretch" still takes effect.
    EXPECT_EQ(n->anchor_min(), c.min);
    EXPECT_EQ(n->anchor_max(), c.max);
    EXPECT_EQ(n->pivot(), c.pivot);
    // For insets the position depends on the pivot. With 200 on the left and 90 on the right the
    // delta is -290, and a pivot of 0.5 puts x at (200 - 90) / 2, which is 55.
    EXPECT_EQ(n->anchored_position(), c.pos);
    EXPECT_EQ(n->size_delta(), c.delta);
  }
  // Keys outside the rectangle. The child gives scale as a pair and the root as one number, so
  // both forms are read.
  give("flags", R"({"name": "N", "rotation": 30, "scale": 2, "opacity": 0.5, "sort_order": 7, "blocks_raycasts": false,
                    "clips_children": true, "children": [{"name": "Half", "scale": [0.5, 1], "active": false}]})");
  layout::Instance ui = layout::Instantiate(canvas, "flags");
  ASSERT_TRUE(ui.ok()) << ui.errors()[0];
  Node* n = ui.root();
  EXPECT_EQ(n->rotation(), 30);
  // A single number applies to both axes.
  EXPECT_EQ(n->scale(), (Vec2{2, 2}));
  EXPECT_EQ(n->group_opacity(), 0.5f);
  EXPECT_EQ(n->sort_order(), 7);
  EXPECT_FALSE(n->blocks_raycasts());
  EXPECT_TRUE(n->clips_children());
  // The child's "active": false must not touch its parent, which has no such key and stays active.
  EXPECT_TRUE(n->active_self());
  EXPECT_EQ(ui.node("Half")->scale(), (Vec2{0.5f, 1}));
  EXPECT_FALSE(ui.node("Half")->active_self());
}

TEST_F(Layouts, AFileMayBuildASceneRootOfItsOwn) {
  give("overlay", R"({"name": "ToastCanvas", "sort_order": 950, "children": [{"name": "Toast"}]})");
  // Passing the engine in place of a parent node makes the layout's root a root of the scene.
  layout::Instance ui = layout::Instantiate(e, "overlay");
  ASSERT_TRUE(ui.ok()) << ui.errors()[0];
  EXPECT_EQ(ui.root()->parent(), nullptr);
  // The engine searches by a path that includes the root's name, while the instance starts below
  // its root.
  EXPECT_EQ(e.find("ToastCanvas/Toast"), ui.node("Toast"));
  EXPECT_EQ(ui.root()->sort_order(), 950);
}

TEST_F(Layouts, CommentsAreIgnoredAndFilesAreReadOnce) {
  // The "//" key would otherwise fail as an unknown key on the node and an unknown property on the
  // component, so both places are tried.
  give("commented", R"({"//": "a note", "name": "Root", "components": [{"//": "why", "type": "Text", "text": "one"}]})");
  EXPECT_TRUE(layout::Instantiate(canvas, "commented").ok());
  // Given again: the cache is forgotten for that file, so the new text is what builds.
  give("commented", R"({"name": "Root", "components": [{"type": "Text", "text": "two"}]})");
  // Loading the name above has already stored its parsed form, so an old copy would still say
  // "one".
  EXPECT_EQ(layout::Instantiate(canvas, "commented").get<engine::Text>("/")->text, "two");
}

}  // namespace
