/*
 * Picks one entry out of forwarded header text by counting from the end, and reduces an address to
 * the key that requests are counted under; malformed addresses come back as error codes, not
 * exceptions.
 */
#include "client_address.h"

#include <boost/asio/ip/address.hpp>

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::string> ForwardedClient(const std::vector<std::string>& headerLines, int hops) {
  if (hops < 1) return std::nullopt;
  std::vector<std::string> entries;
  for (const auto& line : headerLines) {
    size_t start = 0;
    for (;;) {
      const size_t comma = line.find(',', start);
      // An empty piece still counts as an entry, so positions from the end keep their meaning.
      entries.push_back(
          Trimmed(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  if (entries.size() < static_cast<size_t>(hops)) return std::nullopt;
  // Lines "a, b" and "c" give three entries; hops 2 picks index 1, which is "b".
  const std::string& entry = entries[entries.size() - static_cast<size_t>(hops)];
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(entry, ec);
  // A zone ("%eth0") names the balancer's own interfaces: no client sends one.
  if (ec || (address.is_v6() && address.to_v6().scope_id() != 0)) return std::nullopt;
  return address.to_string();
}

std::string LimitKey(const std::string& address) {
  boost::system::error_code ec;
  const auto parsed = boost::asio::ip::make_address(address, ec);
  if (ec || parsed.is_v4()) return address;
  auto v6 = parsed.to_v6();
  if (v6.is_v4_mapped()) return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
  auto bytes = v6.to_bytes();
  // Bytes 8 to 15 are the lower 64 bits, so addresses differing only there share a key.
  for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}
