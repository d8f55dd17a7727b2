#pragma once

#include <optional>
#include <string>

// The broker's user name and password, which never come from the command line, where any user
// of the machine can read them.
struct BrokerCredentials {
    std::string user;
    std::string password;  // may be empty: a broker may ask for a user name alone
};

struct AuthFileRead {
    std::optional<BrokerCredentials> credentials;
    std::string problem;  // one line naming the file and what is wrong; empty when read
};

// Reads FILE: the user name on its first line, the password on its second. Like a private key,
// the file must be a regular file that its owner alone may read or write (mode 0600 or 0400).
AuthFileRead readAuthFile(const std::string& path);
