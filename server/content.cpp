/*
 * Turns the country, subdivision, currency and language tables into vectors, and draws random
 * statements from them. load must succeed before make_question is called, because its size checks
 * are what keep the random picks from meeting an empty table. After that the shown methods only
 * read, and the caller brings the random generator, so the same generator state gives the same
 * question. Pictures are named by a key, either a country's flag or a card numbered after the
 * question; no image is opened here.
 */
#include "server/content.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "server/json_guard.hpp"

namespace varnelo::server {

namespace {

// Returns the array stored under member. Failure is reported only through error, which is left
// untouched on success, so a caller must test it after each call and not judge by the returned
// value.
nlohmann::json read_table(const std::string& path, const char* member, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path + " (install iso-codes)";
    return {};
  }
  const JsonRead read = read_json(in);
  const nlohmann::json& j = read.value;
  // The order matters: the const operator[] of the JSON library needs a key that exists, so
  // contains has to come before it, and is_object before that.
  if (!read.ok() || !j.is_object() || !j.contains(member) || !j[member].is_array()) {
    error = path + " is not an iso-codes table";
    return {};
  }
  return j[member];
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char holds for bytes above 127 where char is signed.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Chooses the article by the first letter alone and lowers the whole type: "Emirate" gives "an
// emirate", "Province" gives "a province".
std::string article_type(const std::string& type) {
  if (type.empty()) return "a region";
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(type[0])));
  const bool vowel = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
  return std::string(vowel ? "an " : "a ") + lower(type);
}

// v must not be empty: both bounds are inclusive, and size() - 1 on an empty vector would wrap
// round to a huge index.
template <class T>
const T& pick(const std::vector<T>& v, std::mt19937& rng) {
  return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
}

}  // namespace

std::string Content::load(const std::string& iso_dir, const std::string& flags_dir) {
  std::string err;
  auto countries = read_table(iso_dir + "/iso_3166-1.json", "3166-1", err);
  if (!err.empty()) return err;
  auto subdivisions = read_table(iso_dir + "/iso_3166-2.json", "3166-2", err);
  if (!err.empty()) return err;
  auto currencies = read_table(iso_dir + "/iso_4217.json", "4217", err);
  if (!err.empty()) return err;
  auto languages = read_table(iso_dir + "/iso_639-2.json", "639-2", err);
  if (!err.empty()) return err;

  // Filled while the countries are read and then used to drop subdivisions of unknown countries,
  // so the countries have to be loaded first.
  std::map<std::string, std::string> country_name;
  for (const auto& c : countries) {
    Country k;
    k.alpha2 = c.value("alpha_2", "");
    k.alpha3 = c.value("alpha_3", "");
    k.numeric = c.value("numeric", "");
    k.name = c.value("common_name", c.value("name", ""));
    if (k.alpha2.size() != 2 || k.name.empty()) continue;
    country_name[k.alpha2] = k.name;
    std::error_code ec;
    // The index is taken before the country is appended, so size() is the place it is about to
    // get. Indexes are therefore added in rising order, which the binary search in make_question
    // relies on. With the error_code overload an unreadable flags directory means no flag instead
    // of an exception.
    if (std::filesystem::is_regular_file(flags_dir + "/" + lower(k.alpha2) + ".png", ec)) flagged_.push_back(countries_.size());
    countries_.push_back(std::move(k));
  }
  for (const auto& s : subdivisions) {
    const std::string code = s.value("code", "");
    // The shortest code accepted has the form "XX-Y". The length test also guards code[2], and the
    // first two characters later serve as the country: "DE-BY" belongs to "DE".
    if (code.size() < 4 || code[2] != '-') continue;
    // Only top-level subdivisions: a statement about a district of a district confuses more than it teaches.
    if (s.contains("parent")) continue;
    Subdivision d{s.value("name", ""), s.value("type", ""), code.substr(0, 2)};
    if (!d.name.empty() && country_name.count(d.country)) subdivisions_.push_back(std::move(d));
  }
  for (const auto& c : currencies) {
    Named n{c.value("alpha_3", ""), c.value("name", "")};
    if (!n.code.empty() && !n.name.empty()) currencies_.push_back(std::move(n));
  }
  for (const auto& l : languages) {
    // Languages without a two-letter code are skipped, since the statement quotes exactly that
    // code.
    Named n{l.value("alpha_2", ""), l.value("name", "")};
    if (!n.code.empty() && !n.name.empty()) languages_.push_back(std::move(n));
  }
  if (countries_.size() < 10 || subdivisions_.size() < 10 || currencies_.size() < 10 || languages_.size() < 10)
    return "iso-codes tables in " + iso_dir + " are incomplete";

  categories_ = {{1, "Geography"}, {2, "Money and Languages"}};
  sub_categories_ = {{11, "Countries", 1}, {12, "Regions", 1}, {21, "Currencies", 2}, {22, "Languages", 2}};
  topics_.clear();
  // With fewer than ten flags the topic is left out, and topic(101) then returns null.
  if (flagged_.size() >= 10) topics_.push_back({101, "Flags", TopicKind::Flags, 11, 1});
  topics_.push_back({102, "Country Codes", TopicKind::CountryCodes, 11, 1});
  topics_.push_back({103, "Numeric Codes", TopicKind::NumericCodes, 11, 1});
  topics_.push_back({104, "Subdivisions", TopicKind::Regions, 12, 1});
  topics_.push_back({105, "Currency Codes", TopicKind::Currencies, 21, 2});
  topics_.push_back({106, "Language Codes", TopicKind::Languages, 22, 2});
  return {};
}

// The pointer refers into topics_ and holds until that vector changes; an unknown id gives null.
const Topic* Content::topic(int id) const {
  for (const auto& t : topics_)
    if (t.id == id) return &t;
  return nullptr;
}

const SubCategoryInfo* Content::sub_category(int id) const {
  for (const auto& s : sub_categories_)
    if (s.id == id) return &s;
  return nullptr;
}

const Country& Content::pick_country(std::mt19937& rng, bool with_flag) const {
  // flagged_ holds indexes, so the draw picks an index first and then looks up the country.
  if (with_flag && !flagged_.empty()) return countries_[pick(flagged_, rng)];
  return pick(countries_, rng);
}

Question Content::make_question(const Topic& topic, std::mt19937& rng, int id) const {
  Question q;
  q.id = id;
  // Drawn before the statement is built. When it is true, the redraw loops below are never entered
  // and the value stays the entry's own.
  q.truth = std::bernoulli_distribution(0.5)(rng);
  // Finds the country's index by its distance from the start of countries_, so c must refer to an
  // element of that vector and not to a copy. A flagged "FR" gives "flag:fr"; without a flag,
  // question 57 gives "card:57".
  auto flag_of = [&](const Country& c) {
    return std::binary_search(flagged_.begin(), flagged_.end(),
                              static_cast<std::size_t>(&c - countries_.data()))
               ? "flag:" + lower(c.alpha2)
               : "card:" + std::to_string(id);
  };
  // A wrong statement borrows a value from a different entry of the same table.
  switch (topic.kind) {
    case TopicKind::Flags: {
      const Country& shown = pick_country(rng, true);
      // Starting from the shown country makes the loop draw at least once for a false statement,
      // and go on until another entry comes up.
      const Country* named = &shown;
      while (!q.truth && named == &shown) named = &pick_country(rng, true);
      q.text = "This is the flag of " + named->name + ".";
      q.picture = "flag:" + lower(shown.alpha2);
      break;
    }
    case TopicKind::CountryCodes: {
      const Country& c = pick_country(rng, false);
      const Country* code = &c;
      while (!q.truth && code == &c) code = &pick_country(rng, false);
      const bool three = std::bernoulli_distribution(0.5)(rng);
      q.text = "The ISO 3166 " + std::string(three ? "three" : "two") + "-letter code of " + c.name + " is " +
               (three ? code->alpha3 : code->alpha2) + ".";
      q.picture = flag_of(c);
      break;
    }
    case TopicKind::NumericCodes: {
      const Country& c = pick_country(rng, false);
      // The numbers are compared as well as the entries, so that two entries with equal numbers
      // cannot turn a supposedly false statement into a true one.
      const Country* code = &c;
      while (!q.truth && (code == &c || code->numeric == c.numeric)) code = &pick_country(rng, false);
      q.text = "The numeric ISO 3166 code of " + c.name + " is " + code->numeric + ".";
      q.picture = flag_of(c);
      break;
    }
    case TopicKind::Regions: {
      const Subdivision& s = pick(subdivisions_, rng);
      std::string country = s.country;
      while (!q.truth && country == s.country) country = pick(countries_, rng).alpha2;
      // The picture follows the country named in the text, even when that is the wrong one, so it
      // does not give the answer away.
      const Country* named = nullptr;
      for (const auto& c : countries_)
        if (c.alpha2 == country) named = &c;
      q.text = s.name + " is " + article_type(s.type) + " of " + (named ? named->name : country) + ".";
      q.picture = named ? flag_of(*named) : "card:" + std::to_string(id);
      break;
    }
    case TopicKind::Currencies: {
      const Named& c = pick(currencies_, rng);
      // Compared by code and not by entry, so a borrowed code always differs from the right one.
      const Named* code = &c;
      while (!q.truth && code->code == c.code) code = &pick(currencies_, rng);
      q.text = "The ISO 4217 code of the " + c.name + " is " + code->code + ".";
      q.picture = "card:" + std::to_string(id);
      break;
    }
    case TopicKind::Languages: {
      const Named& l = pick(languages_, rng);
      const Named* code = &l;
      while (!q.truth && code->code == l.code) code = &pick(languages_, rng);
      q.text = "The ISO 639-1 code of " + l.name + " is \"" + code->code + "\".";
      q.picture = "card:" + std::to_string(id);
      break;
    }
  }
  return q;
}

}  // namespace varnelo::server
