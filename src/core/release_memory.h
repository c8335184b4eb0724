#pragma once

/// Gives the memory the allocator holds free back to the system. A long item list is a few
/// large blocks; once freed, the C library keeps them for reuse instead of returning them, so
/// every big list shown once would stay in the program's resident memory. Cheap enough to
/// call after each such list is let go (a few milliseconds); does nothing where the C
/// library has no such call.
void ReleaseFreedMemory();
