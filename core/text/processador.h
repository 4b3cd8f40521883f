#pragma once
// What the processor the program runs on offers, asked once, for the text
// scans that have a wider path for it.

namespace kvt::core {

// AVX2 (with POPCNT, which every AVX2 processor has); false where the
// question cannot be asked, and when the environment variable KVT_SEM_AVX2
// is set (not empty): the narrower paths then run, as on a processor without
// AVX2, so that the tests check both on any machine.
bool ProcessadorTemAvx2();

}  // namespace kvt::core
