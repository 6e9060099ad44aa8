#include "BackgroundFetch.h"

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include <new>

namespace {

constexpr char kTicketField[] = "fetch:ticket";

struct Job {
	std::function<void()> work;
	BMessenger target;
	uint32 what;
	uint32 ticket;
};

}	// namespace

std::atomic<uint32> BackgroundFetch::sNextTicket{1};
std::atomic<int32> BackgroundFetch::sRunning{0};

status_t
BackgroundFetch::Start(BHandler* target, const char* name, std::function<void()> work)
{
	Cancel();
	uint32 ticket = sNextTicket.fetch_add(1);
	if (ticket == 0)
		ticket = sNextTicket.fetch_add(1);
	auto* job = new (std::nothrow) Job{std::move(work), BMessenger(target), fDoneWhat, ticket};
	if (job == nullptr)
		return B_NO_MEMORY;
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
	return B_OK;
}

bool
BackgroundFetch::Accept(const BMessage* done)
{
	uint32 ticket = 0;
	if (fTicket == 0 || done->FindUInt32(kTicketField, &ticket) != B_OK || ticket != fTicket)
		return false;
	fTicket = 0;
	return true;
}

int32
BackgroundFetch::Run(void* data)
{
	auto* job = static_cast<Job*>(data);
	job->work();
	BMessage done(job->what);
	done.AddUInt32(kTicketField, job->ticket);
	// A pane that went meanwhile simply gets nothing.
	job->target.SendMessage(&done);
	delete job;
	sRunning.fetch_sub(1);
	BLooper::NoteBackgroundWork(-1);
	return B_OK;
}
