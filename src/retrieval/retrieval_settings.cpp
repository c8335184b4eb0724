#include "retrieval/retrieval_settings.h"

#include "core/settings.h"

RetrievalSettings RetrievalSettingsFrom(const ProgramSettings& program) {
    RetrievalSettings settings;
    settings.useProgramProxy = program.useProgramProxy;
    settings.proxyHost = program.proxyHost;
    settings.proxyPort = program.proxyPort;
    settings.playNewItemSound = program.playNewItemSound;
    settings.newItemSoundFile = program.newItemSoundPath;
    if (program.transferTimeLimitSeconds > 0)
        settings.totalTimeout = std::chrono::seconds(program.transferTimeLimitSeconds);
    return settings;
}
