#pragma once

#include <cstddef>

// A large buffer that is about to be filled from start to end faults in far
// fewer pages when the kernel may back it with huge pages. A hint only:
// small buffers and systems without the feature are left as they are.
void AdviseHugePages(void* data, std::size_t bytes);
