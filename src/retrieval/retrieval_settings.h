#pragma once

#include <QString>

#include <chrono>
#include <string>
#include <vector>

/// The program settings the feed workers use. Read on the main thread only, like the
/// database, so the properties dialog can change them between two feeds without a lock.
struct RetrievalSettings {
    bool useProgramProxy = false;
    QString proxyHost;
    int proxyPort = 3128;
    bool playNewItemSound = true;
    QString newItemSoundFile;
    /// A transfer that receives nothing for this long fails.
    std::chrono::milliseconds stallTimeout{15000};
    /// A transfer that has not ended after this long fails, however steadily it trickles.
    std::chrono::milliseconds totalTimeout{60000};
    /// Transfers the download worker keeps running at once, quiet ones not counted.
    int parallelTransfers = 24;
    /// Of those, at most this many to one host name over HTTP/1.1 (one connection each), so
    /// no server gets more than a browser would ask of it; a server on this machine is held
    /// only to the overall number.
    int transfersPerHost = 4;
    /// To a host that has answered over HTTP/2: this many as streams of its one connection.
    int streamsPerHost = 8;
    /// A transfer that has received nothing for this long stops counting against
    /// `parallelTransfers`, so a stalled server does not hold a slot until the stall limit;
    /// it still counts against its host's limit. The longest such time: where this check's
    /// servers answer fast it is shorter (`QuietTime`).
    std::chrono::milliseconds quietAfter{3000};
    /// However many are quiet, never more transfers (and so connections) open than this many
    /// times `parallelTransfers`: room for a hundred stalled servers beside the default 24.
    static constexpr int kCeilingFactor = 6;
    /// Host names answered without the name service, "HOST:PORT:ADDRESS" each: benchmarks and
    /// tests only, for loopback servers under names that are not this machine's.
    std::vector<std::string> resolve;
    /// Certificates trusted in place of the system's: benchmarks only, for a local TLS server.
    std::string certificateAuthorities;
    /// Whether each feed's icon is fetched after a successful check.
    bool fetchFeedIcons = true;
};

struct ProgramSettings;

/// The worker settings among the program's settings.
[[nodiscard]] RetrievalSettings RetrievalSettingsFrom(const ProgramSettings& program);
