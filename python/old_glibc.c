/* What the runtimes linked into the module take from glibc at versions newer
 * than its first one, given here through what glibc has had since then, so
 * that the module, and the wheel's manylinux tag, need no newer glibc than
 * the compiler's own support calls do. libgcc's unwinder asks for
 * _dl_find_object (2.35), pthread_once and __pthread_key_create (2.34);
 * libstdc++ for __libc_single_threaded (2.32); libsodium for fstat (2.33),
 * getrandom and __explicit_bzero_chk (2.25). Defined in the module, these
 * take the place of glibc's for the module alone: the version script
 * exports none of them; the module's _dl_find_object asks glibc's own where
 * glibc has one. On other architectures nothing is replaced, and the
 * wheel's tag says what the module needs.
 *
 * Before glibc 2.34 the first pthread_once and __pthread_key_create are
 * libpthread's, and dlvsym libdl's: the build names both libraries, so that
 * the module finds them whatever else the process has loaded
 * (python/CMakeLists.txt). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
#define GLIBC_FIRST "GLIBC_2.2.5"
#define STAT_VERSION 1
#elif defined(__aarch64__)
#define GLIBC_FIRST "GLIBC_2.17"
#define STAT_VERSION 0
#endif

#ifdef GLIBC_FIRST

/* glibc's own functions, at their first versions. */
int first_pthread_once(pthread_once_t* once, void (*init)(void));
int first_pthread_key_create(pthread_key_t* key, void (*destroy)(void*));
int first_fxstat(int version, int fd, struct stat* status);
void* first_dlvsym(void* handle, const char* name, const char* version);
__asm__(".symver first_pthread_once, pthread_once@" GLIBC_FIRST);
__asm__(".symver first_dlvsym, dlvsym@" GLIBC_FIRST);
__asm__(".symver first_pthread_key_create, __pthread_key_create@" GLIBC_FIRST);
__asm__(".symver first_fxstat, __fxstat@" GLIBC_FIRST);
void __chk_fail(void) __attribute__((noreturn));

int pthread_once(pthread_once_t* once, void (*init)(void)) {
  return first_pthread_once(once, init);
}

int __pthread_key_create(pthread_key_t* key, void (*destroy)(void*)) {
  return first_pthread_key_create(key, destroy);
}

int fstat(int fd, struct stat* status) { return first_fxstat(STAT_VERSION, fd, status); }

ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  return syscall(SYS_getrandom, buffer, length, flags);
}

/* libstdc++ skips atomic operations while this says there is one thread;
 * saying there may be more is always right. */
char __libc_single_threaded = 0;

/* explicit_bzero, fortified: a wipe the compiler may not take away. */
void __explicit_bzero_chk(void* memory, size_t length, size_t capacity) {
  if (length > capacity) __chk_fail();
  memset(memory, 0, length);
  __asm__ __volatile__("" : : "r"(memory) : "memory");
}

/* The unwinder's question: which loaded object holds an address, and where
 * its unwinding table's header (PT_GNU_EH_FRAME) is. */
typedef struct {
  uintptr_t address;
  struct dl_find_object* found;
} Search;

static int search_object(struct dl_phdr_info* object, size_t size, void* data) {
  (void)size;
  Search* search = data;
  uintptr_t start = UINTPTR_MAX, end = 0;
  void* table = NULL;
  int holds = 0;
  for (size_t i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &object->dlpi_phdr[i];
    uintptr_t from = object->dlpi_addr + segment->p_vaddr;
    if (segment->p_type == PT_LOAD) {
      uintptr_t to = from + segment->p_memsz;
      start = from < start ? from : start;
      end = to > end ? to : end;
      holds |= search->address >= from && search->address < to;
    } else if (segment->p_type == PT_GNU_EH_FRAME) {
      table = (void*)from;
    }
  }
  if (!holds) return 0;
  memset(search->found, 0, sizeof *search->found);
  search->found->dlfo_map_start = (void*)start;
  search->found->dlfo_map_end = (void*)end;
  search->found->dlfo_eh_frame = table;
  return 1;
}

/* The answer from the loaded objects' program headers, as glibc before 2.35
 * has them: dl_iterate_phdr takes the loader's lock, on every frame an
 * exception passes. Not static, so that the build's tests can compare it with
 * glibc's own; the version script keeps it in the module. */
int find_object_by_headers(void* address, struct dl_find_object* found) {
  Search search = {(uintptr_t)address, found};
  return dl_iterate_phdr(search_object, &search) == 1 ? 0 : -1;
}

typedef int FindObject(void* address, struct dl_find_object* found);

/* glibc's own, where it has one (2.35 on), which answers without a lock. */
static FindObject* glibc_find_object;

__attribute__((constructor)) static void find_glibc_find_object(void) {
  void* found = first_dlvsym(RTLD_DEFAULT, "_dl_find_object", "GLIBC_2.35");
  memcpy(&glibc_find_object, &found, sizeof found);
}

int _dl_find_object(void* address, struct dl_find_object* found) {
  return glibc_find_object != NULL ? glibc_find_object(address, found)
                                   : find_object_by_headers(address, found);
}

#endif
