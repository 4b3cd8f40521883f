#pragma once
// Request bodies and replies of megabytes (attachments) pass through
// buffers of their size several times per call. Handing such a buffer back
// to the kernel when it is freed, and faulting fresh pages in for the next
// one, costs more than the work on it, above all on a virtual machine; so
// a process that serves requests has the allocator keep them for reuse
// while a load lasts, and give them back once it has ended.

namespace kvt::rest {

// Buffers below 32 MB come from the allocator's heaps and up to 512 MB of
// freed memory stays there instead of going back to the kernel. Called once
// at start by whatever serves requests, and again when a load follows the
// memory given back; calling it twice changes nothing.
void ReutilizarMemoriaDeCorpos();

// Once a load has ended, so that the memory a burst of large or many
// requests took returns near the idle figure instead of staying with the
// process for good: what the heaps hold free inside goes back to the
// kernel, and until ReutilizarMemoriaDeCorpos the free end of a thread's
// heap goes back too whenever that thread frees a large block. Each thread
// has a heap of its own, whose free end nothing but that is given back,
// so every thread that served the load calls DevolverMemoriaDaThread next.
void DevolverMemoriaOciosa();
void DevolverMemoriaDaThread();

}  // namespace kvt::rest
