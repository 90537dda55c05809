#pragma once

// Addresses of press workstations as the configuration keeps them: an IPv4 address or a host
// name, whose CouchDB server answers on port 5984.

#include "app/ReportConfig.h"

#include <string_view>
#include <vector>

namespace mv {

/// An IPv4 address in dotted decimal form: four numbers 0 to 255.
bool IsIPv4Address(std::string_view text);
/// A host name: labels of letters, digits and inner hyphens joined by points, at most 253
/// characters; a last label of digits only would be a mistyped IPv4 address and makes none.
bool IsHostName(std::string_view text);
/// An IPv4 address or a host name.
bool IsWorkstationAddress(std::string_view text);

/// Throws std::invalid_argument naming the first host of `hosts` whose address is none,
/// unless `kept` holds that host already (a list saved earlier is not refused for it).
void RequireWorkstationAddresses(const std::vector<TReportHost>& hosts, const std::vector<TReportHost>& kept);

}  // namespace mv
