#pragma once

// Running some of a test in a process of its own: with limits that must not bind the test
// runner (a file-size limit), or as an ordinary user when the tests run as root (root may read
// and write every file, so a permission refusal shows only without its privileges).

#ifndef _WIN32

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kelvoran::testing {

// Runs `body` in a forked child and answers what it answered: the empty string when all held,
// otherwise what went wrong (also when the child could not be made, or ended some other way).
std::string in_child(const std::function<std::string()>& body);

// The user an unprivileged child runs as when the tests run as root ("nobody").
inline constexpr unsigned kUnprivilegedId = 65534;

// Runs `body` without root's privileges: in a child that became kUnprivilegedId when this
// process is root, else in this process. Folders it must reach have to let that user in.
std::string without_privileges(const std::function<std::string()>& body);

// Lets every user into `folder` and its parents up to the system's temporary folder (search only)
// and into `folder` itself (everything), for a child of without_privileges.
void open_folder_to_everyone(const std::filesystem::path& folder);

} // namespace kelvoran::testing

#endif
