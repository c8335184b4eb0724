#pragma once

#include <QString>

#include <chrono>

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
    /// Transfers the download worker keeps running at once.
    int parallelTransfers = 8;
    /// Of those, at most this many to one host name, so no server gets more than a browser
    /// would ask of it; a server on this machine is held only to the overall number.
    int transfersPerHost = 2;
};

struct ProgramSettings;

/// The worker settings among the program's settings.
[[nodiscard]] RetrievalSettings RetrievalSettingsFrom(const ProgramSettings& program);
