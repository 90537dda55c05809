#pragma once

// The settings changed between two JSON forms of the configuration record, member by member,
// and carrying them onto another document: what the user changed while the stored document
// could not be read is saved into it once it reads.

#include "app/ReportConfig.h"

#include <set>
#include <string>

namespace mv {

/// The members of `changed` whose values differ from those of `shown` (a member missing from
/// one side differs too). The document's identity ("_id", "_rev") is no setting.
std::set<std::string> ChangedSettings(const ConfigJson& shown, const ConfigJson& changed);

/// `base` with the members named in `settings` taken from `changed` (one missing there is
/// removed from `base`).
ConfigJson WithSettings(ConfigJson base, const ConfigJson& changed, const std::set<std::string>& settings);

}  // namespace mv
