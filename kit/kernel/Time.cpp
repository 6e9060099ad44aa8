// Clocks and sleeping. system_time() is on the same monotonic clock as
// std::chrono::steady_clock, so deadlines can be handed to condition waits.

#include "OS.h"

#include <cerrno>
#include <chrono>
#include <ctime>

bigtime_t system_time()
{
	using namespace std::chrono;
	return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bigtime_t real_time_clock_usecs()
{
	using namespace std::chrono;
	return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

const bigtime_t kProcessStart = real_time_clock_usecs();

} // namespace

bigtime_t process_start_time_usecs()
{
	return kProcessStart;
}

status_t snooze(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return B_OK;
	timespec remaining;
	remaining.tv_sec = time_t(microseconds / 1000000);
	remaining.tv_nsec = long(microseconds % 1000000) * 1000;
	while (nanosleep(&remaining, &remaining) != 0) {
		if (errno != EINTR)
			return B_ERROR;
	}
	return B_OK;
}
