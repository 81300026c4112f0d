// The drawn stand-in for a picture that cannot be had.
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "ui/picture_placeholder.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Utils {
namespace {

TEST(PicturePlaceholder, InitialsOfNamesInAnyScript) {
  struct Case {
    const char* name;
    const char* initials;
  };
  // Two words give the first letter of each and a single word its first two; spaces, underscores
  // and dashes only separate. "  _zed__99 " is therefore zed and 99, or Z9. Raising the case works
  // beyond ASCII, and a name without letters or digits gives an empty result.
  const Case cases[] = {
      {"ana maria", "AM"}, {"bob", "BO"}, {"x", "X"}, {"  _zed__99 ", "Z9"}, {"Émile Zola", "ÉZ"},
      {"佐藤 健", "佐健"},  {"Ωmega", "ΩM"}, {"", ""},   {"__ --", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PlayerInitials(c.name), c.initials) << c.name;
}

TEST(PicturePlaceholder, ShowsOnTheImageAndGivesItBackWhenThePictureComes) {
  engine::Headless h;
  engine::Node* n = h.engine().create_node("Avatar");
  // The shorter side is 100, so the circle's radius is 50.
  n->place({0, 0}, {200, 100});
  auto* image = n->add_component<engine::Image>();
  image->color = engine::Color::white().with_alpha(0);
  image->corner_radius = 12;
  engine::Node* silhouette = h.engine().create_node("Placeholder", n);
  image->texture = engine::Texture::from_rgba(1, 1, {1, 2, 3, 4});
  // Hidden on purpose: showing the placeholder has to make the node active.
  n->set_active(false);

  PicturePlaceholder* p = ShowAvatarPlaceholder(*image, "");
  ASSERT_EQ(PlaceholderOf(*image), p);
  EXPECT_TRUE(n->active_self());
  EXPECT_EQ(image->texture, nullptr);
  EXPECT_FLOAT_EQ(image->corner_radius, 50);  // a circle of the shorter side
  EXPECT_FALSE(silhouette->active_self()) << "the screen's silhouette gives way";
  EXPECT_FALSE(p->mark->text.empty()) << "no letters: the person glyph";
  // Shown again (a retry that failed too): one mark, the image's own corners still known.
  EXPECT_EQ(ShowPicturePlaceholder(*image), p);
  EXPECT_EQ(image->color, UiStyle::Current().panel);
  // The silhouette and one mark; a second mark would make three.
  EXPECT_EQ(n->child_count(), 2u);

  HidePicturePlaceholder(*image);
  EXPECT_EQ(PlaceholderOf(*image), nullptr);
  EXPECT_FALSE(p->mark->node().active_self());
  // The radius and the clear colour from before the first showing return, not those saved by the
  // repeat.
  EXPECT_FLOAT_EQ(image->corner_radius, 12);
  EXPECT_EQ(image->color, engine::Color::white().with_alpha(0));
}

}  // namespace
}  // namespace Varnelo::Utils
