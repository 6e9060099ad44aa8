// BLooper: a queue, a recursive lock and a loop that usually runs on a
// thread of its own.
//
// Threads: any thread may post (never blocking on the receiver) and lock.
// The loop takes the lock around each dispatch. Quit() on the looper's own
// thread ends the loop after the current dispatch and the loop deletes the
// looper; Quit() on another thread (lock held) stops the queue, hands the
// lock over and waits until the loop thread has deleted the looper.

#include "Looper.h"

#include "AppDefs.h"
#include "LooperControl.h"

#include <map>
#include <unordered_map>

namespace {

struct Registry {
	std::mutex mutex;
	std::unordered_map<const BLooper*, std::shared_ptr<LooperControl>> byLooper;
	std::map<int32, std::pair<BLooper*, std::shared_ptr<LooperControl>>> byToken;
};

Registry& registry()
{
	static Registry* sRegistry = new Registry;
	return *sRegistry;
}

// Idle tracking for WaitUntilAllIdle: every post and every finished
// dispatch moves the epoch, so a waiter can tell a stable idle state from a
// message in flight between two loopers.
struct Activity {
	std::atomic<uint64> epoch{0};
	std::atomic<int32> waiters{0};
	std::atomic<int32> background{0};
	std::mutex mutex;
	std::condition_variable changed;
};

Activity& activity()
{
	static Activity* sActivity = new Activity;
	return *sActivity;
}

void NoteActivity()
{
	Activity& a = activity();
	a.epoch.fetch_add(1);
	if (a.waiters.load() > 0) {
		std::lock_guard<std::mutex> guard(a.mutex);
		a.changed.notify_all();
	}
}

} // namespace

LooperControl::~LooperControl()
{
	for (BMessage* message : queue)
		delete message;
}

namespace looper_registry {

std::shared_ptr<LooperControl> ForLooper(const BLooper* looper)
{
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	auto it = r.byLooper.find(looper);
	return it == r.byLooper.end() ? nullptr : it->second;
}

std::shared_ptr<LooperControl> ForToken(int32 token)
{
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	auto it = r.byToken.find(token);
	return it == r.byToken.end() ? nullptr : it->second.second;
}

status_t PostCopy(
	LooperControl& control, const BMessage& message, const BMessage::Delivery& delivery)
{
	auto* copy = new BMessage(message);
	BMessage::Delivery& info = copy->DeliveryInfo();
	info.targetToken = delivery.targetToken;
	info.preferred = delivery.preferred;
	info.replyLooperToken = delivery.replyLooperToken;
	info.replyHandlerToken = delivery.replyHandlerToken;
	info.delivered = false;
	{
		std::lock_guard<std::mutex> guard(control.queueMutex);
		if (control.stopped) {
			delete copy;
			return B_BAD_HANDLER;
		}
		control.queue.push_back(copy);
	}
	control.queueCondition.notify_one();
	NoteActivity();
	return B_OK;
}

status_t Lock(LooperControl& control, bigtime_t timeout)
{
	// The holder may always nest, and the loop's own thread may lock while
	// it quits: the teardown runs there and may unlock and relock.
	if (control.lock.IsLocked())
		return control.lock.LockWithTimeout(timeout);
	const bool ownThread = control.thread.load() == find_thread(nullptr);
	auto refused = [&] { return control.gone.load() || (control.quitting.load() && !ownThread); };
	if (refused())
		return B_BAD_VALUE;
	status_t status = control.lock.LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// It may have begun to quit while we waited.
	if (refused()) {
		control.lock.Unlock();
		return B_BAD_VALUE;
	}
	return B_OK;
}

} // namespace looper_registry

BLooper::BLooper(const char* name, int32 priority, int32)
	: BHandler(name), fControl(std::make_shared<LooperControl>()), fPriority(priority)
{
	fControl->token = Token();
	SetLooper(this);
	fHandlers.push_back(this);
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	r.byLooper[this] = fControl;
	r.byToken[Token()] = {this, fControl};
}

BLooper::~BLooper()
{
	std::shared_ptr<LooperControl> control = fControl;
	control->quitting.store(true);
	// Nobody else may be inside a locked section while we tear down.
	if (!control->lock.IsLocked())
		control->lock.Lock();
	{
		Registry& r = registry();
		std::lock_guard<std::mutex> guard(r.mutex);
		r.byLooper.erase(this);
		r.byToken.erase(Token());
		control->gone.store(true);
	}
	std::deque<BMessage*> dropped;
	{
		std::lock_guard<std::mutex> guard(control->queueMutex);
		control->stopped = true;
		control->running = false;
		control->dispatching = false;
		dropped.swap(control->queue);
	}
	for (BMessage* message : dropped)
		delete message;
	for (BHandler* handler : fHandlers) {
		if (handler != this)
			handler->SetLooper(nullptr);
	}
	fHandlers.clear();
	SetLooper(nullptr);
	// Waiters now get the lock, see "gone" and answer false.
	control->lock.UnlockAll();
	NoteActivity();
}

// #pragma mark - posting

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message, this);
}

status_t BLooper::PostMessage(BMessage* message)
{
	return PostMessage(message, this);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<LooperControl> control = looper_registry::ForLooper(this);
	if (!control)
		return B_BAD_HANDLER;
	BMessage::Delivery delivery;
	if (handler != nullptr) {
		if (handler->Looper() != this)
			return B_MISMATCHED_VALUES;
		delivery.targetToken = handler->Token();
		delivery.preferred = false;
	}
	if (replyTo != nullptr) {
		BLooper* replyLooper = replyTo->Looper();
		delivery.replyLooperToken = replyLooper ? replyLooper->Token() : -1;
		delivery.replyHandlerToken = replyTo->Token();
	}
	return looper_registry::PostCopy(*control, *message, delivery);
}

// #pragma mark - dispatching

BHandler* BLooper::ResolveTarget(const BMessage* message)
{
	const BMessage::Delivery& delivery = message->DeliveryInfo();
	if (delivery.preferred)
		return fPreferred ? fPreferred : this;
	BHandler* handler = BHandler::ForToken(delivery.targetToken);
	// Gone, or moved to another looper since the post: the message is lost.
	if (handler == nullptr || handler->Looper() != this)
		return nullptr;
	return handler;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	if (handler != nullptr)
		handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void BLooper::DispatchFinished()
{}

bool BLooper::DispatchNext()
{
	LooperControl& control = *fControl;
	BMessage* message;
	{
		std::unique_lock<std::mutex> guard(control.queueMutex);
		control.queueCondition.wait(
			guard, [&] { return control.stopped || !control.queue.empty(); });
		if (control.stopped)
			return false;
		message = control.queue.front();
		control.queue.pop_front();
		control.dispatching = true;
	}

	control.lock.Lock();
	bool stopped;
	{
		std::lock_guard<std::mutex> guard(control.queueMutex);
		stopped = control.stopped;
	}
	if (stopped) {
		// Quit() from another thread won the lock first.
		delete message;
		return false;
	}

	if (BHandler* handler = ResolveTarget(message)) {
		message->DeliveryInfo().delivered = true;
		fCurrentMessage = message;
		fCurrentDetached = false;
		DispatchMessage(message, handler);
		if (!fTerminate)
			DispatchFinished();
		fCurrentMessage = nullptr;
	}
	if (!fCurrentDetached)
		delete message;
	fCurrentDetached = false;
	if (fTerminate)
		return false; // keep the lock for the teardown

	control.lock.Unlock();
	{
		std::lock_guard<std::mutex> guard(control.queueMutex);
		control.dispatching = false;
	}
	NoteActivity();
	return true;
}

void BLooper::RunLoop()
{
	{
		std::lock_guard<std::mutex> guard(fControl->queueMutex);
		fControl->running = true;
	}
	while (DispatchNext()) {
	}
	if (!fControl->lock.IsLocked())
		fControl->lock.Lock();
	{
		// Still "running" until the destructor: idle waiters see the
		// teardown as work in progress.
		std::lock_guard<std::mutex> guard(fControl->queueMutex);
		fControl->stopped = true;
	}
	NoteActivity();
}

void BLooper::FinishOwnLoop()
{
	{
		std::lock_guard<std::mutex> guard(fControl->queueMutex);
		fControl->running = false;
		fControl->dispatching = false;
	}
	fControl->lock.UnlockAll();
	NoteActivity();
}

BMessage* BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	if (message != nullptr)
		fCurrentDetached = true;
	fCurrentMessage = nullptr;
	return message;
}

// #pragma mark - handlers

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler->Looper() != nullptr)
		return;
	fHandlers.push_back(handler);
	handler->SetLooper(this);
	if (handler->NextHandler() == nullptr)
		handler->SetNextHandler(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this)
		return false;
	for (auto it = fHandlers.begin(); it != fHandlers.end(); ++it) {
		if (*it != handler)
			continue;
		fHandlers.erase(it);
		handler->SetLooper(nullptr);
		if (handler->NextHandler() == this)
			handler->SetNextHandler(nullptr);
		if (fPreferred == handler)
			fPreferred = nullptr;
		return true;
	}
	return false;
}

int32 BLooper::CountHandlers() const
{
	return int32(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= CountHandlers())
		return nullptr;
	return fHandlers[size_t(index)];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
	for (size_t i = 0; i < fHandlers.size(); i++) {
		if (fHandlers[i] == handler)
			return int32(i);
	}
	return -1;
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	if (handler == nullptr || handler->Looper() == this)
		fPreferred = handler;
}

// #pragma mark - running and quitting

int32 BLooper::LoopEntry(void* data)
{
	BLooper* looper = static_cast<BLooper*>(data);
	looper->RunLoop();
	delete looper;
	return B_OK;
}

void BLooper::SetThread(thread_id thread)
{
	fThread = thread;
	fControl->thread = thread;
}

thread_id BLooper::Run()
{
	{
		std::lock_guard<std::mutex> guard(fControl->queueMutex);
		if (fControl->running || fControl->stopped)
			return B_ALREADY_RUNNING;
	}
	thread_id thread = spawn_thread(LoopEntry, Name()[0] ? Name() : "looper", fPriority, this);
	if (thread < 0)
		return thread;
	SetThread(thread);
	{
		// Marked before the thread starts, so a Quit() from here on waits
		// for the loop instead of deleting under it.
		std::lock_guard<std::mutex> guard(fControl->queueMutex);
		fControl->running = true;
	}
	status_t status = resume_thread(thread);
	if (status != B_OK) {
		std::lock_guard<std::mutex> guard(fControl->queueMutex);
		fControl->running = false;
		SetThread(-1);
		return status;
	}
	return thread;
}

void BLooper::Quit()
{
	std::shared_ptr<LooperControl> control = fControl;
	if (fThread >= 0 && find_thread(nullptr) == fThread) {
		control->quitting.store(true);
		fTerminate = true;
		{
			std::lock_guard<std::mutex> guard(control->queueMutex);
			control->stopped = true;
		}
		return;
	}

	if (!control->lock.IsLocked() && !Lock())
		return; // already quitting or gone
	control->quitting.store(true);
	bool running;
	{
		std::lock_guard<std::mutex> guard(control->queueMutex);
		running = control->running;
		control->stopped = true;
	}
	control->queueCondition.notify_all();
	if (!running) {
		delete this;
		return;
	}
	thread_id thread = fThread;
	control->lock.UnlockAll();
	// From here on the loop thread owns (and deletes) the looper.
	wait_for_thread(thread, nullptr);
}

bool BLooper::QuitRequested()
{
	return true;
}

bool BLooper::AskQuitRequested()
{
	BMessage* current = fCurrentMessage;
	fCurrentMessage = nullptr;
	bool agreed = QuitRequested();
	fCurrentMessage = current;
	return agreed;
}

// #pragma mark - locking

bool BLooper::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	std::shared_ptr<LooperControl> control = looper_registry::ForLooper(this);
	if (!control)
		return B_BAD_VALUE;
	return looper_registry::Lock(*control, timeout);
}

void BLooper::Unlock()
{
	fControl->lock.Unlock();
}

bool BLooper::IsLocked() const
{
	std::shared_ptr<LooperControl> control = looper_registry::ForLooper(this);
	return control && control->lock.IsLocked();
}

thread_id BLooper::LockingThread() const
{
	return fControl->lock.LockingThreadId();
}

int32 BLooper::CountLocks() const
{
	return fControl->lock.CountLocks();
}

bool BLooper::IsQuitting() const
{
	return fControl->quitting.load();
}

int32 BLooper::CountMessagesQueued() const
{
	std::lock_guard<std::mutex> guard(fControl->queueMutex);
	return int32(fControl->queue.size());
}

int32 BLooper::UnlockFully()
{
	return fControl->lock.UnlockAll();
}

void BLooper::RelockFully(int32 depth)
{
	// Not Lock(): the dispatching thread gets its lock back even while the
	// looper quits, so it can finish the message and end the loop.
	fControl->lock.RelockAll(depth);
}

// #pragma mark - registry

BLooper* BLooper::LockLooper(int32 token, bigtime_t timeout)
{
	BLooper* looper = nullptr;
	std::shared_ptr<LooperControl> control;
	{
		Registry& r = registry();
		std::lock_guard<std::mutex> guard(r.mutex);
		auto it = r.byToken.find(token);
		if (it == r.byToken.end())
			return nullptr;
		looper = it->second.first;
		control = it->second.second;
	}
	if (looper_registry::Lock(*control, timeout) != B_OK)
		return nullptr;
	return looper;
}

bool BLooper::LockIfAlive(const BLooper* looper)
{
	std::shared_ptr<LooperControl> control = looper_registry::ForLooper(looper);
	return control && looper_registry::Lock(*control, B_INFINITE_TIMEOUT) == B_OK;
}

bool BLooper::IsAlive(const BLooper* looper)
{
	return looper_registry::ForLooper(looper) != nullptr;
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
	if (thread < 0)
		return nullptr;
	Registry& r = registry();
	std::lock_guard<std::mutex> guard(r.mutex);
	for (const auto& [token, entry] : r.byToken) {
		if (entry.first->fThread.load() == thread)
			return entry.first;
	}
	return nullptr;
}

void BLooper::NoteBackgroundWork(int32 delta)
{
	activity().background.fetch_add(delta);
	NoteActivity();
}

bool BLooper::WaitUntilAllIdle(bigtime_t timeout)
{
	const bigtime_t deadline =
		timeout == B_INFINITE_TIMEOUT ? B_INFINITE_TIMEOUT : system_time() + timeout;
	std::shared_ptr<LooperControl> own;
	if (BLooper* self = LooperForThread(find_thread(nullptr)))
		own = looper_registry::ForLooper(self);

	Activity& a = activity();
	for (;;) {
		uint64 before = a.epoch.load();
		std::vector<std::shared_ptr<LooperControl>> controls;
		{
			Registry& r = registry();
			std::lock_guard<std::mutex> guard(r.mutex);
			for (const auto& [looper, control] : r.byLooper)
				controls.push_back(control);
		}
		bool idle = a.background.load() == 0;
		for (const auto& control : controls) {
			if (control == own)
				continue;
			std::lock_guard<std::mutex> guard(control->queueMutex);
			if (control->running
				&& (control->stopped || control->dispatching || !control->queue.empty())) {
				idle = false;
				break;
			}
		}
		if (idle && a.epoch.load() == before)
			return true;

		bigtime_t now = system_time();
		if (deadline != B_INFINITE_TIMEOUT && now >= deadline)
			return false;
		std::unique_lock<std::mutex> guard(a.mutex);
		a.waiters.fetch_add(1);
		auto moved = [&] { return a.epoch.load() != before; };
		if (deadline == B_INFINITE_TIMEOUT)
			a.changed.wait(guard, moved);
		else
			a.changed.wait_for(guard, std::chrono::microseconds(deadline - now), moved);
		a.waiters.fetch_sub(1);
	}
}
