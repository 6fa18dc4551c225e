#pragma once

// The keys under which a later launch's platform data carries its startup-notification id and
// activation token: those of the toolkit's own application class, so that either end may be one;
// and the launching process's id, which the toolkit's class does not send.

namespace kelvoran {

inline constexpr const char kStartupIdKey[] = "desktop-startup-id";
inline constexpr const char kActivationTokenKey[] = "activation-token";
inline constexpr const char kLauncherPidKey[] = "kelvoran-launcher-pid"; // a 32-bit integer

} // namespace kelvoran
