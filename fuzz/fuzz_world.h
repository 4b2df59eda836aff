// An engine for a fuzz target: its own temporary content folder, settings in memory, and a fake
// web client and device, so no input reaches the disk's real settings or the network.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "platform/device.h"
#include "platform/fake_web_client.h"
#include "platform/preference_store.h"

struct FuzzWorld {
  std::filesystem::path dir;
  std::unique_ptr<alefba::PreferenceStore> prefs = alefba::MakeMemoryPreferenceStore();
  alefba::FakeWebClient web;
  alefba::FakeDevice device;
  std::unique_ptr<alefba::Engine> engine;

  // Makes the content folder (with an empty scenes/); Start makes the engine on it.
  FuzzWorld() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "alefba-fuzz-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    std::filesystem::create_directories(dir / "scenes");
  }
  void Start(alefba::EngineOptions options, alefba::Services services) {
    options.contentDir = dir;
    options.repoRoot = ALEFBA_SOURCE_DIR;
    services.prefs = prefs.get();
    services.web = &web;
    services.device = &device;
    engine = std::make_unique<alefba::Engine>(options, services);
  }
};
