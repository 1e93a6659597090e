// The chain of exit procedures, shared by both platform layers.
//
// Each procedure, when it runs, re-installs the one that was installed before
// it; dos_run_exit_procedures calls whatever is installed until nothing is.
#include "dos/dos.h"

static exit_procedure installed_exit_procedure;  // the procedure that runs first at exit

exit_procedure dos_install_exit_procedure(exit_procedure procedure)
{
    const exit_procedure previous = installed_exit_procedure;
    installed_exit_procedure = procedure;
    return previous;
}

// Called by each platform's dos_terminate before the process ends.
void dos_run_exit_procedures()
{
    while (installed_exit_procedure) {
        const exit_procedure p = installed_exit_procedure;
        installed_exit_procedure = nullptr;
        p();
    }
}
