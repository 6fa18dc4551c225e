// The program: the launcher, which owns the application name. Links no GTK, no WebKit and no
// C++ runtime: a later launch forwards and ends before any of them is loaded; the first instance
// loads the shell module (run.cpp with the shell), which builds the application context and runs
// the application.

#include "shell/launcher.h"

int main(int argc, char** argv)
{
    return kelvoran::launch(argc, argv);
}
