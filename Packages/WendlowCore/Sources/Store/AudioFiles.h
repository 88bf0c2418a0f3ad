#pragma once

#include "Utils/WriteFailure.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Recordings of failed and cancelled dictations: one 16-bit mono PCM WAV file per dictation in
// "Recordings" of the data folder, named by a new UUID plus ".wav". The forms without a data
// folder work in WendlowStore::folder(), computed afresh at every call, or, while history lives
// in memory only, in the folder of that run (TemporaryRecordings).
//
// A stored file name comes from the store, so only names of the form this kit writes are
// accepted; any other name counts as missing and no file outside "Recordings" is ever touched.
namespace AudioFiles {

inline constexpr const char *folderName = "Recordings";

// The most frames one file holds: the RIFF sizes are 32-bit, so 16-bit audio stops a little
// short of 2^31 frames (about 37 hours at 16000 frames per second).
inline constexpr uint64_t maxFrames = (uint64_t(0xFFFFFFFFu) - 1024) / 2;

QString folder();
QString folder(const QString &dataFolder);

// Where the forms without a data folder keep recordings from now on, instead of "Recordings" of
// WendlowStore::folder(); empty: that folder again. Safe from any thread.
void setRunFolder(const QString &folder);

// True for "<UUID in upper case>.wav", the only names save() gives.
bool isValidName(const QString &name);
// True for the temporary name of a save in progress.
bool isTemporaryName(const QString &name);

// The recordings folder joined with the name; empty for a name that isValidName refuses.
QString url(const QString &name);
QString url(const QString &name, const QString &dataFolder);

bool fitsInWav(uint64_t frames);

// Writes the samples (full scale ±1, clipped, NaN as 0) under a new name and gives the name;
// none when nothing was written: no samples, a rate that is not a whole positive number,
// more than maxFrames, or a file-system failure. The file appears complete or not at all.
std::optional<QString> save(const std::vector<float> &samples, double sampleRate);
// The same, telling why nothing was written when a file-system call failed.
std::optional<QString> save(const std::vector<float> &samples, double sampleRate, WriteFailure *failure);
std::optional<QString> save(const std::vector<float> &samples, double sampleRate, const QString &dataFolder);

// The first channel at the file's own rate; none for a missing or refused name, or a file
// that is not audio.
std::optional<std::vector<float>> load(const QString &name);
std::optional<std::vector<float>> load(const QString &name, const QString &dataFolder);

// True when any file-system entry of that name is in the recordings folder.
bool exists(const std::optional<QString> &name);
// Removes the file; every failure is ignored.
void remove(const std::optional<QString> &name);

} // namespace AudioFiles
