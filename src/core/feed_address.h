#pragma once

#include <QString>

#include <string>

/// Why an address cannot be subscribed to.
enum class FeedAddressProblem {
    None,
    Empty,        ///< nothing but blanks
    BlanksInside, ///< a blank, tab, line break or other control character inside it
    NotWeb,       ///< a scheme other than http and https (`scheme` names it)
    NoHost,       ///< relative, or http(s) without a host name
};

/// A typed or imported feed address under the one rule every way in follows: blanks around
/// it are dropped, "feed:" is taken as http ("feed://host/x", "feed:http://…",
/// "feed:https://…"), and only http and https addresses with a host are kept.
struct FeedAddress {
    std::string address; ///< what to store or try; empty when refused
    FeedAddressProblem problem = FeedAddressProblem::None;
    QString scheme; ///< the refused scheme, in lower case, for NotWeb

    [[nodiscard]] bool Accepted() const { return problem == FeedAddressProblem::None; }
};

/// Whether an address without a scheme ("example.org/blog") is taken: typed ones are, since
/// the discovery tries them at https and then http; one in a file is relative and is not.
enum class BareHosts { Allowed, Refused };

/// Applies the rule above. The address is otherwise kept as given: letter case counts in the
/// path, and a bare host name stays bare for the discovery to complete. Never throws.
[[nodiscard]] FeedAddress CheckFeedAddress(const QString& typed, BareHosts bareHosts);

/// Whether `text` is a host name, with an optional port and path, and no scheme.
[[nodiscard]] bool IsBareHostAddress(const QString& text);

/// Whether a stored feed address names a local file: the feed was made by importing a file and
/// has nothing to check. Such feeds are never scheduled.
[[nodiscard]] bool IsImportedFileAddress(const std::string& address);

/// An English line saying why an address is refused, for the command line and the logs:
/// "\"ftp://x\" uses ftp:, not http or https: only web feeds can be subscribed to".
[[nodiscard]] QString FeedAddressRefusal(const QString& typed, const FeedAddress& checked);
