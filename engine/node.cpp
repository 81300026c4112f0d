/*
 * Keeps the scene tree consistent and derives each node's rectangle from its ancestors. Nodes sit
 * in their parent's child list, or in the engine's root list when they have no parent, so sibling
 * and parent changes edit one of those two lists. Layout is computed on demand and not cached:
 * parent_rect, size and local_position call up the tree, and safe insets travel down through
 * child_insets. Activity is cached instead, so set_active, set_parent and attach must push changes
 * to components and children themselves.
 */
#include "engine/node.hpp"

#include <algorithm>

#include "engine/component.hpp"
#include "engine/engine.hpp"

namespace engine {

Node::Node(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}
Node::~Node() = default;

Node* Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

Node* Node::add_child(std::string name) { return engine_->create_node(std::move(name), this); }

bool Node::is_descendant_of(const Node* ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

// The local shared_ptr keeps the node alive while it is in neither list, since the erase may drop
// the last owning reference. The node lands last among its new siblings, and its activity is left
// for the caller to refresh.
void Node::set_parent_internal(Node* new_parent) {
  std::shared_ptr<Node> self = shared_from_this();
  auto& from = parent_ ? parent_->children_ : engine_->roots_;
  from.erase(std::remove(from.begin(), from.end(), self), from.end());
  parent_ = new_parent;
  (parent_ ? parent_->children_ : engine_->roots_).push_back(self);
}

void Node::set_parent(Node* new_parent, bool keep_world) {
  // Moving under itself or one of its own descendants would make a cycle, and the loops that walk
  // parent_ would then not end.
  if (new_parent == parent_ || new_parent == this || (new_parent && new_parent->is_descendant_of(this))) return;
  // World values must be read before the move, because they are computed through the old
  // ancestors.
  const Vec2 world = world_position();
  const float world_rot = world_rotation();
  Vec2 world_scale = scale_;
  for (Node* n = parent_; n; n = n->parent_) world_scale = world_scale.scaled(n->scale_);

  set_parent_internal(new_parent);

  if (keep_world) {
    Vec2 parent_scale{1, 1};
    float parent_rot = 0;
    if (parent_) {
      parent_rot = parent_->world_rotation();
      for (Node* n = parent_; n; n = n->parent_) parent_scale = parent_scale.scaled(n->scale_);
    }
    rotation_ = world_rot - parent_rot;
    // Dividing by the new ancestors' combined scale keeps the size on screen: world scale 2 under
    // a parent scaled 4 gives a local 0.5. A zero parent scale yields 0 rather than a division by
    // zero.
    scale_ = {parent_scale.x != 0 ? world_scale.x / parent_scale.x : 0,
              parent_scale.y != 0 ? world_scale.y / parent_scale.y : 0};
    set_world_position(world);
  }
  const bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
  if ((active_self_ && parent_active) != active_in_hierarchy_) refresh_active(parent_active);
}

int Node::sibling_index() const {
  const auto& list = parent_ ? parent_->children_ : engine_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void Node::set_sibling_index(int index) {
  auto& list = parent_ ? parent_->children_ : engine_->roots_;
  const int current = sibling_index();
  if (current < 0) return;
  std::shared_ptr<Node> self = list[static_cast<std::size_t>(current)];
  list.erase(list.begin() + current);
  // Clamped after the removal, so the list size is the last valid slot: with four siblings, 1 <<
  // 30 becomes 3 and the node is appended.
  const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(self));
}

Node* Node::find_child(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// Empty segments are skipped, so "a//b" equals "a/b" and an empty path returns this node. A
// missing child ends the walk with nullptr.
Node* Node::find(std::string_view path) const {
  const Node* n = this;
  while (!path.empty() && n) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) n = n->find_child(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(n);
}

// The root's own name is included, whereas find on that root expects a path without it.
std::string Node::path() const {
  std::string p = name_;
  for (const Node* n = parent_; n; n = n->parent_) p = n->name_ + "/" + p;
  return p;
}

void Node::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  const bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
  if ((active_self_ && parent_active) != active_in_hierarchy_) refresh_active(parent_active);
}

// Stops where the effective state is unchanged, so a subtree under an inactive child is not walked
// again.
void Node::refresh_active(bool parent_active) {
  const bool now = active_self_ && parent_active;
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  // Hooks may add components or children; walk copies.
  auto comps = components_;
  // A component first wakes when its node becomes active, and before its enable state is
  // refreshed. Those a hook has killed meanwhile are skipped.
  for (auto& c : comps) {
    if (c->dead_) continue;
    if (now && !c->awoken_) c->run_awake();
    c->refresh_enable_state();
  }
  // Copied after the hooks ran, so children they added are included; the parent check skips any
  // that moved away during the loop.
  auto kids = children_;
  for (auto& k : kids)
    if (k->parent_ == this) k->refresh_active(active_in_hierarchy_);
}

// The pivot weights turn edge insets into an offset: left 10, right 20 and pivot 0.5 give width
// -30 and x -5, so a 100-wide parent leaves a 70-wide node with those margins.
void Node::stretch(float left, float bottom, float right, float top) {
  anchor_min_ = {0, 0};
  anchor_max_ = {1, 1};
  size_delta_ = {-(left + right), -(bottom + top)};
  anchored_position_ = {left * (1 - pivot_.x) - right * pivot_.x, bottom * (1 - pivot_.y) - top * pivot_.y};
}

void Node::place(Vec2 position, Vec2 size) {
  anchor_min_ = anchor_max_ = {0.5f, 0.5f};
  anchored_position_ = position;
  size_delta_ = size;
}

// A child spanning its parent along an axis (anchored to both edges, no size of its own) covers
// the parent's edges there: it is not inset, but hands the insets on to its own children.
bool Node::spans_x() const { return anchor_min_.x == 0 && anchor_max_.x == 1 && size_delta_.x == 0; }
bool Node::spans_y() const { return anchor_min_.y == 0 && anchor_max_.y == 1 && size_delta_.y == 0; }
// A bar sitting on the parent's bottom or top edge (or beyond it, sliding in) grows over the
// inset there, so that its background reaches the screen's edge, and keeps its content clear.
bool Node::on_bottom_edge() const {
  return anchor_min_.y == 0 && anchor_max_.y == 0 && pivot_.y == 0 && anchored_position_.y <= 0;
}
bool Node::on_top_edge() const {
  return anchor_min_.y == 1 && anchor_max_.y == 1 && pivot_.y == 1 && anchored_position_.y >= 0;
}

// Insets start at a node that follows the safe area and pass down only along edges a node really
// covers. Any other node has already been laid out clear of them, so its children get zero.
SafeInsets Node::child_insets() const {
  if (follows_safe_area_) return engine_->layout_insets();
  if (!parent_) return {};
  const SafeInsets up = parent_->child_insets();
  SafeInsets out;
  if (spans_x()) out.left = up.left, out.right = up.right;
  if (spans_y()) out.top = up.top, out.bottom = up.bottom;
  if (on_bottom_edge()) out.bottom = up.bottom;
  if (on_top_edge()) out.top = up.top;
  return out;
}

Rect Node::parent_rect() const {
  if (!parent_) {
    const Vec2 canvas = engine_->canvas_size();
    return {canvas * -0.5f, canvas};
  }
  Rect r = parent_->rect();
  const SafeInsets in = parent_->child_insets();
  if (in == SafeInsets{}) return r;
  // An inset axis shrinks from both ends: a width of 1000 with 40 left and 60 right moves min.x by
  // 40 and leaves 900, never below zero.
  if (!spans_x()) r.min.x += in.left, r.size.x = std::max(0.f, r.size.x - in.left - in.right);
  if (!spans_y() && !on_bottom_edge() && !on_top_edge())
    r.min.y += in.bottom, r.size.y = std::max(0.f, r.size.y - in.bottom - in.top);
  return r;
}

// An edge bar adds the inset to its height: 100 over a bottom inset of 40 gives 140. Its pivot
// lies on that edge, so it grows inwards.
Vec2 Node::size() const {
  const Rect pr = parent_rect();
  Vec2 s = pr.size.scaled(anchor_max_ - anchor_min_) + size_delta_;
  if (parent_ && (on_bottom_edge() || on_top_edge())) {
    const SafeInsets in = parent_->child_insets();
    s.y += on_bottom_edge() ? in.bottom : in.top;
  }
  return s;
}

Rect Node::rect() const {
  const Vec2 s = size();
  return {(-pivot_).scaled(s), s};
}

Vec2 Node::local_position() const {
  const Rect pr = parent_rect();
  const Vec2 anchor_ref = pr.min + pr.size.scaled(Vec2::lerp(anchor_min_, anchor_max_, pivot_));
  return anchor_ref + anchored_position_;
}

void Node::set_local_position(Vec2 p) { anchored_position_ += p - local_position(); }

void Node::set_size(Vec2 s) {
  const Rect pr = parent_rect();
  size_delta_ = s - pr.size.scaled(anchor_max_ - anchor_min_);
  // For a bar with equal y anchors, a wanted height of 100 and an inset of 40, size() first
  // reports 140, so the stored offset drops to 60.
  size_delta_.y -= size().y - s.y;  // what an edge bar grows over the inset is not its own
}

Affine Node::local_to_parent() const { return Affine::trs(local_position(), rotation_, scale_); }

Affine Node::local_to_world() const {
  Affine m = local_to_parent();
  // Each ancestor multiplies from the left, so a point goes through the node's own transform first
  // and the root's last.
  for (const Node* n = parent_; n; n = n->parent_) m = n->local_to_parent() * m;
  return m;
}

void Node::set_world_position(Vec2 p) {
  const Vec2 local = parent_ ? parent_->world_to_local(p) : p;
  set_local_position(local);
}

float Node::world_rotation() const {
  float r = rotation_;
  for (const Node* n = parent_; n; n = n->parent_) r += n->rotation_;
  return r;
}

float Node::effective_opacity() const {
  float a = 1;
  for (const Node* n = this; n; n = n->parent_)
    if (n->has_group_) a *= n->group_opacity_;
  return a;
}

// The owner is set before registration and hooks, so they can reach the node. On an inactive node
// waking is left to refresh_active.
void Node::attach(std::shared_ptr<Component> component) {
  Component* c = component.get();
  c->node_ = this;
  components_.push_back(std::move(component));
  engine_->register_component(c);
  if (active_in_hierarchy_) {
    c->run_awake();
    c->refresh_enable_state();
  }
}

// Lets the templates in the header test a component while its type is only forward declared there.
bool Node::component_dead(const Component* c) { return c->dead_; }

// The flag makes repeated calls harmless. Children are requested before their parent, and nothing
// is removed from the lists here.
void Node::destroy() {
  if (destroy_requested_) return;
  destroy_requested_ = true;
  for (auto& k : children_) k->destroy();
  for (auto& c : components_) c->destroy_requested_ = true;
  engine_->request_destroy(this);
}

}  // namespace engine
