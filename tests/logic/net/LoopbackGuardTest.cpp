// The suites run with ZZ_LOOPBACK_ONLY=1: a test that would reach a host
// other than loopback (the default menu source, say) must stop loudly
// before any name lookup, never quietly go out. (A ".invalid" name fails
// as unresolvable without a lookup.)

#include "NetUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LoopbackGuard, AnyOtherHostStopsTheProcessBeforeTheLookup)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	for (const char* host : {"menu.example.com", "https://menu.example.com"}) {
		SCOPED_TRACE(host);
		EXPECT_DEATH(
			{
				setenv("ZZ_LOOPBACK_ONLY", "1", 1);
				http_info info;
				BMallocIO body;
				get(host, "bbsmenu.html", body, info);
			},
			"ZZ_LOOPBACK_ONLY: refused to reach menu.example.com:(80|443)");
	}
}
