#pragma once

#include <string>

namespace zztest {

// Throwaway certificates for the TLS tests, made by the openssl command in
// a folder of this process and removed with it. Each name has cert.pem and
// key.pem: "trusted" and "expired" (for IP 127.0.0.1, expired in 2020) are
// what the client trusts (SSL_CERT_FILE points at the two, read at the
// first TLS request of the process, so there is one set per process);
// "untrusted" (127.0.0.1) and "otherhost" (other.example) are not trusted.
class TestCertificates {
public:
	static const TestCertificates& Shared();
	TestCertificates();
	~TestCertificates();
	TestCertificates(const TestCertificates&) = delete;
	TestCertificates& operator=(const TestCertificates&) = delete;

	bool Made() const { return fMade; }
	std::string Cert(const std::string& name) const { return fFolder + "/" + name + "/cert.pem"; }
	std::string Key(const std::string& name) const { return fFolder + "/" + name + "/key.pem"; }

private:
	std::string fFolder;
	bool fMade = false;
};

} // namespace zztest
