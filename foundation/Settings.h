#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mv {

/// Installation settings that are not part of any configuration document:
/// the CouchDB account, the default password of new CouchDB users, debugging switches.
///
/// A setting is read from the environment variable MORVENA_<KEY in upper case> first,
/// then from the first settings file that exists: $MORVENA_SETTINGS,
/// $XDG_CONFIG_HOME/morvena/settings.ini (~/.config/...), /etc/morvena/settings.ini.
/// The file holds `key = value` lines; `#` and `;` start comments.
class Settings {
public:
    /// What every setting's environment variable begins with.
    static constexpr std::string_view kEnvironmentPrefix = "MORVENA_";

    static std::string Get(std::string_view key, std::string_view fallback = {});
    /// The settings file that is read (the first that exists); empty when there is none.
    static std::filesystem::path File();
    /// The value of `key` in the settings file, whatever the environment says; empty when the
    /// file does not hold it.
    static std::string FileValue(std::string_view key);

    static std::string CouchUser() { return Get("couch_user"); }
    static std::string CouchPassword() { return Get("couch_password"); }
    static std::string DefaultUserPassword() { return Get("default_user_password"); }
};

}  // namespace mv
