#pragma once

// The CouchDB account of the installation settings as the client tests set it.

#include <cstdlib>
#include <string>

namespace mv::test {

inline constexpr const char* kCouchUser = "couch-admin";
inline constexpr const char* kCouchPassword = "couch-s3cret";
inline constexpr const char* kDefaultUserPassword = "default-pw";

/// Points the installation settings at the test account (environment overrides any file).
inline void UseTestAccount(const std::string& user = kCouchUser, const std::string& password = kCouchPassword) {
    setenv("MORVENA_COUCH_USER", user.c_str(), 1);
    setenv("MORVENA_COUCH_PASSWORD", password.c_str(), 1);
    setenv("MORVENA_DEFAULT_USER_PASSWORD", kDefaultUserPassword, 1);
}

inline std::string Base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(value >> 18) & 63];
        out += digits[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(value >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[value & 63] : '=';
    }
    return out;
}

/// The Authorization header Basic authentication sends for the account.
inline std::string BasicAuthorization(const std::string& user, const std::string& password) {
    return "Basic " + Base64(user + ":" + password);
}

}  // namespace mv::test
