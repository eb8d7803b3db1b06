// Which IM commands are enabled, from the online state alone.
#pragma once

namespace im_cmd {
constexpr int Login = 32843;
constexpr int Range = 32844;   // inside the range; no menu item carries it
constexpr int Chat = 32845;
}  // namespace im_cmd

// Login while offline; the others of the range while online; false for ids outside the range.
bool im_command_enabled(int id, bool online);
