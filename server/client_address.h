#pragma once
// Who a request comes from: the peer, or behind a load balancer the address the balancer added to
// X-Forwarded-For; and the key the submission limit counts by.
#include <optional>
#include <string>
#include <vector>

// The address `hops` entries from the end of X-Forwarded-For, reading every header line in order as one
// list (a client may send lines of its own ahead of the balancer's). 1 is the entry the nearest balancer
// added. Nothing when there are fewer entries or that entry is not a well-formed IPv4 or IPv6 address; an
// address comes back in its canonical form, so nothing a client wrote reaches a log.
std::optional<std::string> ForwardedClient(const std::vector<std::string>& headerLines, int hops);

// What the submission limit counts: an IPv4 address as it is, an IPv6 address by its /64 network (one
// subscriber's whole allocation), an IPv4-mapped IPv6 address as the IPv4 address.
std::string LimitKey(const std::string& address);
