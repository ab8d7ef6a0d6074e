// Zip archives written in one pass, optionally enciphered with AES-256.
#include "organizer/shell/core/zip_writer.h"

#include <endian.h>
#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>

#include "platform/core/positioned_io.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kAesMethod = 99;
constexpr uint16_t kEncryptedFlag = 1;
constexpr uint16_t kUtf8Flag = 1 << 11;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kAesExtraId = 0x9901;
constexpr uint16_t kMadeBy = (3 << 8) | 63;  // Unix attributes, format version 6.3
constexpr uint32_t kMax32 = 0xFFFFFFFF;
constexpr uint16_t kMax16 = 0xFFFF;

constexpr size_t kOutputBuffer = 1 << 20;  // headers and small files gather here
constexpr size_t kChunk = 4 << 20;         // a large file's bytes, read and written at once
constexpr size_t kCachePiece = 64 << 10;   // worked through while it stays in the cache

// AES-256 as the archive format uses it: AE-2, key and authentication key and verifier from
// PBKDF2-HMAC-SHA1. AE-2 readers go by the authentication code alone, but the CRC of the
// plain bytes is written all the same: the zip library we restore with checks it.
constexpr int kAesKeyBytes = 32;
constexpr int kSaltBytes = 16;
constexpr int kVerifierBytes = 2;
constexpr int kMacBytes = 10;
constexpr int kKeyRounds = 1000;
constexpr uint16_t kAesVendorVersion = 2;  // AE-2
constexpr uint8_t kAesStrength = 3;        // 256 bits
constexpr uint64_t kAesOverhead = kSaltBytes + kVerifierBytes + kMacBytes;

void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v));
  out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// The extra field of an entry enciphered with AES: the kind of encryption and the method of
// the bytes it enciphers.
void PutAesExtra(std::string& extra, uint16_t method) {
  Put16(extra, kAesExtraId);
  Put16(extra, 7);
  Put16(extra, kAesVendorVersion);
  extra += "AE";
  extra.push_back(static_cast<char>(kAesStrength));
  Put16(extra, method);
}

// The file's modification time as the archive's headers keep it (local time, 2-second
// steps, years 1980 to 2107); times outside are written as the first or last day.
void DosTime(time_t when, uint16_t& time, uint16_t& date) {
  struct tm t {};
  localtime_r(&when, &t);
  if (t.tm_year < 80 || t.tm_year > 207) {
    const bool early = t.tm_year < 80;
    time = early ? 0 : (23 << 11) | (59 << 5) | 29;
    date = early ? (1 << 5) | 1 : (127 << 9) | (12 << 5) | 31;
    return;
  }
  time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  date = static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

struct TCloseFd {
  int fd;
  ~TCloseFd() {
    if (fd >= 0) close(fd);
  }
};

struct TDeflateStream {
  z_stream stream{};
  bool open = false;
  ~TDeflateStream() {
    if (open) deflateEnd(&stream);
  }
};

}  // namespace

// AES in counter mode with the format's counter (a little-endian number from 1 in the first
// eight bytes of the block), then HMAC-SHA1 over what it enciphered. The key stream is made
// for a whole buffer at once: the counter blocks enciphered in one call, then XORed in.
class TZipWriter::TAesEncipher {
 public:
  TAesEncipher() = default;
  TAesEncipher(const TAesEncipher&) = delete;
  TAesEncipher& operator=(const TAesEncipher&) = delete;
  ~TAesEncipher() {
    EVP_CIPHER_CTX_free(aes_);
    EVP_MAC_CTX_free(mac_);
    EVP_MAC_free(hmac_);
    OPENSSL_cleanse(left_, sizeof left_);
    if (!stream_.empty()) OPENSSL_cleanse(stream_.data(), stream_.size());
  }

  // Draws a salt and derives the keys from password; header gets the salt and the password
  // verifier that go before the data.
  bool Start(const std::string& password, std::string& header) {
    unsigned char salt[kSaltBytes];
    unsigned char keys[2 * kAesKeyBytes + kVerifierBytes];
    if (RAND_bytes(salt, kSaltBytes) != 1) return false;
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, kSaltBytes,
                          kKeyRounds, EVP_sha1(), sizeof keys, keys) != 1)
      return false;
    aes_ = EVP_CIPHER_CTX_new();
    hmac_ = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    mac_ = hmac_ ? EVP_MAC_CTX_new(hmac_) : nullptr;
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    const bool ready =
        aes_ && mac_ && EVP_EncryptInit_ex(aes_, EVP_aes_256_ecb(), nullptr, keys, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(aes_, 0) == 1 &&
        EVP_MAC_init(mac_, keys + kAesKeyBytes, kAesKeyBytes, params) == 1;
    header.assign(reinterpret_cast<const char*>(salt), kSaltBytes);
    header.append(reinterpret_cast<const char*>(keys + 2 * kAesKeyBytes), kVerifierBytes);
    OPENSSL_cleanse(keys, sizeof keys);
    return ready;
  }

  // Enciphers count bytes in place; Authenticate must then be given them, in the same order.
  bool Encipher(uint8_t* data, size_t count) {
    const size_t from_left = std::min(count, left_count_);
    for (size_t i = 0; i < from_left; ++i) data[i] ^= left_[16 - left_count_ + i];
    left_count_ -= from_left;
    uint8_t* rest = data + from_left;
    size_t remaining = count - from_left;
    while (remaining > 0) {
      const size_t part = std::min(remaining, kCachePiece);
      const size_t blocks = (part + 15) / 16;
      stream_.resize(blocks * 16);
      uint8_t* stream = stream_.data();
      for (size_t b = 0; b < blocks; ++b) {
        const uint64_t counter[2] = {htole64(++counter_), 0};
        std::memcpy(stream + b * 16, counter, 16);
      }
      int written = 0;
      if (EVP_EncryptUpdate(aes_, stream, &written, stream, static_cast<int>(blocks * 16)) != 1 ||
          written != static_cast<int>(blocks * 16))
        return false;
      size_t i = 0;
      for (; i + 8 <= part; i += 8) {
        uint64_t text;
        uint64_t key;
        std::memcpy(&text, rest + i, 8);
        std::memcpy(&key, stream + i, 8);
        text ^= key;
        std::memcpy(rest + i, &text, 8);
      }
      for (; i < part; ++i) rest[i] ^= stream[i];
      if (part % 16 != 0) {
        left_count_ = 16 - part % 16;
        std::memcpy(left_ + 16 - left_count_, stream_.data() + part, left_count_);
      }
      rest += part;
      remaining -= part;
    }
    return true;
  }

  bool Authenticate(const uint8_t* data, size_t count) { return EVP_MAC_update(mac_, data, count) == 1; }

  // The authentication code that follows the data.
  bool Finish(std::string& code) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (EVP_MAC_final(mac_, mac, &length, sizeof mac) != 1 || length < kMacBytes) return false;
    code.assign(reinterpret_cast<const char*>(mac), kMacBytes);
    return true;
  }

 private:
  EVP_CIPHER_CTX* aes_ = nullptr;
  EVP_MAC* hmac_ = nullptr;
  EVP_MAC_CTX* mac_ = nullptr;
  uint64_t counter_ = 0;  // blocks used
  std::vector<uint8_t> stream_;
  uint8_t left_[16] = {};  // the unused end of the last block's key stream
  size_t left_count_ = 0;
};

TZipWriter::TZipWriter(std::string path, uint64_t zip64_limit)
    : path_(std::move(path)), limit_(std::min(zip64_limit, kZip64Limit)) {}

TZipWriter::~TZipWriter() { Discard(); }

void TZipWriter::Discard() {
  if (fd_ < 0) return;
  close(fd_);
  unlink(temp_.c_str());
  fd_ = -1;
}

int TZipWriter::Begin() {
  Discard();
  struct stat info;
  mode_t mode;
  if (stat(path_.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = umask(022);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string name = path_ + ".XXXXXX";
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return ZIP_ER_TMPOPEN;
  temp_ = name;
  fchmod(fd_, mode);
  buffer_.clear();
  buffer_.reserve(kOutputBuffer);
  buffer_start_ = 0;
  entries_.clear();
  return 0;
}

bool TZipWriter::Flush() {
  if (buffer_.empty()) return true;
  if (!WriteFullyAt(fd_, buffer_.data(), buffer_.size(), static_cast<int64_t>(buffer_start_)))
    return false;
  buffer_start_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool TZipWriter::Append(const void* data, size_t count) {
  if (buffer_.size() + count > kOutputBuffer && !Flush()) return false;
  if (count >= kOutputBuffer) {
    if (!WriteFullyAt(fd_, data, count, static_cast<int64_t>(buffer_start_))) return false;
    buffer_start_ += count;
    return true;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  buffer_.insert(buffer_.end(), bytes, bytes + count);
  return true;
}

// Rewrites bytes already appended: those written out in the file, the rest in the buffer.
bool TZipWriter::Patch(uint64_t at, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (at < buffer_start_) {
    const size_t head = static_cast<size_t>(std::min<uint64_t>(count, buffer_start_ - at));
    if (!WriteFullyAt(fd_, bytes, head, static_cast<int64_t>(at))) return false;
    bytes += head;
    at += head;
    count -= head;
  }
  if (count > 0) std::memcpy(buffer_.data() + (at - buffer_start_), bytes, count);
  return true;
}

// The fields the local and the central header share, from the flags to the extra field's
// length.
void TZipWriter::PutEntryFields(std::string& h, const TEntry& e, size_t extra_length) {
  Put16(h, e.flags);
  Put16(h, e.enciphered ? kAesMethod : e.method);
  Put16(h, e.time);
  Put16(h, e.date);
  Put32(h, e.crc);
  Put32(h, e.zip64_sizes ? kMax32 : static_cast<uint32_t>(e.compressed));
  Put32(h, e.zip64_sizes ? kMax32 : static_cast<uint32_t>(e.size));
  Put16(h, static_cast<uint16_t>(e.name.size()));
  Put16(h, static_cast<uint16_t>(extra_length));
}

std::string TZipWriter::LocalHeader(const TEntry& e) const {
  std::string extra;
  if (e.zip64_sizes) {
    Put16(extra, kZip64ExtraId);
    Put16(extra, 16);
    Put64(extra, e.size);
    Put64(extra, e.compressed);
  }
  if (e.enciphered) PutAesExtra(extra, e.method);
  std::string h;
  Put32(h, kLocalSignature);
  Put16(h, e.enciphered ? 51 : e.zip64_sizes ? 45 : 20);
  PutEntryFields(h, e, extra.size());
  h += e.name;
  h += extra;
  return h;
}

std::string TZipWriter::CentralHeader(const TEntry& e) const {
  const bool far = e.offset >= limit_;
  std::string zip64;
  if (e.zip64_sizes) {
    Put64(zip64, e.size);
    Put64(zip64, e.compressed);
  }
  if (far) Put64(zip64, e.offset);
  std::string extra;
  if (!zip64.empty()) {
    Put16(extra, kZip64ExtraId);
    Put16(extra, static_cast<uint16_t>(zip64.size()));
    extra += zip64;
  }
  if (e.enciphered) PutAesExtra(extra, e.method);
  std::string h;
  Put32(h, kCentralSignature);
  Put16(h, kMadeBy);
  Put16(h, e.enciphered ? 51 : !zip64.empty() ? 45 : 20);
  PutEntryFields(h, e, extra.size());
  Put16(h, 0);  // comment
  Put16(h, 0);  // disk
  Put16(h, 0);  // internal attributes
  Put32(h, e.mode << 16);
  Put32(h, far ? kMax32 : static_cast<uint32_t>(e.offset));
  h += e.name;
  h += extra;
  return h;
}

std::string TZipWriter::EndRecords(uint64_t directory_offset, uint64_t directory_size) const {
  const uint64_t count = entries_.size();
  const bool many = count >= std::min<uint64_t>(limit_, kMax16);
  const bool far = directory_offset >= limit_;
  const bool large = directory_size >= limit_;
  std::string r;
  if (many || far || large) {
    const uint64_t end64 = directory_offset + directory_size;
    Put32(r, kEnd64Signature);
    Put64(r, 44);  // the size of the rest of the record
    Put16(r, kMadeBy);
    Put16(r, 45);
    Put32(r, 0);  // this disk
    Put32(r, 0);  // the disk of the central directory
    Put64(r, count);
    Put64(r, count);
    Put64(r, directory_size);
    Put64(r, directory_offset);
    Put32(r, kEnd64LocatorSignature);
    Put32(r, 0);
    Put64(r, end64);
    Put32(r, 1);  // disks
  }
  Put32(r, kEndSignature);
  Put16(r, 0);
  Put16(r, 0);
  Put16(r, many ? kMax16 : static_cast<uint16_t>(count));
  Put16(r, many ? kMax16 : static_cast<uint16_t>(count));
  Put32(r, large ? kMax32 : static_cast<uint32_t>(directory_size));
  Put32(r, far ? kMax32 : static_cast<uint32_t>(directory_offset));
  Put16(r, 0);  // comment
  return r;
}

int TZipWriter::AddFile(const std::string& name, const std::string& source, bool deflate,
                        const std::string& password) {
  if (fd_ < 0) return ZIP_ER_INTERNAL;
  if (name.empty() || name.size() > kMax16) return ZIP_ER_INVAL;
  const TCloseFd in{open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat info;
  if (in.fd < 0 || fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return ZIP_ER_READ;
  posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  TEntry e;
  e.name = name;
  e.flags = IsAscii(name) ? 0 : kUtf8Flag;
  e.method = deflate ? kDeflated : kStored;
  e.enciphered = !password.empty();
  if (e.enciphered) e.flags |= kEncryptedFlag;
  DosTime(info.st_mtime, e.time, e.date);
  e.mode = static_cast<uint32_t>(info.st_mode & 0xFFFF);
  e.offset = Position();
  // Whether the sizes need the 64-bit fields is settled before the data, as the local header
  // goes first: by the most the data can take.
  const auto size = static_cast<uint64_t>(info.st_size);
  const uint64_t most = (deflate ? compressBound(size) : size) + (e.enciphered ? kAesOverhead : 0);
  e.zip64_sizes = most >= limit_;

  const std::string placeholder = LocalHeader(e);
  if (!Append(placeholder.data(), placeholder.size())) return ZIP_ER_WRITE;
  if (const int error = WriteData(in.fd, e, deflate, password)) return error;
  // A file that grew past what its header allowed for is not archived wrongly.
  if (!e.zip64_sizes && (e.size >= limit_ || e.compressed >= limit_)) return ZIP_ER_CHANGED;
  const std::string header = LocalHeader(e);
  if (!Patch(e.offset, header.data(), header.size())) return ZIP_ER_WRITE;
  entries_.push_back(std::move(e));
  return 0;
}

// The entry's bytes after its local header; fills in its sizes and CRC.
int TZipWriter::WriteData(int in, TEntry& e, bool deflate, const std::string& password) {
  TAesEncipher cipher;
  if (e.enciphered) {
    std::string header;
    if (!cipher.Start(password, header)) return ZIP_ER_INTERNAL;
    if (!Append(header.data(), header.size())) return ZIP_ER_WRITE;
    e.compressed += header.size();
  }
  if (const int error = deflate ? WriteDeflated(in, e, cipher) : WriteStored(in, e, cipher))
    return error;
  if (e.enciphered) {
    std::string code;
    if (!cipher.Finish(code)) return ZIP_ER_INTERNAL;
    if (!Append(code.data(), code.size())) return ZIP_ER_WRITE;
    e.compressed += code.size();
  }
  return 0;
}

// The file as it is, a piece at a time, in two threads: while one piece is authenticated and
// written out by another thread, the next one is read, its CRC taken and enciphered.
int TZipWriter::WriteStored(int in, TEntry& e, TAesEncipher& cipher) {
  if (!Flush()) return ZIP_ER_WRITE;
  const std::unique_ptr<uint8_t[]> buffers[2] = {std::make_unique<uint8_t[]>(kChunk),
                                                 std::make_unique<uint8_t[]>(kChunk)};
  std::future<int> writing;  // of the piece before, in the other buffer
  auto written = [&writing] { return writing.valid() ? writing.get() : 0; };
  const bool enciphered = e.enciphered;
  uLong crc = crc32(0, nullptr, 0);
  for (int k = 0;; k ^= 1) {
    uint8_t* piece = buffers[k].get();
    errno = 0;
    const size_t n = ReadFullyAt(in, piece, kChunk, static_cast<int64_t>(e.size));
    // A short read is the end of the file, unless a read failed.
    if (n < kChunk && errno != 0 && errno != EINTR) return ZIP_ER_READ;
    if (n == 0) break;
    e.size += n;
    for (size_t at = 0; at < n; at += kCachePiece) {
      const size_t count = std::min(kCachePiece, n - at);
      crc = crc32_z(crc, piece + at, count);
      if (enciphered && !cipher.Encipher(piece + at, count)) return ZIP_ER_INTERNAL;
    }
    if (const int error = written()) return error;
    const uint64_t at = buffer_start_;
    buffer_start_ += n;
    e.compressed += n;
    writing = std::async(std::launch::async, [this, &cipher, enciphered, piece, n, at] {
      if (enciphered && !cipher.Authenticate(piece, n)) return ZIP_ER_INTERNAL;
      return WriteFullyAt(fd_, piece, n, static_cast<int64_t>(at)) ? 0 : ZIP_ER_WRITE;
    });
    if (n < kChunk) break;
  }
  if (const int error = written()) return error;
  e.crc = static_cast<uint32_t>(crc);
  return 0;
}

// The file deflated (the files deflated are the small ones and text), then enciphered.
int TZipWriter::WriteDeflated(int in, TEntry& e, TAesEncipher& cipher) {
  const auto input = std::make_unique<uint8_t[]>(kChunk);
  const auto output = std::make_unique<uint8_t[]>(kChunk);
  TDeflateStream z;
  if (deflateInit2(&z.stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return ZIP_ER_ZLIB;
  z.open = true;
  // Deflates what the stream holds (all of it with Z_FINISH) and writes it.
  auto pack = [&](int flush) {
    do {
      z.stream.next_out = output.get();
      z.stream.avail_out = static_cast<uInt>(kChunk);
      if (deflate(&z.stream, flush) == Z_STREAM_ERROR) return ZIP_ER_ZLIB;
      const size_t count = kChunk - z.stream.avail_out;
      if (e.enciphered &&
          !(cipher.Encipher(output.get(), count) && cipher.Authenticate(output.get(), count)))
        return ZIP_ER_INTERNAL;
      if (!Append(output.get(), count)) return ZIP_ER_WRITE;
      e.compressed += count;
    } while (z.stream.avail_out == 0);
    return 0;
  };
  uLong crc = crc32(0, nullptr, 0);
  for (;;) {
    errno = 0;
    const size_t n = ReadFullyAt(in, input.get(), kChunk, static_cast<int64_t>(e.size));
    if (n < kChunk && errno != 0 && errno != EINTR) return ZIP_ER_READ;
    if (n == 0) break;
    e.size += n;
    crc = crc32_z(crc, input.get(), n);
    z.stream.next_in = input.get();
    z.stream.avail_in = static_cast<uInt>(n);
    if (const int error = pack(Z_NO_FLUSH)) return error;
    if (n < kChunk) break;
  }
  if (const int error = pack(Z_FINISH)) return error;
  e.crc = static_cast<uint32_t>(crc);
  return 0;
}

int TZipWriter::Finish(const std::function<void()>& before_replace) {
  if (fd_ < 0) return ZIP_ER_INTERNAL;
  const uint64_t directory_offset = Position();
  for (const TEntry& e : entries_) {
    const std::string header = CentralHeader(e);
    if (!Append(header.data(), header.size())) return ZIP_ER_WRITE;
  }
  const std::string end = EndRecords(directory_offset, Position() - directory_offset);
  if (!Append(end.data(), end.size()) || !Flush()) return ZIP_ER_WRITE;
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) {
    unlink(temp_.c_str());
    return ZIP_ER_WRITE;
  }
  if (before_replace) before_replace();
  // The rename replaces an archive of the same name in one step.
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    unlink(temp_.c_str());
    return ZIP_ER_RENAME;
  }
  return 0;
}
