#pragma once

#include <QString>

namespace tandrel {

// Draws the user's attention to event 1..7: the taskbar entry flashes when the program is in
// the background, and the event's sound file plays when sounds are on. Returns at once; a new
// sound cuts the previous one off. Safe to call from any thread.
void playEventSound(int event);

// The sound file the last event played, once the main thread has taken the event up; empty
// when it was silent (sounds off, no file set, the file missing). Main thread only.
QString lastEventSound();

} // namespace tandrel
