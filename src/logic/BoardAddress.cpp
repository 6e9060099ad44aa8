/*
 * Splits addresses at their scheme, so that callers can choose TLS, find the server or compare two
 * addresses whichever scheme they carry.
 */
#include "BoardAddress.h"

#include <cstring>

size_t SchemeLength(const char* address)
{
	if (address == nullptr)
		return 0;
	if (std::strncmp(address, "https://", 8) == 0)
		return 8;
	if (std::strncmp(address, "http://", 7) == 0)
		return 7;
	return 0;
}

bool IsTlsAddress(const char* address)
{
	return SchemeLength(address) == 8;
}

const char* WithoutScheme(const char* address)
{
	if (address == nullptr)
		return nullptr;
	return address + SchemeLength(address);
}

BString BoardServer(const char* uri)
{
	if (uri == nullptr)
		return BString();
	const char* rest = WithoutScheme(uri);
	const char* slash = std::strchr(rest, '/');
	size_t length = slash != nullptr ? size_t(slash - uri) : std::strlen(uri);
	return BString(uri, int32(length));
}

bool SameBoardAddress(const char* a, const char* b)
{
	// Two nulls match; a null never matches text.
	if (a == nullptr || b == nullptr)
		return a == b;
	return std::strcmp(WithoutScheme(a), WithoutScheme(b)) == 0;
}
