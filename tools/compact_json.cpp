// Writes JSON files without the spaces and line breaks between their tokens, for the install:
// the content's files are laid out for people to read and diff, which more than doubles them.
// What a file holds is unchanged (checked by parsing both), so the game reads the same data.
//   alefba_compact_json FROM TO [FROM TO]...
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

// Drops whitespace outside strings; strings are copied as written, escapes included.
std::string Compact(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
      out += c;
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      out += c;
    }
  }
  return out;
}

bool CompactFile(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  if (!in.good() && !in.eof()) {
    std::cerr << "alefba_compact_json: " << from << " cannot be read\n";
    return false;
  }
  auto before = nlohmann::ordered_json::parse(text, nullptr, false);
  if (before.is_discarded()) {
    std::cerr << "alefba_compact_json: " << from
              << " is not valid JSON; the game could not read it either: correct it and install "
                 "again\n";
    return false;
  }
  std::string compact = Compact(text);
  if (nlohmann::ordered_json::parse(compact, nullptr, false) != before) {
    std::cerr << "alefba_compact_json: " << from << " reads differently without its spaces\n";
    return false;
  }
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::path part = to.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(compact.data(), long(compact.size()));
    if (!out.flush()) {
      std::cerr << "alefba_compact_json: " << part << " cannot be written\n";
      return false;
    }
  }
  fs::permissions(part,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read,
                  ec);
  fs::rename(part, to, ec);
  if (ec) {
    std::cerr << "alefba_compact_json: " << to << " cannot be written: " << ec.message() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::cerr << "usage: alefba_compact_json FROM TO [FROM TO]...\n";
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2)
    if (!CompactFile(argv[i], argv[i + 1])) return 1;
  return 0;
}
