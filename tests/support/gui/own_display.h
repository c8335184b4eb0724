#pragma once

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

/// A virtual display of this test process's own. Window tests that run side by side on one
/// display take each other's window activation and meet the server's limits at start-up; with
/// a display each, a test sees only its own windows. The server ends with the process, also
/// when the process is killed.
class OwnDisplay {
public:
    OwnDisplay() = default;
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    ~OwnDisplay() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

    /// Starts the server and points DISPLAY at it once it accepts connections. False when no
    /// server could be started; DISPLAY is then left as it was.
    bool Start() {
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid < 0) {
            close(ready[0]);
            close(ready[1]);
            return false;
        }
        if (m_pid == 0) {
            // The server dies with the test, and holds nothing of it open: a lock the test run
            // holds must not outlive the test in a stray server.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            const int keep = ready[1];
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != keep)
                    close(fd);
            }
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
            const std::string fd = std::to_string(keep);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display number and a newline once it accepts connections.
        std::string number;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (number.empty()) {
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

private:
    pid_t m_pid = -1;
};
