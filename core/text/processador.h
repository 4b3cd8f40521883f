#pragma once
// What the processor the program runs on offers, asked once, for the text
// scans that have a wider path for it.

namespace kvt::core {

// AVX2 (with POPCNT, which every AVX2 processor has); false where the
// question cannot be asked.
bool ProcessadorTemAvx2();

}  // namespace kvt::core
