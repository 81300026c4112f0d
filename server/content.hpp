#pragma once
// The question bank: true-or-false statements generated from the ISO 3166, 4217 and 639
// tables of the installed iso-codes data, grouped into categories, sub-categories and
// parent tags (the playable topics).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace varnelo::server {

enum class TopicKind { Flags, CountryCodes, NumericCodes, Regions, Currencies, Languages };

struct Topic {  // a parent tag
  int id = 0;
  std::string name;
  TopicKind kind = TopicKind::Flags;
  int sub_category = 0;
  int category = 0;
};

struct SubCategoryInfo {
  int id = 0;
  std::string name;
  int category = 0;
};

struct CategoryInfo {
  int id = 0;
  std::string name;
};

struct Question {
  int id = 0;
  std::string text;
  bool truth = false;
  std::string picture;  // picture cache key
};

struct Country {
  std::string alpha2, alpha3, numeric, name;
};

class Content {
public:
  // Reads the tables; an error text when they are missing or unreadable.
  std::string load(const std::string& iso_dir, const std::string& flags_dir);

  const std::vector<CategoryInfo>& categories() const { return categories_; }
  const std::vector<SubCategoryInfo>& sub_categories() const { return sub_categories_; }
  const std::vector<Topic>& topics() const { return topics_; }
  const Topic* topic(int id) const;
  const SubCategoryInfo* sub_category(int id) const;

  // A statement about the topic; about half of them are true.
  Question make_question(const Topic& topic, std::mt19937& rng, int id) const;
  std::size_t country_count() const { return countries_.size(); }

private:
  struct Subdivision { std::string name, type, country; };
  struct Named { std::string code, name; };
  const Country& pick_country(std::mt19937& rng, bool with_flag) const;

  std::vector<CategoryInfo> categories_;
  std::vector<SubCategoryInfo> sub_categories_;
  std::vector<Topic> topics_;
  std::vector<Country> countries_;
  std::vector<std::size_t> flagged_;  // indexes of countries with a flag picture
  std::vector<Subdivision> subdivisions_;
  std::vector<Named> currencies_;
  std::vector<Named> languages_;
};

}  // namespace varnelo::server
