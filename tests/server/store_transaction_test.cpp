// The store's transaction: what an exception leaves is rolled back, what was committed stays.
#include <gtest/gtest.h>

#include <stdexcept>

#include "server/sql_stmt.hpp"

namespace varnelo::server {
namespace {

class StoreTransactionTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    sql::exec(db_, "CREATE TABLE t(v INTEGER)");
  }
  void TearDown() override { sqlite3_close(db_); }
  std::int64_t rows() {
    sql::Stmt s(db_, "SELECT COUNT(*) FROM t");
    s.step();
    return s.i64(0);
  }
  void insert(int v) {
    sql::Stmt s(db_, "INSERT INTO t(v) VALUES(?)");
    s.bind(1, v);
    s.step();
  }
  sqlite3* db_ = nullptr;
};

TEST_F(StoreTransactionTest, AnExceptionRollsBackAndACommitStays) {
  EXPECT_THROW(
      {
        sql::Transaction tx(db_);
        insert(1);
        insert(2);
        throw std::runtime_error("disk full");
      },
      std::runtime_error);
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(sqlite3_get_autocommit(db_)) << "the transaction was left open";
  {
    sql::Transaction tx(db_);
    insert(3);
    tx.commit();
  }
  EXPECT_EQ(rows(), 1);
  // Left without a commit and without an exception: nothing of it stays either.
  {
    sql::Transaction tx(db_);
    insert(4);
  }
  EXPECT_EQ(rows(), 1);
  EXPECT_TRUE(sqlite3_get_autocommit(db_));
}

TEST_F(StoreTransactionTest, AFailedBeginThrowsAndLeavesTheOpenOneAlone) {
  sql::Transaction outer(db_);
  insert(1);
  // SQLite has no nested BEGIN: the second one fails, and must not roll back the first.
  EXPECT_THROW(sql::Transaction inner(db_), std::runtime_error);
  outer.commit();
  EXPECT_EQ(rows(), 1);
}

}  // namespace
}  // namespace varnelo::server
