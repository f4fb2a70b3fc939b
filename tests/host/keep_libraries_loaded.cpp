// Preloaded into the program under the sanitizer build only. LeakSanitizer
// looks for leaks at exit, when some libraries have been unloaded already:
// Mesa's software GL driver goes when the program closes its display. What
// such a library's own data still pointed to then looks leaked, and the
// report cannot even name the library. Keeping every library loaded to the
// end lets the check see them as they are: nothing else changes.
extern "C" int dlclose(void*)
{
    return 0;
}
