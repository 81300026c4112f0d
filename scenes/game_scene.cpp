#include "scenes/game_scene.hpp"

#include <string>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/br_score_handler.hpp"
#include "gameplay/card.hpp"
#include "gameplay/game_start_timer.hpp"
#include "gameplay/gameplay_back_handler.hpp"
#include "lobby/category_so.hpp"
#include "localization/localized_text_ui.hpp"
#include "results/game_end_reward_screen.hpp"
#include "results/reward_screen_builder.hpp"
#include "scenes/lobby_chrome.hpp"
#include "ui/audio_manager.hpp"
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Scenes {

using engine::Color;
using engine::Node;
using engine::Vec2;
using Localization::Localize;
using Utils::UiStyle;
namespace Icons = Utils::Icons;

namespace {

engine::Image* Fill(Node* n, Color color, float radius = 0) {
  auto* image = n->add_component<engine::Image>();
  image->color = color;
  image->corner_radius = radius;
  image->raycast = false;
  return image;
}

engine::Text* TextAt(Node* parent, const std::string& name, const std::string& text, float size, Vec2 at, Vec2 box,
                     Color color, bool bold = false) {
  Node* n = parent->add_child(name);
  n->place(at, box);
  auto* t = n->add_component<engine::Text>();
  t->text = text;
  t->font_size = size;
  t->color = color;
  t->bold = bold;
  t->wrap = box.x > 300;
  return t;
}

engine::Text* Icon(Node* parent, const std::string& name, std::string_view icon, float size, Vec2 at, Color color) {
  return TextAt(parent, name, std::string(icon), size, at, {size * 1.3f, size * 1.3f}, color);
}

// A rounded badge with an icon and a count; returns the count text.
engine::Text* Badge(Node* parent, const std::string& name, std::string_view icon, Color iconColor, Vec2 at, Node** badge) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child(name);
  n->place(at, {230, 100});
  Fill(n, s.panel, 50);
  Icon(n, "Icon", icon, 60, {-55, 0}, iconColor);
  engine::Text* count = TextAt(n, "Count", "0", 52, {45, 0}, {110, 80}, s.text, true);
  if (badge) *badge = n;
  return count;
}

// A round tool button with its count badge and a hint; taps play the tool like its gesture.
engine::Text* ToolButton(Node* parent, const std::string& name, std::string_view icon, Color color, float x,
                         const char* hintKey, std::string_view gesture, SwipeActions action, Node** badge) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child(name);
  n->place({x, -790}, {156, 156});
  Fill(n, s.panel, 78)->raycast = true;
  auto* button = n->add_component<engine::Button>();
  button->colors.normal = button->colors.highlighted = button->colors.selected = s.panel;
  button->colors.pressed = s.secondary;
  button->colors.disabled = s.panel.with_alpha(0.5f);
  button->apply_colors_now();
  button->on_click.add_listener([action] { GameplayKeys::Perform(action); });
  Icon(n, "Icon", icon, 86, {0, 0}, color);
  Node* bubble = n->add_child("CountBadge");
  bubble->place({58, 58}, {64, 64});
  Fill(bubble, color, 32);
  engine::Text* count = TextAt(bubble, "Count", "0", 36, {0, 0}, {64, 64}, s.card_text, true);
  Node* glyph = n->add_child("Gesture");
  glyph->place({-58, -58}, {54, 54});
  Fill(glyph, s.secondary, 27);
  Icon(glyph, "Icon", gesture, 34, {0, 0}, s.text);
  Localize(TextAt(n, "Hint", "", 30, {0, -112}, {260, 44}, s.muted_text), hintKey);
  if (badge) *badge = bubble;
  return count;
}

engine::Image* Bar(Node* parent, const std::string& name, Vec2 at, Vec2 size, Color color) {
  const UiStyle& s = UiStyle::Current();
  Node* track = parent->add_child(name + "Track");
  track->place(at, size);
  Fill(track, s.secondary, size.y / 2);
  Node* fill = track->add_child(name);
  fill->stretch();
  engine::Image* image = Fill(fill, color, size.y / 2);
  image->fill_method = engine::FillMethod::Horizontal;
  image->fill_origin = 0;
  return image;
}

BattleRoyal::BattleRoyalUI* BuildHud(Node* canvas) {
  const UiStyle& s = UiStyle::Current();
  Node* hud = canvas->add_child("HUD");
  hud->stretch();
  auto* ui = hud->add_component<BattleRoyal::BattleRoyalUI>();
  ui->_mainPanel = hud;
  ui->_passColor = s.tool_pass;
  ui->_freezeColor = s.tool_freeze;
  ui->_showColor = s.tool_show;
  ui->_correctColor = s.success;
  ui->_incorrectColor = s.danger;
  ui->_timerBaseColor = s.primary;
  ui->_timerGradient.stops = {{0.0f, s.danger}, {0.5f, Color::hex(0xF5C542)}, {1.0f, s.success}};

  ui->txt_playerCount = Badge(hud, "Players", Icons::Players, s.primary, {-380, 840}, nullptr);
  ui->txt_Life = Badge(hud, "Lives", Icons::Heart, s.danger, {380, 840}, &ui->_lifeIndicator);
  Localize(TextAt(hud, "ScoreLabel", "", s.small_size, {0, 895}, {300, 44}, s.muted_text, true), "gameScore");
  ui->txt_Score = TextAt(hud, "Score", "0", 84, {0, 820}, {460, 110}, s.text, true);

  Icon(hud, "TimerIcon", Icons::Timer, 54, {-480, 712}, s.muted_text);
  ui->_timerFill = Bar(hud, "AnswerBar", {40, 712}, {880, 30}, s.success);
  ui->_timerFill_2 = Bar(hud, "IntermissionBar", {40, 676}, {880, 12}, s.primary);

  Icon(hud, "HintFalseArrow", Icons::Back, s.small_size, {-470, -650}, s.answer_false);
  Localize(TextAt(hud, "HintFalse", "", s.small_size, {-320, -650}, {240, 50}, s.answer_false, true),
           "tutorialAnimationFALSE");
  Localize(TextAt(hud, "HintTrue", "", s.small_size, {320, -650}, {240, 50}, s.answer_true, true),
           "tutorialAnimationTRUE");
  Icon(hud, "HintTrueArrow", Icons::ArrowForward, s.small_size, {470, -650}, s.answer_true);

  ui->txt_Pass = ToolButton(hud, "PassTool", Icons::Pass, s.tool_pass, -300, "tutorialAnimationPass", Icons::ArrowUp,
                            SwipeActions::PASS, &ui->_passIndicator);
  ui->txt_Freeze = ToolButton(hud, "FreezeTool", Icons::Freeze, s.tool_freeze, 0,
                              "tutorialAnimationFreeze", Icons::ArrowDown, SwipeActions::FREEZE, &ui->_freezeIndicator);
  ui->txt_Show = ToolButton(hud, "ShowTool", Icons::Show, s.tool_show, 300, "tutorialAnimationShow", Icons::Tap,
                            SwipeActions::SHOW, &ui->_showIndicator);
  return ui;
}

void BuildOverHud(Node* canvas, BattleRoyal::BattleRoyalUI* ui) {
  const UiStyle& s = UiStyle::Current();
  // SHOW: how the others answer, beside the card.
  Node* percent = canvas->add_child("ShowPercent");
  percent->stretch();
  percent->set_group_opacity(0);
  ui->_showPercentAnimator = percent->add_component<BattleRoyal::PercentPanel>();
  auto pill = [&](const std::string& name, float x, Color color, const char* labelKey) {
    Node* p = percent->add_child(name);
    p->place({x, 0}, {210, 150});
    Fill(p, color, 40);
    engine::Text* value = TextAt(p, "Value", "0%", 60, {0, 18}, {200, 80}, s.primary_text, true);
    Localize(TextAt(p, "Label", "", 30, {0, -42}, {200, 40}, s.primary_text, true), labelKey);
    return value;
  };
  ui->_showLeftText = pill("Left", -420, s.answer_false, "tutorialAnimationFALSE");
  ui->_showRightText = pill("Right", 420, s.answer_true, "tutorialAnimationTRUE");

  // The answer indicator over the card.
  Node* indicator = canvas->add_child("AnswerIndicator");
  indicator->place({0, 80}, {400, 400});
  auto* anim = indicator->add_component<BattleRoyal::AnswerIndicator>();
  anim->correct = s.success;
  anim->incorrect = s.danger;
  anim->pass = s.tool_pass;
  anim->freeze = s.tool_freeze;
  anim->show = s.tool_show;
  Node* disc = indicator->add_child("Disc");
  disc->place({0, 40}, {300, 300});
  anim->disc = disc;
  Node* ring = disc->add_child("Ring");
  ring->place({0, 0}, {320, 320});
  Fill(ring, Color::white().with_alpha(0.9f), 160);
  Node* inner = disc->add_child("Inner");
  inner->place({0, 0}, {290, 290});
  anim->discImage = Fill(inner, s.success, 145);
  anim->icon = Icon(disc, "Icon", Icons::CheckCircle, 190, {0, 0}, Color::white());
  anim->caption = TextAt(disc, "Caption", "", 54, {0, -210}, {420, 70}, Color::white(), true);
  disc->set_active(false);
  ui->_answerIndicatorAnimator = anim;
  ui->txt_currentAnswerScore = TextAt(indicator, "AnswerScore", "", 72, {0, -250}, {420, 90}, Color::hex(0xF5C542), true);
  ui->txt_currentAnswerScore->node().set_active(false);
}

// Watching after elimination: in place of the tools, what is being watched, the closed round's
// answer and a way back to the lobby.
void BuildWatchPanel(Node* hud, BattleRoyal::BattleRoyalUI* ui) {
  const UiStyle& s = UiStyle::Current();
  for (const char* name : {"PassTool", "FreezeTool", "ShowTool", "HintFalse", "HintTrue", "HintFalseArrow", "HintTrueArrow"})
    if (Node* n = hud->find_child(name)) ui->_hiddenWhileWatching.push_back(n);
  ui->_watchTrueColor = s.answer_true;
  ui->_watchFalseColor = s.answer_false;
  Node* panel = hud->add_child("WatchPanel");
  panel->place({0, -790}, {1000, 250});
  Fill(panel, s.panel, 40);
  Icon(panel, "Icon", Icons::Show, 64, {-420, 60}, s.muted_text);
  auto* title = Localize(TextAt(panel, "Title", "", s.small_size, {-150, 60}, {440, 60}, s.muted_text, true), "watchWatching");
  title->uppercase = true;
  title->align = engine::HAlign::Left;
  ui->_txtWatchAnswer = TextAt(panel, "Answer", "", s.body_size, {-130, -50}, {480, 80}, s.text, true);
  ui->_txtWatchAnswer->align = engine::HAlign::Left;
  ui->_txtWatchAnswer->node().set_active(false);
  engine::Button* leave = Utils::BuildButton(panel, "LeaveBTN", "", false, {300, s.button_height});
  leave->node().set_anchored_position({320, 0});
  Localize(leave->node().find_child("Label")->get_component<engine::Text>(), "rewardBackToLobby")->uppercase = true;
  leave->on_click.add_listener([] {
    if (auto* handler = BattleRoyalHandler::Instance()) handler->LeaveWatch();
  });
  panel->set_active(false);
  ui->_watchPanel = panel;
}

GameStartTimer* BuildStartTimer(Node* canvas) {
  const UiStyle& s = UiStyle::Current();
  Node* panel = canvas->add_child("StartCountdown");
  panel->stretch();
  Fill(panel, s.background)->raycast = true;
  auto* timer = panel->add_component<GameStartTimer>();
  timer->panel = panel;
  Localize(TextAt(panel, "Title", "", 64, {0, 850}, {900, 90}, s.text, true), "gameGetReady");
  Node* back = panel->add_child("PictureBack");
  back->place({0, 560}, {400, 400});
  Fill(back, s.panel, s.corner_radius);
  Node* picture = panel->add_child("CountdownImage");
  picture->place({0, 560}, {340, 340});
  timer->_image = Fill(picture, Color::white(), 24);
  timer->_image->preserve_aspect = true;
  timer->timerText = TextAt(panel, "Seconds", "", 150, {0, 250}, {400, 190}, s.text, true);
  // Drains once a second.
  timer->fillImage = Bar(panel, "SecondFill", {0, 130}, {400, 18}, s.primary);

  Node* stage = panel->add_child("TutorialStage");
  stage->place({0, -340}, {1000, 1040});
  Node* overlay = stage->add_child("Overlay");
  overlay->stretch();
  Fill(overlay, s.panel, s.corner_radius);
  overlay->set_group_opacity(0);
  timer->_overlay = overlay;
  Node* card = stage->add_child("DummyCard");
  card->place({0, 80}, {440, 600});
  Fill(card, s.card, 40);
  Icon(card, "Icon", Icons::Quiz, 180, {0, 90}, s.primary);
  Localize(TextAt(card, "Text", "", 44, {0, -170}, {380, 120}, s.card_text, true), "gameTrueOrFalse");
  timer->_card = card;
  timer->_arrow = &Icon(stage, "Arrow", Icons::ArrowForward, 170, {0, 80}, s.text)->node();
  timer->_doubleTapIcon = &Icon(stage, "DoubleTap", Icons::Tap, 190, {0, 80}, s.text)->node();
  timer->_doubleTapIcon->set_group_opacity(0);
  timer->_animatedText1 = TextAt(stage, "Caption1", "", 52, {0, -320}, {900, 70}, s.muted_text);
  timer->_animatedText2 = TextAt(stage, "Caption2", "", 88, {0, -420}, {900, 110}, s.text, true);
  panel->set_active(false);
  return timer;
}

BattleRoyal::GameEndRewardScreen* BuildGameEnd(Node* canvas) {
  auto* screen = BattleRoyal::BuildGameEndRewardScreen(canvas);
  // Club names come from the lobby's copy of the category tree.
  screen->_clubNameOf = [](std::int32_t id) { return BattleRoyal::CategorySO::Shared().GetNameFromId(id).value_or(""); };
  return screen;
}

// The scene's own effects, from the desktop sound theme (the audio manager plays them).
void WireSounds(BattleRoyal::BattleRoyalUI* ui, BattleRoyal::GameEndRewardScreen* end) {
  using Utils::AudioManager;
  ui->_freezeTickSound = AudioManager::LoadEffect("bell");         // each second of a frozen clock
  ui->_freezeOuttro = AudioManager::LoadEffect("device-removed");  // the clock runs again
  end->_gameWinSound = AudioManager::LoadEffect("message-new-instant");
  end->_gameLoseSound = AudioManager::LoadEffect("suspend-error");
}

}  // namespace

Card* BuildCard(Node* parent) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child("Card");
  n->place({0, 0}, {880, 1180});
  n->set_group_opacity(1);
  auto* bg = n->add_component<engine::Image>();
  bg->color = s.card;
  bg->corner_radius = 56;
  auto* card = n->add_component<Card>();
  card->canvasGroup = n;
  card->trueColor = s.answer_true;
  card->falseColor = s.answer_false;
  card->freezeColor = s.tool_freeze;
  card->passColor = s.tool_pass;
  card->showColor = s.tool_show;

  Node* frame = n->add_child("PictureMask");
  frame->place({0, 230}, {820, 660});
  card->_mask = frame->add_component<engine::Mask>();
  Node* picture = frame->add_child("Picture");
  picture->stretch();
  card->rawImage = picture->add_component<engine::RawImage>();

  // Each stamp carries its own mark, so it reads without its colour.
  auto stamp = [&](const std::string& name, const char* key, std::string_view glyph, Color color, float x,
                   float angle) {
    Node* st = n->add_child(name);
    st->place({x, 470}, {340, 120});
    st->set_rotation(angle);
    Fill(st, Color::white().with_alpha(0.92f), 24);
    Icon(st, "Mark", glyph, 64, {-125, 0}, color);
    Localize(TextAt(st, "Text", "", 64, {35, 0}, {250, 110}, color, true), key);
    st->set_active(false);
    return st;
  };
  card->trueStamp = stamp("TrueStamp", "tutorialAnimationTRUE", Icons::Check, s.answer_true, -210, 12);
  card->falseStamp = stamp("FalseStamp", "tutorialAnimationFALSE", Icons::Close, s.answer_false, 210, -12);

  Node* question = n->add_child("QuestionCanvas");
  question->place({0, -330}, {790, 420});
  question->set_group_opacity(1);
  card->questionText = TextAt(question, "Question", "", 58, {0, 0}, {790, 420}, s.card_text, true);
  Node* handle = n->add_child("Overlay");
  handle->place({0, -560}, {160, 10});
  card->overlayImage = Fill(handle, s.muted_text.with_alpha(0.5f), 5);

  auto* second = n->add_component<SecondCard>();
  second->canvasGroup = n;
  second->questionCanvas = question;
  auto* swipe = n->add_component<SwipeEffect>();
  swipe->thisCard = card;
  auto* tap = n->add_component<DoubleTap>();
  tap->thisCard = card;
  n->set_active(false);
  return card;
}

void BuildGameScene(engine::Engine& engine) {
  const UiStyle& s = UiStyle::Current();
  Node* canvas = engine.create_node("GameCanvas");
  canvas->stretch();
  Fill(canvas, s.background);

  BattleRoyal::BattleRoyalUI* ui = BuildHud(canvas);
  Node* cards = canvas->add_child("Cards");
  cards->place({0, -30}, {880, 1180});
  BuildWatchPanel(ui->_mainPanel, ui);
  BuildOverHud(canvas, ui);
  ui->_gameEndRewardScreen = BuildGameEnd(canvas);
  WireSounds(ui, ui->_gameEndRewardScreen);
  GameStartTimer* timer = BuildStartTimer(canvas);
  // The end screen draws over the countdown too.
  ui->_gameEndRewardScreen->node().set_as_last_sibling();

  Node* controller = engine.create_node("BattleRoyalHandler");
  auto* score = controller->add_component<BRScoreHandler>();
  score->_battleRoyalUI = ui;
  auto* handler = controller->add_component<BattleRoyalHandler>();
  handler->_cardParent = cards;
  handler->_cardPool.cardTemplate = [](Node* parent) { return BuildCard(parent); };
  handler->_gameStartTimer = timer;
  handler->_battleRoyalUI = ui;
  handler->scoreHandler = score;
  controller->add_component<GameplayBackHandler>();
  controller->add_component<GameplayKeys>();
  ui->_gameEndRewardScreen->_onWatch = [handler] { handler->StartWatching(); };
  AttachGameChrome(canvas, ui->_gameEndRewardScreen);
}

}  // namespace Varnelo::Scenes
