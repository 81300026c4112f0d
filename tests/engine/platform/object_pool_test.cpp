#include "engine/platform/object_pool.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

struct Item {
  int id = 0;
  bool active = true;
};

// Raw-pointer pool whose callbacks record what happened to which item.
struct Fixture {
  std::vector<std::string> log;
  std::vector<std::string> warnings;
  int next_id = 0;
  std::set<Item*> alive;

  engine::ObjectPool<Item*>::Options options(std::size_t initial, std::size_t max_idle) {
    engine::ObjectPool<Item*>::Options o;
    o.create = [this] {
      auto* item = new Item{++next_id};
      alive.insert(item);
      log.push_back("create " + std::to_string(item->id));
      return item;
    };
    o.on_take = [this](Item*& item) {
      item->active = true;
      log.push_back("take " + std::to_string(item->id));
    };
    o.on_release = [this](Item*& item) {
      item->active = false;
      log.push_back("release " + std::to_string(item->id));
    };
    o.on_destroy = [this](Item*& item) {
      log.push_back("destroy " + std::to_string(item->id));
      alive.erase(item);
      delete item;
    };
    o.initial_capacity = initial;
    o.max_idle = max_idle;
    o.warn = [this](std::string line) { warnings.push_back(std::move(line)); };
    return o;
  }
  ~Fixture() {
    for (Item* item : alive) delete item;
  }
};

TEST(ObjectPool, CreatesItsInitialCapacityUpFrontAsIdleItems) {
  struct Case {
    std::size_t initial, max_idle, expected;
  };
  for (const Case c : {Case{3, 5, 3}, Case{5, 3, 3}, Case{0, 4, 0}, Case{2, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.initial) + " up front, " + std::to_string(c.max_idle) + " kept");
    Fixture f;
    engine::ObjectPool<Item*> pool(f.options(c.initial, c.max_idle));
    EXPECT_EQ(pool.count_idle(), c.expected);
    EXPECT_EQ(pool.count_all(), c.expected);
    EXPECT_EQ(f.alive.size(), c.expected);
    for (Item* item : f.alive) EXPECT_FALSE(item->active);  // put through on_release
  }
}

TEST(ObjectPool, TakesIdleItemsBeforeCreatingAndDestroysReleasesBeyondMaxIdle) {
  Fixture f;
  engine::ObjectPool<Item*> pool(f.options(1, 2));
  f.log.clear();

  Item* a = pool.take();  // the one made up front
  Item* b = pool.take();  // none idle: a new one
  Item* c = pool.take();
  EXPECT_EQ(a->id, 1);
  EXPECT_EQ(b->id, 2);
  EXPECT_TRUE(a->active && b->active && c->active);
  EXPECT_EQ(pool.count_idle(), 0u);
  EXPECT_EQ(pool.count_all(), 3u);

  pool.release(a);
  pool.release(b);
  pool.release(c);  // two idle already: this one goes for good
  EXPECT_EQ(pool.count_idle(), 2u);
  EXPECT_EQ(pool.count_all(), 2u);
  EXPECT_EQ(f.log, (std::vector<std::string>{"take 1", "create 2", "take 2", "create 3", "take 3", "release 1",
                                             "release 2", "release 3", "destroy 3"}));

  EXPECT_EQ(pool.take(), b);  // most recently released first
  EXPECT_TRUE(b->active);
  EXPECT_TRUE(f.warnings.empty());
}

TEST(ObjectPool, ReleasingTwiceForeignOrNullIsIgnoredWithAMessage) {
  Fixture f;
  engine::ObjectPool<Item*> pool(f.options(0, 1));
  Item* a = pool.take();
  Item* b = pool.take();
  pool.release(a);
  pool.release(a);  // twice while idle
  pool.release(b);  // beyond max idle: destroyed
  Item foreign{99};
  pool.release(&foreign);
  pool.release(nullptr);
  ASSERT_EQ(f.warnings.size(), 3u);
  EXPECT_NE(f.warnings[0].find("twice"), std::string::npos);
  EXPECT_NE(f.warnings[1].find("did not hand out"), std::string::npos);
  EXPECT_NE(f.warnings[2].find("null"), std::string::npos);

  // The idle list holds `a` once, so two takers never share it.
  EXPECT_EQ(pool.count_idle(), 1u);
  Item* first = pool.take();
  Item* second = pool.take();
  EXPECT_EQ(first, a);
  EXPECT_NE(second, a);
  EXPECT_EQ(pool.count_all(), 2u);
  pool.release(first);
  pool.release(second);
}

TEST(ObjectPool, ClearAndDestructionDestroyIdleItemsOnly) {
  Fixture f;
  Item* kept_out = nullptr;
  {
    engine::ObjectPool<Item*> pool(f.options(3, 10));
    kept_out = pool.take();
    pool.clear();
    EXPECT_EQ(pool.count_idle(), 0u);
    EXPECT_EQ(pool.count_all(), 1u);
    EXPECT_EQ(f.alive, std::set<Item*>{kept_out});

    pool.release(kept_out);  // still the pool's after a clear
    EXPECT_TRUE(f.warnings.empty());
    EXPECT_EQ(pool.count_idle(), 1u);
    Item* out = pool.take();
    pool.take();
    pool.release(out);
  }
  // The idle one went with the pool; the one still out is the taker's.
  EXPECT_EQ(f.alive.size(), 1u);
}

TEST(ObjectPool, OwningHandlesAreNeitherLeakedNorFreedTwice) {
  int destroyed = 0;
  std::vector<std::string> warnings;
  engine::ObjectPool<std::unique_ptr<Item>>::Options options;
  options.create = [] { return std::make_unique<Item>(); };
  options.on_destroy = [&](std::unique_ptr<Item>&) { ++destroyed; };
  options.initial_capacity = 2;
  options.max_idle = 2;
  options.warn = [&](std::string line) { warnings.push_back(std::move(line)); };
  {
    engine::ObjectPool<std::unique_ptr<Item>> pool(std::move(options));
    auto a = pool.take();
    auto b = pool.take();
    auto c = pool.take();
    Item* raw = a.get();
    pool.release(std::move(a));
    // A second owner of an object the pool already holds: must not be deleted by the pool.
    pool.release(std::unique_ptr<Item>(raw));
    EXPECT_EQ(warnings.size(), 1u);
    pool.release(std::move(b));
    pool.release(std::move(c));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(pool.count_idle(), 2u);
  }
  EXPECT_EQ(destroyed, 3);  // the sanitizer build checks nothing leaked or was freed twice
}

}  // namespace
