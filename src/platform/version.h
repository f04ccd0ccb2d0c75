// The one place the version is written: the banner, the protocol's name, the
// programs' --version and the build (the man pages) all take it from here.
#pragma once

#define QUARLO_VERSION "0.0.7"
// The engine's full name as it gives it to interfaces and servers.
#define QUARLO_LONG_NAME "Quarlo " QUARLO_VERSION ".Raro07.DebugSearchTree.DudaDavoroziRovedeze&Check"
