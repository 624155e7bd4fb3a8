/*
 * Reads received STUN messages and builds outgoing ones, with the HMAC and CRC that protect them.
 * parse() checks the framing once and records where each value lies; the accessors then look
 * attributes up through find() and read the caller's datagram, which must outlive the StunMessage.
 * On the writing side begin() appends every attribute and keeps the header's length field current.
 * The two checksums cover what stands before them, so addMessageIntegrity() comes after the
 * ordinary attributes and addFingerprint() comes last.
 */
#include "rtc/stun/StunMessage.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstring>

#include "rtc/base/ByteOrder.h"

namespace rtc::stun {
namespace {

constexpr std::uint32_t kFingerprintXor = 0x5354554e;
constexpr std::size_t kIntegritySize = 20;

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

const std::array<std::uint32_t, 256>& crcTable() {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // Bits are consumed lowest first, so the polynomial is in its reversed form; crc32() shifts
      // right to match.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

// HMAC-SHA1 over a header whose length field is replaced, followed by the rest of the bytes.
bool hmacSha1(std::string_view key, const std::uint8_t* header, std::uint16_t lengthField,
              std::span<const std::uint8_t> rest, std::uint8_t out[kIntegritySize]) {
  // Fetched once and kept for the whole process. A failed fetch is kept too, so every later call
  // then returns false.
  static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (mac == nullptr) return false;
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  if (ctx == nullptr) return false;
  // A writable array because OpenSSL's parameter takes a non-const pointer; the size 0 below makes
  // it measure the string itself.
  char digest[] = "SHA1";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_END};
  // The length is changed in a copy, so the caller's header, possibly part of a received datagram,
  // stays untouched.
  std::uint8_t head[kHeaderSize];
  std::memcpy(head, header, kHeaderSize);
  writeU16(head + 2, lengthField);
  std::size_t outLen = 0;
  const bool ok = EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params) == 1 &&
                  EVP_MAC_update(ctx, head, kHeaderSize) == 1 &&
                  EVP_MAC_update(ctx, rest.data(), rest.size()) == 1 &&
                  EVP_MAC_final(ctx, out, &outLen, kIntegritySize) == 1 && outLen == kIntegritySize;
  EVP_MAC_CTX_free(ctx);
  return ok;
}

bool knownAttribute(std::uint16_t t) {
  switch (t) {
    case kUsername: case kMessageIntegrity: case kErrorCode: case kXorMappedAddress:
    case kPriority: case kUseCandidate:
      return true;
    default:
      // This also covers kFingerprint and the two ICE role types, which therefore need no case
      // above.
      return t >= 0x8000;  // comprehension-optional
  }
}

}  // namespace

bool looksLikeStun(std::span<const std::uint8_t> d) {
  // The size test comes first because the reads after it need a full header. The length field
  // excludes the header: a value of 8 requires a datagram of exactly 28 bytes.
  return d.size() >= kHeaderSize && (d[0] & 0xC0) == 0 && readU32(d.data() + 4) == kMagicCookie &&
         readU16(d.data() + 2) + kHeaderSize == d.size() && (readU16(d.data() + 2) & 3) == 0;
}

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
  const auto& t = crcTable();
  // Inverting on entry undoes the inversion on return, so passing an earlier result continues it:
  // crc32(b, crc32(a)) equals the CRC of a followed by b.
  crc = ~crc;
  for (std::uint8_t b : data) crc = t[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::optional<StunMessage> StunMessage::parse(std::span<const std::uint8_t> data) {
  if (!looksLikeStun(data)) return std::nullopt;
  StunMessage m(data);
  std::size_t pos = kHeaderSize;
  while (pos < data.size()) {
    // A message with more attributes than attrs_ holds is rejected whole rather than read in part.
    if (pos + 4 > data.size() || m.count_ == m.attrs_.size()) return std::nullopt;
    const std::uint16_t type = readU16(data.data() + pos);
    const std::uint16_t len = readU16(data.data() + pos + 2);
    if (pos + 4 + len > data.size()) return std::nullopt;
    m.attrs_[m.count_++] = Attribute{type, static_cast<std::uint16_t>(pos + 4), len};
    // The length excludes padding: a value of 5 bytes moves pos by 4 + 8 = 12. The total size is a
    // multiple of four, so a value that fits has room for its padding too.
    pos += 4 + padded(len);
  }
  return pos == data.size() ? std::optional<StunMessage>(m) : std::nullopt;
}

std::uint16_t StunMessage::type() const { return readU16(data_.data()); }

TransactionId StunMessage::transactionId() const {
  TransactionId id;
  std::memcpy(id.data(), data_.data() + 8, id.size());
  return id;
}

// The first of several equal types wins. The pointer refers into this object's own table, so it
// must not outlive the message.
const StunMessage::Attribute* StunMessage::find(std::uint16_t type) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (attrs_[i].type == type) return &attrs_[i];
    // Only FINGERPRINT may follow MESSAGE-INTEGRITY; anything else there is ignored.
    if (attrs_[i].type == kMessageIntegrity && type != kFingerprint) return nullptr;
  }
  return nullptr;
}

std::string_view StunMessage::username() const {
  const Attribute* a = find(kUsername);
  if (a == nullptr) return {};
  auto v = value(*a);
  return {reinterpret_cast<const char*>(v.data()), v.size()};
}

std::optional<std::uint16_t> StunMessage::errorCode() const {
  const Attribute* a = find(kErrorCode);
  if (a == nullptr || a->length < 4) return std::nullopt;
  auto v = value(*a);
  // The hundreds digit sits in the low three bits of the third byte and the rest in the fourth: 4
  // and 1 give 401.
  return static_cast<std::uint16_t>((v[2] & 0x7) * 100 + v[3]);
}

bool StunMessage::integrityValid(std::string_view key) const {
  const Attribute* a = find(kMessageIntegrity);
  if (a == nullptr || a->length != kIntegritySize) return false;
  const std::size_t attrStart = a->offset - 4;
  std::uint8_t expected[kIntegritySize];
  // The HMAC is computed as if this attribute ended the message, since a fingerprint may have been
  // added afterwards. With the attribute starting at 60, the length field becomes 64 and bytes 20
  // to 59 follow the header.
  if (!hmacSha1(key, data_.data(), static_cast<std::uint16_t>(attrStart + 4 + kIntegritySize - kHeaderSize),
                data_.subspan(kHeaderSize, attrStart - kHeaderSize), expected))
    return false;
  // Compares in time that does not depend on where the bytes differ.
  return CRYPTO_memcmp(expected, data_.data() + a->offset, kIntegritySize) == 0;
}

bool StunMessage::fingerprintValid() const {
  const Attribute* a = find(kFingerprint);
  // The value must end exactly at the end of the datagram, so a fingerprint followed by another
  // attribute fails.
  if (a == nullptr || a->length != 4 || a->offset + 4u != data_.size()) return false;
  const std::size_t attrStart = a->offset - 4;
  std::uint8_t head[kHeaderSize];
  std::memcpy(head, data_.data(), kHeaderSize);
  writeU16(head + 2, static_cast<std::uint16_t>(attrStart + 8 - kHeaderSize));
  std::uint32_t crc = crc32(head);
  crc = crc32(data_.subspan(kHeaderSize, attrStart - kHeaderSize), crc);
  return (crc ^ kFingerprintXor) == readU32(data_.data() + a->offset);
}

bool StunMessage::hasUnknownRequiredAttribute() const {
  // Only the filled slots are examined: an empty one has type 0, which would count as unknown.
  // Unlike find(), this also sees attributes after the integrity.
  return std::any_of(attrs_.begin(), attrs_.begin() + static_cast<std::ptrdiff_t>(count_),
                     [](const Attribute& a) { return !knownAttribute(a.type); });
}

StunWriter::StunWriter(std::uint16_t type, const TransactionId& id) {
  writeU16(buf_.data(), type);
  writeU32(buf_.data() + 4, kMagicCookie);
  std::memcpy(buf_.data() + 8, id.data(), id.size());
  setLength(0);
}

void StunWriter::setLength(std::size_t bodyLength) { writeU16(buf_.data() + 2, static_cast<std::uint16_t>(bodyLength)); }

std::uint8_t* StunWriter::begin(std::uint16_t type, std::size_t length) {
  // Values longer than the buffer are cut: our own attributes are all small.
  length = std::min(length, buf_.size() - len_ - 4 - 3);
  std::uint8_t* p = buf_.data() + len_;
  writeU16(p, type);
  // Stores the length after cutting and without padding; addBytes() and addErrorCode() read it
  // back at p - 2 to bound their copies.
  writeU16(p + 2, static_cast<std::uint16_t>(length));
  // Clears value and padding alike, so callers need not write reserved bytes.
  std::memset(p + 4, 0, padded(length));
  len_ += 4 + padded(length);
  setLength(len_ - kHeaderSize);
  return p + 4;
}

void StunWriter::addBytes(std::uint16_t type, std::span<const std::uint8_t> value) {
  std::uint8_t* p = begin(type, value.size());
  // An empty span may hold a null pointer, which memcpy must not get. Adding size_t{0} gives both
  // arguments of std::min the same type.
  if (!value.empty()) std::memcpy(p, value.data(), std::min(value.size(), readU16(p - 2) + std::size_t{0}));
}

void StunWriter::addText(std::uint16_t type, std::string_view text) {
  addBytes(type, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void StunWriter::addU32(std::uint16_t type, std::uint32_t v) { writeU32(begin(type, 4), v); }

void StunWriter::addU64(std::uint16_t type, std::uint64_t v) {
  std::uint8_t* p = begin(type, 8);
  writeU32(p, static_cast<std::uint32_t>(v >> 32));
  writeU32(p + 4, static_cast<std::uint32_t>(v));
}

std::optional<MappedAddress> StunMessage::xorMappedAddress() const {
  const Attribute* a = find(kXorMappedAddress);
  if (a == nullptr) return std::nullopt;
  const auto v = value(*a);
  if (v.size() < 4) return std::nullopt;
  MappedAddress m;
  m.ipv6 = v[1] == 0x02;
  if (v[1] != 0x01 && !m.ipv6) return std::nullopt;
  const std::size_t len = m.ipv6 ? 16 : 4;
  if (v.size() != 4 + len) return std::nullopt;
  // Only the cookie's upper half, 0x2112, masks the port: 5000 (0x1388) travels as 0x329A.
  m.port = static_cast<std::uint16_t>(readU16(v.data() + 2) ^ (kMagicCookie >> 16));
  // The address is XORed with the magic cookie followed by the transaction id.
  std::array<std::uint8_t, 16> key{};
  writeU32(key.data(), kMagicCookie);
  const auto id = transactionId();
  std::copy(id.begin(), id.end(), key.begin() + 4);
  // IPv4 uses just the cookie part of the key; the transaction id matters only for IPv6.
  for (std::size_t i = 0; i < len; ++i) m.ip[i] = v[4 + i] ^ key[i];
  return m;
}

void StunWriter::addXorMappedAddress(std::uint32_t ipv4, std::uint16_t port) {
  std::uint8_t* p = begin(kXorMappedAddress, 8);
  p[1] = 0x01;  // IPv4
  writeU16(p + 2, static_cast<std::uint16_t>(port ^ (kMagicCookie >> 16)));
  writeU32(p + 4, ipv4 ^ kMagicCookie);
}

void StunWriter::addErrorCode(int code, std::string_view reason) {
  std::uint8_t* p = begin(kErrorCode, 4 + reason.size());
  p[2] = static_cast<std::uint8_t>(code / 100);
  p[3] = static_cast<std::uint8_t>(code % 100);
  std::memcpy(p + 4, reason.data(), std::min<std::size_t>(reason.size(), readU16(p - 2) - 4u));
}

void StunWriter::addMessageIntegrity(std::string_view key) {
  const std::size_t attrStart = len_;
  std::uint8_t* p = begin(kMessageIntegrity, kIntegritySize);
  // begin() has already counted this attribute in len_, giving the length integrityValid() will
  // use, while attrStart keeps the attribute itself out of the hashed bytes.
  hmacSha1(key, buf_.data(), static_cast<std::uint16_t>(len_ - kHeaderSize),
           {buf_.data() + kHeaderSize, attrStart - kHeaderSize}, p);
}

void StunWriter::addFingerprint() {
  std::uint8_t* p = begin(kFingerprint, 4);
  // Leaves out the fingerprint's own 8 bytes, though the header's length field already includes
  // them, as fingerprintValid() expects.
  const std::uint32_t crc = crc32({buf_.data(), len_ - 8});
  writeU32(p, crc ^ kFingerprintXor);
}

}  // namespace rtc::stun
