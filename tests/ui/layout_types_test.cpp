// The ui layer's part of the layouts: style roles answer the style's own values exactly (so
// restyling still knows a drawable by its colour), icon names give the icon font's glyphs, and a
// button's "tint" sets the same state colours as the builders' SetButtonColors.
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "ui/icons.hpp"
#include "ui/layout_types.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/ui_style.hpp"

namespace {

namespace layout = engine::layout;
using Varnelo::Utils::UiStyle;

TEST(UiLayoutTypes, RolesAndTintMatchTheStyleAndTheBuilders) {
  engine::Headless h;
  // The style roles and the button's "tint" are the ui layer's additions to the layout reader, so
  // they are registered before a layout that uses them is built.
  Varnelo::Utils::RegisterLayoutTypes();
  engine::Node* canvas = h.engine().create_node("Canvas");
  // The text stands in for a layout file of that name. "Wrong" holds two mistakes on purpose: an
  // icon where a colour belongs, and a misspelt role.
  layout::SetText("ui_roles", R"({"name": "Root", "children": [
      {"name": "Button", "components": [{"type": "Image", "color": "@secondary", "corner_radius": "@button_corner_radius"},
                                        {"type": "Button", "tint": "@secondary"}]},
      {"name": "Icon", "components": [{"type": "Text", "text": "@icon.close", "font_size": "@title_size*0.9",
                                      "color": "@shade*0.7"}]},
      {"name": "Wrong", "components": [{"type": "Image", "color": "@icon.close"}, {"type": "Text", "text": "@secondry"}]}]})");
  layout::Instance ui = layout::Instantiate(canvas, "ui_roles");
  layout::SetText("ui_roles", "");
  const UiStyle& s = UiStyle::Current();

  auto* image = ui.get<engine::Image>("Button");
  EXPECT_EQ(image->color, s.secondary);
  EXPECT_EQ(image->corner_radius, s.button_corner_radius);
  // A second button is coloured in code by SetButtonColors, so the test compares the two ways and
  // needs no colour numbers of its own.
  engine::Node* plain = canvas->add_child("Plain");
  plain->add_component<engine::Image>();
  auto* built = plain->add_component<engine::Button>();
  Varnelo::Utils::SetButtonColors(built, s.secondary);
  const engine::ColorBlock& tinted = ui.get<engine::Button>("Button")->colors;
  EXPECT_EQ(tinted.normal, built->colors.normal);
  EXPECT_EQ(tinted.pressed, built->colors.pressed);
  EXPECT_EQ(tinted.disabled, built->colors.disabled);

  auto* icon = ui.get<engine::Text>("Icon");
  EXPECT_EQ(icon->text, Varnelo::Utils::Icons::Close);
  // The same float product as the layout's "*0.9", so the sizes can be compared exactly.
  EXPECT_EQ(icon->font_size, s.title_size * 0.9f);
  // A factor on a colour role scales only its alpha; red, green and blue stay the style's.
  EXPECT_EQ(icon->color, s.shade.with_alpha(s.shade.a * 0.7f));

  // A bad role does not stop the build: the other nodes were checked above, and each mistake is
  // listed with its file, its node path and the role.
  EXPECT_EQ(ui.errors(), (std::vector<std::string>{"ui_roles.json: Root/Wrong: role @icon.close is not a colour",
                                                    "ui_roles.json: Root/Wrong: unknown role @secondry"}));
}

// A text in a type role takes the role's face, weight and size, and since its size is the
// role's it grows and shrinks with the large-text setting and keeps its weight.
TEST(UiLayoutTypes, ATypeRoleSetsFaceWeightAndSizeAndFollowsLargeText) {
  engine::Headless h;
  Varnelo::Utils::RegisterLayoutTypes();
  engine::Node* canvas = h.engine().create_node("Canvas");
  canvas->stretch();
  layout::SetText("ui_type", R"({"name": "Root", "stretch": true, "children": [
      {"name": "Heading", "size": [900, 200], "components": [{"type": "Text", "text": "Go", "type_role": "heading"}]},
      {"name": "Caption", "size": [900, 200], "components": [{"type": "Text", "text": "Go", "type_role": "caption"}]},
      {"name": "Small", "size": [900, 200], "components": [{"type": "Text", "text": "Go", "type_role": "title*0.5"}]},
      {"name": "Own", "size": [900, 200], "components": [{"type": "Text", "text": "Go", "font_size": 30, "type_role": null}]},
      {"name": "Wrong", "components": [{"type": "Text", "type_role": "headline"}]},
      {"name": "BadScale", "components": [{"type": "Text", "type_role": "title*x"}]}]})");
  layout::Instance ui = layout::Instantiate(canvas, "ui_type");
  layout::SetText("ui_type", "");
  // A copy, not a reference, because SetAccess below changes the current style, and Restyle needs
  // the old values to find what to replace.
  const UiStyle plain = UiStyle::Current();

  auto* heading = ui.get<engine::Text>("Heading");
  EXPECT_EQ(heading->font_size, plain.Type("heading").size);
  EXPECT_EQ(heading->weight, plain.Type("heading").weight);
  // The bold flag follows the role's weight: set for the heading, clear for the caption.
  EXPECT_TRUE(heading->bold);
  EXPECT_EQ(heading->face, "") << "the game face";
  auto* caption = ui.get<engine::Text>("Caption");
  EXPECT_EQ(caption->font_size, plain.small_size);
  EXPECT_EQ(caption->weight, plain.caption_face.weight);
  EXPECT_FALSE(caption->bold);
  auto* small = ui.get<engine::Text>("Small");
  EXPECT_EQ(small->font_size, plain.Type("title").size * 0.5f) << "a share of the role's size";
  EXPECT_EQ(small->weight, plain.Type("title").weight) << "in the role's weight";
  // A null type_role counts as none, so the explicit 30 stands.
  EXPECT_EQ(ui.get<engine::Text>("Own")->font_size, 30) << "no role keeps the text's own size";
  // An assert, because the next two lines index into the list.
  ASSERT_EQ(ui.errors().size(), 2u);
  // rfind with position 0 matches only at the start, so this checks the beginning of the message
  // and leaves its ending free.
  EXPECT_EQ(ui.errors()[0].rfind("ui_type.json: Root/Wrong: unknown type role \"headline\"", 0), 0u) << ui.errors()[0];
  EXPECT_EQ(ui.errors()[1].rfind("ui_type.json: Root/BadScale: bad scale in type role \"title*x\"", 0), 0u) << ui.errors()[1];

  UiStyle::SetAccess({.largeText = true});
  // Restyle takes the tree from the old style's values to the new one's. A text whose size matches
  // its role's old size gets the new size.
  Varnelo::Utils::Restyle(*ui.root(), plain, UiStyle::Current());
  EXPECT_EQ(heading->font_size, UiStyle::Current().Type("heading").size);
  // Without this, a large-text setting that changed nothing would also pass the line above.
  EXPECT_GT(heading->font_size, plain.Type("heading").size);
  EXPECT_EQ(heading->weight, plain.Type("heading").weight);
  EXPECT_EQ(caption->font_size, UiStyle::Current().small_size);
  // For the way back the large style is the old one, so it is copied before the setting is
  // cleared.
  const UiStyle large = UiStyle::Current();
  // The style is shared by the whole process, so this also leaves the plain one for later tests.
  UiStyle::SetAccess({});
  Varnelo::Utils::Restyle(*ui.root(), large, UiStyle::Current());
  EXPECT_EQ(heading->font_size, plain.Type("heading").size);
}

}  // namespace
