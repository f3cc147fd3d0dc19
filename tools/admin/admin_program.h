#pragma once

#include <string>
#include <vector>

namespace pelorin::admin {

// Exit codes of the commands; probe uses the monitoring plugins' codes instead.
inline constexpr int kExitCompleted = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUnreachable = 2;
inline constexpr int kExitUsage = 64;
inline constexpr int kExitInterrupted = 130;

// The whole program after the platform's set-up: arguments without the program name.
int RunAdminProgram(const std::vector<std::string>& arguments);

}  // namespace pelorin::admin
