#pragma once

namespace tandrel {

// Draws the user's attention to event 1..7: the taskbar entry flashes when the program is in
// the background, and the event's sound file plays when sounds are on. Returns at once; a new
// sound cuts the previous one off. Safe to call from any thread.
void playEventSound(int event);

} // namespace tandrel
