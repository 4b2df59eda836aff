// `alefba reminders ...`: the schedule the game keeps, and the per-user agent that shows it.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace alefba {

// words: list | deliver [--now UNIX_SECONDS] | on | off
int RunRemindersCommand(const std::vector<std::string>& words, const std::filesystem::path& dataDir,
                        const std::filesystem::path& binary, std::ostream& out, std::ostream& err);

// Installs the agent (a systemd user timer that runs `alefba reminders deliver` every quarter
// hour) unless the parents turned reminders off; quiet when systemd is not there.
void EnsureReminderAgent(const std::filesystem::path& dataDir, const std::filesystem::path& binary);

}  // namespace alefba
