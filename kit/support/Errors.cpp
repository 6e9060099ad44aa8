// Status codes: errno mapping and names for diagnostics.

#include "SupportDefs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Translates errno values into the kit's status codes, turns those codes into fixed English text,
// and ends the process after a fatal message. The three functions share no state and don't call
// one another. The errno value comes in as an argument and the global is never read here, so a
// caller must save it before another library call overwrites it. The mapping loses detail, since
// several errno values can land on one status, and the original can't be recovered from the
// result.
int32_t status_from_errno(int err)
{
	switch (err) {
	// Zero counts as success, so pass an errno only after a call that reported failure; an errno
	// that was never set would come out as B_OK.
	case 0:
		return B_OK;
	case ENOMEM:
		return B_NO_MEMORY;
	case EIO:
		return B_IO_ERROR;
	case EACCES:
	case EPERM:
		return B_PERMISSION_DENIED;
	case EINVAL:
	case ERANGE:
		return B_BAD_VALUE;
	case ETIMEDOUT:
		return B_TIMED_OUT;
	case EINTR:
		return B_INTERRUPTED;
	case EAGAIN:
		return B_WOULD_BLOCK;
	case ECANCELED:
		return B_CANCELED;
	case EBUSY:
		return B_BUSY;
	// On Linux ENOTSUP has the same value as EOPNOTSUPP, so it lands here too, and adding it as
	// its own label would not compile.
	case ENOSYS:
	case EOPNOTSUPP:
		return B_UNSUPPORTED;
	case EBADF:
		return B_FILE_ERROR;
	case EEXIST:
		return B_FILE_EXISTS;
	// A missing extended attribute is a missing entry for our callers.
	case ENODATA:
	case ENOENT:
		return B_ENTRY_NOT_FOUND;
	case ENAMETOOLONG:
		return B_NAME_TOO_LONG;
	case ENOTDIR:
		return B_NOT_A_DIRECTORY;
	case ENOTEMPTY:
		return B_DIRECTORY_NOT_EMPTY;
	// A full disk, an exhausted quota and a file over the size limit all become one status, so
	// callers can't tell them apart.
	case ENOSPC:
	case EDQUOT:
	case EFBIG:
		return B_DEVICE_FULL;
	case EROFS:
		return B_READ_ONLY_DEVICE;
	case EISDIR:
		return B_IS_A_DIRECTORY;
	case EMFILE:
	case ENFILE:
		return B_NO_MORE_FDS;
	case EXDEV:
		return B_CROSS_DEVICE_LINK;
	case ELOOP:
		return B_LINK_LIMIT;
	case EPIPE:
		return B_BUSTED_PIPE;
	default:
		return B_ERROR;
	}
}

// Answers string literals, so the pointer stays valid for the whole run and must not be freed. A
// code without its own case gets the default text, never nullptr, so the result can go straight to
// a %s.
const char* strerror_status(int32_t status)
{
	switch (status) {
	case B_OK:
		return "no error";
	case B_ERROR:
		return "general error";
	case B_NO_MEMORY:
		return "out of memory";
	case B_IO_ERROR:
		return "I/O error";
	case B_PERMISSION_DENIED:
		return "permission denied";
	case B_BAD_INDEX:
		return "index out of range";
	case B_BAD_TYPE:
		return "bad type";
	case B_BAD_VALUE:
		return "invalid argument";
	case B_MISMATCHED_VALUES:
		return "mismatched values";
	case B_NAME_NOT_FOUND:
		return "name not found";
	case B_NAME_IN_USE:
		return "name in use";
	case B_TIMED_OUT:
		return "timed out";
	case B_INTERRUPTED:
		return "interrupted";
	case B_WOULD_BLOCK:
		return "operation would block";
	case B_CANCELED:
		return "operation canceled";
	case B_NO_INIT:
		return "not initialised";
	case B_BUSY:
		return "busy";
	case B_NOT_ALLOWED:
		return "operation not allowed";
	case B_BAD_DATA:
		return "bad data";
	case B_DONT_DO_THAT:
		return "don't do that";
	case B_UNSUPPORTED:
		return "unsupported";
	case B_BAD_SEM_ID:
		return "bad semaphore id";
	case B_NO_MORE_SEMS:
		return "no more semaphores";
	case B_BAD_THREAD_ID:
		return "bad thread id";
	case B_NO_MORE_THREADS:
		return "no more threads";
	case B_BAD_THREAD_STATE:
		return "bad thread state";
	case B_BAD_TEAM_ID:
		return "bad team id";
	case B_BAD_REPLY:
		return "bad reply";
	case B_DUPLICATE_REPLY:
		return "duplicate reply";
	case B_MESSAGE_TO_SELF:
		return "message to self";
	case B_BAD_HANDLER:
		return "bad handler";
	case B_ALREADY_RUNNING:
		return "already running";
	case B_LAUNCH_FAILED:
		return "launch failed";
	case B_AMBIGUOUS_APP_LAUNCH:
		return "ambiguous application launch";
	case B_UNKNOWN_MIME_TYPE:
		return "unknown MIME type";
	case B_BAD_SCRIPT_SYNTAX:
		return "bad script syntax";
	case B_MISMATCHED_MESSAGE:
		return "mismatched message";
	case B_FILE_ERROR:
		return "file error";
	case B_FILE_NOT_FOUND:
		return "file not found";
	case B_FILE_EXISTS:
		return "file exists";
	case B_ENTRY_NOT_FOUND:
		return "entry not found";
	case B_NAME_TOO_LONG:
		return "name too long";
	case B_NOT_A_DIRECTORY:
		return "not a directory";
	case B_DIRECTORY_NOT_EMPTY:
		return "directory not empty";
	case B_DEVICE_FULL:
		return "device full";
	case B_READ_ONLY_DEVICE:
		return "read-only device";
	case B_IS_A_DIRECTORY:
		return "is a directory";
	case B_NO_MORE_FDS:
		return "no more file descriptors";
	case B_CROSS_DEVICE_LINK:
		return "cross-device link";
	case B_LINK_LIMIT:
		return "too many symbolic links";
	case B_BUSTED_PIPE:
		return "broken pipe";
	case B_UNSUPPORTED_ATTRIBUTE:
		return "attributes unsupported";
	default:
		return "unknown error";
	}
}

// Never returns: code after a call to it does not run.
void debugger(const char* message)
{
	// Passing a null pointer to %s is undefined, hence the substitute text.
	std::fprintf(stderr, "debugger: %s\n", message ? message : "(no message)");
	// abort need not flush stdio buffers, so the message is pushed out first.
	std::fflush(stderr);
	std::abort();
}
