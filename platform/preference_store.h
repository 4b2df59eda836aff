// Persistent key-value store of ints, floats and strings shared by every scene.
//
// NOTE: Keys compare exactly (case and spaces count). A key holds one value of one type; reading
// it as another type gives that type's default (0, 0.0f, ""). Writes are visible at once; they
// reach the disk when the frame ends (EndFrame) and are fully synced by Save().
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace alefba {

using PreferenceValue = std::variant<int32_t, float, std::string>;

struct PreferenceEntry {
  std::string key;
  PreferenceValue value;
};

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual int32_t GetInt(const std::string& key) const = 0;
  virtual float GetFloat(const std::string& key) const = 0;
  virtual std::string GetString(const std::string& key) const = 0;
  virtual void SetInt(const std::string& key, int32_t value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Writes everything to storage now and syncs it, so it survives a killed process.
  virtual void Save() = 0;
  // Commits the writes made since the last call; the engine calls it at the end of every frame.
  virtual void EndFrame() = 0;
  // Every stored entry, sorted by key (for the prefs command and for tests).
  virtual std::vector<PreferenceEntry> Entries() const = 0;
};

using LogSink = std::function<void(const std::string&)>;

// Opens (or creates) the store at `file`. A file that is corrupt or cannot be opened is moved
// aside to "<file>.corrupt-<n>" with one line to `log`, and a fresh store is started; never throws.
std::unique_ptr<PreferenceStore> OpenPreferenceStore(const std::filesystem::path& file,
                                                     LogSink log);

// An in-memory store with the same semantics, for tests and for the benchmarks' baseline.
std::unique_ptr<PreferenceStore> MakeMemoryPreferenceStore();

}  // namespace alefba
