// library.json: decoding any text never crashes, and a library that loads encodes to a text that
// loads back to the same library.
#include "fuzz_support.h"
#include "library/store/library_store_file.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [store, outcome] = LibraryStoreFile::decode(fuzz::text(data, size));
    if (outcome.kind != LibraryStoreFile::Outcome::Kind::loaded) return 0;
    auto encoded = LibraryStoreFile::encode(store);
    if (!encoded) return 0;  // a typed refusal (a date JSON cannot hold) is fine
    auto [again, outcome2] = LibraryStoreFile::decode(*encoded);
    fuzz::check(outcome2.kind == LibraryStoreFile::Outcome::Kind::loaded);
    fuzz::check(again == store);
    return 0;
}
