#include "test_packages.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace quorvel::updater::testing {

std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string SigningKey::public_key_setting() const {
  std::string raw = "Ed";
  raw.append(reinterpret_cast<const char*>(id.data()), id.size());
  raw.append(reinterpret_cast<const char*>(public_key.data()), public_key.size());
  return base64("untrusted comment: minisign public key 0000000000000000\n" + base64(raw) + "\n");
}

SigningKey make_signing_key() {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  SigningKey key;
  randombytes_buf(key.id.data(), key.id.size());
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  return key;
}

std::string sign(const SigningKey& key, std::span<const std::uint8_t> data, const SignatureOptions& options) {
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  if (options.prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), key.secret_key.data());
  } else {
    crypto_sign_detached(signature.data(), nullptr, data.data(), data.size(), key.secret_key.data());
  }
  const std::string& global_comment =
      options.globally_signed_comment.empty() ? options.trusted_comment : options.globally_signed_comment;
  std::vector<unsigned char> global_message(signature.begin(), signature.end());
  global_message.insert(global_message.end(), global_comment.begin(), global_comment.end());
  std::array<unsigned char, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), key.secret_key.data());

  std::string line = options.prehashed ? "ED" : "Ed";
  line.append(reinterpret_cast<const char*>(key.id.data()), key.id.size());
  line.append(reinterpret_cast<const char*>(signature.data()), signature.size());
  const std::string file = "untrusted comment: signature from minisign secret key\n" + base64(line) +
                           "\ntrusted comment: " + options.trusted_comment + "\n" +
                           base64({reinterpret_cast<const char*>(global.data()), global.size()}) + "\n";
  return base64(file);
}

namespace {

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
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  // No zero padding after the compressed stream: a cut anywhere damages the archive.
  archive_write_set_bytes_in_last_block(writer.get(), 1);
  archive_write_open(writer.get(), &out, nullptr, &append, nullptr);
  for (const auto& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    archive_entry_set_pathname(entry.get(), e.path.c_str());
    archive_entry_set_perm(entry.get(), static_cast<mode_t>(e.mode));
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
    if (e.kind == Entry::Kind::file && !e.content.empty()) {
      archive_write_data(writer.get(), e.content.data(), e.content.size());
    }
  }
  archive_write_close(writer.get());
  return out;
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string description = std::to_string(info.st_mode);
    if (entry.is_symlink()) {
      description += " -> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      description += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    out[entry.path().lexically_relative(root).string()] = description;
  }
  return out;
}

}  // namespace quorvel::updater::testing
