/*
 * Names glyphs of the icon font as compile-time strings, so code can put one in a label without
 * repeating its escape. Each is a view of a string literal, which lives for the whole run, so the
 * views can be kept and passed around. Layout files reach them by another path: kIconRoles in
 * ui/layout_types.cpp pairs snake-case names with these constants, and StyleRole copies the match
 * into a std::string when a file asks for a role such as icon.back.
 */
#pragma once
// Icons from the icon font (installed with the fonts). Text in the private-use area is drawn with
// the icon face, so an icon can sit inside a label or alone in a Text of its own.
#include <string_view>

namespace Varnelo::Utils::Icons {

inline constexpr std::string_view Back = "\uE5C4";
inline constexpr std::string_view Close = "\uE5CD";
inline constexpr std::string_view Menu = "\uE5D2";
inline constexpr std::string_view Trophy = "\uEA23";
inline constexpr std::string_view Players = "\uE7FB";
inline constexpr std::string_view Person = "\uE7FD";
// Has no row in kIconRoles, so a layout file cannot ask for icon.picture; C++ code can still use
// the constant.
inline constexpr std::string_view Picture = "\uE3F4";
inline constexpr std::string_view Clock = "\uE8B5";
inline constexpr std::string_view Timer = "\uE425";
inline constexpr std::string_view Heart = "\uE87D";
inline constexpr std::string_view HeartOutline = "\uE87E";
inline constexpr std::string_view Pass = "\uE044";    // skip next
inline constexpr std::string_view Freeze = "\uEB3B";  // snowflake
inline constexpr std::string_view Show = "\uE8F4";    // eye
inline constexpr std::string_view Refresh = "\uE5D5";
inline constexpr std::string_view Check = "\uE5CA";
inline constexpr std::string_view CheckCircle = "\uE86C";
inline constexpr std::string_view Cancel = "\uE5C9";
inline constexpr std::string_view Language = "\uE894";
inline constexpr std::string_view Settings = "\uE8B8";
inline constexpr std::string_view Star = "\uE838";
inline constexpr std::string_view Wallet = "\uE850";
inline constexpr std::string_view Info = "\uE88E";
inline constexpr std::string_view Search = "\uE8B6";
inline constexpr std::string_view SoundOn = "\uE050";
inline constexpr std::string_view SoundOff = "\uE04F";
inline constexpr std::string_view Logout = "\uE9BA";
inline constexpr std::string_view Delete = "\uE872";
inline constexpr std::string_view Edit = "\uE3C9";
inline constexpr std::string_view Tap = "\uE913";
inline constexpr std::string_view Coin = "\uE263";
inline constexpr std::string_view Bolt = "\uEA0B";
inline constexpr std::string_view ArrowUp = "\uE5D8";
inline constexpr std::string_view ArrowForward = "\uE5C8";
inline constexpr std::string_view ArrowDown = "\uE5DB";
inline constexpr std::string_view ExpandLess = "\uE5CE";
inline constexpr std::string_view ExpandMore = "\uE5CF";
inline constexpr std::string_view Filter = "\uE152";
inline constexpr std::string_view Calendar = "\uE935";
inline constexpr std::string_view Category = "\uE574";
inline constexpr std::string_view Medal = "\uEA3F";
inline constexpr std::string_view Streak = "\uEF55";  // flame
inline constexpr std::string_view Error = "\uE000";
inline constexpr std::string_view Hourglass = "\uE88B";
inline constexpr std::string_view Game = "\uEA28";
inline constexpr std::string_view Quiz = "\uF04C";
inline constexpr std::string_view Premium = "\uE7AF";
inline constexpr std::string_view ThumbUp = "\uE8DC";
inline constexpr std::string_view Help = "\uE887";
inline constexpr std::string_view Palette = "\uE40A";
inline constexpr std::string_view TextSize = "\uE245";
// A new icon needs a row in kIconRoles before layouts can name it, with the array's count of 51
// raised to match: too many rows will not compile, too few leave pairs with empty names.
inline constexpr std::string_view SlowMotion = "\uE068";

}  // namespace Varnelo::Utils::Icons
