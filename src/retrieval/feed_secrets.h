#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>

/// The outcome of one secret-store request.
struct SecretResult {
    bool ok = false;
    /// Read only: the secret, or nothing when none is stored under the key.
    std::optional<std::string> secret;
    /// Why the request failed, for the user; empty when ok.
    QString error;
};

/// Where the passwords of feeds behind a login are kept: never the database, never a file in
/// the clear. Each request blocks until the store answers.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual SecretResult Read(const QString& key) = 0;
    virtual SecretResult Write(const QString& key, const std::string& secret) = 0;
    /// Removing a key that holds nothing succeeds.
    virtual SecretResult Remove(const QString& key) = 0;
};

/// The desktop's secret store (the Secret Service or KWallet over D-Bus, through QtKeychain).
/// Where no store runs, every request fails with a message that says so. Requests run a local
/// event loop on the calling thread until the store answers.
[[nodiscard]] std::unique_ptr<SecretStore> MakeDesktopSecretStore();

/// The key a feed's login is kept under: the user and the feed address's own origin
/// (scheme, host, port), so a password is bound to the host it was given for. Empty when
/// the address has no host or no user is given.
[[nodiscard]] QString FeedLoginKey(const std::string& feedUrl, const std::string& user);
