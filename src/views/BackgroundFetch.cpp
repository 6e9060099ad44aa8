#include "BackgroundFetch.h"

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include "NetUtil.h"
#include "StatusText.h"
#include "messages.h"

#include <new>

namespace {

constexpr char kTicketField[] = "fetch:ticket";

struct Job {
	std::function<void()> work;
	BMessenger target;
	uint32 what;
	uint32 ticket;
	std::shared_ptr<std::atomic<bool>> live;
	BMessenger window; // for the progress texts; none when invalid
	BString uri;
};

// Runs on the worker: posts the size received when the interval has passed
// since the last text (or the start).
class ProgressPoster {
public:
	explicit ProgressPoster(const Job& job) : fJob(job), fLast(system_time()) {}

	void Received(size_t bytes)
	{
		bigtime_t now = system_time();
		if (now - fLast < BackgroundFetch::ProgressInterval() || !fJob.live->load())
			return;
		fLast = now;
		BMessage message(kMSG_STATUS_MESSAGE);
		message.AddString(kFIELD_MESSAGE, ReceivingText(fJob.uri.String(), bytes).String());
		fJob.window.SendMessage(&message);
	}

private:
	const Job& fJob;
	bigtime_t fLast;
};

} // namespace

std::atomic<uint32> BackgroundFetch::sNextTicket{1};
std::atomic<int32> BackgroundFetch::sRunning{0};
std::atomic<bigtime_t> BackgroundFetch::sProgressInterval{250000};

void BackgroundFetch::Cancel()
{
	fTicket = 0;
	if (fLive != nullptr)
		fLive->store(false);
	fLive.reset();
}

status_t BackgroundFetch::Start(
	BHandler* target, const char* name, std::function<void()> work, const char* receivingUri)
{
	Cancel();
	uint32 ticket = sNextTicket.fetch_add(1);
	if (ticket == 0)
		ticket = sNextTicket.fetch_add(1);
	auto live = std::make_shared<std::atomic<bool>>(true);
	auto* job = new (std::nothrow)
		Job{std::move(work), BMessenger(target), fDoneWhat, ticket, live, BMessenger(), BString()};
	if (job == nullptr)
		return B_NO_MEMORY;
	BLooper* window = target->Looper();
	if (receivingUri != nullptr && window != nullptr) {
		job->window = BMessenger(nullptr, window);
		job->uri = receivingUri;
		// Before the worker exists, so that its texts come after this one.
		PostReceiving(window, receivingUri);
	}
	// Counted before the thread exists, so no waiter sees a gap.
	sRunning.fetch_add(1);
	BLooper::NoteBackgroundWork(1);
	thread_id thread = spawn_thread(Run, name, B_NORMAL_PRIORITY, job);
	if (thread < 0 || resume_thread(thread) != B_OK) {
		delete job;
		sRunning.fetch_sub(1);
		BLooper::NoteBackgroundWork(-1);
		return thread < 0 ? thread : B_ERROR;
	}
	fTicket = ticket;
	fLive = std::move(live);
	return B_OK;
}

bool BackgroundFetch::Accept(const BMessage* done)
{
	uint32 ticket = 0;
	if (fTicket == 0 || done->FindUInt32(kTicketField, &ticket) != B_OK || ticket != fTicket)
		return false;
	fTicket = 0;
	return true;
}

int32 BackgroundFetch::Run(void* data)
{
	auto* job = static_cast<Job*>(data);
	if (job->window.IsValid()) {
		ProgressPoster poster(*job);
		HttpProgressScope scope([&poster](size_t bytes) { poster.Received(bytes); });
		job->work();
	} else {
		job->work();
	}
	BMessage done(job->what);
	done.AddUInt32(kTicketField, job->ticket);
	// A pane that went meanwhile simply gets nothing.
	job->target.SendMessage(&done);
	delete job;
	sRunning.fetch_sub(1);
	BLooper::NoteBackgroundWork(-1);
	return B_OK;
}
