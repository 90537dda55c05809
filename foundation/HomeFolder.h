#pragma once

#include <filesystem>

namespace mv {

/// The account's home folder: $HOME when it is set and not empty, else the home folder that
/// the password database gives for the account. Never a shared folder such as /tmp: throws
/// std::runtime_error when neither names one.
std::filesystem::path UserHomeFolder();

}  // namespace mv
