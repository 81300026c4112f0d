// The profile components that screens carry, by their class names.
#include "profile/layout_types.hpp"

#include "engine/layout/registry.hpp"
#include "localization/layout_types.hpp"
#include "profile/access_switch.hpp"
#include "profile/desktop_host_screens.hpp"
#include "profile/image_picker_ui.hpp"
#include "profile/profile_setting_handler.hpp"

namespace Varnelo::Profile {

void RegisterLayoutTypes() {
  // The layers below first, so that a builder of this layer may call this alone.
  Varnelo::Localization::RegisterLayoutTypes();
  static bool done = false;
  if (done) return;
  done = true;
  engine::layout::Register<Varnelo::ProfileSetting::AccessSwitch>("AccessSwitch");
  engine::layout::Register<Varnelo::Profile::DesktopHostScreens>("DesktopHostScreens");
  engine::layout::Register<Varnelo::Profile::BattleRoyalGalleryItem>("BattleRoyalGalleryItem");
  engine::layout::Register<Varnelo::Profile::BattleRoyaleGallerySelector>("BattleRoyaleGallerySelector");
  engine::layout::Register<Varnelo::Profile::ImagePickerUI>("ImagePickerUI");
  engine::layout::Register<Varnelo::ProfileSetting::ProfileSettingHandler>("ProfileSettingHandler");
  engine::layout::Register<Varnelo::ProfileSetting::WebLinkOpener>("WebLinkOpener");
}

}  // namespace Varnelo::Profile
