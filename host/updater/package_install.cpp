#include "updater/package_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvel::updater {
namespace {

struct ReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};

std::string archive_message(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown archive error";
}

// A relative path that stays inside the folder: no leading "/", no ".." component.
bool is_contained_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// A symbolic link at `entry` pointing to `target` resolves, lexically, inside the folder.
bool link_stays_inside(std::string_view entry, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  std::vector<std::string_view> parts;
  const auto walk = [&](std::string_view path, bool drop_last) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t end = std::min(path.find('/', start), path.size());
      pieces.push_back(path.substr(start, end - start));
      start = end + 1;
    }
    if (drop_last && !pieces.empty()) pieces.pop_back();
    for (const auto piece : pieces) {
      if (piece.empty() || piece == ".") continue;
      if (piece == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else {
        parts.push_back(piece);
      }
    }
    return true;
  };
  return walk(entry, true) && walk(target, false);
}

// The path's components without empty and "." ones: "./a//b" and "a/b" name the same entry.
std::string normalized_path(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const auto piece = path.substr(start, end - start);
    if (!piece.empty() && piece != ".") {
      if (!out.empty()) out += '/';
      out += piece;
    }
    start = end + 1;
  }
  return out;
}

// The nearest folder above `path` that is a link unpacked earlier from the same package, if any:
// writing below it would write wherever the link points.
const std::string* link_above(const std::string& path, const std::set<std::string>& links) {
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const auto found = links.find(path.substr(0, slash));
    if (found != links.end()) return &*found;
  }
  return nullptr;
}

// Checks one entry before it is written. `links` holds the symbolic links unpacked so far: a
// link's target is checked as text here, and the chain it may form with other links is checked
// on the unpacked folder (require_links_inside).
void check_entry(archive_entry* entry, std::set<std::string>& links) {
  const char* raw_path = archive_entry_pathname(entry);
  const std::string path = raw_path != nullptr ? raw_path : "";
  if (!is_contained_path(path)) throw InstallError("the package holds an unsafe path: " + path);
  const std::string name = normalized_path(path);
  if (const auto* link = link_above(name, links)) {
    throw InstallError("the package writes through its own link " + *link + ": " + path);
  }
  const auto type = archive_entry_filetype(entry);
  if (const char* hardlink = archive_entry_hardlink(entry)) {
    if (!is_contained_path(hardlink)) throw InstallError("the package links outside itself: " + path);
    const std::string source = normalized_path(hardlink);
    if (links.contains(source) || link_above(source, links) != nullptr) {
      throw InstallError("the package hard-links through its own link: " + path + " -> " + hardlink);
    }
    links.erase(name);
    return;
  }
  if (type == AE_IFLNK) {
    const char* target = archive_entry_symlink(entry);
    if (target == nullptr || !link_stays_inside(path, target)) {
      throw InstallError("the package links outside itself: " + path + " -> " + (target ? target : ""));
    }
    links.insert(name);
    return;
  }
  if (type != AE_IFREG && type != AE_IFDIR) throw InstallError("the package holds a special file: " + path);
  links.erase(name);
}

bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// Where `path` (absolute) leads when the file system follows every link on the way, as the
// kernel would; from the first missing component on, the rest is taken as text. Empty when the
// links loop.
std::optional<std::filesystem::path> resolve_links(const std::filesystem::path& path) {
  constexpr int max_links = 40;  // the kernel's own bound
  std::deque<std::filesystem::path> pending(path.begin(), path.end());
  std::filesystem::path current = "/";
  int followed = 0;
  bool missing = false;
  while (!pending.empty()) {
    const auto piece = std::move(pending.front());
    pending.pop_front();
    if (piece.empty() || piece == "/" || piece == ".") continue;
    if (piece == "..") {
      current = current.parent_path();
      continue;
    }
    const auto candidate = current / piece;
    struct stat info {};
    if (missing || ::lstat(candidate.c_str(), &info) != 0) {
      missing = true;
      current = candidate;
      continue;
    }
    if (!S_ISLNK(info.st_mode)) {
      current = candidate;
      continue;
    }
    if (++followed > max_links) return std::nullopt;
    std::error_code error;
    const auto target = std::filesystem::read_symlink(candidate, error);
    if (error) return std::nullopt;
    if (target.is_absolute()) current = "/";
    pending.insert(pending.begin(), target.begin(), target.end());
  }
  return current;
}

// Every link under `root`, resolved by the file system through the other links of the package,
// must land inside `root`: a chain such as `sub/d -> ..` with `up -> sub/d/..` reads as inside
// link by link yet leads above the folder. Runs on the unpacked folder, before it is swapped in.
void require_links_inside(const std::filesystem::path& root) {
  std::error_code error;
  const auto real_root = std::filesystem::canonical(root, error);
  if (error) throw InstallError("cannot read the unpacked package: " + error.message());
  std::filesystem::recursive_directory_iterator walk(real_root, error);
  for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
    if (!walk->is_symlink(error) || error) continue;
    const auto name = walk->path().lexically_relative(real_root).string();
    const auto resolved = resolve_links(walk->path());
    if (!resolved) throw InstallError("the package holds a link that cannot be resolved: " + name);
    if (!is_within(*resolved, real_root)) {
      throw InstallError("the package links outside itself through its own links: " + name + " -> " +
                         std::filesystem::read_symlink(walk->path(), error).string());
    }
  }
  if (error) throw InstallError("cannot read the unpacked package: " + error.message());
}

void copy_data(archive* in, archive* out) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  while (true) {
    const int r = archive_read_data_block(in, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return;
    if (r != ARCHIVE_OK) throw InstallError("cannot read the package: " + archive_message(in));
    if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK) {
      throw InstallError("cannot write the package's files: " + archive_message(out));
    }
  }
}

bool writable(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// A temporary folder; removed with its contents unless released.
class ScratchDir {
 public:
  explicit ScratchDir(const std::filesystem::path& pattern_path) {
    std::string pattern = pattern_path.string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw InstallError("cannot create a folder for the update: " + std::string(std::strerror(errno)));
    }
    path_ = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The unpacked application folder: the archive's one top-level folder, or its root.
std::filesystem::path bundle_root(const std::filesystem::path& unpacked) {
  std::vector<std::filesystem::directory_entry> entries;
  for (const auto& entry : std::filesystem::directory_iterator(unpacked)) entries.push_back(entry);
  if (entries.size() == 1 && entries[0].is_directory() && !entries[0].is_symlink()) return entries[0].path();
  return unpacked;
}

void require_executable(const std::filesystem::path& root, const InstallLocation& location) {
  const auto executable = root / location.executable;
  struct stat info {};
  if (::lstat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 0111) == 0) {
    throw InstallError("the package does not hold the executable " + location.executable.string());
  }
}

// Puts `replacement` where `app_dir` is, in one atomic exchange where the file system allows
// it; the previous folder ends up at `replacement`'s path.
void swap_in(const std::filesystem::path& replacement, const std::filesystem::path& app_dir) {
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, app_dir.c_str(), RENAME_EXCHANGE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    throw InstallError("cannot swap in the new application folder: " + std::string(std::strerror(errno)));
  }
  // No exchange on this file system: move the old folder aside, then the new one in.
  const std::filesystem::path aside = replacement.string() + ".previous";
  if (::rename(app_dir.c_str(), aside.c_str()) != 0) {
    throw InstallError("cannot move the application folder aside: " + std::string(std::strerror(errno)));
  }
  if (::rename(replacement.c_str(), app_dir.c_str()) != 0) {
    const int error = errno;
    ::rename(aside.c_str(), app_dir.c_str());
    throw InstallError("cannot move the new application folder in: " + std::string(std::strerror(error)));
  }
  ::rename(aside.c_str(), replacement.c_str());
}

// Copies the unpacked folder next to the installed one and swaps it in, as root, after the
// desktop asked for approval. The paths travel as arguments of a fixed script, never inside it.
constexpr const char* elevated_script = R"(set -eu
new=$1 app=$2
parent=$(dirname -- "$app") base=$(basename -- "$app")
tmp=$(mktemp -d -- "$parent/.$base.update-XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
cp -R --preserve=mode,timestamps,links -- "$new/." "$tmp/new"
chmod --reference="$app" -- "$tmp/new"
mv -T -- "$app" "$tmp/old"
if ! mv -T -- "$tmp/new" "$app"; then mv -T -- "$tmp/old" "$app"; exit 1; fi
)";

}  // namespace

InstallLocation current_install_location() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw InstallError("cannot find the running executable: " + error.message());
  return {executable.parent_path(), executable.filename()};
}

void extract_package(std::span<const std::uint8_t> bytes, const std::filesystem::path& destination) {
  std::unique_ptr<archive, ReadDeleter> in(archive_read_new());
  std::unique_ptr<archive, WriteDeleter> out(archive_write_disk_new());
  if (!in || !out) throw InstallError("cannot start the archive reader");
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_UNLINK);
  if (archive_read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    throw InstallError("the package is not a gzip tar archive: " + archive_message(in.get()));
  }
  const auto root = std::filesystem::weakly_canonical(destination);
  archive_entry* entry = nullptr;
  std::set<std::string> links;
  int r = ARCHIVE_OK;
  while ((r = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
    check_entry(entry, links);
    const std::string target = (root / archive_entry_pathname(entry)).string();
    archive_entry_set_pathname(entry, target.c_str());
    if (const char* hardlink = archive_entry_hardlink(entry)) {
      const std::string link = (root / hardlink).string();
      archive_entry_set_hardlink(entry, link.c_str());
    }
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
      throw InstallError("cannot write the package's files: " + archive_message(out.get()));
    }
    if (archive_entry_size(entry) > 0) copy_data(in.get(), out.get());
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
      throw InstallError("cannot write the package's files: " + archive_message(out.get()));
    }
  }
  if (r != ARCHIVE_EOF) throw InstallError("cannot read the package: " + archive_message(in.get()));
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    throw InstallError("cannot finish the package's files: " + archive_message(out.get()));
  }
  require_links_inside(destination);
}

void install_package(std::span<const std::uint8_t> archive_bytes, const InstallLocation& location,
                     platform::ElevatedRunner* elevated) {
  const auto app_dir = std::filesystem::weakly_canonical(location.app_dir);
  struct stat installed {};
  if (::stat(app_dir.c_str(), &installed) != 0 || !S_ISDIR(installed.st_mode)) {
    throw InstallError("the application folder is missing: " + app_dir.string());
  }
  const auto parent = app_dir.parent_path();
  const std::string hidden_name = "." + app_dir.filename().string() + ".update-";

  if (writable(parent) && writable(app_dir)) {
    ScratchDir scratch(parent / hidden_name);
    const auto unpacked = scratch.path() / "unpacked";
    std::filesystem::create_directory(unpacked);
    extract_package(archive_bytes, unpacked);
    const auto root = bundle_root(unpacked);
    require_links_inside(root);
    require_executable(root, location);
    ::chmod(root.c_str(), installed.st_mode & 07777);
    swap_in(root, app_dir);
    return;  // the scratch folder, now holding the previous application, goes with it
  }

  if (elevated == nullptr) throw InstallError("the application folder is not writable: " + app_dir.string());
  install_with_elevation(archive_bytes, location, *elevated);
}

void install_with_elevation(std::span<const std::uint8_t> archive_bytes, const InstallLocation& location,
                            platform::ElevatedRunner& elevated) {
  const auto app_dir = std::filesystem::weakly_canonical(location.app_dir);
  ScratchDir scratch(std::filesystem::temp_directory_path() / "quorvel-update-");
  const auto unpacked = scratch.path() / "unpacked";
  std::filesystem::create_directory(unpacked);
  extract_package(archive_bytes, unpacked);
  const auto root = bundle_root(unpacked);
  require_links_inside(root);
  require_executable(root, location);
  std::string error;
  if (!elevated.run({"/bin/sh", "-c", elevated_script, "sh", root.string(), app_dir.string()}, error)) {
    throw InstallError("the privileged replacement failed: " + error);
  }
}

}  // namespace quorvel::updater
