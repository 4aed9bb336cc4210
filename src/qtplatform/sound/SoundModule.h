#pragma once
// The interface of the sound module: a shared object that the programs load the first time
// they have a sound to play. Qt's multimedia library, and the audio stack it pulls in, are
// some thirty libraries that every start would otherwise load and relocate, for a courtesy
// most sessions never use.

#include <QString>

// Plays `file` (a readable sound file); a sound still playing is cut off. Main thread only.
extern "C" using TandrelPlaySound = void(const QString& file);

constexpr const char* kPlaySoundSymbol = "tandrelPlaySound";
// The module's file name; beside the program in the build tree, installed in
// ../lib/<architecture>/tandrel (TANDREL_MODULE_DIR).
constexpr const char* kSoundModuleName = "libtandrel-sound.so";
