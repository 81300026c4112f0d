// One off-screen frame at the default window size (540 x 960) with 300 nodes: panels, pictures,
// texts and a masked, scroll-like list. Text and pictures are cached after the first frame, as
// they are in play; a second case moves the list every frame, as scrolling does.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/headless.hpp"
#include "engine/sdl/offscreen.hpp"
#include "engine/ui/drawables.hpp"

namespace {

using namespace engine;

// Makes an opaque test pattern: red climbs by 7 a pixel and wraps at 256, while green is the row
// number. At 256 x 256 the rows run from 0 to 255, so green just fits its byte.
TexturePtr picture(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
  for (int i = 0; i < w * h; ++i) {
    px[static_cast<std::size_t>(i * 4)] = static_cast<std::uint8_t>(i * 7);
    px[static_cast<std::size_t>(i * 4 + 1)] = static_cast<std::uint8_t>(i / w);
    px[static_cast<std::size_t>(i * 4 + 2)] = 200;
    px[static_cast<std::size_t>(i * 4 + 3)] = 255;
  }
  return Texture::from_rgba(w, h, std::move(px));
}

// 300 nodes in all: background, header, 8 cards with picture and caption, a list of rows.
struct Scene {
  Headless headless;
  // Points into the tree that headless holds, so it is good only while this scene lives. The
  // scrolling case moves the list through it.
  Node* content = nullptr;
  int nodes = 0;

  // The scene's nodes are all made through here, which keeps the count right; the row loop relies
  // on it to stop at 300.
  Node* add(const std::string& name, Node* parent, Vec2 pos, Vec2 size) {
    ++nodes;
    Node* n = headless.engine().create_node(name, parent);
    n->place(pos, size);
    return n;
  }

  Scene() {
    // One texture serves the cards and the row icons alike.
    const auto pic = picture(256, 256);
    Node* bg = add("bg", nullptr, {0, 0}, {1080, 1920});
    bg->add_component<Image>()->color = Color::hex(0x1B2340);
    Node* header = add("header", bg, {0, 860}, {1080, 200});
    header->add_component<Image>()->color = Color::hex(0x2E3A66);
    auto* title = add("title", header, {0, 0}, {900, 120})->add_component<Text>();
    title->text = "Trivia Royale";
    title->font_size = 70;
    for (int i = 0; i < 8; ++i) {
      // Four columns 260 apart and two rows 300 apart, leaving gaps of 20. Card 5 is column 1, row
      // 1: x = -390 + 260 = -130 and y = 560 - 300 = 260.
      Node* card = add("card", bg, {-390.0f + 260.0f * static_cast<float>(i % 4), 560.0f - 300.0f * static_cast<float>(i / 4)}, {240, 280});
      auto* panel = card->add_component<Image>();
      panel->color = Color::hex(0x3B4A80);
      panel->corner_radius = 24;
      auto* raw = add("pic", card, {0, 30}, {200, 200})->add_component<RawImage>();
      raw->texture = pic;
      // Even cards get saturation 0 and odd ones 1, so a frame mixes both material settings.
      raw->material.saturation = i % 2 ? 1.0f : 0.0f;
      auto* cap = add("caption", card, {0, -110}, {220, 50})->add_component<Text>();
      cap->text = "Category " + std::to_string(i + 1);
      cap->font_size = 30;
    }
    Node* view = add("list", bg, {0, -420}, {1000, 1000});
    view->add_component<Image>()->color = Color::hex(0x10162B);
    view->add_component<Mask>();
    content = add("content", view, {0, 0}, {1000, 4000});
    // 29 nodes exist by now: 3 for background, header and title, 24 for the cards, 2 for the list.
    // The 271 left make 90 full rows of three, and row 90 gets only its panel before the check
    // below ends the loop.
    for (int row = 0; nodes < 300; ++row) {
      Node* r = add("row", content, {0, 1900.0f - 110.0f * static_cast<float>(row)}, {960, 100});
      r->add_component<Image>()->color = row % 2 ? Color::hex(0x24305A) : Color::hex(0x1E284C);
      if (nodes >= 300) break;
      auto* name = add("name", r, {-180, 0}, {560, 80})->add_component<Text>();
      // Latin, Cyrillic and Japanese in one line put several scripts through the text drawing, and
      // the number makes each name different.
      name->text = "Player " + std::to_string(row + 1) + " Игрок 選手";
      name->font_size = 36;
      name->align = HAlign::Left;
      if (nodes >= 300) break;
      auto* icon = add("icon", r, {400, 0}, {80, 80})->add_component<Image>();
      icon->texture = pic;
      icon->node().set_rotation(static_cast<float>(row * 15));
    }
  }
};

// Only drawing is timed: the engine is never stepped, and nothing in the scene changes between
// passes.
void BM_Frame540x960_300Nodes(benchmark::State& state) {
  Scene scene;
  sdl::OffscreenTarget target(540, 960);
  target.render(scene.headless.engine());  // fill the caches
  for (auto _ : state) target.render(scene.headless.engine());
  state.counters["nodes"] = scene.nodes;
}
BENCHMARK(BM_Frame540x960_300Nodes)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_Frame540x960_300Nodes_Scrolling(benchmark::State& state) {
  Scene scene;
  sdl::OffscreenTarget target(540, 960);
  target.render(scene.headless.engine());
  float y = 0;
  for (auto _ : state) {
    // Climbs by 7 a frame to 2002, the first value over 2000, then starts again at 0: a cycle of
    // 287 frames.
    y = y > 2000 ? 0 : y + 7;
    scene.content->set_anchored_position({0, y});
    target.render(scene.headless.engine());
  }
}
BENCHMARK(BM_Frame540x960_300Nodes_Scrolling)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The first frame of a scene: every picture uploaded, every text laid out.
void BM_Frame540x960_300Nodes_Cold(benchmark::State& state) {
  // The scene is built once and stays. The target is made and destroyed inside the loop, so both
  // are timed and nothing it held carries over to the next pass.
  Scene scene;
  for (auto _ : state) {
    sdl::OffscreenTarget target(540, 960);
    target.render(scene.headless.engine());
  }
}
BENCHMARK(BM_Frame540x960_300Nodes_Cold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
