// Single-precision decibel tapers: the cubic taper (a position 0 .. 1 cubed, in decibels,
// -96 at 0) and the fader's (a position 0 .. 100 to decibels, 10 at the top, 0 at 76, -96 at
// the bottom), each with its inverse.
#pragma once

float DbCube(float x);
float InverseDbCube(float db);
float FaderPosToDb(float pos);
float FaderDbToPos(float db);
