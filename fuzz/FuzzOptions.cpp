// SPDX-License-Identifier: MIT
// AddressSanitizer defaults for the fuzz targets. Every target allocates and frees buffers
// of tens of KiB on each run (zlib state, payloads, pieces); with the defaults, recording a
// 30-frame stack for each allocation, filling its first 4 KiB and holding 256 MiB of freed
// blocks cost more than the code under test. The checks stay the same: a use after free
// within a run is still caught, only the reports carry shorter allocation stacks. The
// environment's ASAN_OPTIONS still decides, e.g. malloc_context_size=30 when replaying a
// crash for its full stacks.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=32:malloc_context_size=8:max_malloc_fill_size=0";
}
