/*
 * Runs the language chooser, from the sliding panel down to the single row. The handler slides the
 * panel in and has the list panel load its rows, which a task adds one per frame, each row then
 * fetching its own flag. A tap on a row only starts the change of language; the handler closes the
 * panel when the localization system reports new data. The search text is kept in the list panel,
 * so rows that arrive or change later are filtered by it too. Names and search text are compared
 * after the same lower-casing, done by a small UTF-8 decoder and encoder here.
 */
#include "localization/language_selection.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "localization/localization_system.hpp"
#include "core/logger/my_logger.hpp"
#include "core/ui/loading_indicator.hpp"

namespace Varnelo::Localization {

namespace tw = engine::tween;
using Network::MyLogger;

namespace {

// Writes one code point in 1 to 4 bytes, six bits to each byte after the first. 0xE9 (é) gives
// 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Maps one capital to its small letter by ranges; a code point outside them comes back as it is.
// Some blocks keep a fixed distance (É 0xC9 + 32 = é 0xE9), others alternate capital and small
// letter, so the parity tells which of the pair it is.
std::uint32_t LowerCodePoint(std::uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  // 0xD7 is the multiplication sign, which has no lower case.
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;            // Latin-1: À..Þ
  if (cp >= 0x100 && cp <= 0x137 && cp % 2 == 0) return cp + 1;           // Latin Extended-A pairs
  if (cp >= 0x139 && cp <= 0x148 && cp % 2 == 1) return cp + 1;
  if (cp >= 0x14A && cp <= 0x177 && cp % 2 == 0) return cp + 1;
  // Ÿ has its small letter back in Latin-1, outside the pairs around it.
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x179 && cp <= 0x17E && cp % 2 == 1) return cp + 1;
  if (cp >= 0x218 && cp <= 0x21B && cp % 2 == 0) return cp + 1;           // Ș ș, Ț ț
  if (cp == 0x386) return 0x3AC;                                          // Greek with tonos
  if (cp >= 0x388 && cp <= 0x38A) return cp + 37;
  if (cp == 0x38C) return 0x3CC;
  if (cp == 0x38E || cp == 0x38F) return cp + 63;
  // 0x3A2 is unassigned, a gap in the capitals.
  if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 32;           // Greek
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;                         // Cyrillic А..Я
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;                         // Ѐ..Џ
  // 0x482 to 0x489 are a sign and combining marks, not letter pairs.
  if (cp >= 0x460 && cp <= 0x4FF && cp % 2 == 0 && (cp < 0x482 || cp > 0x489)) return cp + 1;
  return cp;
}

}  // namespace

// Lower case as the invariant culture does it for the scripts the language list uses; bytes
// that are not valid UTF-8 pass through unchanged.
std::string LowerInvariant(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 110 for 2 bytes, 1110 for 3, 11110 for 4. 0 marks
    // a byte that cannot start a character.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text is also copied byte by byte, so the loop below
    // never reads past it.
    if (len == 0 || i + len > text.size()) {
      out += text[i++];
      continue;
    }
    // Keeps the lead byte's payload bits: for 2 bytes the mask is 0x1F, so 0xC3 0x89 starts with 3
    // and ends as (3 << 6) | 9 = 0xC9.
    std::uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Only the lead byte is copied and skipped; the next byte may start a valid character of its
    // own.
    if (!ok) {
      out += text[i++];
      continue;
    }
    AppendUtf8(out, LowerCodePoint(cp));
    i += len;
  }
  return out;
}

// ---- LanguageListItem

std::string LanguageListItem::LanguageName() const { return LowerInvariant(_language.language); }
std::string LanguageListItem::TranslatedName() const { return LowerInvariant(_language.translatedLang); }

// Also called on rows already in use when the list is reloaded, so a flag task for the previous
// language is stopped before a new one starts.
void LanguageListItem::Init(const LanguagePOJO& language) {
  _language = language;
  if (_name) _name->text = language.translatedLang + " (" + language.language + ")";
  MyLogger::Log("Init Language Pre :  " + language.language);
  _flagTask.stop();
  _flagTask = start_task("LanguageFlag", FlagStep());
  MyLogger::Log("Init Language Post :  " + language.language);
}

// Looks the flag up a frame after Init, first by the entry's flag code, then by the end of its
// language code.
engine::Task LanguageListItem::FlagStep() {
  co_await engine::next_frame();
  auto* system = LocalizationSystem::Instance();
  if (!system || !_flag) co_return;
  engine::TexturePtr flag = system->GetFlag(LowerInvariant(_language.flagCode));
  if (!flag) {
    const std::string& code = _language.lokaliseCode;
    MyLogger::Log("FLAG: " + code + " First Req Failed at " + _language.flagCode);
    // The last two characters serve as the flag code: "pt_BR" gives "br". A code of two characters
    // or fewer is used whole, which also keeps substr in range.
    flag = system->GetFlag(LowerInvariant(code.size() <= 2 ? code : code.substr(code.size() - 2)));
  }
  _flag->texture = flag;
}

// Requests the tapped language's data. The panel stays open here and is closed by the handler when
// OnLanguageDataUpdated fires.
void LanguageListItem::OnClickThisItem() {
  auto* system = LocalizationSystem::Instance();
  if (!system) return;
  system->UpdateLocalizationData(system->CurrentLanguageVersion(), _language.lokaliseCode);
  Utils::LoadingIndicatorLogo::Show(LocalizationSystem::GetLocalizedValue("changingLanguage"),
                                    Utils::LoadingReason::LanguageChange);
}

// ---- LanguageListPanel

void LanguageListPanel::awake() {
  _onListUpdated = LocalizationSystem::OnLanguageListUpdated.Add([this] { ReloadLanguageList(); });
}

// Both the subscription and the row task use this panel, so they end with it.
void LanguageListPanel::on_destroy() {
  _onListUpdated.Reset();
  _building.stop();
}

// Builds the rows on the first opening only; later openings return at once, and changes to the
// list come through ReloadLanguageList.
void LanguageListPanel::LoadLanguagesList() {
  if (_isLoaded) return;
  auto* system = LocalizationSystem::Instance();
  _languageList = system ? system->LanguageList() : std::vector<LanguagePOJO>{};
  for (LanguageListItem* row : _loadedLanguages) row->node().destroy();
  _loadedLanguages.clear();
  // AddRows takes its list by value, so a reload that replaces _languageList between frames does
  // not disturb its loop.
  _building = start_task("LanguageRows", AddRows(_languageList));
  _isLoaded = true;
  FitSheet();
}

// Sets the sheet's height from the number of listed languages, not from the rows present, so it is
// right before the rows have arrived.
void LanguageListPanel::FitSheet() {
  if (!_sheet || !_parent) return;
  // The layout's own position is read once. Later calls would otherwise start from the position
  // set below and push the sheet further down each time.
  if (!_sheetTopKnown) {
    _sheetTop = _sheet->anchored_position().y;
    _sheetTopKnown = true;
  }
  // A list still to come, or a very short one, keeps room for a few rows and the empty state.
  constexpr std::size_t kMinRows = 3;
  const auto listed = static_cast<std::size_t>(
      std::count_if(_languageList.begin(), _languageList.end(), [](const LanguagePOJO& l) { return l.show; }));
  const float rows = static_cast<float>(std::max(listed, kMinRows));
  float content = rows * _rowHeight;
  if (auto* group = _parent->get_component<engine::VerticalLayoutGroup>())
    content += group->padding.top + group->padding.bottom + (rows - 1) * group->spacing;
  // What the sheet has around its list (header, search, margins) is what the viewport lacks.
  const engine::Node* viewport = _parent->parent();
  const float chrome = viewport ? -viewport->size_delta().y : 0;
  // At most the panel's height once it is up (within the safe area), whatever its slide now.
  const float most = node().size().y - node().size_delta().y;
  const float height = std::min(most, chrome + content);
  // The sheet is lowered by the height it does not use, which keeps its bottom edge in place. With
  // most 1000, height 600 and top -40, y becomes -440.
  _sheet->set_anchored_position({_sheet->anchored_position().x, _sheetTop - (most - height)});
  _sheet->set_size_delta({_sheet->size_delta().x, height});
}

// The notice needs a search text, no active row and a finished build; an empty list without a
// search does not show it.
void LanguageListPanel::UpdateNoMatch() {
  if (!_noMatch) return;
  const bool anyShown = std::any_of(_loadedLanguages.begin(), _loadedLanguages.end(),
                                    [](const LanguageListItem* row) { return row->node().active_self(); });
  // While rows still arrive a match may yet come.
  _noMatch->set_active(!_search.empty() && !anyShown && !IsBuilding());
}

engine::Task LanguageListPanel::AddRows(std::vector<LanguagePOJO> list) {
  for (const LanguagePOJO& entry : list) {
    // One entry per frame spreads the cost of making rows; hidden entries take a frame too.
    co_await engine::next_frame();
    if (!entry.show || !_languageListItemPrefab || !_parent) continue;
    LanguageListItem* row = _languageListItemPrefab(_parent);
    if (!row) continue;
    row->Init(entry);
    _loadedLanguages.push_back(row);
    // A search typed while the rows arrive applies to the new ones too.
    if (!_search.empty()) OnSearchStringChanges(_search);
  }
  // Cleared before the call below, because UpdateNoMatch holds the notice back while IsBuilding is
  // true.
  _building = {};
  UpdateNoMatch();
}

void LanguageListPanel::ReloadLanguageList() {
  // Before the first opening there are no rows to refresh; LoadLanguagesList will read the current
  // list itself.
  if (!_isLoaded) return;
  auto* system = LocalizationSystem::Instance();
  if (!system) return;
  _languageList = system->LanguageList();
  const std::size_t common = std::min(_languageList.size(), _loadedLanguages.size());
  for (std::size_t i = 0; i < common; ++i)
    if (_languageList[i].show) _loadedLanguages[i]->Init(_languageList[i]);
  while (_loadedLanguages.size() > _languageList.size()) {
    _loadedLanguages.back()->node().destroy();
    _loadedLanguages.pop_back();
  }
  FitSheet();
  // Init may have changed the names that the filter was applied to, so the same search is run
  // again.
  OnSearchStringChanges(_search);
}

// A row stays visible if either of its names contains the text anywhere, whatever the case: "DEU"
// finds "Deutsch". An empty text shows every row.
void LanguageListPanel::OnSearchStringChanges(const std::string& text) {
  _search = text;
  const std::string needle = LowerInvariant(text);
  for (LanguageListItem* row : _loadedLanguages) {
    const bool shown = needle.empty() || row->LanguageName().find(needle) != std::string::npos ||
                       row->TranslatedName().find(needle) != std::string::npos;
    row->node().set_active(shown);
  }
  UpdateNoMatch();
}

// ---- LanguageSelectionHandler

void LanguageSelectionHandler::awake() {
  if (!_languageListPanelRect && _languageListPanel) _languageListPanelRect = &_languageListPanel->node();
  _onDataUpdated = LocalizationSystem::OnLanguageDataUpdated.Add([this] { HidePanelAfterDelay(); });
}

void LanguageSelectionHandler::start() {
  // One and a half canvas heights: a canvas of 1000 gives 1500, so HideLanguagePanel slides the
  // panel to y = -750.
  screenHeight = engine().canvas_size().y * 1.5f;
  // _delayed is shared with HidePanelAfterDelay, which may cancel this call; no flag update is
  // lost, as HideLanguagePanel ends with one.
  _delayed = tw::delayed_call(kFirstFlagDelay, [this] { UpdateFlagImage(); });
  _delayed.set_link(&node());
}

void LanguageSelectionHandler::on_destroy() {
  _onDataUpdated.Reset();
  _backEntry.Reset();
  _slide.kill();
  _delayed.kill();
}

// Still true during the closing slide, since the panel is switched off only when that ends.
bool LanguageSelectionHandler::IsShown() const {
  return _languageListPanelRect && _languageListPanelRect->active_self();
}

void LanguageSelectionHandler::ShowLanguagePanel() {
  if (!_languageListPanelRect) return;
  engine::Node* panel = _languageListPanelRect;
  panel->set_active(true);
  // The back key closes the panel while this entry is held; HideLanguagePanel releases it.
  _backEntry = Utils::BackKeyStack::Push([this] { HideLanguagePanel(); });
  // Opening and closing share _slide, so a slide still running is ended before the opposite one
  // drives the same panel.
  _slide.kill();
  _slide = tw::sequence();
  _slide.set_link(panel);
  _slide.join(tw::anchor_pos_y(panel, 0, kSlideSeconds).set_ease(engine::Ease::OutSine));
  _slide.join(tw::size_delta(panel, {0, 0}, kSlideSeconds).set_ease(engine::Ease::OutSine));
  if (_shade) {
    // Right under the sheet, wherever the screen has moved the panel in its layer.
    if (_shade->parent() == panel->parent()) {
      const int at = panel->sibling_index();
      // Moving the shade up from below the panel shifts the panel down one place: with the shade
      // at 2 and the panel at 5, the shade goes to 4 and the panel stays just above it.
      _shade->set_sibling_index(_shade->sibling_index() < at ? at - 1 : at);
    }
    _shade->set_active(true);
    _slide.join(tw::fade(_shade, 1, kSlideSeconds).set_ease(engine::Ease::OutSine));
  }
  // Comes after the panel is active, so the row task is started on an active panel.
  if (_languageListPanel) _languageListPanel->LoadLanguagesList();
}

void LanguageSelectionHandler::HideLanguagePanel() {
  if (!_languageListPanelRect) return;
  engine::Node* panel = _languageListPanelRect;
  _backEntry.Reset();
  _slide.kill();
  _slide = tw::sequence();
  _slide.set_link(panel);
  _slide.join(tw::anchor_pos_y(panel, -0.5f * screenHeight, kSlideSeconds).set_ease(engine::Ease::InSine));
  // The panel shrinks back to its negative height as it drops and is switched off only once it is
  // out of view.
  _slide.join(tw::size_delta(panel, {0, -screenHeight}, kSlideSeconds)
                  .set_ease(engine::Ease::InSine)
                  .on_complete([panel] { panel->set_active(false); }));
  if (_shade) {
    engine::Node* shade = _shade;
    _slide.join(tw::fade(shade, 0, kSlideSeconds)
                    .set_ease(engine::Ease::InSine)
                    .on_complete([shade] { shade->set_active(false); }));
  }
  UpdateFlagImage();
}

// A further data update restarts the wait, so only one closing is pending at a time.
void LanguageSelectionHandler::HidePanelAfterDelay() {
  _delayed.kill();
  _delayed = tw::delayed_call(kHideDelay, [this] { HideLanguagePanel(); });
  _delayed.set_link(&node());
}

// Keeps the picture already shown while there is no current flag.
void LanguageSelectionHandler::UpdateFlagImage() {
  auto* system = LocalizationSystem::Instance();
  if (_flagImage && system && system->CurrentFlag) _flagImage->texture = system->CurrentFlag;
}

}  // namespace Varnelo::Localization
