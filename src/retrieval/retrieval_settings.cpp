/*
 * Copies the worker settings out of the program's settings. Each field keeps its default where the
 * program's value is zero or less, and the three transfer counts are capped at 64.
 */
#include "retrieval/retrieval_settings.h"

#include "core/settings.h"

#include <algorithm>

RetrievalSettings RetrievalSettingsFrom(const ProgramSettings& program) {
    RetrievalSettings settings;
    settings.useProgramProxy = program.useProgramProxy;
    settings.proxyHost = program.proxyHost;
    settings.proxyPort = program.proxyPort;
    settings.playNewItemSound = program.playNewItemSound;
    settings.newItemSoundFile = program.newItemSoundPath;
    settings.fetchFeedIcons = program.fetchFeedIcons;
    // The seconds become the total time limit; 0 keeps the 60-second default.
    if (program.transferTimeLimitSeconds > 0)
        settings.totalTimeout = std::chrono::seconds(program.transferTimeLimitSeconds);
    // More at once than this only queues inside curl and the network.
    constexpr int kMostParallelTransfers = 64;
    // A setting of 100 becomes 64, and 0 or less keeps the default of 24.
    if (program.parallelTransfers > 0)
        settings.parallelTransfers = std::min(program.parallelTransfers, kMostParallelTransfers);
    if (program.transfersPerHost > 0)
        settings.transfersPerHost = std::min(program.transfersPerHost, kMostParallelTransfers);
    if (program.streamsPerHost > 0)
        settings.streamsPerHost = std::min(program.streamsPerHost, kMostParallelTransfers);
    // Only the longest quiet time is set here; QuietTime shortens it per check from the servers'
    // answers.
    if (program.quietTransferSeconds > 0)
        settings.quietAfter = std::chrono::seconds(program.quietTransferSeconds);
    return settings;
}
