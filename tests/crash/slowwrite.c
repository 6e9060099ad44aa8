// A write shim for the crash test, loaded with LD_PRELOAD into the program
// under test. Writes to regular files below ZZ_SHIM_ROOT are cut into
// chunks of ZZ_SHIM_CHUNK bytes (default 64). The program names what it is
// doing in the environment variable ZZ_SHIM_PHASE; chunks are counted from
// 1 within each phase, so that a fault can be placed inside any write:
//   ZZ_SHIM_KILL=PHASE:N   chunk N of PHASE is written half, then the
//                          process is killed with SIGKILL (kill -9 in the
//                          middle of a write)
//   ZZ_SHIM_SHORT=PHASE:N  the write that holds chunk N of PHASE stops half
//                          way through it and reports the bytes written so
//                          far (a short write, as on a full disk; ENOSPC
//                          when none)
//   ZZ_SHIM_COUNT_FILE     at a normal exit, "PHASE COUNT" lines
// Everything else passes through unchanged.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);

static write_fn real_write;
static pwrite_fn real_pwrite;
static const char* root;
static size_t root_length;
static size_t chunk = 64;
static int counting;

struct fault {
	char phase[128];
	long at;
};
static struct fault kill_fault;
static struct fault short_fault;

#define MAX_PHASES 32
static struct {
	char name[128];
	long chunks;
} phases[MAX_PHASES];
static int phase_count;

static long number(const char* name)
{
	const char* text = getenv(name);
	return text != NULL ? atol(text) : 0;
}

static void parse_fault(const char* name, struct fault* fault)
{
	const char* text = getenv(name);
	const char* colon = text != NULL ? strrchr(text, ':') : NULL;
	if (colon == NULL || (size_t)(colon - text) >= sizeof(fault->phase))
		return;
	memcpy(fault->phase, text, (size_t)(colon - text));
	fault->phase[colon - text] = '\0';
	fault->at = atol(colon + 1);
}

// The chunk's number within the current phase.
static long next_chunk(const char** phase)
{
	const char* name = getenv("ZZ_SHIM_PHASE");
	if (name == NULL)
		name = "";
	*phase = name;
	for (int i = 0; i < phase_count; i++) {
		if (strcmp(phases[i].name, name) == 0)
			return ++phases[i].chunks;
	}
	if (phase_count == MAX_PHASES || strlen(name) >= sizeof(phases[0].name))
		return 0;
	strcpy(phases[phase_count].name, name);
	phases[phase_count].chunks = 1;
	phase_count++;
	return 1;
}

static int hits(const struct fault* fault, const char* phase, long index)
{
	return fault->at > 0 && index == fault->at && strcmp(fault->phase, phase) == 0;
}

__attribute__((constructor)) static void setup(void)
{
	real_write = (write_fn)dlsym(RTLD_NEXT, "write");
	real_pwrite = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite");
	root = getenv("ZZ_SHIM_ROOT");
	root_length = root != NULL ? strlen(root) : 0;
	if (number("ZZ_SHIM_CHUNK") > 0)
		chunk = (size_t)number("ZZ_SHIM_CHUNK");
	parse_fault("ZZ_SHIM_KILL", &kill_fault);
	parse_fault("ZZ_SHIM_SHORT", &short_fault);
	counting = 1;
}

__attribute__((destructor)) static void report(void)
{
	const char* file = getenv("ZZ_SHIM_COUNT_FILE");
	if (file == NULL)
		return;
	FILE* out = fopen(file, "w");
	if (out != NULL) {
		for (int i = 0; i < phase_count; i++)
			fprintf(out, "%s %ld\n", phases[i].name, phases[i].chunks);
		fclose(out);
	}
}

static int watched(int fd)
{
	if (!counting || root_length == 0)
		return 0;
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
		return 0;
	char link[64];
	char path[4096];
	snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
	ssize_t length = readlink(link, path, sizeof(path) - 1);
	if (length < 0)
		return 0;
	path[length] = '\0';
	return strncmp(path, root, root_length) == 0;
}

// Writes size bytes in chunks; position < 0 means the file offset.
static ssize_t chunked(int fd, const char* bytes, size_t size, off_t position)
{
	size_t done = 0;
	while (done < size) {
		size_t piece = size - done < chunk ? size - done : chunk;
		const char* phase;
		long index = next_chunk(&phase);
		int killing = hits(&kill_fault, phase, index);
		int cutting = hits(&short_fault, phase, index);
		if (killing || cutting)
			piece = piece > 1 ? piece / 2 : piece;
		ssize_t put = position < 0 ? real_write(fd, bytes + done, piece)
			: real_pwrite(fd, bytes + done, piece, position + (off_t)done);
		if (put < 0)
			return done > 0 ? (ssize_t)done : put;
		done += (size_t)put;
		if (killing)
			kill(getpid(), SIGKILL);
		if (cutting) {
			if (done == 0) {
				errno = ENOSPC;
				return -1;
			}
			return (ssize_t)done;
		}
		if ((size_t)put < piece)
			break;
	}
	return (ssize_t)done;
}

ssize_t write(int fd, const void* bytes, size_t size)
{
	if (real_write == NULL)
		real_write = (write_fn)dlsym(RTLD_NEXT, "write");
	if (size == 0 || !watched(fd))
		return real_write(fd, bytes, size);
	return chunked(fd, bytes, size, -1);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t position)
{
	if (real_pwrite == NULL)
		real_pwrite = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite");
	if (size == 0 || position < 0 || !watched(fd))
		return real_pwrite(fd, bytes, size, position);
	return chunked(fd, bytes, size, position);
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off_t position)
{
	return pwrite(fd, bytes, size, position);
}
