#pragma once

// For a command that shows a window, before its QApplication: what a headless
// session (Xvfb, offscreen) lacks is provided quietly, so that standard error
// holds only what the command itself says. XDG_RUNTIME_DIR, when unset, is the
// folder Qt would pick, made private to the user; the platform's notice that it
// cannot pass size hints on (offscreen has no window manager to take them) is
// dropped; every other Qt message goes through.
void prepareWindowEnvironment();
