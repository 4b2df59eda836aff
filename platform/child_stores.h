// Several children on one device. The device's own keys (its id, the store, the server's
// configuration, the parent's phone) stay in the device's store; each child's progress (stars,
// times, gates, coins, hints, name, age, city) lives in that child's own file. Child 1's file
// is the device's store itself, so one child stays exactly as before: one settings.db.
//
// NOTE: a switch commits and syncs the child being left before the next one is read, so a
// game killed while switching loses nothing of either.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/preference_store.h"

namespace alefba {

// Keys that belong to a child rather than to the device.
bool IsChildKey(const std::string& key);

class ChildStores : public PreferenceStore {
 public:
  static constexpr int kMaxChildren = 3;

  // `device` is the store of settings.db; child files are opened beside it.
  ChildStores(std::unique_ptr<PreferenceStore> device, std::filesystem::path dataDir, LogSink log);
  ~ChildStores() override;

  int Count() const;
  int Current() const { return current_; }
  // Adds a child (its own empty file) and returns its number, or 0 when there are three.
  int Add();
  // Makes child `n` (1..Count()) the one playing; false for a child that does not exist.
  bool Switch(int n);
  // The name a child's profile holds, for the picker.
  std::string NameOf(int n) const;

  int32_t GetInt(const std::string& key) const override { return For(key).GetInt(key); }
  float GetFloat(const std::string& key) const override { return For(key).GetFloat(key); }
  std::string GetString(const std::string& key) const override { return For(key).GetString(key); }
  void SetInt(const std::string& key, int32_t v) override { For(key).SetInt(key, v); }
  void SetFloat(const std::string& key, float v) override { For(key).SetFloat(key, v); }
  void SetString(const std::string& key, const std::string& v) override {
    For(key).SetString(key, v);
  }
  bool HasKey(const std::string& key) const override { return For(key).HasKey(key); }
  void DeleteKey(const std::string& key) override { For(key).DeleteKey(key); }
  void DeleteAll() override;
  void Save() override;
  void EndFrame() override;
  std::vector<PreferenceEntry> Entries() const override;

 private:
  PreferenceStore& For(const std::string& key) const;
  std::filesystem::path FileOf(int n) const;
  std::unique_ptr<PreferenceStore> device_;
  std::unique_ptr<PreferenceStore> child_;  // null while child 1 (the device's store) plays
  std::filesystem::path dir_;
  LogSink log_;
  int current_ = 1;
};

}  // namespace alefba
