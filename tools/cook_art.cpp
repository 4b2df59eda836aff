// Cooks the game's pictures at build time into the content stage, so the game opens PNGs of
// the size it draws instead of rasterising SVGs when it starts:
//   art/       every SVG of content/art, cooked; its other files linked
//   twemoji/   the Twemoji pictures the content names, cooked
//   fonts/     the font files the content names, linked
// Files of those folders that no longer stand for anything go. A cooked file newer than its
// SVG and this tool is kept.
//   alefba_cook_art CONTENT TWEMOJI_SVG_DIR FONTS_DIR STAGE
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/scenes/assets.h"
#include "tools/png_encode.h"

namespace fs = std::filesystem;
using namespace alefba;

namespace {

std::string ReadFile(const fs::path& p, size_t limit = std::string::npos) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  if (limit == std::string::npos) {
    out << in.rdbuf();
    return out.str();
  }
  std::string head(limit, '\0');
  in.read(head.data(), long(limit));
  head.resize(size_t(in.gcount()));
  return head;
}

struct Job {
  fs::path svg, out;
  Vec2 native;
  int w = 0, h = 0;
};

// Whether `png` decodes to exactly the pixels of `rgba` (an RGBA32 surface).
bool SamePixels(const std::string& png, SDL_Surface* rgba) {
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
  SDL_Surface* read = rw ? IMG_LoadPNG_RW(rw) : nullptr;
  if (rw) SDL_RWclose(rw);
  SDL_Surface* back = read ? SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (read) SDL_FreeSurface(read);
  bool same = back && back->w == rgba->w && back->h == rgba->h;
  for (int y = 0; same && y < rgba->h; ++y)
    same = std::memcmp(static_cast<uint8_t*>(back->pixels) + size_t(y) * size_t(back->pitch),
                       static_cast<uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                       size_t(rgba->w) * 4) == 0;
  if (back) SDL_FreeSurface(back);
  return same;
}

// Rasterises one SVG and writes it as PNG with its own size after the header chunk.
bool Cook(const Job& job, std::string* error) {
  SDL_RWops* rw = SDL_RWFromFile(job.svg.string().c_str(), "rb");
  SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, job.w, job.h) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!s) return *error = job.svg.string() + ": cannot be rasterised: " + IMG_GetError(), false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return *error = job.svg.string() + ": cannot be converted: " + SDL_GetError(), false;
  std::string png =
      EncodePng(static_cast<const uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch);
  // The picture must come back as it went in: the cook never loses a pixel.
  bool same = !png.empty() && SamePixels(png, rgba);
  SDL_FreeSurface(rgba);
  if (!same)
    return *error = job.out.string() + ": the PNG written does not read back the same", false;
  png = WithCookedSize(png, job.native);
  if (png.empty()) return *error = job.out.string() + ": the PNG written is cut short", false;
  fs::path tmp = job.out.string() + ".part";
  {
    std::ofstream out(tmp, std::ios::binary);
    out.write(png.data(), long(png.size()));
    if (!out) return *error = tmp.string() + ": cannot be written", false;
  }
  fs::rename(tmp, job.out);
  return true;
}

bool Newer(const fs::path& made, const std::vector<fs::path>& from) {
  std::error_code ec;
  auto t = fs::last_write_time(made, ec);
  if (ec) return false;
  for (const fs::path& f : from)
    if (fs::last_write_time(f, ec) >= t || ec) return false;
  return true;
}

// A link in the stage to `target`, made again when it names something else.
void Link(const fs::path& target, const fs::path& at) {
  std::error_code ec;
  if (fs::is_symlink(at, ec) && fs::read_symlink(at, ec) == target) return;
  fs::remove(at, ec);
  fs::create_symlink(target, at);
}

// What `pattern`'s first group matches in `file`.
std::set<std::string> NamedIn(const fs::path& file, const std::string& pattern) {
  std::set<std::string> names;
  if (!fs::exists(file)) return names;
  std::regex re(pattern);
  std::string text = ReadFile(file);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    names.insert((*it)[1].str());
  return names;
}

// The same over every JSON file of the content ("twemoji/1f446.svg" -> "1f446").
std::set<std::string> Named(const fs::path& content, const std::string& pattern) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(content))
    if (e.is_regular_file() && e.path().extension() == ".json")
      names.merge(NamedIn(e.path(), pattern));
  return names;
}

// Sets up the cooking of `svg` into `dir`; the files it makes go to `keep`.
bool Plan(const fs::path& svg, const fs::path& dir, const fs::path& self, std::vector<Job>& jobs,
          std::set<fs::path>& keep, std::string* error) {
  Vec2 native = SvgNativeSize(ReadFile(svg, 4096));
  if (native.x <= 0 || native.y <= 0)
    return *error =
               svg.string() + ": its <svg> tag gives no width and height nor a viewBox; add one",
           false;
  const AssetLibrary defaults{fs::path()};
  std::vector<std::pair<int, int>> sizes;
  for (int side : kCookedSides) {
    int w = 0, h = 0;
    SvgRasterSize(native, defaults.svgScale, defaults.svgMinSide, side, &w, &h);
    sizes.push_back({w, h});
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (i + 1 < sizes.size() && sizes[i] == sizes[i + 1]) continue;  // the larger one serves
    fs::path out = dir / CookedName(svg.filename().string(), kCookedSides[i]);
    keep.insert(out);
    if (!Newer(out, {svg, self}))
      jobs.push_back({svg, out, native, sizes[i].first, sizes[i].second});
  }
  return true;
}

// Removes what `dir` holds beyond `keep`, and links left from before the folder was cooked.
void Prune(const fs::path& dir, const std::set<fs::path>& keep) {
  for (const auto& e : fs::directory_iterator(dir))
    if (!keep.count(e.path())) fs::remove_all(e.path());
}

// The stage's folder `name`: a folder of its own (a link to the source tree goes first).
fs::path OwnFolder(const fs::path& stage, const std::string& name) {
  fs::path dir = stage / name;
  if (fs::is_symlink(dir)) fs::remove(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: alefba_cook_art CONTENT TWEMOJI_SVG_DIR FONTS_DIR STAGE\n";
    return 2;
  }
  const fs::path content = argv[1], twemoji = argv[2], fonts = argv[3], stage = argv[4];
  const fs::path self = fs::canonical("/proc/self/exe");
  std::vector<Job> jobs;
  std::string error;
  auto fail = [&](const std::string& why) {
    std::cerr << "alefba_cook_art: " << why << "\n";
    return 1;
  };
  try {
    fs::path art = OwnFolder(stage, "art");
    std::set<fs::path> keepArt, keepEmoji, keepFonts;
    for (const auto& e : fs::directory_iterator(content / "art")) {
      if (!e.is_regular_file()) continue;
      if (e.path().extension() == ".svg") {
        if (!Plan(e.path(), art, self, jobs, keepArt, &error)) return fail(error);
      } else if (e.path().extension() != ".md") {
        Link(e.path(), art / e.path().filename());
        keepArt.insert(art / e.path().filename());
      }
    }

    fs::path emoji = OwnFolder(stage, "twemoji");
    std::set<std::string> pictures =
        Named(content, R"re("twemoji/([0-9a-fA-F]+(?:-[0-9a-fA-F]+)*)(?:\.svg)?")re");
    // The word lessons name their pictures by code point alone.
    for (const std::string& name :
         NamedIn(content / "words.json", R"re("picture"\s*:\s*"([0-9a-f]+(?:-[0-9a-f]+)*)")re"))
      pictures.insert(name);
    for (const std::string& name : pictures) {
      fs::path svg = twemoji / (name + ".svg");
      if (!fs::exists(svg))
        return fail("the content names twemoji/" + name + ".svg, which " + twemoji.string() +
                    " does not hold: correct the name, or run scripts/setup");
      if (!Plan(svg, emoji, self, jobs, keepEmoji, &error)) return fail(error);
    }

    fs::path fontDir = OwnFolder(stage, "fonts");
    for (const std::string& name :
         Named(content, R"re("fonts/([A-Za-z0-9_.-]+\.(?:ttf|otf))")re")) {
      fs::path font = fonts / name;
      if (!fs::exists(font))
        return fail("the content names fonts/" + name + ", which " + fonts.string() +
                    " does not hold: correct the name, or run scripts/setup");
      Link(font, fontDir / name);
      keepFonts.insert(fontDir / name);
    }

    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::vector<std::string> failures;
    auto work = [&] {
      for (size_t i = next++; i < jobs.size(); i = next++) {
        std::string why;
        if (!Cook(jobs[i], &why)) {
          std::lock_guard lock(mutex);
          failures.push_back(why);
        }
      }
    };
    std::vector<std::thread> pool;
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned i = 0; i < n; ++i) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    if (!failures.empty()) return fail(failures.front());

    Prune(art, keepArt);
    Prune(emoji, keepEmoji);
    Prune(fontDir, keepFonts);
    std::cout << "alefba_cook_art: " << jobs.size() << " pictures cooked; " << keepArt.size()
              << " art, " << keepEmoji.size() << " twemoji and " << keepFonts.size()
              << " font files staged\n";
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return 0;
}
