// Included first in every file of the ThreadSanitizer build: functions cloned per instruction
// set are resolved before the sanitizer runtime starts, which crashes an instrumented program,
// so that build keeps one plain version of each.
#define target_clones(...) unused
