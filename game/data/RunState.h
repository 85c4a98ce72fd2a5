#pragma once

// The state of the run in progress. The character's controller and the
// manager both read and write it; PlayerController's registered static
// fields (currentPoint, start, life, isDie, finish) are these same variables.
namespace RunState {

inline int currentPoint = 0;  // the last check point passed, 0: the start
inline bool start = false;    // running (the first sprint started it)
inline int life = 0;
inline bool isDie = false;
inline bool finish = false;
// An assist was on at some moment of this attempt: it keeps no best time and no ghost.
inline bool assisted = false;

}  // namespace RunState
