#pragma once
// Path moves: things whose move type is path (doors, lifts, platforms and other scripted geometry)
// travel between key positions of their own, the frames given in the world file or their template.
// Scripts drive them: straight to a frame, frame by frame toward a goal, about a pivot, or spinning.
// Every frame the thing update calls the tick, which turns the thing, moves it with collision against
// things only, carries what stands on it, and tells its scripts when it arrives or is blocked.
//
// A spin turns until it is stopped and stays where it was when stopped.

#include "tsVector.h"

#include <cstdint>

struct tConffileArg;
struct vornThing;

// Path flags.
constexpr uint32_t VORNPATH_MOVING = 0x1;   // toward a frame
constexpr uint32_t VORNPATH_ROTATING = 0x2;
constexpr uint32_t VORNPATH_STEPPING = 0x4; // frame by frame toward the goal
constexpr uint32_t VORNPATH_PIVOT = 0x10;   // the rotation turns about a pivot point
constexpr uint32_t VORNPATH_SPINNING = 0x40;
constexpr uint32_t VORNPATH_PAUSED = 0x80;

// Sound-class modes and script messages.
constexpr int VORNPATH_SND_START = 3;
constexpr int VORNPATH_SND_STOP = 4;
constexpr int VORNPATH_SND_MOVING = 5;
constexpr int VORNPATH_MSG_BLOCKED = 5;
constexpr int VORNPATH_MSG_ARRIVED = 11;

constexpr float VORNPATH_MIN_TURN = 2.5f; // a frame's angle closer than this (degrees) is not turned to
constexpr uint32_t VORNPATH_BLOCKED_PASSES = 2; // cut-short passes of a leg before "blocked" is sent

// Start-up installs the thing hooks of the path tick and of the path keywords.
int vornPathMove_Startup();
void vornPathMove_Shutdown();

// Straight to a frame, skipping those between (verb "skiptoframe"), and frame by frame through every
// frame between (verb "movetoframe"). Frames at or beyond the count are ignored.
void vornPathMove_MoveToFrame(vornThing* thing, int32_t frame, float speed);
void vornPathMove_SkipToFrame(vornThing* thing, int32_t frame, float speed);
// Turns by angles about a pivot over seconds.
void vornPathMove_RotatePivot(vornThing* thing, const tsVector3* pivot, const tsVector3* angles, float seconds);
// Spins at pitch, yaw and roll degrees per second.
void vornPathMove_Rotate(vornThing* thing, const tsVector3* rates);
void vornPathMove_Tick(vornThing* thing, float seconds);
void vornPathMove_Stop(vornThing* thing);
int vornPathMove_Pause(vornThing* thing);
int vornPathMove_Resume(vornThing* thing);

// The keywords "numframes" and "frame" of a thing or template line; 1 when taken.
int vornPathMove_ParseParam(const tConffileArg* arg, vornThing* thing, int keyword);
// Gives a thing made at a path thing the source's frames, each moved by offset turned by its angles.
void vornPathMove_CopyFrames(vornThing* thing, const vornThing* source, const tsVector3* offset);

// The legs of a stepping move and the turn toward a frame's orientation.
void vornPathMove_NextLeg(vornThing* thing);
void vornPathMove_SetupFrameRotation(vornThing* thing, const tsVector3* angles, float seconds);
