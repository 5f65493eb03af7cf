/*
 * Preloaded into every Wine process that toolchain/with-wine starts: hands out the ids of new X
 * resources without the race that the X client library has when threads share one display.
 *
 * Wine's X11 driver makes a graphics context on one display connection, shared by the whole
 * process, for each device context that any thread creates. The library keeps one id ready per
 * connection: a request that makes a resource takes it, and the next thread to lock the
 * connection fetches another. Having fetched it, locking may still wait for a reply, as it does
 * about once every 61,000 requests to resynchronise its request numbers, and the connection is
 * open to other threads during that wait. One of them takes the id; the waiting thread then
 * returns to a request of its own, finds no id ready, asserts "_XAllocID: Assertion
 * `ret != inval_id' failed" and aborts the process. Eight threads creating device contexts at
 * once bring that about within seconds: tests/support/wine_faults/dcs_on_threads shows it with
 * nothing of the product loaded.
 *
 * Here each id comes straight from the connection's own allocator, which has a lock of its own,
 * so no thread takes an id that another has used. That allocator asks the server for a new
 * range once its first one is spent, and doing so with the connection locked, as a request is,
 * would deadlock; the first range holds two million ids on the display that with-wine starts.
 * So after the first million ids of a process, the library's own way takes over again.
 *
 * Built without system headers, so that one source serves the x86-64 and arm64 builds.
 */

typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;
typedef unsigned long XID;

extern xcb_connection_t* XGetXCBConnection(Display* display);
extern unsigned int xcb_generate_id(xcb_connection_t* connection);
extern void* dlsym(void* module, const char* name);
#define RTLD_NEXT ((void*)-1l)

enum { kIdsOfOurOwn = 1 << 20 };

static unsigned long handedOut;
static XID (*libraryAllocate)(Display*);

XID _XAllocID(Display* display) {
  if (__atomic_fetch_add(&handedOut, 1, __ATOMIC_RELAXED) < kIdsOfOurOwn) {
    return xcb_generate_id(XGetXCBConnection(display));
  }
  XID (*allocate)(Display*) = __atomic_load_n(&libraryAllocate, __ATOMIC_ACQUIRE);
  if (!allocate) {
    allocate = (XID(*)(Display*))dlsym(RTLD_NEXT, "_XAllocID");
    __atomic_store_n(&libraryAllocate, allocate, __ATOMIC_RELEASE);
  }
  return allocate(display);
}
