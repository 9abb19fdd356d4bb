#pragma once

namespace bramble {

// Hands memory the allocator keeps after a large free (file text, parse scratch) back to the
// system. Costs a few milliseconds, so call it once after such work, never every frame.
void ReturnFreedMemory();

} // namespace bramble
