/*
 * Builds the leaderboard panel as a tree of nodes in code and hands back the handler that runs it.
 * Small helpers make bands, buttons, cards and month items; the builder lays out header, tabs,
 * filter section, list, pinned own row and three sub-screens, then attaches components and wires
 * them by plain pointers, so nodes have to exist before the components that point to them are
 * filled in. Items needed later, such as list rows and cards, are made by functions stored in
 * those components. The sections below the header start hidden.
 */
#include "global_leaderboard/global_leaderboard_panel.hpp"

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "global_leaderboard/gl_nodes.hpp"
#include "global_leaderboard/gl_style.hpp"
#include "global_leaderboard/gl_type_filter.hpp"
#include "global_leaderboard/global_leaderboard_calendar.hpp"
#include "global_leaderboard/global_leaderboard_category.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "localization/localization_system.hpp"
#include "localization/localized_text_ui.hpp"
#include "ui/icons.hpp"
#include "ui/touch_gesture.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::GlobalLeaderboard {

using engine::Color;
using engine::HAlign;
using engine::Image;
using engine::Node;
using engine::Text;
using engine::Vec2;
using Localization::LocalizationSystem;
using Utils::UiStyle;

namespace {

// A node pinned to the top of its parent, full width less the insets, height h, its top at y
// below the parent's top.
Node* TopBand(Node* parent, const char* name, float y, float h, float inset = 0) {
  // With y 30, h 200 and inset 170, the band runs from 30 to 230 below the top and is 340 narrower
  // than its parent, 170 on each side.
  Node* n = parent->add_child(name);
  n->set_anchors({0, 1}, {1, 1});
  n->set_pivot({0.5f, 1});
  n->set_size_delta({-2 * inset, h});
  n->set_anchored_position({0, -y});
  return n;
}

using Nodes::Box;
using Nodes::Fill;
using Nodes::Label;

// A text bound to a translation key, so a language change re-labels it.
Text* KeyLabel(Node* parent, const char* name, const char* key, Vec2 pos, Vec2 size, float font, Color color,
               bool bold = false) {
  // The text is set here as well as bound, so the label is right from the start and not just after
  // a language change.
  Text* t = Label(parent, name, pos, size, font, color, bold);
  t->text = LocalizationSystem::GetLocalizedValue(key);
  auto* bind = t->node().add_component<Localization::LocalizedTextUI>();
  bind->key = key;
  return t;
}

Text* Icon(Node* parent, const char* name, std::string_view glyph, Vec2 pos, float size, Color color) {
  Text* t = Label(parent, name, pos, {size * 1.3f, size * 1.3f}, size, color);
  t->text = std::string(glyph);
  return t;
}

// A button that tints its own picture: its resting colour is the picture's, pressed darker.
engine::Button* MakeButton(Node* n) {
  // Read before the button exists: it tints its graphic as soon as it is enabled.
  auto* image = n->get_component<Image>();
  // Fill has to come before MakeButton: with no picture yet the base is white, and a colour filled
  // in later is not read here.
  const Color base = image ? image->color : Color::white();
  auto* b = n->add_component<engine::Button>();
  const Color press = UiStyle::Current().button_pressed_tint;
  b->colors.normal = b->colors.highlighted = b->colors.selected = base;
  // Each channel is multiplied by the tint and alpha is kept, so a red of 0.5 with a tint of 0.8
  // presses to 0.4, and a fully clear picture stays clear.
  b->colors.pressed = {base.r * press.r, base.g * press.g, base.b * press.b, base.a};
  b->colors.disabled = base.with_alpha(base.a * 0.5f);
  b->apply_colors_now();
  return b;
}

// A round icon button.
Node* IconButton(Node* parent, const char* name, std::string_view glyph, Vec2 pos, float size = 110) {
  const UiStyle& s = UiStyle::Current();
  Node* n = Box(parent, name, pos, {size, size});
  Fill(n, s.secondary, size * 0.5f, true);
  MakeButton(n);
  Icon(n, "Icon", glyph, {0, 0}, size * 0.55f, s.text);
  return n;
}

// A wide button with an icon and a translated label; the ring behind shows a selection.
Node* PillButton(Node* parent, const char* name, std::string_view glyph, const char* key, Vec2 pos, Vec2 size,
                 bool primary, Node** ring = nullptr, Text** label = nullptr) {
  const UiStyle& s = UiStyle::Current();
  Node* n = Box(parent, name, pos, size);
  Fill(n, primary ? s.primary : s.secondary, size.y * 0.5f, true);
  MakeButton(n);
  // The ring is filled and as large as the button. It is added before the icon and label so that
  // they stay on top when it is shown.
  if (ring) {
    *ring = Box(n, "Ring", {0, 0}, size);
    Fill(*ring, s.primary, size.y * 0.5f);
    (*ring)->set_active(false);
  }
  const float iconSize = size.y * 0.45f;
  // In a 320 by 110 button the icon is centred at x -99.5 and the label, 199 wide, at 33, so the
  // label's left edge at -66.5 just clears the icon.
  Icon(n, "Icon", glyph, {-size.x * 0.5f + size.y * 0.55f, 0}, iconSize, s.text);
  Text* t = KeyLabel(n, "Label", key, {size.y * 0.3f, 0}, {size.x - size.y * 1.1f, size.y}, s.small_size, s.text, true);
  if (label) *label = t;
  return n;
}

// A full-body screen that slides up from below, with a back button and a title.
Node* SubScreen(Node* body, const char* name, const char* backName, Text** title, Text** description,
                Node** back) {
  const UiStyle& s = UiStyle::Current();
  // title and back must be valid, as they are written without a check; description may be null for
  // a screen that has none. The texts are left to the caller.
  Node* screen = body->add_child(name);
  screen->stretch();
  Fill(screen, s.panel, 60, true);
  *back = IconButton(screen, backName, Utils::Icons::Back, {0, 0}, 110);
  (*back)->set_anchors({0, 1}, {0, 1});
  (*back)->set_anchored_position({90, -90});
  // The inset of 170 keeps the head clear of the back button, which is 110 wide, centred at 90 and
  // so ends at 145.
  Node* head = TopBand(screen, "Head", 30, 200, 170);
  *title = Label(head, "Title", {0, 45}, {740, 90}, s.title_size * 0.72f, s.text, true);
  (*title)->uppercase = true;
  if (description) *description = Label(head, "Description", {0, -40}, {740, 60}, s.small_size, s.muted_text);
  screen->set_active(false);
  return screen;
}

// A vertical list under the screen's head, in a scroll view.
Node* ScreenList(Node* screen, float top, float bottom) {
  Node* view = screen->add_child("List");
  // The arguments are left, bottom, right and top. The screens pass 260 at the top, under a head
  // that ends at 230, and 200 at the bottom, above a button that reaches up to 165.
  view->stretch(40, bottom, 40, top);
  view->add_component<engine::Mask>();
  Fill(view, Color::clear(), 0, true);
  auto* scroll = view->add_component<Utils::ScrollRectEx>();
  Node* content = view->add_child("Content");
  // Pinned to the top with its pivot there, so the content grows downwards. The height of 100 is
  // just a start: the fitter sets it from the cards, which gives the scroll its range.
  content->set_anchors({0, 1}, {1, 1});
  content->set_pivot({0.5f, 1});
  content->set_size_delta({0, 100});
  auto* layout = content->add_component<engine::VerticalLayoutGroup>();
  layout->spacing = 20;
  layout->child_alignment = engine::Alignment::UpperCenter;
  layout->padding.top = 10;
  auto* fitter = content->add_component<engine::ContentSizeFitter>();
  fitter->vertical_fit = engine::ContentSizeFitter::Fit::PreferredSize;
  scroll->content = content;
  scroll->horizontal = false;
  return content;
}

// A card of the category screens: picture at the left, name, and a ring when chosen.
struct Card {
  Node* node;
  Text* name;
  Image* picture;
  Node* ring;
  // This and icon are null for a card made without an icon.
  Node* iconHolder;
  Image* icon;
};

Card MakeCard(Node* container, bool withIcon) {
  const UiStyle& s = UiStyle::Current();
  Node* n = container->add_child("Card");
  n->place({0, 0}, {980, 190});
  Fill(n, s.secondary, s.corner_radius, true);
  MakeButton(n);
  Node* ring = Box(n, "Ring", {0, 0}, {980, 190});
  Fill(ring, s.primary, s.corner_radius);
  ring->set_active(false);
  Node* frame = Box(n, "PictureFrame", {-490 + 110, 0}, {160, 160});
  Fill(frame, s.background, 24);
  Node* pic = Box(frame, "Picture", {0, 0}, {150, 150});
  Image* picture = Fill(pic, Color::white(), 0);
  picture->preserve_aspect = true;
  // The picture has no texture yet, so its plain white fill stays hidden until one is given.
  pic->set_active(false);
  Node* holder = nullptr;
  Image* icon = nullptr;
  if (withIcon) {
    holder = Box(n, "IconHolder", {490 - 90, 0}, {110, 110});
    Fill(holder, s.background, 55);
    Node* ic = Box(holder, "Icon", {0, 0}, {80, 80});
    icon = Fill(ic, Color::white(), 0);
    icon->preserve_aspect = true;
    holder->set_active(false);
  }
  Text* name = Label(n, "Name", {90, 0}, {withIcon ? 540.0f : 680.0f, 90}, s.body_size, s.text, true, HAlign::Left);
  return {n, name, picture, ring, holder, icon};
}

// Serves both the grid and the strip. With a year the month name moves up 18 to make room below
// it; without one YearNameTxt is not assigned.
GlobalLeaderboardMonthItem* MakeMonth(Node* container, Vec2 size, bool withYear) {
  const UiStyle& s = UiStyle::Current();
  Node* n = container->add_child("Month");
  n->place({0, 0}, size);
  Fill(n, s.secondary, 28, true);
  MakeButton(n);
  auto* item = n->add_component<GlobalLeaderboardMonthItem>();
  item->selectRing = Box(n, "Ring", {0, 0}, size);
  Fill(item->selectRing, s.primary, 28);
  item->selectRing->set_active(false);
  item->MonthNameTxt = Label(n, "MonthName", {0, withYear ? 18.0f : 0.0f}, {size.x - 10, 60}, s.small_size, s.text, true);
  if (withYear) item->YearNameTxt = Label(n, "YearName", {0, -30}, {size.x - 10, 44}, s.small_size * 0.8f, s.muted_text);
  return item;
}

// Places the month grid's items three to a row as they are made.
GlobalLeaderboardMonthItem* MakeGridMonth(Node* container) {
  // Counted before the new month is added, so the index is its own place in the grid. Destroyed
  // nodes can still be among the children and are skipped, or a rebuilt grid would start further
  // down.
  int index = 0;
  for (std::size_t i = 0; i < container->child_count(); ++i)
    if (!container->child(i)->is_destroyed()) ++index;
  GlobalLeaderboardMonthItem* item = MakeMonth(container, {300, 120}, false);
  // With four months present the index is 4, giving column 1 and row 1: x 0 and y -210. Twelve
  // months end in row 3 at y -490, whose lower edge at -550 fits the 620 band.
  const int col = index % 3, row = index / 3;
  item->node().set_anchors({0.5f, 1}, {0.5f, 1});
  item->node().set_anchored_position({static_cast<float>(col - 1) * 320, -70 - static_cast<float>(row) * 140});
  return item;
}

}  // namespace

// Creates the whole panel under parent and returns its handler, which lives on the panel's root
// and goes with it. Options left out fall back to the style's collapsed offset and the default row
// sources.
GlobalLeaderboardHandler* BuildGlobalLeaderboardPanel(Node* parent, GlobalLeaderboardPanelOptions options) {
  const UiStyle& s = UiStyle::Current();
  const GlStyle& g = GlStyle::Current();
  Node* root = parent->add_child("GlobalLeaderboard");
  root->stretch();
  root->set_blocks_raycasts(true);

  // The API and the handler live on the panel's root; the handler waits a frame for its parts.
  auto* api = root->add_component<GlobalLeaderboardAPI>();
  if (options.fetch) api->SetFetch(options.fetch);

  Node* body = root->add_child("Body");
  // Anchored by its bottom edge across the full width of the root, so changing the anchored y
  // slides the whole body up or down. It starts at the collapsed offset.
  body->set_anchors({0, 0}, {1, 0});
  body->set_pivot({0.5f, 0});
  body->set_size_delta({0, g.bodyHeight});
  const float collapsedY = options.collapsedY.value_or(g.smallSize);
  body->set_anchored_position({0, collapsedY});
  Image* bodyImage = Fill(body, s.panel, 60, true);

  // ---- header
  Node* header = TopBand(body, "Header", 0, g.headerHeight);
  Fill(header, Color::clear(), 0, true);
  // The whole header is one button, and Transition::None keeps it from tinting, since its picture
  // is clear.
  MakeButton(header)->transition = engine::Transition::None;
  Node* grip = Box(header, "Grip", {0, g.headerHeight * 0.5f - 26}, {140, 12});
  grip->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
  Fill(grip, s.panel_outline, 6);
  Text* mainTitle = Label(header, "Title", {0, 50}, {740, 90}, s.title_size * 0.8f, s.text, true);
  mainTitle->uppercase = true;
  Node* subtitles = Box(header, "Subtitles", {0, -30}, {760, 60});
  auto* subLayout = subtitles->add_component<engine::HorizontalLayoutGroup>();
  subLayout->spacing = 24;
  subLayout->child_alignment = engine::Alignment::MiddleCenter;
  Text* title1 = Label(subtitles, "Title1", {0, 0}, {360, 60}, s.small_size, s.muted_text, true);
  Text* title2 = Label(subtitles, "Title2", {0, 0}, {360, 60}, s.small_size, g.gold, true);
  Node* hint = Box(header, "Hint", {0, -85}, {900, 60});
  Icon(hint, "Arrow", Utils::Icons::ExpandLess, {-400, 0}, 50, s.muted_text);
  KeyLabel(hint, "Text", "leaderboardHint", {0, 0}, {720, 60}, s.small_size, s.muted_text);
  Node* back = IconButton(header, "LeaderboardBack", Utils::Icons::ExpandMore, {-540 + 90, 50});
  Node* filterOpen = IconButton(header, "FilterOpen", Utils::Icons::Filter, {540 - 90, 50});
  // Shares its place with FilterOpen, so showing both at once would stack them.
  Node* filterClose = IconButton(header, "FilterClose", Utils::Icons::Close, {540 - 90, 50});
  back->set_active(false);
  filterOpen->set_active(false);
  filterClose->set_active(false);

  // ---- metric tabs
  Node* tabsNode = TopBand(body, "Tabs", g.headerHeight, g.tabsHeight, 30);
  auto* tabs = tabsNode->add_component<GLTypeFilterHandler>();
  // Added before the tabs so that it lies behind their icons and labels.
  Node* highlight = Box(tabsNode, "Highlight", {0, 0}, {238, g.tabsHeight - 14});
  Fill(highlight, s.primary, 30);
  tabs->_selectHighlight = highlight;
  struct TabDef { MetricsType metric; std::string_view icon; const char* key; };
  const TabDef defs[] = {{MetricsType::amount, Utils::Icons::Wallet, "amount"},
                         {MetricsType::score, Utils::Icons::Star, "score"},
                         {MetricsType::rounds, Utils::Icons::Quiz, "rounds"},
                         {MetricsType::streak, Utils::Icons::Streak, "streak"}};
  // The count has to match defs, and the spacing is worked out for four: centres at -382.5,
  // -127.5, 127.5 and 382.5 leave 10 between tabs 245 wide.
  for (int i = 0; i < 4; ++i) {
    Node* t = Box(tabsNode, "Tab", {-382.5f + 255.0f * static_cast<float>(i), 0}, {245, g.tabsHeight - 10});
    Fill(t, Color::clear(), 0, true);
    MakeButton(t)->transition = engine::Transition::None;
    auto* tab = t->add_component<GLTypeFilter>();
    tab->_metrics = defs[i].metric;
    tab->_icon = Icon(t, "Icon", defs[i].icon, {0, 22}, 46, s.text);
    tab->_text = KeyLabel(t, "Label", defs[i].key, {0, -30}, {235, 46}, s.small_size * 0.85f, s.text, true);
    tab->DelectedState();
    tabs->_filters.push_back(tab);
  }
  tabsNode->set_active(false);

  // ---- filter section
  Node* filterSection = TopBand(body, "FilterSection", g.headerHeight + g.tabsHeight, g.filterHeight, 30);
  Fill(filterSection, s.background.with_alpha(0.55f), 36);
  Node* allTimeRing = nullptr;
  Text* allTimeLabel = nullptr;
  // Three pills 320 wide at steps of 340 leave gaps of 20. AllTime alone hands out its ring and
  // label, which are passed to the handler below.
  Node* categoryBt = PillButton(filterSection, "ChangeCategory", Utils::Icons::Category, "filterCategory", {-340, 90}, {320, 110}, false);
  Node* calendarBt = PillButton(filterSection, "CalendarOpen", Utils::Icons::Calendar, "filterCalendar", {0, 90}, {320, 110}, false);
  Node* allTimeBt = PillButton(filterSection, "AllTime", Utils::Icons::Clock, "allTime", {340, 90}, {320, 110}, false,
                               &allTimeRing, &allTimeLabel);
  Node* strip = filterSection->add_child("Strip");
  strip->set_anchors({0, 0}, {1, 0});
  strip->set_pivot({0.5f, 0});
  strip->set_size_delta({-40, 150});
  strip->set_anchored_position({0, 20});
  strip->add_component<engine::Mask>();
  Fill(strip, Color::clear(), 0, true);
  auto* stripScroll = strip->add_component<Utils::ScrollRectEx>();
  stripScroll->horizontal = true;
  stripScroll->vertical = false;
  Node* stripContent = strip->add_child("Content");
  // Stretched to the strip's height and anchored on its left with the pivot there, so it grows to
  // the right as months are added. The fitter sets just the width, since the height already comes
  // from the anchors.
  stripContent->set_anchors({0, 0}, {0, 1});
  stripContent->set_pivot({0, 0.5f});
  stripContent->set_size_delta({100, 0});
  auto* stripLayout = stripContent->add_component<engine::HorizontalLayoutGroup>();
  stripLayout->spacing = 16;
  stripLayout->child_alignment = engine::Alignment::MiddleLeft;
  auto* stripFit = stripContent->add_component<engine::ContentSizeFitter>();
  stripFit->horizontal_fit = engine::ContentSizeFitter::Fit::PreferredSize;
  stripFit->vertical_fit = engine::ContentSizeFitter::Fit::Unconstrained;
  stripScroll->content = stripContent;

  // ---- the list
  Node* listArea = body->add_child("ListArea");
  listArea->add_component<engine::Mask>();
  Fill(listArea, Color::clear(), 0, true);
  auto* scroll = listArea->add_component<Utils::ScrollRectEx>();
  scroll->horizontal = false;
  scroll->routeToParent = true;
  Node* content = listArea->add_child("Content");
  content->set_anchors({0, 1}, {1, 1});
  content->set_pivot({0.5f, 1});
  // The content starts as tall as the podium. Unlike the other lists it has no layout group or
  // fitter, so the code that adds rows has to set their positions and the growing height.
  content->set_size_delta({0, g.podiumHeight});
  scroll->content = content;
  Node* podium = TopBand(content, "Podium", 0, g.podiumHeight);
  GlobalLeaderboardItem* ranks[3];
  for (int place = 1; place <= 3; ++place) {
    // First place stands in the middle, second on the left and third on the right; 330 wide at
    // steps of 340, they leave gaps of 10.
    const float x = place == 1 ? 0.0f : place == 2 ? -340.0f : 340.0f;
    ranks[place - 1] = BuildLeaderboardRow(podium, "PlayerRank" + std::to_string(place), RowKind::Podium,
                                           {330, g.podiumHeight - 20}, place);
    ranks[place - 1]->node().set_anchored_position({x, 0});
    // Hidden until there is a player for the place; Initialize shows the row again.
    ranks[place - 1]->node().set_active(false);
  }
  Node* rows = content->add_child("Rows");
  rows->stretch();
  Text* empty = KeyLabel(listArea, "Empty", "noRecords", {0, 0}, {900, 80}, s.body_size, s.muted_text);
  Node* smallLoading = Box(listArea, "SmallLoading", {0, 0}, {90, 90});
  smallLoading->set_anchors({0.5f, 0}, {0.5f, 0});
  smallLoading->set_anchored_position({0, 70});
  Fill(smallLoading, s.secondary, 45);
  Icon(smallLoading, "Icon", Utils::Icons::Refresh, {0, 0}, 56, s.text);
  smallLoading->set_active(false);

  // ---- the pinned own row
  GlobalLeaderboardItem* own = BuildLeaderboardRow(body, "SelfData", RowKind::Own, {1020, g.ownRowHeight});
  own->node().set_anchors({0.5f, 0}, {0.5f, 0});
  // Half the height plus 20 puts the lower edge 20 above the body's bottom: a height of 160 gives
  // a centre of 100.
  own->node().set_anchored_position({0, 20 + g.ownRowHeight * 0.5f});
  // BuildLeaderboardRow gives this row the colours of a list row; here the background becomes the
  // primary colour and the club name takes a text colour to match.
  if (own->background) own->background->color = s.primary;
  if (own->playerClubTxt) own->playerClubTxt->color = s.primary_text.with_alpha(0.85f);
  own->node().set_active(false);

  // ---- the sub-screens
  Text *subTitle = nullptr, *subDesc = nullptr, *parentTitle = nullptr, *parentDesc = nullptr, *calTitle = nullptr;
  Node *backCategory = nullptr, *backParent = nullptr, *backCalendar = nullptr;
  // Added after the list and the own row, so that an open screen covers them.
  Node* subScreen = SubScreen(body, "SubCategoryScreen", "BackCategory", &subTitle, &subDesc, &backCategory);
  Node* subList = ScreenList(subScreen, 260, 200);
  Node* globalBt = PillButton(subScreen, "AllCategories", Utils::Icons::Language, "allCategories", {0, 0}, {700, 130}, true);
  globalBt->set_anchors({0.5f, 0}, {0.5f, 0});
  globalBt->set_anchored_position({0, 100});
  Node* parentScreen = SubScreen(body, "ParentTagScreen", "BackParent", &parentTitle, &parentDesc, &backParent);
  Node* parentList = ScreenList(parentScreen, 260, 200);
  Node* applyCategory = PillButton(parentScreen, "ApplyCategory", Utils::Icons::Check, "applyFilter", {0, 0}, {700, 130}, true);
  applyCategory->set_anchors({0.5f, 0}, {0.5f, 0});
  applyCategory->set_anchored_position({0, 100});
  Node* calScreen = SubScreen(body, "CalendarScreen", "BackCalendar", &calTitle, nullptr, &backCalendar);
  // This title is fixed, so it is bound to a key here; the titles of the category screens are
  // reached through the pointers given to category.
  calTitle->text = LocalizationSystem::GetLocalizedValue("filterCalendar");
  calTitle->node().add_component<Localization::LocalizedTextUI>()->key = "filterCalendar";
  Node* yearsNode = TopBand(calScreen, "Years", 260, 130, 40);
  auto* yearsLayout = yearsNode->add_component<engine::HorizontalLayoutGroup>();
  yearsLayout->spacing = 24;
  yearsLayout->child_alignment = engine::Alignment::MiddleCenter;
  // The years end at 390 below the top, so starting at 430 leaves 40 between the two bands.
  Node* monthsNode = TopBand(calScreen, "Months", 430, 620, 40);
  Node* applyCalendar = PillButton(calScreen, "ApplyCalendar", Utils::Icons::Check, "applyFilter", {0, 0}, {700, 130}, true);
  applyCalendar->set_anchors({0.5f, 0}, {0.5f, 0});
  applyCalendar->set_anchored_position({0, 100});
  // Parked 1920 below their place, the start of the slide up. The offset goes on after stretch,
  // which lays each screen over the body.
  for (Node* screen : {subScreen, parentScreen, calScreen}) screen->set_anchored_position({0, -1920});

  auto* category = body->add_component<GlobalLeaderboardCategory>();
  category->categorySO = options.categories;
  category->subCatContainer = subList;
  category->parentContainer = parentList;
  category->subCatTitle = subTitle;
  category->subCatDescription = subDesc;
  category->parentTitle = parentTitle;
  category->parentDescription = parentDesc;
  // The category factories capture nothing from this function, so they stay valid after it
  // returns. Each makes the card first and then gives the item component its pointers.
  category->makeSubCatItem = [](Node* container) {
    Card card = MakeCard(container, false);
    auto* item = card.node->add_component<GlobalLeaderboardSubCatItem>();
    item->subCatNameTxt = card.name;
    item->subCatImg = card.picture;
    item->selectRing = card.ring;
    return item;
  };
  category->makeParentItem = [](Node* container) {
    Card card = MakeCard(container, true);
    auto* item = card.node->add_component<GlobalLeaderboardParentItem>();
    item->parentNameTxt = card.name;
    item->parentImg = card.picture;
    item->parentIcon = card.icon;
    item->IconHolder = card.iconHolder;
    item->selectRing = card.ring;
    return item;
  };

  auto* calendar = body->add_component<GlobalLeaderboardCalendar>();
  calendar->startingYear = g.startingYear;
  calendar->startingMonth = g.startingMonth;
  calendar->yearContainer = yearsNode;
  calendar->monthContainer = monthsNode;
  calendar->currentMonthContainer = stripContent;
  calendar->makeYearItem = [](Node* container) {
    const UiStyle& st = UiStyle::Current();
    Node* n = container->add_child("Year");
    n->place({0, 0}, {220, 110});
    Fill(n, st.secondary, 55, true);
    MakeButton(n);
    auto* item = n->add_component<GlobalLeaderboardYearItem>();
    item->selectRing = Box(n, "Ring", {0, 0}, {220, 110});
    Fill(item->selectRing, st.primary, 55);
    item->yearNumberTxt = Label(n, "Year", {0, 0}, {200, 80}, st.body_size, st.text, true);
    return item;
  };
  // monthsNode has no layout group, so MakeGridMonth works out each place itself; the strip's
  // content has one and takes plain months.
  calendar->makeMonthItem = [](Node* container) { return MakeGridMonth(container); };
  calendar->makeStripItem = [](Node* container) { return MakeMonth(container, {210, 130}, true); };

  auto* handler = root->add_component<GlobalLeaderboardHandler>();
  handler->style = g;
  // Has to follow the copy of the style above, or the copy would undo it. The handler then works
  // with the same offset the body was placed at.
  handler->style.smallSize = collapsedY;
  handler->listenToSwipes = options.listenToSwipes;
  handler->onExpandedChanged = options.onExpandedChanged;
  handler->api = api;
  handler->panel = body;
  handler->outerBackground = bodyImage;
  handler->header = header;
  handler->mainTitle = mainTitle;
  handler->collapsedHint = hint;
  handler->listArea = listArea;
  handler->scrollView = scroll;
  handler->listContent = content;
  handler->listContainer = rows;
  handler->emptyState = &empty->node();
  empty->node().set_active(false);
  handler->playerRank1 = ranks[0];
  handler->playerRank2 = ranks[1];
  handler->playerRank3 = ranks[2];
  handler->selfDataItem = own;
  // Copied here and captured by value below, so rows made long after this call still have their
  // sources.
  const GlobalLeaderboardItem::Sources sources =
      options.rowSources ? *options.rowSources : GlobalLeaderboardItem::DefaultSources();
  // These four copied the defaults when they were built; the replacement comes before any of them
  // is filled.
  for (GlobalLeaderboardItem* row : {ranks[0], ranks[1], ranks[2], own}) row->sources = sources;
  handler->rowTemplate = [sources](Node* container) {
    GlobalLeaderboardItem* row = BuildLeaderboardRow(container, "Row", RowKind::List, {1000, GlStyle::Current().rowHeight});
    row->sources = sources;
    return row;
  };
  handler->smallLoading = smallLoading;
  handler->filterSection = filterSection;
  handler->subCategoryScreen = subScreen;
  handler->parentTagScreen = parentScreen;
  handler->calendarScreen = calScreen;
  handler->category = category;
  handler->calendar = calendar;
  handler->tabs = tabs;
  handler->tabsNode = tabsNode;
  handler->title1 = title1;
  handler->title2 = title2;
  handler->allTimeRing = allTimeRing;
  handler->allTimeLabel = allTimeLabel;
  handler->leaderboardBack = back;
  handler->filterOpenBt = filterOpen;
  handler->filterCloseBt = filterClose;
  handler->buttons.changeCategoryBt = categoryBt;
  handler->buttons.closeSubCatScrBt = globalBt;
  handler->buttons.closeSubCatScrBt2 = applyCategory;
  handler->buttons.backCategoryBt = backCategory;
  handler->buttons.backParentScrBt = backParent;
  handler->buttons.allTimeCalendarBt = allTimeBt;
  handler->buttons.calendarOpenkBt = calendarBt;
  handler->buttons.calendarCloseBt = applyCalendar;
  handler->buttons.calendarBackBt = backCalendar;
  handler->buttons.headerBt = header;
  handler->onFilterScreensOpen = options.onFilterScreensOpen;
  filterSection->set_active(false);
  listArea->set_active(false);
  // Called near the end, when the handler already holds the nodes and buttons of the filter
  // section.
  handler->ToggleFilterPanel(false);

  if (options.backKey) {
    // Added on request; it gets the same onFilterScreensOpen that the main handler was given.
    auto* backKey = root->add_component<GLBackHandler>();
    backKey->globalLeaderboardHandler = handler;
    backKey->lobbyFilterFlag = options.onFilterScreensOpen;
  }
  return handler;
}

}  // namespace Varnelo::GlobalLeaderboard
