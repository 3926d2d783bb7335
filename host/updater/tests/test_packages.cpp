/*
 * Builds test material for the updater tests: minisign key pairs and signatures made by running
 * the minisign program, base64 helpers built on libsodium, helpers that tamper with one line of a
 * signature file, gzip tar archives written into memory with libarchive, and folder snapshots for
 * before-and-after comparison. Key material moves as base64 text of whole files. sign returns the
 * signature file in base64, and the tampering helpers decode it, split it into lines, edit one
 * line and encode it again. Each MinisignKeys keeps its key files, and the files it signs, in its
 * own temporary folder.
 */
#include "test_packages.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

extern char** environ;

namespace quorvel::updater::testing {

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs minisign with no terminal and no shell; its output goes to `log`, quoted when it fails.
void run_minisign(std::vector<std::string> args, const std::filesystem::path& log) {
  // argv[0] must be the program name; after this insert, args[1] is the first option, which the
  // failure message quotes.
  args.insert(args.begin(), "minisign");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin is /dev/null, so any read minisign makes gets end of file instead of blocking. The open
  // makes fd 1 the log, truncated on each run, and the dup2 that follows sends stderr there too.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawnp searches PATH and returns an error number rather than setting errno, so strerror
  // takes that number.
  const int failed = posix_spawnp(&pid, "minisign", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    throw std::runtime_error("cannot start minisign (scripts/install-deps.sh installs it): " +
                             std::string(std::strerror(failed)));
  }
  int status = 0;
  // Retries the wait when a signal interrupts it; any other error ends the setup with an
  // exception.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed for minisign");
  }
  // Death by signal and a nonzero exit both count as failure, and the log then holds minisign's
  // own message.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("minisign " + args[1] + " failed: " + read_file(log));
  }
}

// Splits on newlines without keeping them. A trailing newline adds no empty last line, while an
// empty line in the middle stays, so "a\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return lines;
}

// Ends every line with a newline, so joined(lines_of(t)) returns t for any t that ends in a
// newline.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

}  // namespace

std::string base64(std::string_view bytes) {
  // ENCODED_LEN counts the terminating NUL that sodium_bin2base64 writes. For example, 3 bytes
  // need 4 characters plus the NUL, a buffer of 5.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string unbase64(std::string_view text) {
  // Decoded data is never longer than its text, so text.size() bytes are enough. Newlines are
  // ignored characters, so a multi-line file decodes, and length trims the buffer to the real
  // size.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), "\n",
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("not base64: " + std::string(text));
  }
  out.resize(length);
  return out;
}

MinisignKeys::MinisignKeys() {
  const auto folder = folder_.path();
  // -W makes a key with no password, so later signing needs no input; both key files land in this
  // key's own folder.
  run_minisign({"-G", "-W", "-p", (folder / "release.pub").string(), "-s", (folder / "release.key").string()},
               folder / "minisign.log");
  // The setting is the whole public-key file, comment line included, in base64.
  public_key_setting_ = base64(read_file(folder / "release.pub"));
}

std::string MinisignKeys::public_key_bytes() const {
  const auto lines = lines_of(unbase64(public_key_setting_));
  if (lines.size() < 2) throw std::runtime_error("minisign wrote no key line");
  return unbase64(lines[1]);
}

std::string MinisignKeys::sign(std::span<const std::uint8_t> data, const SignatureOptions& options) const {
  const auto folder = folder_.path();
  const auto package = folder / "package.tar.gz";
  const auto signature = folder / "package.tar.gz.minisig";
  {
    // The stream closes at the end of this block, so the bytes are flushed before minisign reads
    // the file.
    std::ofstream out(package, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // Every call on one key reuses the same package and signature paths, so the signature is read
  // back before this function returns.
  std::vector<std::string> args = {"-S", "-s", (folder / "release.key").string(), "-m", package.string(),
                                   "-x", signature.string(), "-t", options.trusted_comment};
  if (options.legacy) args.push_back("-l");
  run_minisign(std::move(args), folder / "minisign.log");
  return base64(read_file(signature));
}

const MinisignKeys& release_keys() {
  // A function-local static is built once, on first use, even when several threads call at the
  // same time.
  static const MinisignKeys keys;
  return keys;
}

std::string with_trusted_comment(const std::string& signature, const std::string& comment) {
  // A minisign signature file has four lines: untrusted comment, signature, trusted comment and
  // global signature. Only the trusted comment is replaced, so the global signature no longer
  // covers its text.
  auto lines = lines_of(unbase64(signature));
  if (lines.size() < 4) throw std::runtime_error("not a signature file");
  lines[2] = "trusted comment: " + comment;
  return base64(joined(lines));
}

std::string with_key_id_of(const std::string& signature, const MinisignKeys& keys) {
  auto lines = lines_of(unbase64(signature));
  if (lines.size() < 4) throw std::runtime_error("not a signature file");
  // The decoded signature line starts with two algorithm bytes and then the eight-byte key id, the
  // same layout as the public key line. Bytes 2 to 9 are copied across, while the signature bytes
  // after them remain the other key's.
  std::string raw = unbase64(lines[1]);
  raw.replace(2, 8, keys.public_key_bytes().substr(2, 8));
  lines[1] = base64(raw);
  return base64(joined(lines));
}

namespace {

// libarchive's write callback: it appends each block to the vector passed as client data and
// reports every byte as written.
la_ssize_t append(archive*, void* data, const void* buffer, size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(data);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  out->insert(out->end(), bytes, bytes + length);
  return static_cast<la_ssize_t>(length);
}

}  // namespace

std::vector<std::uint8_t> make_tar_gz(const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> out;
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
  // A gzip filter over a pax restricted tar; libarchive needs these settings before
  // archive_write_open.
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  // No zero padding after the compressed stream: a cut anywhere damages the archive.
  archive_write_set_bytes_in_last_block(writer.get(), 1);
  // No open or close callback is needed, since the vector outlives the writer.
  archive_write_open(writer.get(), &out, nullptr, &append, nullptr);
  for (const auto& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    archive_entry_set_pathname(entry.get(), e.path.c_str());
    archive_entry_set_perm(entry.get(), static_cast<mode_t>(e.mode));
    // Every entry gets the same fixed mtime.
    archive_entry_set_mtime(entry.get(), 1765800000, 0);
    switch (e.kind) {
      case Entry::Kind::file:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
        break;
      case Entry::Kind::directory:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
      case Entry::Kind::symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), e.link.c_str());
        break;
      // A hard link is written as a regular entry that names its target, with no data of its own.
      case Entry::Kind::hardlink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), e.link.c_str());
        break;
      case Entry::Kind::fifo:
        archive_entry_set_filetype(entry.get(), AE_IFIFO);
        break;
      case Entry::Kind::char_device:
        archive_entry_set_filetype(entry.get(), AE_IFCHR);
        archive_entry_set_rdevmajor(entry.get(), 1);
        archive_entry_set_rdevminor(entry.get(), 3);
        break;
    }
    archive_write_header(writer.get(), entry.get());
    // Only regular files carry data; an empty file gets a header with size 0 and nothing after it.
    if (e.kind == Entry::Kind::file && !e.content.empty()) {
      archive_write_data(writer.get(), e.content.data(), e.content.size());
    }
  }
  // Closing flushes the rest of the gzip stream into out before out is returned.
  archive_write_close(writer.get());
  return out;
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  // A missing root gives an empty map.
  if (!std::filesystem::exists(root)) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    // The mode is written in decimal with its file-type bits, so a change of type changes the text
    // even when the contents match.
    std::string description = std::to_string(info.st_mode);
    if (entry.is_symlink()) {
      description += " -> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      description += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Keys are paths relative to root, such as "data.txt", and std::map keeps them sorted, so two
    // snapshots compare with ==.
    out[entry.path().lexically_relative(root).string()] = description;
  }
  return out;
}

}  // namespace quorvel::updater::testing
