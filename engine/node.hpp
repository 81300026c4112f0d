#pragma once
// A node of the scene tree: name, children in sibling order, a 2D rectangle transform, an active
// flag, an optional opacity group, and the components that give it behaviour.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class Engine;
class Component;

class Node : public std::enable_shared_from_this<Node> {
 public:
  Node(Engine& engine, std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  Engine& engine() const { return *engine_; }
  std::weak_ptr<Node> weak() { return weak_from_this(); }

  // ---- hierarchy
  Node* parent() const { return parent_; }
  Node* root();
  std::size_t child_count() const { return children_.size(); }
  Node* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  Node* add_child(std::string name);
  // nullptr makes the node a root of the current scene. With keep_world the node keeps its
  // place, rotation and scale on screen; otherwise it keeps its local values.
  void set_parent(Node* new_parent, bool keep_world = false);
  int sibling_index() const;
  void set_sibling_index(int index);
  void set_as_first_sibling() { set_sibling_index(0); }
  void set_as_last_sibling() { set_sibling_index(1 << 30); }
  Node* find_child(std::string_view name) const;
  // A path of child names separated by '/', relative to this node.
  Node* find(std::string_view path) const;
  std::string path() const;
  bool is_descendant_of(const Node* ancestor) const;

  // ---- activity
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  // ---- rectangle transform (design units, y up)
  Vec2 anchor_min() const { return anchor_min_; }
  Vec2 anchor_max() const { return anchor_max_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchored_position() const { return anchored_position_; }
  Vec2 size_delta() const { return size_delta_; }
  float rotation() const { return rotation_; }  // degrees about z, counter-clockwise
  Vec2 scale() const { return scale_; }
  void set_anchor_min(Vec2 v) { anchor_min_ = v; }
  void set_anchor_max(Vec2 v) { anchor_max_ = v; }
  void set_anchors(Vec2 min, Vec2 max) { anchor_min_ = min; anchor_max_ = max; }
  void set_pivot(Vec2 v) { pivot_ = v; }
  void set_anchored_position(Vec2 v) { anchored_position_ = v; }
  void set_size_delta(Vec2 v) { size_delta_ = v; }
  void set_rotation(float degrees) { rotation_ = degrees; }
  void set_scale(Vec2 v) { scale_ = v; }
  void set_scale(float s) { scale_ = {s, s}; }
  // Stretches to the parent's rectangle with the given insets (left, bottom, right, top).
  void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // Centre-anchored with a fixed size at a position.
  void place(Vec2 position, Vec2 size);

  Rect parent_rect() const;       // the parent's rectangle in the parent's space
  Vec2 size() const;              // own width and height
  Rect rect() const;              // own rectangle in own space (pivot at the origin)
  Vec2 local_position() const;    // the pivot in the parent's space
  void set_local_position(Vec2 p);
  void set_size(Vec2 size);       // adjusts the size offset so that the size becomes this
  Affine local_to_parent() const;
  Affine local_to_world() const;
  Vec2 world_position() const { return local_to_world().apply({0, 0}); }
  void set_world_position(Vec2 p);
  float world_rotation() const;
  Vec2 world_to_local(Vec2 world) const { return local_to_world().inverse().apply(world); }
  bool contains_world_point(Vec2 world) const { return rect().contains(world_to_local(world)); }

  // ---- opacity group: multiplies the opacity of everything below it
  bool has_opacity_group() const { return has_group_; }
  float group_opacity() const { return group_opacity_; }
  void set_group_opacity(float alpha) { has_group_ = true; group_opacity_ = alpha; }
  float effective_opacity() const;
  bool blocks_raycasts() const { return blocks_raycasts_; }
  void set_blocks_raycasts(bool blocks) { blocks_raycasts_ = blocks; }
  bool clips_children() const { return clips_children_; }
  void set_clips_children(bool clips) { clips_children_ = clips; }
  // Children lay out in this node's rectangle less the engine's safe insets (a screen root whose
  // bars must clear a notch). A child stretched edge to edge along an axis (a backdrop, a shade,
  // a full-height side sheet) still covers the whole rectangle there, and its own children clear
  // the insets in its place; a bar on the bottom or top edge grows over the inset there the same way.
  bool follows_safe_area() const { return follows_safe_area_; }
  void set_follows_safe_area(bool follows) { follows_safe_area_ = follows; }
  // Roots draw in ascending order; overlays (dialogs, the loading indicator) sit high.
  int sort_order() const { return sort_order_; }
  void set_sort_order(int order) { sort_order_ = order; }

  // ---- components
  template <class T, class... Args>
  T* add_component(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    attach(std::move(component));
    return raw;
  }
  template <class T>
  T* get_component() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !component_dead(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !component_dead(c.get())) out.push_back(t);
    return out;
  }
  // Searches this node, then its descendants depth first.
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (auto* t = get_component<T>()) return t;
    for (const auto& child : children_)
      if (auto* t = child->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy_) return;
    for (auto* t : get_components<T>()) out.push_back(t);
    for (const auto& child : children_) child->get_components_in_children<T>(out, include_inactive);
  }
  template <class T>
  T* get_component_in_parent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->get_component<T>()) return t;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  // ---- lifetime
  // Marks the node and its subtree; they go at the end of the frame.
  void destroy();
  bool is_destroyed() const { return destroy_requested_; }
  bool persistent() const { return persistent_; }
  void set_persistent(bool persistent) { persistent_ = persistent; }

 private:
  friend class Engine;
  friend class Component;
  void attach(std::shared_ptr<Component> component);
  static bool component_dead(const Component* c);
  void set_parent_internal(Node* new_parent);
  void refresh_active(bool parent_active);

  Engine* engine_;
  std::string name_;
  Node* parent_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;
  std::vector<std::shared_ptr<Component>> components_;

  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroy_requested_ = false;
  bool persistent_ = false;
  bool has_group_ = false;
  bool blocks_raycasts_ = true;
  bool clips_children_ = false;
  bool follows_safe_area_ = false;
  bool spans_x() const;
  bool spans_y() const;
  bool on_bottom_edge() const;
  bool on_top_edge() const;
  SafeInsets child_insets() const;
  float group_opacity_ = 1;
  int sort_order_ = 0;

  Vec2 anchor_min_{0.5f, 0.5f}, anchor_max_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 anchored_position_{0, 0}, size_delta_{100, 100};
  float rotation_ = 0;
  Vec2 scale_{1, 1};
};

}  // namespace engine
