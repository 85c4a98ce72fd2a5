#pragma once

// The assist and comfort settings, read from the store. Every one is off
// unless the player turned it on, and off is the game as it always played.
// The values are kept here once read (the frame loop asks every step);
// Load() reads them again, the setters write the store and the copy.
namespace Assist {

inline constexpr int kSpeeds[] = {100, 90, 80, 70};

void Load();

// Game speed in percent, one of kSpeeds (a stored value that is none reads
// as 100, with one log line).
int SpeedPercent();
bool Practice();
bool SprintToggle();
bool OneButton();
// Any assist that makes a run easier: such a run keeps no best time and no ghost.
bool AnyOn();

// Comfort: no shakes and no pulsing (Shake, RunPrompt); not an assist.
bool ReducedMotion();
// Comfort: hazards and gap edges outlined and striped (HazardMarks).
bool HighContrast();
// Comfort: UI text 1.25 times as large, in the roomy layout that makes room
// for it (plat::Roomy, which a phone uses too).
bool LargerText();

// The next of kSpeeds after the current one (100 follows 70).
void NextSpeed();
void SetPractice(bool on);
void SetSprintToggle(bool on);
void SetOneButton(bool on);
void SetReducedMotion(bool on);
void SetHighContrast(bool on);
void SetLargerText(bool on);

}  // namespace Assist
