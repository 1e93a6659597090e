// Default options of the sanitized build (KOZ_SANITIZE), linked into koz and
// the unit tests. Any report ends the process at once with exit code 223,
// which no run of the program gives, so that a test that expects exit code 1
// cannot mistake a report for an ordinary failure. Variables of the same
// names in the environment still override these.

extern "C" const char* __asan_default_options()
{
    return "halt_on_error=1:abort_on_error=0:exitcode=223:detect_leaks=1:strict_string_checks=1:"
           "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1";
}

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1:exitcode=223"; }
