// Taking a thread's input context into use where Wine can take only one at a time.
#pragma once

namespace orvelline {

// Makes a window on the calling thread and asks for its input context, holding a lock that
// every caller shares, so that the context is taken into use by one thread at a time.
//
// Wine's X11 driver keeps one list of the input contexts in use, for the whole process, grows it
// with HeapReAlloc and shrinks it in place, all with no lock. A thread's context joins the list
// at the thread's first window and leaves it when the thread ends. Two threads whose first
// windows come at once reallocate the same block, one of them after the other has freed it, and
// the heap is damaged. A thread that calls this before it works beside others has joined the
// list alone; threads that then end together only shrink it, which frees nothing.
void TakeInputContextAlone();

}  // namespace orvelline
