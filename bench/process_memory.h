#pragma once

// Memory of a process and of everything it started, as the kernel counts it. The browser
// engine runs helper and renderer processes beside the program, so the program's own figure
// leaves most of its share out. Linux only: reads /proc.

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct ProcessMemory {
    double pssMiB = 0; ///< proportional set size: shared pages split among their users
    double rssMiB = 0; ///< resident set size: shared pages counted in full in every process
    int processes = 0;
};

/// Pss and Rss of one process from /proc/PID/smaps_rollup; zero when it has gone.
inline ProcessMemory MemoryOfProcess(pid_t pid) {
    ProcessMemory memory;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string name;
        double kib = 0;
        fields >> name >> kib;
        if (name == "Pss:")
            memory.pssMiB = kib / 1024;
        else if (name == "Rss:")
            memory.rssMiB = kib / 1024;
    }
    memory.processes = rollup.is_open() ? 1 : 0;
    return memory;
}

/// The processes whose parent is `pid`, their children and so on.
inline std::vector<pid_t> DescendantsOf(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text;
            std::getline(stat, text);
            // "pid (name) state ppid ...": the name may hold blanks and parentheses.
            const std::size_t close = text.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream fields(text.substr(close + 1));
            std::string state;
            pid_t parent = 0;
            fields >> state >> parent;
            children.emplace(parent, pid);
        }
        closedir(proc);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        const pid_t next = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(next);
        for (auto it = first; it != last; ++it) {
            found.push_back(it->second);
            pending.push_back(it->second);
        }
    }
    return found;
}

/// The process and all its descendants together.
inline ProcessMemory MemoryOfTree(pid_t root) {
    ProcessMemory total = MemoryOfProcess(root);
    for (const pid_t pid : DescendantsOf(root)) {
        const ProcessMemory one = MemoryOfProcess(pid);
        total.pssMiB += one.pssMiB;
        total.rssMiB += one.rssMiB;
        total.processes += one.processes;
    }
    return total;
}

/// "P MiB PSS / R MiB RSS in N processes (main process alone: p / r)".
inline std::string DescribeMemory(pid_t root) {
    const ProcessMemory tree = MemoryOfTree(root);
    const ProcessMemory self = MemoryOfProcess(root);
    char text[200];
    std::snprintf(text, sizeof text,
                  "%.0f MiB PSS / %.0f MiB RSS in %d processes (main process alone: %.0f / %.0f)",
                  tree.pssMiB, tree.rssMiB, tree.processes, self.pssMiB, self.rssMiB);
    return text;
}
