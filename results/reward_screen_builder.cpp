#include "results/reward_screen_builder.hpp"

#include <string>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "localization/localized_text_ui.hpp"
#include "results/game_end_reward_screen.hpp"
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::BattleRoyal {

using engine::Color;
using engine::Node;
using engine::Vec2;
using Utils::AddFill;
using Utils::UiStyle;
namespace Icons = Utils::Icons;

using Localization::Localize;

namespace {

engine::Text* Label(Node* parent, const std::string& name, std::string_view text, float size, Vec2 pos, Vec2 box,
                    Color color, bool bold = false) {
  engine::Text* t = Utils::BuildLabel(parent, name, std::string(text), size, color);
  t->node().place(pos, box);
  t->bold = bold;
  t->wrap = false;
  return t;
}

engine::Image* Picture(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
  Node* holder = parent->add_child(name);
  holder->place(pos, size);
  Node* n = holder->add_child("Picture");
  n->stretch();
  engine::Image* image = AddFill(n, Color::white());
  image->preserve_aspect = true;
  return image;
}

// One figure of the stats panel: icon, value, caption.
engine::Text* Stat(Node* parent, const std::string& name, std::string_view icon, const char* key, float x, Color tint) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child(name);
  n->place({x, 0}, {190, 300});
  Label(n, "Icon", icon, 64, {0, 90}, {120, 80}, tint);
  engine::Text* value = Label(n, "Value", "0", 56, {0, 10}, {190, 80}, s.text, true);
  engine::Text* caption = Localize(Label(n, "Caption", "", 28, {0, -64}, {186, 70}, s.muted_text), key);
  caption->wrap = true;
  caption->uppercase = true;
  return value;
}

}  // namespace

GameEndRewardScreen* BuildGameEndRewardScreen(Node* parent) {
  const UiStyle& s = UiStyle::Current();
  const Vec2 canvas = parent->engine().canvas_size();
  Node* root = parent->add_child("GameEndRewardScreen");
  root->stretch();
  auto* screen = root->add_component<GameEndRewardScreen>();
  screen->rankColors = {s.gold, s.silver, s.bronze};

  Node* main = root->add_child("MainPanel");
  main->stretch();
  engine::Image* backdrop = AddFill(main, s.background);
  backdrop->raycast = true;  // nothing under the screen takes a tap
  auto* transition = main->add_component<Utils::ScreenTransistions>();
  transition->transitionType = Utils::ScreenTransitionType::FADE;
  transition->_duration = 0.4f;
  transition->rectTransform = main;
  transition->screenHeight = canvas.y;
  main->set_group_opacity(0);
  screen->_mainPanel = transition;

  // Outcome, trophy, rank and prize.
  Node* glow = main->add_child("Glow");
  glow->place({0, 580}, {600, 600});
  AddFill(glow, s.panel.with_alpha(0.6f), 290);
  screen->_txt_Title = Label(main, "Title", "", s.title_size * 1.1f, {0, 830}, {1000, 100}, s.text, true);
  screen->_txt_Title->uppercase = true;
  screen->_imgTrophy = Label(main, "Trophy", Icons::Trophy, 220, {0, 640}, {280, 260}, s.muted_text);
  Localize(Label(main, "RankCaption", "", s.small_size, {-150, 470}, {240, 60}, s.muted_text), "rewardRank")->uppercase = true;
  screen->_txt_rank = Label(main, "Rank", "#0", 96, {60, 470}, {300, 120}, s.text, true);
  screen->_txt_rank->align = engine::HAlign::Left;
  Node* prizeLine = main->add_child("PrizeLine");
  prizeLine->place({0, 360}, {600, 110});
  AddFill(prizeLine, s.shade.with_alpha(0.45f), 55);
  screen->_txt_Prize = Label(prizeLine, "Prize", "", 80, {0, 0}, {580, 110}, s.credit, true);

  // The player: avatar with the flag on its rim, name, most played club.
  Node* avatarRing = main->add_child("AvatarRing");
  avatarRing->place({0, 160}, {236, 236});
  AddFill(avatarRing, s.panel_outline, 118);
  Node* avatarHolder = avatarRing->add_child("Avatar");
  avatarHolder->place({0, 0}, {216, 216});
  AddFill(avatarHolder, s.panel, 108);
  Label(avatarHolder, "Placeholder", Icons::Person, 140, {0, 0}, {216, 216}, s.muted_text);
  Node* avatarPicture = avatarHolder->add_child("Picture");
  avatarPicture->stretch();
  screen->_imgUserAvatar = AddFill(avatarPicture, Color::white().with_alpha(0));
  screen->_imgCountryFlag = Picture(avatarRing, "Flag", {84, -84}, {96, 72});
  screen->_txt_userName = Label(main, "UserName", "", s.title_size * 0.8f, {0, 0}, {900, 80}, s.text, true);
  Node* club = main->add_child("Club");
  club->place({0, -84}, {700, 76});
  screen->_imgClubFlag = Picture(club, "ClubPicture", {-190, 0}, {72, 72});
  screen->_txt_clubName = Label(club, "ClubName", "", s.body_size * 0.9f, {90, 0}, {460, 76}, s.muted_text);
  screen->_txt_clubName->align = engine::HAlign::Left;

  // The next lobby: its countdown and prize table.
  Node* next = Utils::BuildPanel(main, "NextLobby", {960, 250});
  next->set_anchored_position({0, -260});
  Localize(Label(next, "Caption", "", s.small_size, {-190, 70}, {520, 60}, s.muted_text), "rewardNextLobby")->uppercase = true;
  Label(next, "Clock", Icons::Timer, 52, {160, 70}, {60, 60}, s.primary);
  screen->_txt_Countdown = Label(next, "Countdown", "--:--", 60, {300, 70}, {220, 80}, s.text, true);
  Node* prizes = next->add_child("Prizes");
  prizes->place({0, -50}, {900, 100});
  auto* row = prizes->add_component<engine::HorizontalLayoutGroup>();
  row->spacing = 20;
  row->child_alignment = engine::Alignment::MiddleCenter;
  for (int i = 0; i < kPrizeSlots; ++i) {
    Node* slot = prizes->add_child("Prize" + std::to_string(i));
    slot->place({0, 0}, {160, 88});
    AddFill(slot, s.secondary, 44);
    const Color tint = i < 3 ? screen->rankColors[static_cast<std::size_t>(i)] : s.text;
    Label(slot, "Amount", "", 44, {0, 0}, {156, 88}, tint, true);
    slot->set_active(false);
    screen->_prizeItems.push_back(slot);
  }
  row->rebuild_now();

  // The stats rise into place when the screen is revealed.
  Node* stats = Utils::BuildPanel(main, "Stats", {1000, 300});
  stats->set_anchored_position({0, -canvas.y / 2 - 400});
  screen->_statsPanel = stats;
  screen->_txt_score = Stat(stats, "Score", Icons::Star, "score", -400, s.credit);
  screen->_txt_roundsCompleted = Stat(stats, "Rounds", Icons::Quiz, "rounds", -200, s.tool_pass);
  screen->_txt_duration = Stat(stats, "Duration", Icons::Timer, "rewardTimePlayed", 0, s.tool_freeze);
  screen->_txt_playerCount = Stat(stats, "Players", Icons::Players, "rewardPlayers", 200, s.tool_show);
  screen->_txt_streak = Stat(stats, "Streak", Icons::Streak, "rewardBestStreak", 400, s.danger);

  // Play again and back, shown with the stats.
  Node* nav = main->add_child("Navigation");
  nav->set_anchors({0, 0}, {1, 0});
  nav->set_pivot({0.5f, 0});
  nav->set_size_delta({0, 190});
  nav->set_anchored_position({0, 0});
  AddFill(nav, s.panel, 0);
  Node* buttons = nav->add_child("Buttons");
  buttons->place({0, 0}, {1040, s.button_height});
  auto* layout = buttons->add_component<engine::HorizontalLayoutGroup>();
  layout->spacing = s.button_spacing;
  layout->child_alignment = engine::Alignment::MiddleCenter;
  auto labelOf = [](engine::Button* b) { return b->node().find_child("Label")->get_component<engine::Text>(); };
  screen->_backButton = Utils::BuildButton(buttons, "BackBTN", "", false, {360, s.button_height});
  Localize(labelOf(screen->_backButton), "rewardBackToLobby")->uppercase = true;
  screen->_watchButton = Utils::BuildButton(buttons, "WatchBTN", "", false, {300, s.button_height});
  Localize(labelOf(screen->_watchButton), "rewardWatch")->uppercase = true;
  screen->_watchButton->node().set_active(false);
  screen->_playAgainButton = Utils::BuildButton(buttons, "PlayAgainBTN", "", true, {600, s.button_height});
  Localize(labelOf(screen->_playAgainButton), "rewardPlayAgain")->uppercase = true;
  layout->rebuild_now();
  nav->set_active(false);
  screen->_navigation = nav;

  main->set_active(false);
  return screen;
}

}  // namespace Varnelo::BattleRoyal
