// The highest processor level this machine can run, for callers that reach each level's
// variant directly through its table slot (the tests and the benchmarks) and must leave out
// the levels the processor lacks.
#pragma once

#include <cstdint>

namespace korlan {

int32_t HighestRunnableLevel();

} // namespace korlan
