// The sanitizer runtime's options for the programs of a checking build (GORVIK_SANITIZE).
//
// The leak check at exit scans the thread-local blocks of the modules loaded at run time (the
// plug-in, the companion libraries) as the runtime recorded them when it intercepted
// __tls_get_addr. GCC 12's runtime takes a block that starts 16 bytes into a page for one of an
// old C library, reads a "header" before it and records a range of garbage; the leak check then
// faults ("Tracer caught signal 11") and the program ends with status 1 instead of reporting.
// Whether a block lands there depends only on the heap's layout. The interception stays off: what
// those blocks own is freed before the check, since a thread's thread-local objects are destroyed
// when it ends and the main thread's before the exit handlers run.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
