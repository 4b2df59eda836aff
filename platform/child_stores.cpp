/*
 * Presents several children's progress as one preference store by sending each key either to the
 * device's store or to the current child's file. The choice rests on the key's name alone. Switch
 * replaces the open child file and records who plays, so the next launch resumes with the same
 * child. Saving and frame ends go to both stores.
 */
#include "platform/child_stores.h"

#include <algorithm>
#include <map>

namespace alefba {

namespace {
// Where the device keeps how many children it has and who plays.
const char* const kCountKey = "children count";
const char* const kCurrentKey = "current child";

// Accepts the prefix followed by digits only: "c12" passes, while "c" and "c1x" do not.
bool Numbered(const std::string& key, char prefix) {
  return key.size() >= 2 && key[0] == prefix &&
         std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

bool IsChildKey(const std::string& key) {
  // Stars "c1".."c56", times "t1".., lesson gates "g2".., and what else is one child's own.
  if (Numbered(key, 'c') || Numbered(key, 't') || Numbered(key, 'g')) return true;
  static const char* const kKeys[] = {
      "coins",        "childName",    "childAge",     "city",        "Highscore",
      "Health",       "guidemain",    "guidedakheli", "counterrr",   "comeFromLeaderBoard",
      "heartsScore1", "heartsScore2", "heartsScore3", "heartsScore4"};
  return std::find_if(std::begin(kKeys), std::end(kKeys),
                      [&](const char* k) { return key == k; }) != std::end(kKeys);
}

ChildStores::ChildStores(std::unique_ptr<PreferenceStore> device, std::filesystem::path dataDir,
                         LogSink log)
    : device_(std::move(device)), dir_(std::move(dataDir)), log_(std::move(log)) {
  int wanted = device_->GetInt(kCurrentKey);
  // Child 1 needs no switch, and a stored number beyond the count leaves child 1 playing.
  if (wanted > 1 && wanted <= Count()) Switch(wanted);
}

ChildStores::~ChildStores() { Save(); }

// The clamp turns an unset or damaged count into a usable one: 0 gives 1 and 9 gives 3.
int ChildStores::Count() const { return std::clamp(device_->GetInt(kCountKey), 1, kMaxChildren); }

std::filesystem::path ChildStores::FileOf(int n) const {
  return dir_ / ("child-" + std::to_string(n) + ".db");
}

// Only the count changes here; the new child does not become the current one until Switch is
// called.
int ChildStores::Add() {
  int n = Count();
  if (n >= kMaxChildren) return 0;
  device_->SetInt(kCountKey, n + 1);
  device_->Save();
  return n + 1;
}

bool ChildStores::Switch(int n) {
  if (n < 1 || n > Count()) return false;
  if (n == current_) return true;
  Save();
  child_.reset();
  // For child 1 the pointer stays null, which makes For send every key to the device's store.
  if (n > 1) child_ = OpenPreferenceStore(FileOf(n), log_);
  current_ = n;
  device_->SetInt(kCurrentKey, n);
  device_->Save();
  return true;
}

std::string ChildStores::NameOf(int n) const {
  // The current child is read through the store already open, so its file is not opened a second
  // time.
  if (n == current_) return GetString("childName");
  if (n == 1) return device_->GetString("childName");
  if (n < 1 || n > Count()) return "";
  // Read-only peek: the other child's file is opened and closed again.
  auto other = OpenPreferenceStore(FileOf(n), log_);
  return other->GetString("childName");
}

PreferenceStore& ChildStores::For(const std::string& key) const {
  return child_ && IsChildKey(key) ? *child_ : *device_;
}

void ChildStores::DeleteAll() {
  if (child_) child_->DeleteAll();
  device_->DeleteAll();
}

void ChildStores::Save() {
  if (child_) child_->Save();
  device_->Save();
}

void ChildStores::EndFrame() {
  if (child_) child_->EndFrame();
  device_->EndFrame();
}

std::vector<PreferenceEntry> ChildStores::Entries() const {
  std::map<std::string, PreferenceValue> all;
  // While another child plays, child 1's progress in the device's store is left out, so "coins"
  // appears once, with the playing child's value. The map also sorts the result by key.
  for (auto& e : device_->Entries())
    if (!child_ || !IsChildKey(e.key)) all[e.key] = e.value;
  if (child_)
    for (auto& e : child_->Entries())
      if (IsChildKey(e.key)) all[e.key] = e.value;
  std::vector<PreferenceEntry> out;
  for (auto& [k, v] : all) out.push_back({k, v});
  return out;
}

}  // namespace alefba
