#pragma once
// STUN messages (Binding only, as ICE uses them): a parsed view over a datagram and a writer
// into a fixed buffer. Neither allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rtc::stun {

inline constexpr std::uint32_t kMagicCookie = 0x2112A442;
inline constexpr std::size_t kHeaderSize = 20;

enum MessageType : std::uint16_t {
  kBindingRequest = 0x0001,
  kBindingIndication = 0x0011,
  kBindingSuccess = 0x0101,
  kBindingError = 0x0111,
};

enum AttributeType : std::uint16_t {
  kUsername = 0x0006,
  kMessageIntegrity = 0x0008,
  kErrorCode = 0x0009,
  kXorMappedAddress = 0x0020,
  kPriority = 0x0024,
  kUseCandidate = 0x0025,
  kFingerprint = 0x8028,
  kIceControlled = 0x8029,
  kIceControlling = 0x802A,
};

using TransactionId = std::array<std::uint8_t, 12>;

// An address as XOR-MAPPED-ADDRESS carries it, already un-XORed.
struct MappedAddress {
  bool ipv6 = false;
  std::array<std::uint8_t, 16> ip{};  // the first 4 bytes for IPv4, network order
  std::uint16_t port = 0;
};

// True when the datagram has the shape of a STUN message (RFC 5389 section 6).
bool looksLikeStun(std::span<const std::uint8_t> data);

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

class StunMessage {
 public:
  struct Attribute {
    std::uint16_t type;
    std::uint16_t offset;  // of the value, from the start of the message
    std::uint16_t length;
  };

  static std::optional<StunMessage> parse(std::span<const std::uint8_t> data);

  std::uint16_t type() const;
  TransactionId transactionId() const;
  const Attribute* find(std::uint16_t type) const;
  std::span<const std::uint8_t> value(const Attribute& a) const { return data_.subspan(a.offset, a.length); }
  std::string_view username() const;  // empty when absent
  std::optional<std::uint16_t> errorCode() const;
  // Empty when the attribute is missing or malformed.
  std::optional<MappedAddress> xorMappedAddress() const;
  // Both checks are false when the attribute is missing.
  bool integrityValid(std::string_view key) const;
  bool fingerprintValid() const;
  // Attributes whose type is comprehension-required and unknown to us.
  bool hasUnknownRequiredAttribute() const;

 private:
  explicit StunMessage(std::span<const std::uint8_t> data) : data_(data) {}

  std::span<const std::uint8_t> data_;
  std::array<Attribute, 24> attrs_{};
  std::size_t count_ = 0;
};

class StunWriter {
 public:
  StunWriter(std::uint16_t type, const TransactionId& id);

  void addBytes(std::uint16_t type, std::span<const std::uint8_t> value);
  void addText(std::uint16_t type, std::string_view text);
  void addU32(std::uint16_t type, std::uint32_t v);
  void addU64(std::uint16_t type, std::uint64_t v);
  void addFlag(std::uint16_t type) { addBytes(type, {}); }
  void addXorMappedAddress(std::uint32_t ipv4, std::uint16_t port);  // host byte order
  void addErrorCode(int code, std::string_view reason);
  void addMessageIntegrity(std::string_view key);
  void addFingerprint();

  std::span<const std::uint8_t> bytes() const { return {buf_.data(), len_}; }

 private:
  std::uint8_t* begin(std::uint16_t type, std::size_t length);
  void setLength(std::size_t bodyLength);

  std::array<std::uint8_t, 576> buf_{};
  std::size_t len_ = kHeaderSize;
};

}  // namespace rtc::stun
