#pragma once

// The state of the run in progress. The character's controller, the
// pickups and the manager read and write it; PlayerController's registered
// static fields (currentPoint, start, life, isDie, finish, colletectedCarrot)
// and GameManager's (cup) are these same variables.
namespace RunState {

inline constexpr int kLives = 3;    // lives of an attempt
inline constexpr int kAllCups = 4;  // cups of the cup record

inline int currentPoint = 0;  // the last check point passed, 0: the start
inline bool start = false;    // running (the first sprint started it)
inline int life = 0;
inline bool isDie = false;
inline bool finish = false;
inline int carrots = 0;  // taken in this attempt
inline int cups = 0;     // counted in this attempt
// An assist was on at some moment of this attempt: it keeps no best time and no ghost.
inline bool assisted = false;
// A power-up was spent in this attempt: the boards' replay owns none, so such a run is not sent.
inline bool poweredUp = false;

// Dying (the second after a death) or dead (game over): the bunny takes
// nothing then, neither pickups nor check points nor power-ups.
inline bool Dying() { return isDie; }

}  // namespace RunState
