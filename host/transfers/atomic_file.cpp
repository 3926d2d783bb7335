#include "transfers/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

namespace quorvel::transfers {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& beside) {
    std::random_device random;
    const std::filesystem::path folder = beside.has_parent_path() ? beside.parent_path() : ".";
    for (int attempt = 0; attempt < 32; ++attempt) {
      path_ = folder / ("." + beside.filename().string() + ".part-" + std::to_string(random()));
      // 0666 lets the user's umask decide, as for any new file.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    owned_ = fd_ >= 0;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (owned_ && !committed_) ::unlink(path_.c_str());
  }

  bool created() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  void close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("cannot close " + path_.string());
  }
  void committed() { committed_ = true; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
  bool owned_ = false;
};

void write_all(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write " + path.string());
    }
    written += static_cast<std::size_t>(n);
  }
}

void write_in_place(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot open " + target.string());
  try {
    write_all(fd, bytes, target);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) fail("cannot close " + target.string());
}

}  // namespace

void replace_file_contents(const std::filesystem::path& chosen, std::span<const std::uint8_t> bytes) {
  std::filesystem::path target = chosen;
  std::error_code ignored;
  if (std::filesystem::is_symlink(chosen, ignored)) {
    target = std::filesystem::weakly_canonical(chosen);
  }

  TempFile temp(target);
  if (!temp.created()) {
    if (errno != EACCES && errno != EPERM) fail("cannot create a temporary file beside " + target.string());
    // The folder takes no new files but the chosen file may still be writable in place.
    write_in_place(target, bytes);
    return;
  }
  write_all(temp.fd(), bytes, temp.path());
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(temp.fd(), existing.st_mode & 07777) != 0) fail("cannot set the mode of " + temp.path().string());
  }
  if (::fsync(temp.fd()) != 0) fail("cannot flush " + temp.path().string());
  temp.close();
  if (::rename(temp.path().c_str(), target.c_str()) != 0) fail("cannot move the file into " + target.string());
  temp.committed();
}

}  // namespace quorvel::transfers
