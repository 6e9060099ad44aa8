#pragma once
// A test suite on one board simulator started for the whole suite. Before
// each test its faults and recorded requests are cleared; each test has a
// private settings folder.

#include "BoardTestSupport.h"

#include <NetUtil.h>

#include <gtest/gtest.h>

// kHttpAndHttps serves the same world over HTTPS too, with the shared test
// certificate, for tables run over both schemes.
enum class SimSchemes { kHttpOnly, kHttpAndHttps };

template<SimSchemes kSchemes> class BoardSimTest : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		if constexpr (kSchemes == SimSchemes::kHttpAndHttps)
			sSim = new BoardSim(zztest::TestCertificates::Shared());
		else
			sSim = new BoardSim;
		set_http_idle_timeout(3000000);
	}
	static void TearDownTestSuite()
	{
		delete sSim;
		sSim = nullptr;
	}
	// A fixture adding its own steps returns first on HasFatalFailure().
	void SetUp() override
	{
		ASSERT_TRUE(sSim->Started()) << "the board simulator did not start";
		sSim->ClearFaults();
		sSim->ClearRequests();
	}

	static inline BoardSim* sSim = nullptr;
	ConfigHomeGuard fHome;
};
