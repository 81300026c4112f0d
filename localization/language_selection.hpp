#pragma once
// The language chooser: a panel that slides up over the screen with the server's languages and
// their flags, filtered by a search text. A tap fetches that language's table; the panel closes
// itself once the table is installed, and the screen's language button shows the new flag.
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/task.hpp"
#include "engine/tween/handle.hpp"
#include "core/records/language_records.hpp"
#include "core/event.hpp"
#include "ui/back_key.hpp"
#include "ui/text_binder.hpp"

namespace engine {
class Button;
class Image;
class Text;
class TextInput;
}  // namespace engine

namespace Varnelo::Localization {

// Lower case as the invariant culture gives it, for Latin, Greek and Cyrillic letters.
std::string LowerInvariant(std::string_view text);

class LanguageListItem : public engine::Component {
 public:
  LanguagePOJO _language;
  engine::Text* _name = nullptr;
  engine::Image* _flag = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_name", &LanguageListItem::_name),
                      engine::layout::field("_flag", &LanguageListItem::_flag)};
  }

  // The entry's names in lower case, for the search.
  std::string LanguageName() const;
  std::string TranslatedName() const;
  const LanguagePOJO& Language() const { return _language; }

  void Init(const LanguagePOJO& language);
  void OnClickThisItem();

 private:
  engine::Task FlagStep();
  engine::TaskHandle _flagTask;
};

class LanguageListPanel : public engine::Component {
 public:
  // Makes one row under the container (the row template).
  std::function<LanguageListItem*(engine::Node* parent)> _languageListItemPrefab;
  engine::Node* _parent = nullptr;
  // The sheet that holds the list: as tall as its header and every listed row, up to the
  // panel's own height, so a short list leaves no empty half.
  engine::Node* _sheet = nullptr;
  // Shown in the list's place while a search matches no row.
  engine::Node* _noMatch = nullptr;
  float _rowHeight = 0;
  std::vector<LanguagePOJO> _languageList;
  static constexpr auto layout_fields() {
    using engine::layout::field;
    return std::tuple{field("_parent", &LanguageListPanel::_parent), field("_sheet", &LanguageListPanel::_sheet),
                      field("_noMatch", &LanguageListPanel::_noMatch), field("_rowHeight", &LanguageListPanel::_rowHeight)};
  }
  std::vector<LanguageListItem*> _loadedLanguages;
  bool _isLoaded = false;

  void LoadLanguagesList();
  void ReloadLanguageList();
  void OnSearchStringChanges(const std::string& text);
  // Rows are being added, one per frame.
  bool IsBuilding() const { return _building.running(); }
  // Sizes the sheet for the whole list, whatever the search: typing never makes it jump.
  void FitSheet();

 protected:
  void awake() override;
  void on_destroy() override;

 private:
  engine::Task AddRows(std::vector<LanguagePOJO> list);
  void UpdateNoMatch();

  engine::TaskHandle _building;
  Utils::Subscription _onListUpdated;
  std::string _search;
  float _sheetTop = 0;  // the sheet's gap under the panel's top edge at full height
  bool _sheetTopKnown = false;
};

class LanguageSelectionHandler : public engine::Component {
 public:
  static constexpr float kSlideSeconds = 0.5f;
  static constexpr float kHideDelay = 0.5f;
  static constexpr float kFirstFlagDelay = 0.2f;

  LanguageListPanel* _languageListPanel = nullptr;
  engine::Node* _languageListPanelRect = nullptr;
  // The backdrop under the sheet: it fades in with the slide and a tap on it closes the panel.
  engine::Node* _shade = nullptr;
  engine::Image* _flagImage = nullptr;
  float screenHeight = 0;

  void ShowLanguagePanel();
  void HideLanguagePanel();
  void HidePanelAfterDelay();
  void UpdateFlagImage();
  bool IsShown() const;
  bool IsMoving() const { return _slide.is_active(); }

 protected:
  void awake() override;
  void start() override;
  void on_destroy() override;

 private:
  engine::SequenceHandle _slide, _delayed;
  Utils::Subscription _onDataUpdated;
  Utils::BackKeyStack::Entry _backEntry;
};

// The language button (its flag) and the panel under `parent`, wired together; the panel is
// drawn above everything else under `parent`.
struct LanguagePanelParts {
  LanguageSelectionHandler* handler = nullptr;
  engine::Button* languageButton = nullptr;
  engine::TextInput* search = nullptr;
};
LanguagePanelParts BuildLanguagePanel(engine::Node* parent, const Utils::TextBinder& bind);

}  // namespace Varnelo::Localization
