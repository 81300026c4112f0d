// The avatar picker on the manual clock: the sheet, the gallery, choosing an avatar for the
// preview and replacing it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/ui/texture.hpp"
#include "engine/widgets/button.hpp"
#include "engine/image/decode.hpp"
#include "network/api/api_handler.hpp"
#include "profile/image_picker_ui.hpp"
#include "profile/profile_builders.hpp"
#include "session/game_events.hpp"
#include "session/universal_constants.hpp"
#include "support/fake_http.hpp"
#include "support/state_scopes.hpp"
#include "support/step_until.hpp"
#include "support/temp_folder.hpp"
#include "ui/picture_placeholder.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Profile {
namespace {

// Builds a new 2 by 2 texture: 4 pixels of 4 bytes make the 16 values, all set to the shade, alpha
// included. Each call returns its own object, so the tests below tell pictures apart by comparing
// pointers, not pixels.
engine::TexturePtr Picture(std::uint8_t shade) {
  return engine::Texture::from_rgba(2, 2, std::vector<std::uint8_t>(16, shade));
}

// Holds a built gallery of three tiles whose pictures are put in by hand, so its tests need no
// server and can compare the preview with a known texture. The picker and the items are plain
// pointers to components in the engine's node tree and are used only while the engine lives.
struct GalleryFixture : ::testing::Test {
  engine::Headless h;
  ImagePickerUI* picker = nullptr;
  std::vector<BattleRoyalGalleryItem*> items;

  void SetUp() override {
    engine::Node* canvas = h.engine().create_node("Canvas");
    canvas->stretch();
    picker = BuildAvatarGallery(canvas, {}, {"", "", ""});
    engine::Node* grid = picker->_battelRoyaleGalleryContainer;
    for (std::size_t i = 0; i < grid->child_count(); ++i) {
      auto* item = grid->child(i)->get_component<BattleRoyalGalleryItem>();
      // The shades come out as 40, 80 and 120 for the three tiles. The cast to a byte would wrap
      // from the seventh tile on, where 40 * 7 is 280.
      item->imageRaw->texture = Picture(static_cast<std::uint8_t>(40 * (i + 1)));
      // Items keep the order of the grid's children, so items[1] is the second tile in every test
      // that uses the fixture.
      items.push_back(item);
    }
    h.step();
    h.step();
  }
  // The node behind the preview picture. Its group opacity is what the fade between two choices
  // changes, so the tests read the fade's progress here.
  engine::Node* Preview() const { return &picker->_imageHolder->node(); }
};

// Tiles whose picture fails over the real REST stack end on the drawn placeholder: an error
// status, bytes that are no picture, and no address at all; a good picture shows as itself.
TEST(GalleryPictures, AFailedPictureEndsOnThePlaceholderNotAnEmptyTile) {
  test_support::SessionScope session{"varnelo-gallery"};
  test_support::TempFolder folder{"varnelo-gallery-png"};
  ASSERT_EQ(engine::image::save_png(*engine::Texture::from_rgba(4, 4, std::vector<std::uint8_t>(64, 200)),
                                    (folder / "good.png").string()),
            "");
  // The handler below captures these bytes by reference, so they are declared before the fake
  // server and outlive it.
  const std::string good = test_support::read_text(folder / "good.png");
  test_support::FakeHttp fake([&](const test_support::FakeRequest& r) {
    if (r.target == "/good.png") return test_support::FakeReply{200, good, "image/png"};
    // The reply has status 200 and a picture's content type, so the failure has to come from
    // decoding the bytes. The 404 below covers the other way to fail, by status.
    if (r.target == "/broken.webp") return test_support::FakeReply{200, "RIFF\x10\0\0\0WEBPVP8 junk", "image/webp"};
    return test_support::FakeReply{404, R"({"success":false,"message":"No such picture.","display":false})"};
  });
  engine::Headless h;
  h.engine().create_node("GameEvents")->add_component<Utils::GameEvents>();
  h.engine().create_node("APIHandler")->add_component<Network::APIHandler>();
  Utils::UserIdentifier id;
  id.token = "test-token-123456";
  // All four base addresses lead to the fake, so a request built from any of them arrives there.
  id.gameReader = id.gameWriter = id.affiliateReader = id.affiliateWriter = fake.base();
  id.playerId = 4242;
  Utils::UniversalConstants::SetUserIdentifier(id);
  engine::Node* canvas = h.engine().create_node("Canvas");
  canvas->stretch();
  // File names are appended to the base with no separator, while the handler matches targets such
  // as "/good.png", so the base has to end with a slash. The order of the addresses fixes the
  // indexes used below: the good picture is items[3].
  ImagePickerUI* picker = BuildAvatarGallery(
      canvas, {}, {fake.base() + "missing.webp", fake.base() + "broken.webp", "", fake.base() + "good.png"});
  std::vector<BattleRoyalGalleryItem*> items;
  picker->_battelRoyaleGalleryContainer->get_components_in_children(items, true);
  ASSERT_EQ(items.size(), 4u);
  ASSERT_TRUE(test_support::step_until(h, [&] { return items[3]->Texture() != nullptr && fake.requests().size() >= 3; }));
  // A request counted by the fake only shows that it was asked, not that the client has dealt with
  // the reply. This second wait lets both failed downloads reach their placeholders before the
  // tiles are examined.
  ASSERT_TRUE(test_support::step_until(h, [&] {
    return Utils::PlaceholderOf(*items[0]->imageRaw) && Utils::PlaceholderOf(*items[1]->imageRaw);
  }));
  for (int i : {0, 1, 2}) {
    const engine::Image& tile = *items[static_cast<std::size_t>(i)]->imageRaw;
    const Utils::PicturePlaceholder* p = Utils::PlaceholderOf(tile);
    ASSERT_NE(p, nullptr) << "tile " << i;
    EXPECT_EQ(p->kind, Utils::PicturePlaceholder::Kind::Picture);
    EXPECT_EQ(tile.texture, nullptr);
    EXPECT_EQ(tile.color, Utils::UiStyle::Current().panel) << "tile " << i;
    EXPECT_TRUE(p->mark->node().active_self());
    EXPECT_FALSE(p->mark->text.empty());
  }
  EXPECT_EQ(Utils::PlaceholderOf(*items[3]->imageRaw), nullptr);
  // The saved picture is 4 pixels wide, which shows that the tile holds the decoded file.
  EXPECT_EQ(items[3]->Texture()->width, 4);
}

TEST_F(GalleryFixture, TheSelectButtonWaitsForAnItemAndOneRingShowsAtATime) {
  ASSERT_EQ(items.size(), 3u);
  // The sheet is given time to finish sliding before the gallery is opened from it. The gallery
  // then opens with nothing selected, so the select button must refuse presses until a tile is
  // chosen.
  picker->OpenUploadOptions(true);
  h.advance(0.6);
  picker->_openBattelRoyaleGalleryButton->press();
  h.advance(0.3);
  EXPECT_TRUE(picker->_battelRoyaleGallerypanel->active_self());
  EXPECT_FALSE(picker->_setProfilePhotoPanel->active_self());
  EXPECT_TRUE(picker->_backButton->node().active_self());
  EXPECT_FALSE(picker->_battelRoyaleGallerySelectButton->interactable());
  items[0]->button->press();
  EXPECT_TRUE(items[0]->selectCircle->active_self());
  EXPECT_TRUE(picker->_battelRoyaleGallerySelectButton->interactable());
  // Pressing another tile moves the ring in the same call: no frame runs between the press and the
  // checks, so the old ring must be cleared by the press itself.
  items[2]->button->press();
  EXPECT_FALSE(items[0]->selectCircle->active_self());
  EXPECT_TRUE(items[2]->selectCircle->active_self());
  picker->_backButton->press();
  h.advance(0.3);
  EXPECT_FALSE(picker->_battelRoyaleGallerypanel->active_self());
  EXPECT_TRUE(picker->_setProfilePhotoPanel->active_self());
  // Being active is not enough for the panel that returns: it must also be back at full opacity,
  // or the player would come back to a faded panel.
  EXPECT_FLOAT_EQ(picker->_setProfilePhotoPanel->group_opacity(), 1);
}

// Before a choice the preview is the player: the initials on their circle, then the avatar once
// it has come; a choice replaces either at once.
TEST(GalleryPreview, ShowsThePlayersInitialsThenTheirAvatarUntilAPictureIsChosen) {
  test_support::SessionScope session{"varnelo-preview"};
  Utils::UserIdentifier id;
  id.userName = "Ada Lovelace";
  Utils::UniversalConstants::SetUserIdentifier(id);
  engine::Headless h;
  engine::Node* canvas = h.engine().create_node("Canvas");
  canvas->stretch();
  ImagePickerUI* picker = BuildAvatarGallery(canvas, {}, {""});
  h.step();
  const Utils::PicturePlaceholder* initials = Utils::PlaceholderOf(*picker->_imageHolder);
  ASSERT_NE(initials, nullptr);
  EXPECT_EQ(initials->kind, Utils::PicturePlaceholder::Kind::Avatar);
  // The mark takes the first letter of each word of the user name, so "Ada Lovelace" gives "AL".
  EXPECT_EQ(initials->mark->text, "AL");
  EXPECT_TRUE(picker->_imageMask->active_in_hierarchy());

  const engine::TexturePtr avatar = Picture(90);
  // The avatar is only stored in the shared constants and the picker is not told. One frame must
  // be enough for it to notice the texture and drop the initials.
  Utils::UniversalConstants::userAvatarTexture = avatar;
  h.step();
  EXPECT_EQ(Utils::PlaceholderOf(*picker->_imageHolder), nullptr);
  EXPECT_EQ(picker->_imageHolder->texture, avatar);

  const engine::TexturePtr chosen = Picture(30);
  picker->SetBattleRoyalePhoto(chosen);
  EXPECT_EQ(picker->_imageHolder->texture, chosen);
  // The player's own avatar does not take the preview back.
  Utils::UniversalConstants::userAvatarTexture = Picture(60);
  h.step();
  EXPECT_EQ(picker->_imageHolder->texture, chosen);
}

// The first choice is checked right after the press with no frame between, so it has to replace
// the initials at once. The second choice has a picture to replace and goes through a fade, so its
// texture changes later.
TEST_F(GalleryFixture, ChoosingPutsThePictureInThePreviewAndASecondChoiceFadesOutAndIn) {
  picker->OpenBattelRoyaleGallery(true);
  h.advance(0.3);
  items[1]->button->press();
  picker->_battelRoyaleGallerySelectButton->press();
  EXPECT_TRUE(picker->_imageMask->active_self());
  EXPECT_EQ(picker->_imageHolder->texture, items[1]->Texture());
  EXPECT_EQ(Utils::PlaceholderOf(*picker->_imageHolder), nullptr);  // the initials give way
  EXPECT_FALSE(items[1]->selectCircle->active_self());  // the choice is unselected again
  EXPECT_TRUE(picker->_approvePhotoButton->node().active_self());
  EXPECT_FALSE(picker->_image1UploadPhotoButton->node().active_self());
  EXPECT_TRUE(picker->_image2UploadPhotoButton->node().active_self());
  EXPECT_EQ(picker->_uploadPhotoLabel->text, "Change");
  h.advance(0.6);
  EXPECT_FLOAT_EQ(Preview()->group_opacity(), 1);
  EXPECT_FALSE(picker->_battelRoyaleGallerypanel->active_self());

  picker->OpenBattelRoyaleGallery(true);
  h.advance(0.3);
  items[2]->button->press();
  picker->_battelRoyaleGallerySelectButton->press();
  h.advance(0.25);
  EXPECT_LT(Preview()->group_opacity(), 1);
  EXPECT_EQ(picker->_imageHolder->texture, items[1]->Texture());  // the old one fades out first
  // With the 0.25 seconds before, 1.05 seconds have passed since the second choice. By then the
  // swap is done and the new picture has faded in fully.
  h.advance(0.8);
  EXPECT_EQ(picker->_imageHolder->texture, items[2]->Texture());
  EXPECT_FLOAT_EQ(Preview()->group_opacity(), 1);
}

TEST_F(GalleryFixture, TheUploadSheetSlidesUpOverItsShadeAndBack) {
  picker->_uploadPhotoButton->press();
  // The sheet's root is active as soon as the button is pressed, while its panel is still moving.
  // On the way back the root must be inactive once the slide is over.
  EXPECT_TRUE(picker->_uploadOptions->active_self());
  h.advance(0.55);
  EXPECT_FLOAT_EQ(picker->_uploadOptionsPanel->anchored_position().y, 0);
  EXPECT_FLOAT_EQ(picker->_closeUploadBack->node().group_opacity(), ImagePickerUI::kShadeOpacity);
  // The shade is itself the button that closes the sheet.
  picker->_closeUploadBack->press();
  h.advance(0.55);
  EXPECT_FLOAT_EQ(picker->_uploadOptionsPanel->anchored_position().y, ImagePickerUI::kSheetHiddenY);
  EXPECT_FALSE(picker->_uploadOptions->active_self());
}

TEST(GalleryGrid, ItemsFillRowsOfThreeFromTheTopCentre) {
  engine::Headless h;
  engine::Node* canvas = h.engine().create_node("Canvas");
  canvas->stretch();
  ImagePickerUI* picker = BuildAvatarGallery(canvas, {}, {"", "", "", "", ""});
  ASSERT_TRUE(picker && picker->_battelRoyaleGalleryContainer);
  engine::Node* grid = picker->_battelRoyaleGalleryContainer;
  ASSERT_EQ(grid->child_count(), 5u);
  const auto* layout = grid->get_component<GalleryGrid>();
  // With a cell width of zero every expected x would be zero, and the check could not tell one
  // column from another.
  ASSERT_GT(layout->cell.x, 0);
  // The expected places come from the layout's own fit for the same grid size, tile count and tile
  // height. The test therefore checks how the fit is applied to the tiles; the fit's numbers are
  // checked in the next test.
  const GalleryGrid::Fit fit = layout->FitFor(grid->size(), 5, grid->child(0)->size().y);
  const float pitch_x = layout->cell.x * fit.scale;
  const struct {
    const char* item;
    float column, row;  // in cells from the top centre
  } cases[] = {{"Item1", -1, 0}, {"Item2", 0, 0}, {"Item3", 1, 0}, {"Item4", -1, 1}, {"Item5", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    engine::Node* item = grid->find_child(c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->anchor_min().y, 1);
    EXPECT_FLOAT_EQ(item->anchored_position().x, c.column * pitch_x);
    // Tiles are anchored to the top edge, so y is negative going down: row 0 lies at -top and row
    // 1 one pitch lower.
    EXPECT_FLOAT_EQ(item->anchored_position().y, -fit.top - c.row * fit.pitch_y);
  }
}

// The rows of tiles stand centred in the grid's height, as large as the width allows, spread
// apart on a tall screen and squeezed, never overlapping or spilling, on a short one.
TEST(GalleryGrid, TheBlockOfTilesFitsAndIsCentredInAnyHeight) {
  engine::Headless h;
  engine::Node* node = h.engine().create_node("Grid");
  auto* grid = node->add_component<GalleryGrid>();
  grid->columns = 3;
  grid->cell = {320, 320};
  grid->max_scale = 1.1f;
  grid->max_spread = 1.35f;
  const float item = 280;
  const struct {
    engine::Vec2 size;
    std::size_t count;
  } cases[] = {{{1020, 1450}, 9}, {{1020, 1900}, 9}, {{1020, 1450}, 12}, {{1020, 700}, 12}, {{600, 1450}, 9}, {{1020, 1450}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << ", " << c.count << " tiles");
    const GalleryGrid::Fit fit = grid->FitFor(c.size, c.count, item);
    // Integer division rounds up to whole rows of three: 9 tiles give 3 rows, 12 give 4 and a
    // single tile gives 1.
    const float rows = static_cast<float>((c.count + 2) / 3);
    const float tile = item * fit.scale;
    EXPECT_LE(fit.scale, 1.1f);
    EXPECT_LE(3 * grid->cell.x * fit.scale, c.size.x + 0.01f);  // no column beyond the sides
    EXPECT_GE(fit.pitch_y, tile);                                // rows never overlap
    // The pitch runs from one row's top to the next, so the block is one pitch for each row but
    // the last, plus one tile. With a single row the pitch drops out.
    const float used = fit.pitch_y * (rows - 1) + tile;
    EXPECT_LE(used, c.size.y + 0.01f);
    EXPECT_NEAR(fit.top, (c.size.y - used) / 2, 0.01f);  // as much room above as below
  }
  // A tall grid gets larger tiles than the width-bound design, spread further apart.
  const GalleryGrid::Fit design = grid->FitFor({960, 1300}, 9, item);
  const GalleryGrid::Fit tall = grid->FitFor({1020, 1900}, 9, item);
  EXPECT_FLOAT_EQ(design.scale, 1);
  EXPECT_GT(tall.scale, 1);
  EXPECT_GT(tall.pitch_y, design.pitch_y);
}

}  // namespace
}  // namespace Varnelo::Profile
