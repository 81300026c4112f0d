#include "scenes/lobby_scene.hpp"
#include "scenes/lobby_chrome.hpp"

#include <string>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/category_so.hpp"
#include "lobby/fallback_image_downloader.hpp"
#include "lobby/joined_players.hpp"
#include "lobby/lobby_back_button_handler.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_handler.hpp"
#include "lobby/lobby_screen.hpp"
#include "lobby/lobby_wait_screen.hpp"
#include "lobby/rules_wallet_screens.hpp"
#include "localization/localization_system.hpp"
#include "localization/localized_text_ui.hpp"
#include "localization/resources.hpp"
#include "network/api/api_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "results/picture_shapes.hpp"
#include "results/previous_leaderboards.hpp"
#include "scenes/lobby_leaderboard.hpp"
#include "engine/console.hpp"
#include "session/universal_constants.hpp"
#include "tools/tools_builders.hpp"
#include "tools/tools_indicator_button.hpp"
#include "ui/audio_manager.hpp"
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/touch_gesture.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Scenes {

using namespace Varnelo::BattleRoyal;
using engine::Color;
using engine::Node;
using engine::Vec2;
using Utils::UiStyle;
namespace Icons = Utils::Icons;

namespace {

const UiStyle& S() { return UiStyle::Current(); }

engine::Text* Text(Node* parent, const std::string& name, const std::string& text, float size, Color color,
                   Vec2 at, Vec2 box, engine::HAlign align = engine::HAlign::Center) {
  engine::Text* t = Utils::BuildLabel(parent, name, text, size, color);
  t->node().place(at, box);
  t->align = align;
  return t;
}

// The text follows the player's language through its key.
engine::Text* Localize(engine::Text* text, const char* key) {
  text->text = Localization::LocalizationSystem::GetLocalizedValue(key);
  text->node().add_component<Localization::LocalizedTextUI>()->key = key;
  return text;
}

void LocalizeLabel(engine::Button* button, const char* key) {
  if (engine::Node* label = button->node().find("Label"))
    if (auto* text = label->get_component<engine::Text>()) Localize(text, key);
}

engine::Text* Icon(Node* parent, const std::string& name, std::string_view glyph, float size, Color color, Vec2 at) {
  return Text(parent, name, std::string(glyph), size, color, at, {size * 1.2f, size * 1.2f});
}

engine::Image* Box(Node* parent, const std::string& name, Vec2 at, Vec2 size, Color color, float radius = 0) {
  Node* n = parent->add_child(name);
  n->place(at, size);
  auto* image = n->add_component<engine::Image>();
  image->color = color;
  image->corner_radius = radius;
  return image;
}

// A round icon button.
engine::Button* IconButton(Node* parent, const std::string& name, std::string_view glyph, Vec2 at, float size = 120) {
  engine::Button* b = Utils::BuildButton(parent, name, "", false, {size, size});
  b->node().set_anchored_position(at);
  if (auto* img = b->get_component<engine::Image>()) img->corner_radius = size / 2;
  Icon(&b->node(), "Icon", glyph, size * 0.55f, S().secondary_text, {0, 0});
  return b;
}

Node* Stretched(Node* parent, const std::string& name) {
  Node* n = parent->add_child(name);
  n->stretch();
  return n;
}

// A bar across the top of a screen: an optional back button, a title, room on the right.
Node* TopBar(Node* screen, const std::string& title, const char* titleKey, engine::Button** back) {
  Node* bar = screen->add_child("TopBar");
  bar->set_anchors({0, 1}, {1, 1});
  bar->set_pivot({0.5f, 1});
  bar->set_anchored_position({0, -40});
  bar->set_size_delta({0, 150});
  engine::Text* t = Text(bar, "Title", "", S().title_size, S().text, {0, 0}, {640, 120});
  t->bold = true;
  if (titleKey) Localize(t, titleKey);
  else t->text = title;
  if (back) *back = IconButton(bar, "BackBTN", Icons::Back, {-450, 0});
  return bar;
}

// ---- the lobby card and its results

LobbyItem* LobbyCard(Node* parent, float y) {
  const UiStyle& s = S();
  Node* card = Utils::BuildPanel(parent, "LobbyItem", {960, 760});
  card->set_anchored_position({0, y});
  Localize(Text(card, "NextGame", "", s.small_size, s.muted_text, {0, 310}, {800, 60}), "lobbyNextGame")->bold = true;
  auto* item = card->add_component<LobbyItem>();
  Box(card, "ClockRing", {0, 150}, {540, 200}, s.secondary, 100);
  Icon(card, "ClockIcon", Icons::Timer, 70, s.primary, {-185, 150});
  item->txt_Countdown = Text(card, "Countdown", "--:--", 104, s.text, {50, 150}, {340, 150});
  item->txt_Countdown->bold = true;
  item->txt_Countdown->wrap = false;
  Icon(card, "PlayersIcon", Icons::Players, 56, s.muted_text, {-330, -10});
  item->txt_PlayerCount = Text(card, "PlayerCount", "", s.body_size, s.muted_text, {20, -10}, {640, 70});
  Localize(Text(card, "PrizesTitle", "", s.small_size, s.muted_text, {0, -110}, {800, 60}), "lobbyPrizes")->bold = true;
  const Color medals[3] = {s.gold, s.silver, s.bronze};
  for (int i = 0; i < 3; ++i) {
    Node* slot = &Box(card, "Prize" + std::to_string(i), {-300.f + 300.f * static_cast<float>(i), -240}, {260, 150},
                      s.secondary, 28)->node();
    // The amount is the slot's first text: the lobby card writes the prize there.
    engine::Text* amount = Text(slot, "Amount", "", s.body_size, s.text, {30, 0}, {170, 70});
    amount->bold = true;
    amount->wrap = false;
    Icon(slot, "Trophy", Icons::Trophy, 56, medals[i], {-70, 0});
    slot->set_active(false);
    item->_prizeItem.push_back(slot);
  }
  return item;
}


LeaderboardItem* LeaderboardRow(Node* parent) {
  const UiStyle& s = S();
  Node* row = parent->add_child("Row");
  row->set_size_delta({960, 120});
  row->add_component<engine::LayoutElement>()->preferred_height = 120;
  auto* item = row->add_component<LeaderboardItem>();
  item->img_BG = row->add_component<engine::Image>();
  item->img_BG->color = s.secondary.with_alpha(0.55f);
  item->img_BG->corner_radius = 24;
  item->txt_rank = Text(row, "Rank", "", s.body_size, s.text, {-420, 0}, {90, 80});
  item->_img_trophy = Icon(row, "Trophy", Icons::Trophy, 60, Color::white(), {-420, 0});
  item->_avatarDefaultImage = Box(row, "Initials", {-310, 0}, {90, 90}, s.primary, 45);
  item->_avatarDafaultText = Text(&item->_avatarDefaultImage->node(), "Text", "", s.small_size, s.text, {0, 0}, {90, 90});
  item->_avatarDafaultText->bold = true;
  item->_rawProfileImage = Box(row, "Avatar", {-310, 0}, {90, 90}, Color::white());
  item->_avatarDefaultcolors = {s.primary, s.success, s.bronze, s.danger, s.secondary};
  item->txt_Name = Text(row, "Name", "", s.body_size * 0.9f, s.text, {-70, 0}, {360, 80}, engine::HAlign::Left);
  item->_textNameDefault = &Text(row, "NameDefault", "", s.small_size, s.muted_text, {-70, -36}, {360, 40},
                                 engine::HAlign::Left)->node();
  item->txt_Score = Text(row, "Score", "", s.body_size * 0.9f, s.text, {170, 14}, {150, 50});
  Localize(Text(row, "ScoreLabel", "", s.small_size * 0.8f, s.muted_text, {170, -30}, {150, 36}), "pointsShort");
  item->_scoreTextDefault = &Text(row, "ScoreDefault", "-", s.body_size, s.muted_text, {170, 0}, {150, 60})->node();
  item->_txt_roundsCompleted = Text(row, "Rounds", "", s.body_size * 0.9f, s.text, {290, 14}, {90, 50});
  Localize(Text(row, "RoundsLabel", "", s.small_size * 0.8f, s.muted_text, {290, -30}, {90, 36}), "roundsShort");
  item->_roundTextDefault = &Text(row, "RoundsDefault", "-", s.body_size, s.muted_text, {290, 0}, {90, 60})->node();
  item->_img_prizeBadge = Box(row, "PrizeBadge", {405, 0}, {130, 70}, Color::white(), 35);
  item->_txt_prize = Text(&item->_img_prizeBadge->node(), "Prize", "", s.small_size, s.background, {0, 0}, {130, 70});
  item->_txt_prize->bold = true;
  return item;
}

engine::Text* GameHeader(Node* parent) {
  Node* n = parent->add_child("GameHeader");
  n->set_size_delta({960, 90});
  n->add_component<engine::LayoutElement>()->preferred_height = 90;
  engine::Text* t = Text(n, "Text", "", S().body_size, S().primary, {-80, 0}, {800, 80}, engine::HAlign::Left);
  t->bold = true;
  return t;
}

Node* TimePassed(Node* parent) {
  Node* n = parent->add_child("TimePassed");
  n->set_size_delta({960, 70});
  n->add_component<engine::LayoutElement>()->preferred_height = 70;
  Icon(n, "Clock", Icons::Clock, 40, S().muted_text, {280, 0});                                             // child 0
  Text(n, "MinutesAgo", "", S().small_size, S().muted_text, {390, 0}, {200, 50}, engine::HAlign::Left);     // child 1
  Localize(Text(n, "Unknown", "", S().small_size, S().muted_text, {390, 0}, {200, 50}, engine::HAlign::Left), "earlier")  // child 2
      ->node().set_active(false);
  return n;
}

// The results panel: slides up from its peek at the bottom of the lobby screen.
Node* ResultsPanel(Node* screens, LobbyHandler* handler) {
  const UiStyle& s = S();
  Node* root = Stretched(screens, "LobbyResults");
  Node* panel = root->add_child("Panel");
  panel->place({0, -1450}, {1080, 1920});
  auto* bg = panel->add_component<engine::Image>();
  bg->color = s.panel;
  bg->corner_radius = 60;
  Box(panel, "Handle", {0, 920}, {140, 14}, s.panel_outline, 7);
  Icon(panel, "TrophyIcon", Icons::Trophy, 64, s.gold, {-400, 840});
  Localize(Text(panel, "Title", "", s.title_size * 0.8f, s.text, {-40, 840}, {640, 90}, engine::HAlign::Left), "lobbyPreviousGames")->bold = true;
  auto* sizer = root->add_component<LeaderboardScreen>();
  sizer->_resultsPanel = panel;
  // A tap on the peek opens the panel; the button sits on a clear strip of its own, so its tint
  // never touches the panel's colour.
  Node* peek = panel->add_child("Peek");
  peek->set_as_first_sibling();
  peek->place({0, 840}, {1080, 240});
  auto* peekArea = peek->add_component<engine::Image>();
  sizer->_panelBtn = peek->add_component<engine::Button>();
  sizer->_panelBtn->transition = engine::Transition::None;
  peekArea->color = Color::white().with_alpha(0);  // after the button, which tints once as it starts
  sizer->_panelBtn->on_click.add_listener([handler] { handler->OpenResultsPanel(); });

  Node* view = panel->add_child("List");
  view->set_anchors({0, 0}, {1, 1});
  view->set_size_delta({-60, -220});
  view->set_anchored_position({0, -110});
  view->add_component<engine::Mask>();
  auto* scroll = view->add_component<Utils::ScrollRectEx>();
  scroll->horizontal = false;
  scroll->vertical = false;
  Node* content = view->add_child("Content");
  content->set_anchors({0, 1}, {1, 1});
  content->set_pivot({0.5f, 1});
  content->set_size_delta({0, 0});
  auto* column = content->add_component<engine::VerticalLayoutGroup>();
  column->spacing = 14;
  column->child_alignment = engine::Alignment::UpperCenter;
  column->control_child_width = true;
  column->control_child_height = true;
  column->child_force_expand_width = true;
  content->add_component<engine::ContentSizeFitter>();
  scroll->content = content;
  scroll->on_value_changed.add_listener([handler](Vec2 v) { handler->ScrollValueForLeaderboard(v); });
  sizer->_scrollRect = scroll;

  // Beside the scroll view, so that both hear the drags: an upward one opens the results.
  auto* list = view->add_component<PreviousLeaderboards>();
  list->parent = content;
  list->_resultsPanel = panel;
  list->_gameIdPrefab = [](Node* p) { return GameHeader(p); };
  list->leaderboardItemPrefab = [](Node* p) { return LeaderboardRow(p); };
  list->_timePassedPrefab = [](Node* p) { return TimePassed(p); };
  list->_trophies = {s.gold, s.silver, s.bronze};
  list->_badgeColors = {s.gold, s.silver, s.bronze};
  list->Init([handler] { handler->OpenResultsPanel(); });
  handler->_leaderboard = list;
  handler->_leaderboardPanel = sizer;
  return root;
}

LobbyScreen* BuildLobbyScreen(Node* screens, LobbyHandler* handler, Node** nav) {
  const UiStyle& s = S();
  Node* root = Stretched(screens, "LobbyScreen");
  auto* screen = root->add_component<LobbyScreen>();
  Node* bar = TopBar(root, "VARNELO", nullptr, nullptr);
  bar->find("Title")->get_component<engine::Text>()->color = s.primary;
  IconButton(bar, "RulesBTN", Icons::Info, {330, 0})->on_click.add_listener([handler] { handler->OnClickOfficialRules(true); });
  IconButton(bar, "WalletBTN", Icons::Wallet, {460, 0})->on_click.add_listener([handler] { handler->ShowWalletScreen(); });

  Node* body = Stretched(root, "Body");
  body->set_group_opacity(1);
  Node* me = body->add_child("Me");
  me->place({0, 690}, {960, 130});
  auto* avatar = me->add_component<UserAvatar>();
  avatar->_memberRing = Box(me, "Ring", {-400, 0}, {124, 124}, s.panel_outline, 62);
  avatar->_image = Box(me, "Avatar", {-400, 0}, {108, 108}, Color::white().with_alpha(0));
  Text(me, "Name", Utils::UniversalConstants::PlayerName(), s.body_size, s.text, {-40, 18}, {600, 60},
       engine::HAlign::Left)->bold = true;
  Localize(Text(me, "Hint", "", s.small_size, s.muted_text, {-40, -32}, {600, 50}, engine::HAlign::Left), "lobbyHint");
  LobbyCard(body, 180);
  // The tools button, in the strip between the lobby card and PLAY NOW; its panel opens over
  // the whole scene.
  auto* tools = GameToolsEditor::BuildToolsButton(body, {0, -248});
  tools->node().set_scale(0.75f);
  GameToolsEditor::AddToolCooldownHandler(root, tools, screens->parent());
  engine::Button* join = Utils::BuildButton(body, "JoinBTN", "", true, {860, 170});
  LocalizeLabel(join, "lobbyPlayNow");
  join->node().set_anchored_position({0, -380});
  join->on_click.add_listener([screen] { screen->OnClickJoinLobby(); });
  screen->_body = body;

  Node* alt = Stretched(root, "BodyAlt");
  alt->set_group_opacity(0);
  alt->set_active(false);
  Localize(Text(alt, "Swipe", "", s.small_size, s.muted_text, {0, 700}, {800, 60}), "lobbySwipeBack");
  screen->_bodyAlt = alt;

  Node* navBar = root->add_child("NavBar");
  navBar->set_anchors({0, 0}, {1, 0});
  navBar->set_pivot({0.5f, 0});
  navBar->set_size_delta({0, 170});
  navBar->set_sort_order(1);
  auto* navBg = navBar->add_component<engine::Image>();
  navBg->color = s.background.with_alpha(0.96f);
  const std::pair<std::string_view, const char*> tabs[3] = {{Icons::Game, "navPlay"}, {Icons::Trophy, "navRanks"}, {Icons::Menu, "navMenu"}};
  for (int i = 0; i < 3; ++i) {
    const float x = -330.f + 330.f * static_cast<float>(i);
    const Color c = i == 0 ? s.primary : s.muted_text;
    Icon(navBar, std::string(tabs[i].second) + "Icon", tabs[i].first, 64, c, {x, 20});
    Localize(Text(navBar, std::string(tabs[i].second) + "Label", "", s.small_size * 0.8f, c, {x, -40}, {220, 40}), tabs[i].second);
  }
  *nav = navBar;
  return screen;
}

// ---- category selection

SubCategoryListCompHolder* CategoryRow(Node* parent) {
  const UiStyle& s = S();
  Node* row = parent->add_child("SubCategory");
  row->set_size_delta({1080, 480});
  row->add_component<engine::LayoutElement>()->preferred_height = 480;
  auto* holder = row->add_component<SubCategoryListCompHolder>();
  holder->_subCategoryLabel = Text(row, "Label", "", s.body_size, s.text, {0, 205}, {960, 60}, engine::HAlign::Left);
  holder->_subCategoryLabel->bold = true;
  Node* view = row->add_child("Cards");
  view->place({0, -30}, {1080, 400});
  view->add_component<engine::Mask>();
  auto* scroll = view->add_component<Utils::ScrollRectEx>();
  scroll->horizontal = true;
  scroll->vertical = false;
  scroll->routeToParent = true;
  Node* content = view->add_child("Content");
  content->set_anchors({0, 0}, {0, 1});
  content->set_pivot({0, 0.5f});
  content->set_size_delta({0, 0});
  auto* line = content->add_component<engine::HorizontalLayoutGroup>();
  line->spacing = 30;
  line->padding = {60, 60, 10, 10};
  line->child_alignment = engine::Alignment::MiddleLeft;
  auto* fit = content->add_component<engine::ContentSizeFitter>();
  fit->horizontal_fit = engine::ContentSizeFitter::Fit::PreferredSize;
  fit->vertical_fit = engine::ContentSizeFitter::Fit::Unconstrained;
  scroll->content = content;
  holder->content = content;
  return holder;
}

CatergoryListItem* CategoryCard(Node* parent) {
  const UiStyle& s = S();
  Node* card = parent->add_child("Card");
  card->set_size_delta({300, 380});
  auto* bg = card->add_component<engine::Image>();
  bg->color = s.secondary;
  bg->corner_radius = 30;
  auto* item = card->add_component<CatergoryListItem>();
  auto* button = card->add_component<engine::Button>();
  button->target_graphic = bg;
  button->colors.normal = button->colors.highlighted = button->colors.selected = s.secondary;
  button->colors.pressed = Color{s.secondary.r * 0.8f, s.secondary.g * 0.8f, s.secondary.b * 0.8f, 1};
  button->apply_colors_now();
  button->on_click.add_listener([item] { item->OnClickMe(); });
  Icon(card, "Placeholder", Icons::Quiz, 110, s.panel_outline, {0, 50});
  item->_image = Box(card, "Picture", {0, 50}, {276, 260}, Color::white().with_alpha(0));
  item->_image->raycast = false;
  item->icon = Box(card, "Icon", {105, 150}, {64, 64}, Color::white());
  item->icon->raycast = false;
  item->icon->node().set_active(false);
  item->txt_Name = Text(card, "Name", "", s.small_size, s.text, {0, -140}, {280, 80});
  item->txt_Name->bold = true;
  Node* marker = card->add_child("Selected");
  marker->stretch(-8, -8, -8, -8);
  marker->set_as_first_sibling();
  auto* ring = marker->add_component<engine::Image>();
  ring->color = s.primary;
  ring->corner_radius = 38;
  ring->raycast = false;
  Icon(card, "Check", Icons::CheckCircle, 60, s.primary, {-105, 150})->node().set_parent(marker, true);
  marker->set_active(false);
  item->_selectedImage = marker;
  return item;
}

CategorySelectionScreen* BuildCategoryScreen(Node* screens, LobbyHandler* handler) {
  const UiStyle& s = S();
  Node* root = Stretched(screens, "CategorySelectionScreen");
  root->set_active(false);
  auto* screen = root->add_component<CategorySelectionScreen>();
  engine::Button* back = nullptr;
  TopBar(root, "", "chooseTopic", &back);
  back->on_click.add_listener([handler] { handler->ShowLobbyScreen(); });

  Node* area = root->add_child("Area");
  area->stretch(0, 0, 0, 190);
  Node* bodyNode = Stretched(area, "Body");
  auto* body = bodyNode->add_component<Utils::ScreenTransistions>();
  Node* hero = Utils::BuildPanel(bodyNode, "Hero", {960, 560});
  hero->set_anchors({0.5f, 1}, {0.5f, 1});
  hero->set_pivot({0.5f, 1});
  hero->set_anchored_position({0, -20});
  Icon(hero, "Icon", Icons::Category, 90, s.primary, {0, 170});
  screen->_categoryLabel = Text(hero, "Category", "", s.title_size, s.text, {0, 60}, {860, 90});
  screen->_categoryLabel->bold = true;
  Localize(Text(hero, "Hint", "", s.small_size, s.muted_text, {0, -30}, {860, 100}), "chooseTopicHint");
  LobbyItem* mini = nullptr;
  {
    Node* strip = Box(hero, "Lobby", {0, -190}, {860, 130}, s.secondary, 30)->node().add_child("Content");
    strip->stretch();
    mini = strip->add_component<LobbyItem>();
    Icon(strip, "Clock", Icons::Timer, 56, s.primary, {-370, 0});
    mini->txt_Countdown = Text(strip, "Countdown", "--:--", s.body_size * 1.2f, s.text, {-220, 0}, {200, 80});
    mini->txt_Countdown->bold = true;
    Icon(strip, "Players", Icons::Players, 50, s.muted_text, {-60, 0});
    mini->txt_PlayerCount = Text(strip, "PlayerCount", "", s.small_size, s.muted_text, {180, 0}, {420, 60},
                                 engine::HAlign::Left);
  }
  screen->_body = body;

  Node* altNode = Stretched(area, "BodyAlt");
  auto* alt = altNode->add_component<Utils::ScreenTransistions>();
  Icon(altNode, "SwipeDown", Icons::ExpandMore, 60, s.muted_text, {0, 840});
  altNode->set_active(false);
  screen->_bodyAlt = alt;

  Node* list = area->add_child("List");
  list->stretch();
  list->add_component<engine::Mask>();
  auto* scroll = list->add_component<CategoryListScroll>();
  scroll->horizontal = false;
  Node* content = list->add_child("Content");
  content->set_anchors({0, 1}, {1, 1});
  content->set_pivot({0.5f, 1});
  content->set_size_delta({0, 0});
  auto* column = content->add_component<engine::VerticalLayoutGroup>();
  column->padding = {0, 0, 20, 330};
  column->control_child_width = true;
  column->control_child_height = true;
  column->child_force_expand_width = true;
  content->add_component<engine::ContentSizeFitter>();
  scroll->content = content;
  screen->_scrollArea = list;
  screen->_scrollBody = scroll;
  screen->_categoryListParent = content;
  screen->_subCategoryListPrefab = [](Node* p) { return CategoryRow(p); };
  screen->_categoryListItemPrefab = [](Node* p) { return CategoryCard(p); };

  Node* confirmBar = root->add_child("ConfirmBar");
  confirmBar->set_anchors({0.5f, 0}, {0.5f, 0});
  confirmBar->set_pivot({0.5f, 0});
  confirmBar->set_size_delta({1080, 288});
  auto* shade = confirmBar->add_component<engine::Image>();
  shade->color = s.background.with_alpha(0.92f);
  engine::Button* confirm = Utils::BuildButton(confirmBar, "ConfirmBTN", "", true, {860, 150});
  LocalizeLabel(confirm, "confirm");
  confirm->on_click.add_listener([screen] { screen->OnClickJoinLobby(); });
  confirmBar->set_active(false);
  screen->_btn_Confirm = confirm;
  screen->_joinLobbyAudio = Utils::AudioManager::LoadEffect("service-login");
  screen->_btn_Confirm_obj = confirmBar;
  return screen;
}

// ---- lobby wait

Node* AvatarItem(Node* parent) {
  const UiStyle& s = S();
  Node* item = parent->add_child("Avatar");
  item->place({0, 0}, {116, 116});
  auto* handler = item->add_component<RecentJoinedPlayerHandler>();
  handler->MemberTypeOutline = Box(item, "Ring", {0, 0}, {116, 116}, s.panel_outline, 58);
  Box(item, "Back", {0, 0}, {100, 100}, s.secondary, 50);
  handler->initials = Text(item, "Initials", "", s.small_size, s.text, {0, 0}, {100, 100});
  handler->initials->bold = true;
  Node* picture = item->add_child("Picture");
  picture->place({0, 0}, {100, 100});
  auto* loader = picture->add_component<LoadImageForRecentJoinedPlayer>();
  loader->picture = picture->add_component<engine::Image>();
  loader->nullTextureColor = Color::white().with_alpha(0);
  handler->ImageLoader = loader;
  item->set_active(false);
  return item;
}

LobbyWaitScreen* BuildWaitScreen(Node* screens, LobbyHandler* handler) {
  const UiStyle& s = S();
  Node* root = Stretched(screens, "LobbyWaitScreen");
  root->set_active(false);
  auto* screen = root->add_component<LobbyWaitScreen>();
  TopBar(root, "", "lobbyWaitTitle", nullptr);

  Box(root, "ClubRing", {0, 470}, {400, 400}, s.panel_outline, 200);
  Icon(root, "ClubPlaceholder", Icons::Category, 150, s.muted_text, {0, 470});
  screen->clubImage = Box(root, "ClubImage", {0, 470}, {370, 370}, Color::white());
  Node* topic = root->add_child("Topic");
  topic->place({0, 200}, {960, 100});
  auto* row = topic->add_component<engine::HorizontalLayoutGroup>();
  row->child_alignment = engine::Alignment::MiddleCenter;
  row->spacing = 20;
  row->control_child_width = true;
  row->control_child_height = true;
  screen->txt_Category = Utils::BuildLabel(topic, "Name", "", s.title_size, s.text);
  screen->txt_Category->bold = true;
  screen->txt_Category->wrap = false;
  Node* iconNode = topic->add_child("Icon");
  auto* iconSize = iconNode->add_component<engine::LayoutElement>();
  iconSize->preferred_width = iconSize->preferred_height = 80;
  screen->clubIcon = iconNode->add_component<engine::Image>();
  iconNode->set_active(false);
  screen->CategoryTxtIconContent = row;

  Node* timer = Utils::BuildPanel(root, "Timer", {900, 300});
  timer->set_anchored_position({0, -20});
  Localize(Text(timer, "StartsIn", "", s.small_size, s.muted_text, {0, 90}, {800, 50}), "gameStartsIn")->bold = true;
  Icon(timer, "Clock", Icons::Timer, 90, s.primary, {-190, -30});
  screen->txt_Countdown = Text(timer, "Countdown", "", 120, s.text, {50, -30}, {360, 150});
  screen->txt_Countdown->bold = true;
  screen->txt_PlayerCount = Text(root, "PlayerCount", "", s.body_size, s.muted_text, {0, -230}, {960, 70});

  Node* rowArea = root->add_child("JoinedPlayers");
  rowArea->place({0, -380}, {1080, 160});
  rowArea->add_component<engine::Mask>();
  Node* transition = Stretched(rowArea, "Transition");
  Node* content = Stretched(rowArea, "Content");
  auto* players = content->add_component<LobbyJoinedPlayerHandler>();
  players->joinedPlayerPrefab = [](Node* p) { return AvatarItem(p)->get_component<RecentJoinedPlayerHandler>(); };
  players->joinedPlayerContent = content;
  players->transitionContainer = transition;
  players->spacing = 125;
  players->maxRowWidth = 840;
  players->t_pos_left = {-640, 0};
  players->t_pos_right = {640, 0};
  handler->joinedPlayers = players;

  engine::Button* change = Utils::BuildButton(root, "ChangeTopicBTN", "", false, {860, 150});
  LocalizeLabel(change, "changeTopic");
  change->node().set_anchored_position({0, -600});
  change->on_click.add_listener([screen] { screen->OnClickChangeCategory(); });
  engine::Button* leave = Utils::BuildButton(root, "LeaveBTN", "", false, {860, 150});
  LocalizeLabel(leave, "leaveLobby");
  leave->node().set_anchored_position({0, -780});
  if (auto* img = leave->get_component<engine::Image>()) {
    leave->colors.normal = leave->colors.highlighted = leave->colors.selected = s.danger;
    leave->apply_colors_now();
    (void)img;
  }
  leave->on_click.add_listener([screen] { screen->OnClickLeave(); });
  screen->lobbyHandler = handler;
  return screen;
}

// ---- panels

Node* PanelRoot(Node* canvas, const std::string& name, Utils::ScreenTransistions** transition) {
  Node* root = Stretched(canvas, name);
  root->set_sort_order(50);
  auto* shade = root->add_component<engine::Image>();
  shade->color = S().shade.with_alpha(0.85f);
  *transition = root->add_component<Utils::ScreenTransistions>();
  (*transition)->_duration = 0.3f;
  root->set_active(false);
  return root;
}

void BuildRulesPanel(Node* canvas, LobbyHandler* handler) {
  Utils::ScreenTransistions* transition = nullptr;
  Node* root = PanelRoot(canvas, "OfficialRules", &transition);
  BuildOfficialRulesCard(root, [handler] { handler->OnClickCloseOfficialRules(); });
  handler->_officialRuleScreen = transition;
}

void BuildWalletPanel(Node* canvas, LobbyHandler* handler) {
  const UiStyle& s = S();
  Utils::ScreenTransistions* transition = nullptr;
  Node* root = PanelRoot(canvas, "WalletScreen", &transition);
  Node* card = Utils::BuildPanel(root, "Card", {900, 900});
  auto* wallet = card->add_component<WalletScreen>();
  Localize(Text(card, "Title", "", s.title_size, s.text, {0, 350}, {600, 90}), "wallet")->bold = true;
  IconButton(card, "CloseBTN", Icons::Close, {350, 350}, 100)->on_click.add_listener([handler] { handler->HideWalletScreen(); });
  Box(card, "Ring", {0, 120}, {220, 220}, s.secondary, 110);
  Icon(card, "Icon", Icons::Wallet, 120, s.success, {0, 120});
  wallet->txt_Balance = Text(card, "Balance", "$0.0", 110, s.text, {0, -90}, {700, 140});
  wallet->txt_Balance->bold = true;
  wallet->txt_Message = Text(card, "Message", "", s.body_size * 0.85f, s.muted_text, {0, -290}, {780, 200});
  handler->_walletScreen = transition;
}

// The club pictures named in assets/lobby/clubs.json, downloaded into the category store.
struct ClubTable {
  struct Row {
    std::int32_t imageId = 0;
    std::string url;
    static constexpr auto fields() { return std::tuple{Network::field("imageId", &Row::imageId), Network::field("url", &Row::url)}; }
  };
  std::vector<Row> clubs;
  std::string officialRulesUrl;
  static constexpr auto fields() {
    return std::tuple{Network::field("clubs", &ClubTable::clubs), Network::field("officialRulesUrl", &ClubTable::officialRulesUrl)};
  }
};

std::string Origin(const std::string& address) {
  const auto scheme = address.find("://");
  if (scheme == std::string::npos) return {};
  const auto slash = address.find('/', scheme + 3);
  return (slash == std::string::npos ? address : address.substr(0, slash)) + "/";
}

class ClubPictureLoader : public engine::Component {
 public:
  ClubTable table;

 protected:
  void start() override {
    auto* api = Network::APIHandler::Instance();
    const auto& id = Utils::UniversalConstants::UserIdentifier();
    if (!api || !id) return;
    const std::string origin = Origin(id->gameReader.value_or(""));
    auto& store = CategorySO::Shared();
    for (const auto& row : table.clubs) {
      if (store.ClubImageFor(row.imageId)) continue;  // the store outlives the scene
      const bool absolute = row.url.find("://") != std::string::npos;
      if (!absolute && origin.empty()) continue;
      api->GetTextureFromUrl(absolute ? row.url : origin + row.url, [imageId = row.imageId](engine::TexturePtr picture) {
        if (picture) CategorySO::Shared().TempClubImages.push_back({imageId, RoundedCopy(picture, 0.5f)});
      });
    }
  }
};

}  // namespace

void BuildLobbyScreens(engine::Engine& engine) {
  const UiStyle& s = S();
  ClubTable config;
  {
    std::string text, error;
    if (Localization::ReadAsset("lobby/clubs.json", text, error)) {
      if (auto parsed = Network::MySerializer::Deserialize<ClubTable>(text)) config = *parsed;
    } else {
      engine::Console::warning("No club pictures: " + error);
    }
  }
  Node* canvas = engine.create_node("LobbySceneCanvas");
  canvas->stretch();
  auto* bg = canvas->add_component<engine::Image>();
  bg->color = s.background;
  canvas->add_component<Utils::TouchGesture>();

  Node* controller = canvas->add_child("LobbyHandler");
  auto* handler = controller->add_component<LobbyHandler>();
  handler->_categorySO = &CategorySO::Shared();
  handler->lobbyCountdown = canvas->add_child("LobbyCountdown")->add_component<LobbyCountdown>();
  handler->_fallbackImageDownloader = FallbackImageDownloader::ForLobbyScene(engine);
  canvas->add_child("ClubPictures")->add_component<ClubPictureLoader>()->table = config;
  canvas->add_child("BackButton")->add_component<LobbyBackButtonHandler>()->lobbyHandler = handler;

  Node* screens = Stretched(canvas, "Screens");
  auto* manager = screens->add_component<Utils::ScreensManager>();
  manager->_animDuration = 0.25f;
  Node* nav = nullptr;
  LobbyScreen* lobby = BuildLobbyScreen(screens, handler, &nav);
  lobby->officialRulesUrl = config.officialRulesUrl;
  Node* results = ResultsPanel(screens, handler);
  CategorySelectionScreen* categories = BuildCategoryScreen(screens, handler);
  LobbyWaitScreen* wait = BuildWaitScreen(screens, handler);
  // The results panel draws over the lobby's body; the navigation bar over the panel's peek.
  nav->set_parent(results, false);
  manager->_screens = {&lobby->node(), results, &categories->node(), &wait->node()};
  results->set_active(true);

  handler->screensManager = manager;
  handler->_lobbyScreen = lobby;
  handler->_leaderboardScreen = results;
  handler->_categorySelectionScreen = categories;
  handler->_lobbyWaitingScreen = wait;
  handler->navContainer = nav;
  BuildRulesPanel(canvas, handler);
  BuildWalletPanel(canvas, handler);
  AttachGlobalLeaderboard(canvas, nav, canvas->find("BackButton"));
  AttachLobbyChrome(canvas, handler);
}

}  // namespace Varnelo::Scenes
