#pragma once
// Request bodies and replies of megabytes (attachments) pass through
// buffers of their size several times per call. Handing such a buffer back
// to the kernel when it is freed, and faulting fresh pages in for the next
// one, costs more than the work on it, above all on a virtual machine; so
// a process that serves requests has the allocator keep them for reuse.

namespace kvt::rest {

// Buffers below 32 MB come from the allocator's heaps and up to 512 MB of
// freed memory stays there instead of going back to the kernel. Called once
// at start by whatever serves requests; calling it again changes nothing.
void ReutilizarMemoriaDeCorpos();

// What the heaps kept for reuse goes back to the kernel (every heap, every
// thread's): called once a load has ended, so that the memory a burst of
// large or many requests took returns near the idle figure instead of
// staying with the process for good.
void DevolverMemoriaOciosa();

}  // namespace kvt::rest
