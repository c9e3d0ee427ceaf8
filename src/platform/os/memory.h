#pragma once
// How the process's memory allocator hands memory back.

namespace os {

// Blocks of a megabyte and more (pictures, the renderer's frame buffers, a level's file read whole) get pages
// of their own and go back to the system when freed. The allocator's default raises that size each time such
// a block is freed, up to 32 MB, and from then on keeps freed pictures in its heap: a game that makes and
// drops frame buffers on every resize and kept pictures on every level would hold some 20 MB it no longer
// uses. Call once, first thing in main.
void ReturnLargeBlocksToSystem();

}  // namespace os
