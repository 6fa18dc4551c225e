/*
 * Runs test code in a forked child and returns the string the child produced, passed back through
 * a pipe. without_privileges builds on this to run a body as kUnprivilegedId when the process is
 * root. open_folder_to_everyone changes permissions so that such a child can reach a folder.
 */
#ifndef _WIN32

#include "support/child_process.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvoran::testing {

std::string in_child(const std::function<std::string()>& body)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    pid_t child = ::fork();
    if (child < 0)
        return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
        ::close(pipe_ends[0]);
        std::string answer;
        try {
            // An exception from body becomes the answer, so it never unwinds into the test
            // runner's code inside the child.
            answer = body();
        } catch (const std::exception& error) {
            answer = std::string("exception: ") + error.what();
        }
        const char* next = answer.data();
        std::size_t left = answer.size();
        // Writes may be partial, so the loop continues until the whole answer is sent, stopping at
        // the first error.
        while (left > 0) {
            ssize_t written = ::write(pipe_ends[1], next, left);
            if (written <= 0)
                break;
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0); // no destructors, no test-runner teardown in the child
    }
    ::close(pipe_ends[1]);
    std::string answer;
    char chunk[4096];
    ssize_t got;
    // Reading ends at end of file, which arrives only once every write end is closed; that is why
    // the parent closes its own write end before this loop. Reads interrupted by a signal are
    // retried.
    while ((got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0)
            answer.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    // Retries the wait when a signal interrupts it, so that status is always the child's status.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return answer + " (the child ended with status " + std::to_string(status) + ")";
    return answer;
}

std::string without_privileges(const std::function<std::string()>& body)
{
    // Without root there are no privileges to drop, so the body runs in this process.
    if (::geteuid() != 0)
        return body();
    return in_child([&]() -> std::string {
        // The groups and the group id are changed before the user id, because once setuid leaves
        // root the process may no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)
            return std::string("cannot drop root's privileges: ") + std::strerror(errno);
        return body();
    });
}

void open_folder_to_everyone(const std::filesystem::path& folder)
{
    const auto top = std::filesystem::temp_directory_path();
    (void)::chmod(folder.c_str(), 0777);
    // Walks up from the folder's parent, stopping at the system temporary folder, at the
    // filesystem root (where parent_path gives back itself), or at an empty path. Each parent
    // gains only the search bits 0111, and its other mode bits are kept.
    for (auto parent = folder.parent_path(); !parent.empty() && parent != top && parent != parent.parent_path();
         parent = parent.parent_path()) {
        struct stat info {};
        if (::stat(parent.c_str(), &info) == 0)
            (void)::chmod(parent.c_str(), (info.st_mode & 07777) | 0111);
    }
}

} // namespace kelvoran::testing

#endif
