#pragma once

// The application identifier: the application-data folder's name and the name the running
// instance owns on the session bus. Known to the launcher before anything else is built.

namespace kelvoran {

inline constexpr const char kApplicationIdentifier[] = "com.dalmo.kelvoran";

} // namespace kelvoran
