// What the sanitizers cannot judge in the toolkit's own, uninstrumented code:
// - the font library keeps a cache for the whole process that it never frees;
// - the toolkit's private worker pool (we never use it) hands work to the UI thread through locks the race checker
//   cannot see.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" const char* __tsan_default_suppressions() {
    return "race:QThreadPoolPrivate\n"
           "race:QRunnable\n";
}
