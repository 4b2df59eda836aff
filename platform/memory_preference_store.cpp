// The settings store kept only in memory: the semantics every store shares, with no storage.
//
// NOTE: The SQLite store keeps one of these as its read cache, so these rules are the rules of
// the game's real store too.
#include <algorithm>
#include <unordered_map>

#include "platform/preference_store.h"

namespace alefba {
namespace {

class MemoryPreferenceStore final : public PreferenceStore {
 public:
  int32_t GetInt(const std::string& key) const override { return Get<int32_t>(key); }
  float GetFloat(const std::string& key) const override { return Get<float>(key); }
  std::string GetString(const std::string& key) const override { return Get<std::string>(key); }

  void SetInt(const std::string& key, int32_t value) override { values_[key] = value; }
  void SetFloat(const std::string& key, float value) override { values_[key] = value; }
  void SetString(const std::string& key, const std::string& value) override {
    values_[key] = value;
  }

  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void DeleteAll() override { values_.clear(); }
  void Save() override {}
  void EndFrame() override {}

  std::vector<PreferenceEntry> Entries() const override {
    std::vector<PreferenceEntry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    std::sort(entries.begin(), entries.end(),
              [](const PreferenceEntry& a, const PreferenceEntry& b) { return a.key < b.key; });
    return entries;
  }

 private:
  // A key stored with another type reads as the asked type's default.
  template <typename T>
  T Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return T{};
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : T{};
  }

  // Reads are the hot path (every frame, many behaviours); sorting is only for Entries().
  std::unordered_map<std::string, PreferenceValue> values_;
};

}  // namespace

std::unique_ptr<PreferenceStore> MakeMemoryPreferenceStore() {
  return std::make_unique<MemoryPreferenceStore>();
}

}  // namespace alefba
