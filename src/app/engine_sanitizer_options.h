#pragma once

// Included once, by the file holding main(), in every program that loads the browser engine
// (the desktop program and the widget tests); it matters only in the AddressSanitizer build.
//
// The engine's library, built without the sanitizer, frees some objects with a sized delete
// of another size than they were made with, a finding inside the engine that we cannot mend
// and that would end every such process. Only that one check is switched off, and only in
// these processes; every other check of the sanitizer stays on. Leaks are handled by the
// suppressions file tests/lsan.supp.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif
