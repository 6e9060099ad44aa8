#pragma once
// The headless host for a whole test program, installed before its first
// test, with one application object for the program's lifetime when a
// signature is given (tests that make their own application give none).

#include <Application.h>
#include <HeadlessHost.h>

#include <gtest/gtest.h>

#include <csignal>

namespace zztest {

class HeadlessEnvironment : public ::testing::Environment {
public:
	explicit HeadlessEnvironment(const char* signature = nullptr) : fSignature(signature) {}

	void SetUp() override
	{
		HeadlessHost::Install();
		// The simulator outlives a crashed test by --watch-stdin; a write to
		// its closed pipe must not end the test program.
		signal(SIGPIPE, SIG_IGN);
		if (fSignature != nullptr)
			fApp = new BApplication(fSignature);
	}

	void TearDown() override
	{
		delete fApp;
		fApp = nullptr;
	}

private:
	const char* fSignature;
	BApplication* fApp = nullptr;
};

// For a namespace-scope constant of the test program's support file.
inline ::testing::Environment* InstallHeadlessEnvironment(const char* signature = nullptr)
{
	return ::testing::AddGlobalTestEnvironment(new HeadlessEnvironment(signature));
}

} // namespace zztest
