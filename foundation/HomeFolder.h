#pragma once

#include <filesystem>
#include <string>

namespace mv {

/// The account's home folder: $HOME when it is set and not empty, else the home folder that
/// the password database gives for the account. Never a shared folder such as /tmp: throws
/// std::runtime_error when neither names one.
std::filesystem::path UserHomeFolder();

/// The account's name in the password database, else its number.
std::string AccountName();

}  // namespace mv
