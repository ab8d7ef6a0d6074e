// The application's hint timing in milliseconds, shared by the controls that run hint windows
// of their own.
#pragma once

constexpr int kHintPause = 500;       // the hint pause: rest of the pointer before a hint shows
constexpr int kHintHidePause = 2500;  // how long a shown hint stays up
