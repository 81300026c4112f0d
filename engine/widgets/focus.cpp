#include "engine/widgets/focus.hpp"

#include <algorithm>
#include <cstddef>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "engine/widgets/text_input.hpp"

namespace engine {
namespace {

// Above dialogs and toasts, below the connection overlay.
constexpr int kRingSortOrder = 1050;
// Panels over panels rarely go deeper than this.
constexpr std::size_t kCoveredKept = 8;

Rect world_bounds(const Node& n) {
  const Rect r = n.rect();
  const Affine m = n.local_to_world();
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (Vec2 corner : {r.min, Vec2{r.max().x, r.min.y}, r.max(), Vec2{r.min.x, r.max().y}}) {
    const Vec2 p = m.apply(corner);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo, hi - lo};
}

bool live(const Component& c) { return !c.is_destroyed() && c.is_active_and_enabled(); }

// A control that a tap on this node would work.
bool takes_taps(const Node& n) {
  for (const auto& c : n.components()) {
    if (!live(*c)) continue;
    if (auto* b = dynamic_cast<const Button*>(c.get())) {
      if (b->interactable()) return true;
      continue;
    }
    if (auto* t = dynamic_cast<const TextInput*>(c.get())) {
      if (t->interactable) return true;
      continue;
    }
    if (dynamic_cast<const IPointerClickHandler*>(c.get())) return true;
  }
  return false;
}

// The part of a control inside the canvas: a panel that peeks in from the edge is reached
// through what shows of it.
Rect on_canvas(const Node& n) {
  const Rect b = world_bounds(n);
  const Vec2 half = n.engine().canvas_size() * 0.5f;
  const Vec2 lo{std::max(b.min.x, -half.x), std::max(b.min.y, -half.y)};
  const Vec2 hi{std::min(b.max().x, half.x), std::min(b.max().y, half.y)};
  return {lo, {std::max(0.0f, hi.x - lo.x), std::max(0.0f, hi.y - lo.y)}};
}

// Reachable when the pointer at the centre of what shows of it would land on it: nothing covers
// it, it is not clipped away and no ancestor blocks the pointer.
bool reachable(const Node& n) {
  if (n.is_destroyed() || !n.active_in_hierarchy() || !takes_taps(n)) return false;
  const Rect b = on_canvas(n);
  if (b.size.x <= 0 || b.size.y <= 0) return false;
  Node* hit = n.engine().input().raycast(b.center());
  return hit && (hit == &n || hit->is_descendant_of(&n));
}

// The scroll view whose content holds n, if any.
ScrollView* scroll_holding(const Node& n) {
  for (Node* p = n.parent(); p; p = p->parent()) {
    auto* sv = p->get_component<ScrollView>();
    if (sv && live(*sv) && sv->content && (&n == sv->content || n.is_descendant_of(sv->content))) return sv;
  }
  return nullptr;
}

// A scroll view's list is in reach when its viewport is: what is scrolled out of sight is
// scrolled back in when it gets the focus, as a player would drag it in to tap it.
bool reachable_in(const Node& n, const ScrollView& sv) {
  if (n.is_destroyed() || !n.active_in_hierarchy() || !takes_taps(n)) return false;
  const Rect b = on_canvas(sv.node());
  if (b.size.x <= 0 || b.size.y <= 0) return false;
  Node* hit = n.engine().input().raycast(b.center());
  return hit && (hit == &sv.node() || hit->is_descendant_of(&sv.node()));
}

bool reachable_anywhere(const Node& n) {
  if (reachable(n)) return true;
  const ScrollView* sv = scroll_holding(n);
  return sv && reachable_in(n, *sv);
}

// A control, or a scroll view's list that takes the viewport's place in the screen's order.
struct Entry {
  Node* node = nullptr;
  Rect bounds;
  std::vector<Entry> list;
};

void collect(Node* n, std::vector<Entry>& out, const ScrollView* within) {
  if (!n->active_in_hierarchy() || n->is_destroyed()) return;
  if (auto* sv = n->get_component<ScrollView>(); sv && live(*sv) && sv->content) {
    Entry group{n, on_canvas(*n), {}};
    for (std::size_t i = 0; i < n->child_count(); ++i) collect(n->child(i), group.list, sv);
    if (!group.list.empty()) out.push_back(std::move(group));
    return;
  }
  if (within ? reachable_in(*n, *within) : reachable(*n)) out.push_back({n, within ? world_bounds(*n) : on_canvas(*n), {}});
  for (std::size_t i = 0; i < n->child_count(); ++i) collect(n->child(i), out, within);
}

// Top to bottom (y grows upwards); a control whose centre lies within half the height of a
// row's first control belongs to that row, and a row reads left to right.
void flatten(std::vector<Entry>& items, std::vector<Node*>& order) {
  std::stable_sort(items.begin(), items.end(),
                   [](const Entry& a, const Entry& b) { return a.bounds.center().y > b.bounds.center().y; });
  for (std::size_t start = 0; start < items.size();) {
    const Rect first = items[start].bounds;
    std::size_t end = start + 1;
    while (end < items.size()) {
      const Rect r = items[end].bounds;
      const float tolerance = std::min(first.size.y, r.size.y) * 0.5f;
      if (first.center().y - r.center().y > tolerance) break;
      ++end;
    }
    const auto from = items.begin() + static_cast<std::ptrdiff_t>(start);
    std::stable_sort(from, items.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const Entry& a, const Entry& b) { return a.bounds.center().x < b.bounds.center().x; });
    for (std::size_t i = start; i < end; ++i) {
      if (items[i].list.empty()) order.push_back(items[i].node);
      else flatten(items[i].list, order);
    }
    start = end;
  }
}

// Moves a scroll view's content so that the control shows whole inside the viewport.
void scroll_into_view(Node& n) {
  ScrollView* sv = scroll_holding(n);
  if (!sv) return;
  const Rect view = world_bounds(sv->node());
  const Rect b = world_bounds(n);
  Vec2 shift{0, 0};
  if (sv->vertical) {
    if (b.max().y > view.max().y) shift.y = view.max().y - b.max().y;
    else if (b.min.y < view.min.y) shift.y = view.min.y - b.min.y;
  }
  if (sv->horizontal) {
    if (b.min.x < view.min.x) shift.x = view.min.x - b.min.x;
    else if (b.max().x > view.max().x) shift.x = view.max().x - b.max().x;
  }
  if (shift.x == 0 && shift.y == 0) return;
  sv->stop_movement();
  Node* content = sv->content;
  Node* parent = content->parent();
  const Vec2 at = content->world_position() + shift;
  content->set_local_position(parent ? parent->world_to_local(at) : at);
  // A scroll view inside another one brings its own viewport in as well.
  scroll_into_view(sv->node());
}

TextInput* text_field(Node* n) {
  if (!n) return nullptr;
  auto* t = n->get_component<TextInput>();
  return t && live(*t) ? t : nullptr;
}

}  // namespace

std::vector<Node*> FocusNavigator::focus_order() const {
  std::vector<Entry> found;
  for (Node* root : engine().root_nodes())
    if (root != ring()) collect(root, found, nullptr);
  std::vector<Node*> order;
  flatten(found, order);
  return order;
}

Node* FocusNavigator::focused() const {
  auto n = focused_.lock();
  return n && reachable_anywhere(*n) ? n.get() : nullptr;
}

void FocusNavigator::focus(Node* control) {
  focused_ = control ? control->weak() : std::weak_ptr<Node>();
  if (control) scroll_into_view(*control);
  place_ring();
}

// The focused button shows its highlighted colour, as under a hovering pointer; the one that
// lost the focus (gone behind a dialog, say) goes back to normal.
void FocusNavigator::highlight(Node* control) {
  Node* before = highlighted_.lock().get();
  if (before == control) return;
  if (before && !before->is_destroyed())
    if (auto* b = before->get_component<Button>()) b->set_highlighted(false);
  highlighted_ = control ? control->weak() : std::weak_ptr<Node>();
  if (control)
    if (auto* b = control->get_component<Button>()) b->set_highlighted(true);
}

// A focused control covered by a panel or dialog (that it opened, or that opened over it) gets
// the focus back when that closes, as a player going back expects to be where they were.
void FocusNavigator::remember_covered() {
  auto lost = focused_.lock();
  if (!lost || focused()) return;
  if (!lost->is_destroyed() && lost->active_in_hierarchy()) {
    covered_.push_back(lost);
    if (covered_.size() > kCoveredKept) covered_.erase(covered_.begin());
  }
  focused_.reset();
}

void FocusNavigator::move(int step) {
  remember_covered();
  const std::vector<Node*> order = focus_order();
  if (order.empty()) return focus(nullptr);
  const auto count = static_cast<int>(order.size());
  const auto at = std::find(order.begin(), order.end(), focused());
  int next = 0;
  if (at == order.end()) {
    next = step >= 0 ? 0 : count - 1;
  } else {
    next = ((static_cast<int>(at - order.begin()) + step) % count + count) % count;
  }
  // Tab leaves a field being typed in, whether the keys or the pointer put the caret there.
  std::vector<TextInput*> fields;
  for (Node* root : engine().root_nodes()) root->get_components_in_children<TextInput>(fields);
  for (TextInput* t : fields)
    if (t->focused()) t->deactivate();
  focus(order[static_cast<std::size_t>(next)]);
}

bool FocusNavigator::activate() {
  Node* n = focused();
  if (!n) return false;
  if (auto* b = n->get_component<Button>(); b && live(*b)) {
    b->press();
    return true;
  }
  if (auto* t = text_field(n)) {
    t->activate();
    return true;
  }
  const Vec2 centre = on_canvas(*n).center();
  PointerEvent e{centre, {}, centre, 0, n};
  // The handlers may change the tree, so they are gathered first.
  std::vector<std::weak_ptr<Component>> handlers;
  for (const auto& c : n->components())
    if (dynamic_cast<IPointerClickHandler*>(c.get())) handlers.push_back(c);
  for (const auto& w : handlers)
    if (auto c = w.lock(); c && live(*c)) dynamic_cast<IPointerClickHandler*>(c.get())->on_pointer_click(e);
  return true;
}

void FocusNavigator::awake() {
  Node* ring = engine().create_node("FocusRing");
  ring->set_sort_order(kRingSortOrder);
  ring->set_blocks_raycasts(false);
  ring->place({0, 0}, {0, 0});
  // One ring shape around the control, drawn with a plain image that never takes a tap.
  ring->add_component<Image>()->raycast = false;
  ring->set_active(false);
  ring_ = ring->weak();
}

void FocusNavigator::late_update() {
  Input& in = engine().input();
  // A tap puts the player back on the pointer: the ring goes until the next key.
  const bool pressed = in.pointer_pressed();
  if (pressed && !was_pressed_) {
    covered_.clear();
    if (focused_.lock()) focus(nullptr);
  }
  was_pressed_ = pressed;

  const bool tab = in.key_down(Key::Tab);
  const bool forward = arrow_keys && (in.key_down(Key::Down) || in.key_down(Key::Right));
  const bool back = arrow_keys && (in.key_down(Key::Up) || in.key_down(Key::Left));
  const bool enter = in.key_down(Key::Return);
  if (tab) {
    move(1);
  } else if ((forward || back || enter) && !any_field_typed_in()) {
    // A field being typed in keeps its keys (arrows move the caret, Enter submits); Tab leaves it.
    if (forward || back) move(forward ? 1 : -1);
    else activate();
  }
  place_ring();
}

bool FocusNavigator::any_field_typed_in() const {
  std::vector<TextInput*> fields;
  for (Node* root : engine().root_nodes()) root->get_components_in_children<TextInput>(fields);
  return std::any_of(fields.begin(), fields.end(), [](TextInput* t) { return t->typing_this_frame(); });
}

void FocusNavigator::place_ring() {
  Node* ring = this->ring();
  if (!ring) return;
  Node* target = focused();
  if (!target) {
    remember_covered();
    // The latest one in reach again takes the focus; those hidden or gone meanwhile drop out.
    for (std::size_t i = covered_.size(); i-- > 0;) {
      auto back = covered_[i].lock();
      if (!back || back->is_destroyed() || !back->active_in_hierarchy()) {
        covered_.erase(covered_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (reachable_anywhere(*back)) {
        covered_.erase(covered_.begin() + static_cast<std::ptrdiff_t>(i), covered_.end());
        focused_ = back;
        target = back.get();
        break;
      }
    }
  }
  highlight(target);
  if (!target) {
    if (ring->active_self()) ring->set_active(false);
    return;
  }
  const Rect b = world_bounds(*target);
  const float grow = ring_margin + ring_width;
  // The canvas origin is its centre, as the ring root's parent space is.
  ring->place(b.center(), {b.size.x + 2 * grow, b.size.y + 2 * grow});
  if (auto* img = ring->get_component<Image>()) {
    img->color = ring_color;
    img->ring_width = ring_width;
    // Rounded as the control is, a margin further out.
    float radius = 0;
    if (const auto* own = target->get_component<Image>(); own && own->corner_radius > 0 && target->rect().size.x > 0)
      radius = own->corner_radius * b.size.x / target->rect().size.x + grow;
    img->corner_radius = radius;
  }
  if (!ring->active_self()) ring->set_active(true);
}

void FocusNavigator::on_destroy() {
  if (auto ring = ring_.lock(); ring && !ring->is_destroyed()) ring->destroy();
}

}  // namespace engine
